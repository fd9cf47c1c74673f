// The pieces of a text a screen reader asks for: the character, word, sentence, line or
// paragraph at, before or after an offset, as the accessibility bus names them, at offsets
// before the start, at it, inside, at the last character, at the end and past it; and the
// answers the controls give on the bus, which come whatever is asked, with the runs of their
// attributes and where their characters show. Qt 6.4's own answer for the word at the end of a
// text never returns: the questions a drop-down list answers itself run in a child with a
// deadline.
#include "runtime/Accessible.h"
#include "runtime/TextBoundaries.h"
#include "runtime/TextQuestions.h"

#include "fakes/child_process.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using runtime::TextRange;
using runtime::TextRangeAt;
using runtime::TextSide;
using runtime::TextUnit;

constexpr TextSide kBefore = TextSide::Before;
constexpr TextSide kAt = TextSide::At;
constexpr TextSide kAfter = TextSide::After;

struct Piece {
    const char* text;
    int offset;
    TextUnit unit;
    TextSide side;
    int start, end; // -1 -1: nothing
};

const Piece kPieces[] = {
    // A coordinate: one word, sentence and line, whatever the offset inside it.
    {"21.4233", -5, TextUnit::WordStart, kAt, -1, -1},
    {"21.4233", -1, TextUnit::Character, kAt, -1, -1},
    {"21.4233", 0, TextUnit::Character, kAt, 0, 1},
    {"21.4233", 6, TextUnit::Character, kAt, 6, 7},
    {"21.4233", 7, TextUnit::Character, kAt, 7, 7},
    {"21.4233", 7, TextUnit::Character, kBefore, 6, 7},
    {"21.4233", 6, TextUnit::Character, kAfter, 7, 7},
    {"21.4233", 0, TextUnit::Character, kBefore, 0, 0},
    {"21.4233", 8, TextUnit::Character, kAt, -1, -1},
    {"21.4233", 7, TextUnit::WordStart, kAt, 0, 7}, // the word at the caret at the end
    {"21.4233", 3, TextUnit::WordStart, kAt, 0, 7},
    {"21.4233", 7, TextUnit::WordStart, kBefore, 0, 0},
    {"21.4233", 0, TextUnit::WordStart, kAfter, 7, 7},
    {"21.4233", 7, TextUnit::WordEnd, kAt, 0, 7},
    {"21.4233", 0, TextUnit::WordEnd, kAt, 0, 7},
    {"21.4233", 7, TextUnit::SentenceStart, kAt, 0, 7},
    {"21.4233", 7, TextUnit::SentenceEnd, kAt, 0, 7},
    {"21.4233", 7, TextUnit::LineStart, kAt, 0, 7},
    {"21.4233", 7, TextUnit::LineEnd, kAt, 0, 7},
    {"21.4233", 7, TextUnit::LineStart, kAfter, 7, 7},
    {"21.4233", 7, TextUnit::Word, kAt, 0, 7},
    {"21.4233", 7, TextUnit::Sentence, kAt, 0, 7},
    {"21.4233", 7, TextUnit::Line, kAt, 0, 7},
    {"21.4233", 7, TextUnit::Paragraph, kAt, 0, 7},
    {"21.4233", 99, TextUnit::Paragraph, kAt, -1, -1},
    // A sign is no word.
    {"-61.0388", 0, TextUnit::WordStart, kAt, 0, 1},
    {"-61.0388", 8, TextUnit::WordStart, kAt, 1, 8},
    {"-61.0388", 0, TextUnit::Word, kAt, 1, 8},
    {"-61.0388", 8, TextUnit::Word, kAt, 1, 8},
    // Words and sentences. 0 Fajr 5 at 8 dawn. 14 Dhuhr 20 at 23 noon. 28
    {"Fajr at dawn. Dhuhr at noon.", 4, TextUnit::WordStart, kAt, 0, 5},
    {"Fajr at dawn. Dhuhr at noon.", 28, TextUnit::WordStart, kAt, 23, 28},
    {"Fajr at dawn. Dhuhr at noon.", 28, TextUnit::WordStart, kBefore, 20, 23},
    {"Fajr at dawn. Dhuhr at noon.", 0, TextUnit::WordStart, kAfter, 5, 8},
    {"Fajr at dawn. Dhuhr at noon.", 4, TextUnit::WordEnd, kAt, 0, 4},
    {"Fajr at dawn. Dhuhr at noon.", 5, TextUnit::WordEnd, kAt, 4, 7},
    {"Fajr at dawn. Dhuhr at noon.", 27, TextUnit::WordEnd, kAt, 22, 27},
    {"Fajr at dawn. Dhuhr at noon.", 27, TextUnit::WordEnd, kAfter, 27, 28},
    {"Fajr at dawn. Dhuhr at noon.", 28, TextUnit::SentenceStart, kAt, 14, 28},
    {"Fajr at dawn. Dhuhr at noon.", 3, TextUnit::SentenceStart, kAt, 0, 14},
    {"Fajr at dawn. Dhuhr at noon.", 28, TextUnit::SentenceStart, kBefore, 0, 14},
    {"Fajr at dawn. Dhuhr at noon.", 13, TextUnit::SentenceEnd, kAt, 0, 13},
    {"Fajr at dawn. Dhuhr at noon.", 28, TextUnit::SentenceEnd, kAt, 13, 28},
    {"Fajr at dawn. Dhuhr at noon.", 28, TextUnit::Word, kAt, 23, 27},
    {"Fajr at dawn. Dhuhr at noon.", 4, TextUnit::Word, kAt, 0, 4},
    {"Fajr at dawn. Dhuhr at noon.", 13, TextUnit::Word, kAt, 8, 12},
    {"Fajr at dawn. Dhuhr at noon.", 13, TextUnit::Sentence, kAt, 0, 13},
    {"Fajr at dawn. Dhuhr at noon.", 28, TextUnit::Sentence, kAt, 14, 28},
    // Lines: "one\n" 4 "two\n" 8, and an empty line at the end.
    {"one\ntwo\n", 0, TextUnit::LineStart, kAt, 0, 4},
    {"one\ntwo\n", 5, TextUnit::LineStart, kAt, 4, 8},
    {"one\ntwo\n", 8, TextUnit::LineStart, kAt, 8, 8},
    {"one\ntwo\n", 8, TextUnit::LineStart, kBefore, 4, 8},
    {"one\ntwo\n", 0, TextUnit::LineStart, kAfter, 4, 8},
    {"one\ntwo\n", 3, TextUnit::LineEnd, kAt, 0, 3},
    {"one\ntwo\n", 4, TextUnit::LineEnd, kAt, 3, 7},
    {"one\ntwo\n", 8, TextUnit::LineEnd, kAt, 7, 8},
    {"one\ntwo\n", 3, TextUnit::Line, kAt, 0, 3},
    {"one\ntwo\n", 5, TextUnit::Line, kAt, 4, 7},
    {"one\ntwo\n", 8, TextUnit::Line, kAt, 8, 8},
    {"one\ntwo\n", 5, TextUnit::Paragraph, kAt, 4, 8},
    {"one\r\ntwo", 2, TextUnit::LineStart, kAt, 0, 5},
    {"one\r\ntwo", 4, TextUnit::Line, kAt, 0, 3},
    // A line separator ends a line, not a paragraph.
    {"one\u2028two", 5, TextUnit::Line, kAt, 4, 7},
    {"one\u2028two", 5, TextUnit::Paragraph, kAt, 0, 7},
    // A letter with its mark is one character.
    {"e\u0301t", 0, TextUnit::Character, kAt, 0, 2},
    {"e\u0301t", 3, TextUnit::Character, kBefore, 2, 3},
    // An empty text.
    {"", 0, TextUnit::WordStart, kAt, 0, 0},
    {"", 0, TextUnit::Character, kAt, 0, 0},
    {"", 1, TextUnit::Line, kAt, -1, -1},
};

