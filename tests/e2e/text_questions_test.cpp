// What a screen reader asks of the text boxes of the real program over the accessibility bus,
// with Prayer Settings open: the character, word, sentence, line and paragraph at, before and
// after offsets before the start, at it, inside, at the last character, at the end and past it
// (the word at the caret at the end of the Latitude box among them, a question Qt 6.4's own
// answer never returns from), the box's whole value and the runs of its attributes, by which a
// screen reader reads it (Qt's empty runs cost the last character: "21.423"), and where any
// range of it shows. Every question is answered with the right piece, and the athan still comes
// afterwards.
#include "accessible_tree.h"
#include "desktop_session.h"

#include <QElapsedTimer>

#include <limits>

namespace {

using Control = AccessibleTree::Control;
using Piece = AccessibleTree::TextPiece;

// The bus's boundary types and granularities.
constexpr uint kChar = 0, kWordStart = 1, kWordEnd = 2, kSentenceStart = 3, kLineStart = 5,
               kLineEnd = 6;
constexpr uint kWordGranularity = 1, kLineGranularity = 3, kParagraphGranularity = 4;

class TextQuestions : public Desktop {
protected:
    TextQuestions() { withAccessibility = true; }

    std::optional<Piece> ask(const QString& path, const char* method, int offset, uint kind) {
        return accessible->textPiece(program->processId(), path, QString::fromLatin1(method),
                                     offset, kind);
    }
};

std::string shown(const std::optional<Piece>& p) {
    if (!p)
        return "no answer";
    return ('"' + p->text + QStringLiteral("\" %1-%2").arg(p->start).arg(p->end)).toStdString();
}

TEST_F(TextQuestions, EveryTextBoxAnswersEveryPieceOfItsTextAndTheAthanStillComes) {
    // Dhuhr comes well after the questions are asked.
    const int margin = startTheClockBeforeDhuhr(60000);
    QElapsedTimer since;
    since.start();
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);
    activate(main);
    key(QStringLiteral("ctrl+s"));
    const QString title = QStringLiteral("Prayer Settings$");
    ASSERT_NE(waitForWindow(title), 0u) << "no Prayer Settings";

    // The dialog's text boxes (the place lists' boxes among them) as the bus has them.
    QList<Control> boxes;
    Control latitude;
    ASSERT_TRUE(WaitFor(
        [&] {
            boxes.clear();
            for (const Control& c : accessible->controls(program->processId(), title))
                if (c.roleId == AccessibleTree::kText && c.showing)
                    boxes << c;
            for (const Control& c : std::as_const(boxes))
                for (const QString& label : c.labels)
                    if (label.startsWith(QStringLiteral("Latitude")))
                        latitude = c;
            return boxes.size() >= 5 && !latitude.path.isEmpty();
        },
        kStep))
        << boxes.size() << " text boxes, Latitude among them: " << !latitude.path.isEmpty();

    // A screen reader reads the box run by run of its attributes: one run, the whole value (an
    // empty run at each offset left the last character unsaid).
    for (int offset = 0; offset < 7; ++offset) {
        EXPECT_EQ(accessible->attributeRun(program->processId(), latitude.path, offset),
                  std::pair(0, 7))
            << "the Latitude box's attribute run at " << offset;
    }

