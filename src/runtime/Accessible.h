#pragma once
// What a screen reader is told of the forms and their controls, beyond what Qt tells by
// itself. A form is a frame, or a dialog when it is one, and says when it is modal; a button
// whose caption has no word (a picture, "...") is named by its tooltip; a page tab by its
// caption without the blanks around it; a list that has no name by the caption of its label;
// a frame by its own caption, not by the caption of the frame around it.
#include <QString>

#include <functional>

class QAbstractSlider;
class QWidget;

namespace runtime {

// Installs the forms' accessible description and names buttons by their tooltips from now on
// (a tooltip set later renames its button). Once per program; each form does it as it is made.
void InstallAccessibleForms();
// Names the controls of a form whose texts are set (after its Form_Load) as said above.
void NameControlsForScreenReaders(QWidget* form);
// Gives a control that has no label of its own beside it (a list whose caption is an option
// button or its frame's title) the label a screen reader says before it: Qt names a list by its
// value alone and tells its label through the label's buddy, so the label is a hidden one whose
// buddy it is. Again with a new caption renames it.
void LabelForScreenReaders(QWidget* control, const QString& caption);
// A label that opens a web address is a link to a screen reader, whose press action opens it as
// a click does. Call before the label's text is set.
void DescribeAsLink(QWidget* label, std::function<void()> open);
// A control that sets what a slider beside it shows (a speaker beside its volume slider) is a
// slider to a screen reader: named as it is, with the slider's value, range and steps, each
// change of the value told on it too; its increase and decrease actions move the slider,
// toggle and press call those given (either may be empty). Call before the control is
// described (before its name is set). TellValue tells a value set without the slider's signal.
void DescribeAsSlider(QWidget* control, QAbstractSlider* slider,
                      std::function<void()> toggle, std::function<void()> press);
void TellValue(QWidget* control);
// A caption as a name: "&" marks gone ("&&" kept as one), line breaks as blanks, no blanks
// around it.
QString AccessibleText(const QString& caption);

} // namespace runtime