TEST(TextBoundaries, EachPieceOfATextAtBeforeAndAfterAnOffset) {
    for (const Piece& p : kPieces) {
        const QString text = QString::fromUtf8(p.text);
        SCOPED_TRACE(testing::Message() << '"' << p.text << "\" at " << p.offset << ", unit "
                                        << int(p.unit) << ", side " << int(p.side));
        const TextRange got = TextRangeAt(text, p.offset, p.unit, p.side);
        EXPECT_EQ(got.start, p.start);
        EXPECT_EQ(got.end, p.end);
    }
}

TEST(TextBoundaries, TheCharacterAtAnOffsetIsAWholeCodePoint) {
    const QString text = QString::fromUtf8("a\U0001F54B");
    EXPECT_EQ(runtime::CharacterAt(text, 0), uint(u'a'));
    EXPECT_EQ(runtime::CharacterAt(text, 1), 0x1F54Bu);
    EXPECT_EQ(runtime::CharacterAt(text, 3), 0u);
    EXPECT_EQ(runtime::CharacterAt(text, -1), 0u);
}

// The controls that offer text, as a settings dialog has them.
class TextControls : public ::testing::Test {
protected:
    void SetUp() override {
        runtime::InstallAccessibleForms();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        latitude = new QLineEdit(QStringLiteral("21.4233"), window.get());
        password = new QLineEdit(QStringLiteral("secret"), window.get());
        password->setEchoMode(QLineEdit::Password);
        zone = new QComboBox(window.get());
        zone->addItem(QStringLiteral("Fifteen minutes"));
        country = new QComboBox(window.get());
        country->setEditable(true);
        country->addItem(QStringLiteral("Saudi Arabia"));
        notes = new QTextEdit(window.get());
        notes->setPlainText(QStringLiteral("Fajr at dawn.\nDhuhr at noon."));
        plain = new QPlainTextEdit(QStringLiteral("one\ntwo"), window.get());
        label = new QLabel(QStringLiteral("Latitude"), window.get());
        for (QWidget* w : std::initializer_list<QWidget*>{latitude, password, zone, country, notes,
                                                          plain, label})
            layout->addWidget(w);
        window->show();
    }

