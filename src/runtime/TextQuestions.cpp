#include "TextQuestions.h"

#include "TextBoundaries.h"

#include <QAccessible>
#include <QDBusMetaType>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QRect>
#include <QVariant>

#include <algorithm>

namespace runtime {

namespace {

// What the control shows as text; nothing of a line edit that hides it.
QString textOf(QAccessibleInterface* iface) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(iface->object());
        edit && edit->echoMode() != QLineEdit::Normal)
        return {};
    QAccessibleTextInterface* text = iface->textInterface();
    const int count = text->characterCount();
    return count > 0 ? text->text(0, count) : QString();
}

QDBusMessage invalid(const QDBusMessage& call, const QString& why) {
    return call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), why);
}

// The run of text with the same attributes around the offset, for a control that has none: all
// of its text. Qt 6.4 tells a line edit's run (and a list's value's) as empty, from the offset to
// itself, and a screen reader that reads a line run by run then leaves out its last character
// ("21.423" for 21.4233). Qt's answer stands for a control whose text has attributes.
std::optional<QDBusMessage> attributeRun(const QDBusMessage& call, QAccessibleInterface* iface,
                                         int offset) {
    int start = -1, end = -1;
    if (!iface->textInterface()->attributes(offset, &start, &end).isEmpty())
        return std::nullopt;
    const int count = int(textOf(iface).size());
    start = end = -1;
    if (offset >= 0 && offset <= count) {
        start = 0;
        end = count;
    }
    // AT-SPI's attribute set, a{ss}, here empty.
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    (void)registered;
    return call.createReply(
        QList<QVariant>{QVariant::fromValue(QMap<QString, QString>()), start, end});
}

// Where the characters from start to end show, on the screen (0) or in their window (1).
// Qt 6.4 asks the place of every offset between the two it is given, however far apart: a
// range from the least to the greatest number never ended. Here the range is the text's at most.
QDBusMessage rangeExtents(const QDBusMessage& call, QAccessibleInterface* iface, int start, int end,
                          uint coordinates) {
    QAccessibleTextInterface* text = iface->textInterface();
    const int count = text->characterCount();
    if (end == -1)
        end = count;
    start = std::max(start, 0);
    end = std::min(end, count);
    QRect rect;
    for (int i = start; i < end; ++i)
        rect |= text->characterRect(i);
    if (rect.isNull())
        return call.createReply(QList<QVariant>{-1, -1, 0, 0});
    if (coordinates == 1) {
        // The window: the control's ancestor just below the application.
        QAccessibleInterface* window = iface;
        for (int depth = 0; depth < 256 && window->parent() &&
                            window->parent()->role() != QAccessible::Application;
             ++depth)
            window = window->parent();
        rect.translate(-window->rect().topLeft());
    }
    return call.createReply(QList<QVariant>{rect.x(), rect.y(), rect.width(), rect.height()});
}

} // namespace

QAccessibleInterface* ControlAtBusPath(const QString& path) {
    static const QString root = QStringLiteral("/org/a11y/atspi/accessible/");
    if (!path.startsWith(root))
        return nullptr;
    bool ok = false;
    const QAccessible::Id id = path.mid(root.size()).toUInt(&ok);
    QAccessibleInterface* iface = ok ? QAccessible::accessibleInterface(id) : nullptr;
    return iface && iface->isValid() ? iface : nullptr;
}

std::optional<QDBusMessage> AnswerTextQuestion(const QDBusMessage& call) {
    if (call.type() != QDBusMessage::MethodCallMessage ||
        call.interface() != QLatin1String("org.a11y.atspi.Text"))
        return std::nullopt;
    // Each question this answers with the types of its arguments.
    static const QMap<QString, QList<int>> kQuestions{
        {QStringLiteral("GetTextAtOffset"), {QMetaType::Int, QMetaType::UInt}},
        {QStringLiteral("GetTextBeforeOffset"), {QMetaType::Int, QMetaType::UInt}},
        {QStringLiteral("GetTextAfterOffset"), {QMetaType::Int, QMetaType::UInt}},
        {QStringLiteral("GetStringAtOffset"), {QMetaType::Int, QMetaType::UInt}},
        {QStringLiteral("GetCharacterAtOffset"), {QMetaType::Int}},
        {QStringLiteral("GetAttributes"), {QMetaType::Int}},
        {QStringLiteral("GetAttributeRun"), {QMetaType::Int, QMetaType::Bool}},
        {QStringLiteral("GetRangeExtents"), {QMetaType::Int, QMetaType::Int, QMetaType::UInt}},
    };
    const QString member = call.member();
    const auto question = kQuestions.constFind(member);
    if (question == kQuestions.constEnd())
        return std::nullopt;
    QAccessibleInterface* iface = ControlAtBusPath(call.path());
    if (!iface || !iface->textInterface())
        return std::nullopt;
    const QList<QVariant> args = call.arguments();
    bool wellFormed = args.size() == question->size();
    for (qsizetype i = 0; wellFormed && i < args.size(); ++i)
        wellFormed = args.at(i).metaType().id() == question->at(i);
    if (!wellFormed)
        return invalid(call, member + QStringLiteral(" takes other arguments"));

    const int offset = args.at(0).toInt();
    const QString text = textOf(iface);
    if (member == QLatin1String("GetCharacterAtOffset"))
        return call.createReply(int(CharacterAt(text, offset)));
    if (member.startsWith(QLatin1String("GetAttribute")))
        return attributeRun(call, iface, offset);
    if (member == QLatin1String("GetRangeExtents"))
        return rangeExtents(call, iface, offset, args.at(1).toInt(), args.at(2).toUInt());

    const bool string = member == QLatin1String("GetStringAtOffset");
    TextUnit unit;
    const uint kind = args.at(1).toUInt();
    if (string ? !TextUnitOfGranularity(kind, &unit) : !TextUnitOfBoundary(kind, &unit))
        return invalid(call, (string ? QStringLiteral("no such granularity: ")
                                     : QStringLiteral("no such boundary type: ")) +
                                 QString::number(kind));
    TextSide side = TextSide::At;
    if (member == QLatin1String("GetTextBeforeOffset"))
        side = TextSide::Before;
    else if (member == QLatin1String("GetTextAfterOffset"))
        side = TextSide::After;
    const TextRange range = TextRangeAt(text, offset, unit, side);
    const QString found =
        range.start >= 0 ? text.mid(range.start, range.end - range.start) : QString();
    return call.createReply(QList<QVariant>{found, range.start, range.end});
}

} // namespace runtime
