#pragma once
// The questions a screen reader asks of a control's text over the accessibility bus (the
// org.a11y.atspi.Text interface) that Qt 6.4's bridge answers wrongly or never: the piece of
// text at, before or after an offset (GetTextAtOffset and its kin, GetStringAtOffset, which Qt
// does not know), the character at an offset, and the run of text with the same attributes
// (GetAttributes, GetAttributeRun) of a control whose text has none, and where a range of
// characters shows (GetRangeExtents, which Qt works out offset by offset for any range asked).
// They are answered here, from the text the control offers, for every control that offers
// text.
#include <QDBusMessage>

#include <optional>

class QAccessibleInterface;
class QString;

namespace runtime {

// The control a path of Qt's bridge names (the path's last part is its accessible id); nullptr
// for any other path, or a control that is gone.
QAccessibleInterface* ControlAtBusPath(const QString& path);

// The reply to a call on Qt's bridge's object for a control (its path ends in the control's
// accessible id), when it is such a question about a control that offers text: the text and its
// range, a wrong argument an error. nullopt for any other call, which Qt answers. A line edit
// that hides its text (a password) tells nothing of it.
std::optional<QDBusMessage> AnswerTextQuestion(const QDBusMessage& call);

} // namespace runtime
