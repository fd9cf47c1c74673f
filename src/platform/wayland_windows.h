#pragma once
// Windows on a native Wayland desktop (QT_QPA_PLATFORM=wayland).
//
// Where the compositor draws no title bars (weston, GNOME), Qt draws them itself, and its
// decoration offers minimise and maximise on every window, whatever the window's flags ask. A
// client is never told that the compositor minimised its window, nor can it ask to have it
// back: showing, raising or activating a minimised window changes nothing. Only a window
// unmapped and mapped anew is shown again, in front.
class QWidget;

namespace platform {

// Whether the program's windows are native Wayland surfaces.
bool OnNativeWayland();

// On native Wayland, dialogs never stay minimised, nor any window without a maximise button
// (dialogs, the main window) maximised, as on X11 where they offer neither: a dialog minimised
// is mapped again at once, a window maximised is made normal again (asked to take the
// compositor's size, one of fixed size would break the protocol, which ends the program).
// Installed once the application object exists; nothing happens on other platforms.
void KeepDialogsOnScreen();

// Shows a window of ours normal again: one hidden or minimised is shown normal. On native
// Wayland a shown window that is not the active one may sit minimised unknown to us: it is
// unmapped and mapped anew. A dialog's modal wait goes on meanwhile.
void ShowNormalAgain(QWidget* window);

} // namespace platform