    // The controls that offer text, each with the text a screen reader should get.
    QList<std::pair<QObject*, QString>> offered() const {
        QList<std::pair<QObject*, QString>> out{
            {latitude, latitude->text()},
            {password, QString()},
            {zone, zone->currentText()},
            {country->lineEdit(), country->currentText()},
            {notes, QStringLiteral("Fajr at dawn.\nDhuhr at noon.")},
            {plain, QStringLiteral("one\ntwo")},
        };
        out.removeIf([](const auto& c) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.first);
            return !iface || !iface->textInterface();
        });
        return out;
    }

    static QDBusMessage question(QObject* control, const char* member, const QVariantList& args) {
        const QAccessible::Id id =
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(control));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral(":1.1"), QStringLiteral("/org/a11y/atspi/accessible/%1").arg(id),
            QStringLiteral("org.a11y.atspi.Text"), QString::fromLatin1(member));
        call.setArguments(args);
        return call;
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* latitude = nullptr;
    QLineEdit* password = nullptr;
    QComboBox* zone = nullptr;
    QComboBox* country = nullptr;
    QTextEdit* notes = nullptr;
    QPlainTextEdit* plain = nullptr;
    QLabel* label = nullptr;
};

// Every question of a piece of text, for every boundary and granularity at every kind of offset,
// is answered for every control that offers text, with a piece of that text and its range (the
// word at the end the whole coordinate); a password tells nothing.
TEST_F(TextControls, EveryPieceOfTextIsAnsweredOnTheBusForEveryControl) {
    const auto controls = offered();
    ASSERT_GE(controls.size(), 5) << "controls without text";
    for (const auto& [control, text] : controls) {
        const int n = int(text.size());
        SCOPED_TRACE(control->metaObject()->className());
        for (const int offset : {-5, -1, 0, n / 2, n - 1, n, n + 1, n + 5}) {
            for (const char* member : {"GetTextAtOffset", "GetTextBeforeOffset",
                                       "GetTextAfterOffset", "GetStringAtOffset"}) {
                const bool granularity = QByteArray(member) == "GetStringAtOffset";
                for (uint kind = 0; kind <= (granularity ? 4u : 6u); ++kind) {
                    SCOPED_TRACE(testing::Message()
                                 << member << '(' << offset << ", " << kind << ')');
                    const auto answer =
                        runtime::AnswerTextQuestion(question(control, member, {offset, kind}));
                    ASSERT_TRUE(answer.has_value());
                    ASSERT_EQ(answer->type(), QDBusMessage::ReplyMessage);
                    const QVariantList out = answer->arguments();
                    ASSERT_EQ(out.size(), 3);
                    const int start = out.at(1).toInt();
                    const int end = out.at(2).toInt();
                    if (offset < 0 || offset > n) {
                        EXPECT_EQ(out.at(0).toString(), QString());
                        EXPECT_EQ(start, -1);
                        continue;
                    }
                    ASSERT_TRUE(0 <= start && start <= end && end <= n) << start << ' ' << end;
                    EXPECT_EQ(out.at(0).toString(), text.mid(start, end - start));
                }
            }
            // The text of a line edit or a list has no attributes: one run, all of it.
            if (!qobject_cast<QTextEdit*>(control) && !qobject_cast<QPlainTextEdit*>(control)) {
                for (const auto& [member, args] :
                     std::initializer_list<std::pair<const char*, QVariantList>>{
                         {"GetAttributes", {offset}}, {"GetAttributeRun", {offset, true}}}) {
                    const auto run = runtime::AnswerTextQuestion(question(control, member, args));
                    ASSERT_TRUE(run.has_value()) << member;
                    const bool inside = offset >= 0 && offset <= n;
                    EXPECT_EQ(run->arguments().mid(1),
                              (QVariantList{inside ? 0 : -1, inside ? n : -1}))
                        << member << '(' << offset << ')';
                }
            }
            const auto character =
                runtime::AnswerTextQuestion(question(control, "GetCharacterAtOffset", {offset}));
            ASSERT_TRUE(character.has_value());
            EXPECT_EQ(character->arguments().value(0).toUInt(),
                      offset >= 0 && offset < n ? uint(text.at(offset).unicode()) : 0u)
                << offset;
        }
    }
    // Where a range of characters shows: of a range from the least to the greatest offset there
    // is, the place of the whole text.
    for (const auto& [control, text] : controls) {
        const auto all = runtime::AnswerTextQuestion(
            question(control, "GetRangeExtents",
                     {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), uint(0)}));
        const auto whole =
            runtime::AnswerTextQuestion(question(control, "GetRangeExtents", {0, -1, uint(0)}));
        ASSERT_TRUE(all.has_value() && whole.has_value());
        EXPECT_EQ(all->arguments(), whole->arguments()) << control->metaObject()->className();
        EXPECT_EQ(whole->arguments().size(), 4);
    }
    // The word at the caret at the end of the Latitude box is the whole coordinate.
    const auto word =
        runtime::AnswerTextQuestion(question(latitude, "GetTextAtOffset", {7, uint(1)}));
    ASSERT_TRUE(word.has_value());
    EXPECT_EQ(word->arguments(), (QVariantList{QStringLiteral("21.4233"), 0, 7}));
}

