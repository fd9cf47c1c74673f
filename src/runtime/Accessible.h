#pragma once
// What a screen reader is told of the forms and their controls, beyond what Qt tells by
// itself. A form is a frame, or a dialog when it is one, and says when it is modal; a button
// whose caption has no word (a picture, "...") is named by its tooltip; a page tab by its
// caption without the blanks around it; a list that has no name by the caption of its label;
// a frame by its own caption, not by the caption of the frame around it.
#include <QString>

class QWidget;

namespace runtime {

// Installs the forms' accessible description and names buttons by their tooltips from now on
// (a tooltip set later renames its button). Once per program; each form does it as it is made.
void InstallAccessibleForms();
// Names the controls of a form whose texts are set (after its Form_Load) as said above.
void NameControlsForScreenReaders(QWidget* form);
// A caption as a name: "&" marks gone ("&&" kept as one), line breaks as blanks, no blanks
// around it.
QString AccessibleText(const QString& caption);

} // namespace runtime
