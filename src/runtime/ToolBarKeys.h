#pragma once
// A toolbar within reach of the keyboard, as in other desktop programs: the toolbar is one Tab
// stop, on the button last used (the first one to begin with); the arrow keys, Home and End
// move along its buttons that are shown and enabled, and Space, Return and Enter press the
// button with the focus. The buttons take no focus from a click.
class QAction;
class QToolBar;

// Makes the toolbar's buttons behave so. Buttons added later join at the next call.
void KeepToolBarInReach(QToolBar* toolbar);

// Gives the keyboard focus to the button of the action, or, when that one is hidden or disabled
// now (a pair of buttons of which one shows at a time), to the nearest usable button of its
// group (the buttons between two separators); else to the toolbar's Tab stop.
void FocusToolBarButton(QToolBar* toolbar, QAction* action);

// Gives the keyboard focus to the toolbar's Tab stop. False when no button can take it.
bool FocusToolBar(QToolBar* toolbar);