    // The Latitude box, Makkah's, with the caret at its end: the word there is the whole
    // coordinate (the question that never returned), each piece at its place.
    const QString path = latitude.path;
    const QString value = QStringLiteral("21.4233");
    struct Question {
        const char* method;
        int offset;
        uint kind;
        const char* text;
        int start, end;
    };
    const Question questions[] = {
        {"GetTextAtOffset", 7, kWordStart, "21.4233", 0, 7},
        {"GetTextAtOffset", 7, kWordEnd, "21.4233", 0, 7},
        {"GetTextAtOffset", 3, kWordStart, "21.4233", 0, 7},
        {"GetTextAtOffset", 7, kSentenceStart, "21.4233", 0, 7},
        {"GetTextAtOffset", 7, kLineStart, "21.4233", 0, 7},
        {"GetTextAtOffset", 0, kLineEnd, "21.4233", 0, 7},
        {"GetTextAtOffset", 7, kChar, "", 7, 7},
        {"GetTextAtOffset", 6, kChar, "3", 6, 7},
        {"GetTextAtOffset", 0, kChar, "2", 0, 1},
        {"GetTextBeforeOffset", 7, kChar, "3", 6, 7},
        {"GetTextBeforeOffset", 7, kWordStart, "", 0, 0},
        {"GetTextAfterOffset", 0, kWordStart, "", 7, 7},
        {"GetTextAfterOffset", 6, kChar, "", 7, 7},
        {"GetTextAtOffset", -1, kWordStart, "", -1, -1},
        {"GetTextAtOffset", -5, kChar, "", -1, -1},
        {"GetTextAtOffset", 8, kWordStart, "", -1, -1},
        {"GetStringAtOffset", 7, kWordGranularity, "21.4233", 0, 7},
        {"GetStringAtOffset", 2, kLineGranularity, "21.4233", 0, 7},
        {"GetStringAtOffset", 7, kParagraphGranularity, "21.4233", 0, 7},
    };
    for (const Question& q : questions) {
        const std::optional<Piece> got = ask(path, q.method, q.offset, q.kind);
        ASSERT_TRUE(got.has_value())
            << q.method << '(' << q.offset << ", " << q.kind << "): the program did not answer";
        EXPECT_EQ(shown(got), shown(Piece{QString::fromLatin1(q.text), q.start, q.end}))
            << q.method << '(' << q.offset << ", " << q.kind << ')';
    }
    EXPECT_EQ(accessible->characterAt(program->processId(), path, 6), std::optional<int>('3'));
    EXPECT_EQ(accessible->characterAt(program->processId(), path, 7), std::optional<int>(0));
    EXPECT_EQ(accessible->textBetween(program->processId(), path, 0, -1), value);
    // Where its characters show, asked from the least to the greatest offset there is: the
    // place of its whole text (Qt asked the place of every offset in between).
    const std::optional<QRect> shows =
        accessible->rangeExtents(program->processId(), path, 0, int(value.size()));
    ASSERT_TRUE(shows.has_value() && shows->width() > 0) << "the box's text shows nowhere";
    EXPECT_EQ(accessible->rangeExtents(program->processId(), path, std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max()),
              shows);

    // Every box: every boundary and granularity at every kind of offset is answered with a
    // piece of its value at its place, nothing outside it; the word at its end ends its value.
    for (const Control& box : std::as_const(boxes)) {
        const std::optional<QString> whole =
            accessible->textBetween(program->processId(), box.path, 0, -1);
        ASSERT_TRUE(whole.has_value()) << "no text from " << box.path.toStdString();
        const int n = int(whole->size());
        SCOPED_TRACE(box.labels.join(u'|').toStdString() + " \"" + whole->toStdString() + '"');
        for (const int offset : {-5, -1, 0, n / 2, n - 1, n, n + 1}) {
            for (const char* method : {"GetTextAtOffset", "GetTextBeforeOffset",
                                       "GetTextAfterOffset", "GetStringAtOffset"}) {
                const uint kinds = QByteArray(method) == "GetStringAtOffset" ? 5 : 7;
                for (uint kind = 0; kind < kinds; ++kind) {
                    const std::optional<Piece> got = ask(box.path, method, offset, kind);
                    ASSERT_TRUE(got.has_value()) << method << '(' << offset << ", " << kind
                                                 << "): the program did not answer";
                    const bool inside = offset >= 0 && offset <= n;
                    const bool placed =
                        inside ? 0 <= got->start && got->start <= got->end && got->end <= n &&
                                     got->text == whole->mid(got->start, got->end - got->start)
                               : got->start == -1 && got->text.isEmpty();
                    EXPECT_TRUE(placed)
                        << method << '(' << offset << ", " << kind << "): " << shown(got);
                }
            }
        }
        if (n > 0) {
            const std::optional<Piece> word = ask(box.path, "GetTextAtOffset", n, kWordStart);
            ASSERT_TRUE(word.has_value());
            EXPECT_EQ(word->end, n) << shown(word);
        }
        // Each attribute run holds the offset it was asked for.
        for (int offset = 0; offset < n; ++offset) {
            const auto run = accessible->attributeRun(program->processId(), box.path, offset);
            ASSERT_TRUE(run.has_value()) << "no attribute run at " << offset;
            EXPECT_TRUE(run->first <= offset && offset < run->second)
                << "the attribute run at " << offset << " is " << run->first << '-' << run->second;
        }
    }

    // The program still answers, and Dhuhr's athan comes.
    ASSERT_FALSE(dhuhrSounded()) << "Dhuhr came before the questions were asked: the machine took "
                                 << since.elapsed() / 1000 << " s of the " << margin << " s";
    EXPECT_TRUE(accessible->textBetween(program->processId(), path, 0, -1).has_value());
    EXPECT_TRUE(WaitFor([&] { return dhuhrSounded(); }, (margin + 60) * 1000))
        << "no athan after the questions\n"
        << readLog(QStringLiteral("tallix-time")).toStdString();
    EXPECT_EQ(program->state(), QProcess::Running);
}

} // namespace