// A question with arguments of the wrong kind or number, or an unknown boundary, is refused
// with an error, not handed to Qt (which reads arguments that are not there).
TEST_F(TextControls, AMalformedQuestionIsRefused) {
    for (const auto& [member, args] : std::initializer_list<std::pair<const char*, QVariantList>>{
             {"GetTextAtOffset", {}},
             {"GetTextAtOffset", {7}},
             {"GetTextAtOffset", {QStringLiteral("7"), uint(1)}},
             {"GetTextAtOffset", {7, uint(7)}},
             {"GetStringAtOffset", {7, uint(5)}},
             {"GetCharacterAtOffset", {}}}) {
        const auto answer = runtime::AnswerTextQuestion(question(latitude, member, args));
        ASSERT_TRUE(answer.has_value()) << member;
        EXPECT_EQ(answer->type(), QDBusMessage::ErrorMessage) << member;
    }
    // Other questions are Qt's.
    EXPECT_FALSE(runtime::AnswerTextQuestion(question(latitude, "GetText", {0, -1})));
}

// A drop-down list's own text (the value of a list that takes no typing) answers each piece
// itself, also the word at the end, which Qt's default answer never returns; asked in a child
// that is killed when it does not answer within the deadline.
TEST_F(TextControls, ADropDownListAnswersEveryPieceOfItsValue) {
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(zone)->textInterface();
    ASSERT_NE(text, nullptr);
    const int n = int(zone->currentText().size());
    struct Ask {
        QAccessible::TextBoundaryType boundary;
        int offset;
        int side; // -1 before, 0 at, 1 after
        int start, end;
    };
    // "Fifteen minutes": Fifteen 8 minutes 15
    const Ask asks[] = {
        {QAccessible::WordBoundary, n, 0, 8, 15},   {QAccessible::WordBoundary, 0, 0, 0, 8},
        {QAccessible::WordBoundary, n, -1, 0, 8},   {QAccessible::SentenceBoundary, n, 0, 0, 15},
        {QAccessible::CharBoundary, n, 0, n, n},    {QAccessible::CharBoundary, n - 1, 0, 14, 15},
        {QAccessible::LineBoundary, n, 0, 0, 15},   {QAccessible::ParagraphBoundary, n, 0, 0, 15},
        {QAccessible::WordBoundary, -1, 0, -1, -1}, {QAccessible::WordBoundary, n + 1, 1, -1, -1},
    };
    const auto ask = [text](const Ask& a, int* start, int* end) {
        return a.side < 0   ? text->textBeforeOffset(a.offset, a.boundary, start, end)
               : a.side > 0 ? text->textAfterOffset(a.offset, a.boundary, start, end)
                            : text->textAtOffset(a.offset, a.boundary, start, end);
    };
    const int code = RunInChild(
        [&] {
            for (const Ask& a : asks) {
                int start = 0, end = 0;
                ask(a, &start, &end);
            }
            return 0;
        },
        20000);
    ASSERT_EQ(code, 0) << "a question of the list's text was not answered within 20 s";
    // Its value has no attributes: one run, all of it.
    int runStart = -1, runEnd = -1;
    text->attributes(3, &runStart, &runEnd);
    EXPECT_EQ(std::pair(runStart, runEnd), std::pair(0, n)) << "the attribute run";
    for (const Ask& a : asks) {
        int start = 0, end = 0;
        const QString got = ask(a, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(a.start, a.end))
            << "boundary " << a.boundary << " side " << a.side << " at " << a.offset;
        if (start >= 0) {
            EXPECT_EQ(got, zone->currentText().mid(start, end - start));
        }
    }
}

} // namespace
