#pragma once
// A drop-down list that takes typing selects its text as the keyboard enters it (Tab, Shift+Tab,
// its label's key), as any text box does. Qt 6.4 tells that selection to a screen reader before
// it tells the list taking the focus, so a screen reader (Orca) heard the value twice: once as
// text newly selected in a box it had not met, then with the list's label and role. While the
// keyboard enters such a list its text box's selection is not told; the list taking the focus
// is, with its value.
class QComboBox;

namespace runtime {

// Once per list; the list's text box may be made or replaced later.
void QuietSelectionOnEntry(QComboBox* combo);

} // namespace runtime
