#include "TextBoundaries.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <iterator>

namespace runtime {

namespace {

// Every boundary the finder knows, from the start to the end of the text, with its reasons.
// Each step moves on (a finder that stood still, or went back, ends the walk): at most one step
// a character.
struct Boundary {
    int at;
    QTextBoundaryFinder::BoundaryReasons reasons;
};
QList<Boundary> boundaries(QTextBoundaryFinder::BoundaryType type, const QString& text) {
    QList<Boundary> out;
    const int n = int(text.size());
    QTextBoundaryFinder finder(type, text);
    if (!finder.isValid())
        return out;
    finder.toStart();
    out.append({0, finder.boundaryReasons()});
    int last = 0;
    for (int step = 0; step <= n; ++step) {
        const qsizetype next = finder.toNextBoundary();
        if (next <= last || next > n)
            break;
        last = int(next);
        out.append({last, finder.boundaryReasons()});
    }
    if (last != n)
        out.append({n, QTextBoundaryFinder::EndOfItem});
    return out;
}

// The characters a user sees as one: where each begins.
QList<int> characterStarts(const QString& text) {
    QList<int> out;
    for (const Boundary& b : boundaries(QTextBoundaryFinder::Grapheme, text))
        out.append(b.at);
    return out;
}

// The words: letters, digits and what joins them ("21.4233", "don't"), not blanks or marks.
QList<TextRange> words(const QString& text) {
    QList<TextRange> out;
    int start = -1;
    for (const Boundary& b : boundaries(QTextBoundaryFinder::Word, text)) {
        if (start >= 0 && (b.reasons & QTextBoundaryFinder::EndOfItem)) {
            out.append({start, b.at});
            start = -1;
        }
        if (b.reasons & QTextBoundaryFinder::StartOfItem)
            start = b.at;
    }
    return out;
}

// The sentences, each without the blanks and breaks after it; none that is only blanks.
QList<TextRange> sentences(const QString& text) {
    QList<TextRange> out;
    const QList<Boundary> all = boundaries(QTextBoundaryFinder::Sentence, text);
    for (qsizetype i = 0; i + 1 < all.size(); ++i) {
        const int start = all[i].at;
        int end = all[i + 1].at;
        while (end > start && text.at(end - 1).isSpace())
            --end;
        if (end > start)
            out.append({start, end});
    }
    return out;
}

// The lines: each from its start to its break ("\n", "\r\n", "\r", a line or paragraph
// separator), and where the next begins. Paragraphs alone: a line separator does not end one.
struct Line {
    int start;
    int end;  // where its break begins (the text's length for the last)
    int next; // after its break
};
QList<Line> lines(const QString& text, bool paragraphs) {
    QList<Line> out;
    const int n = int(text.size());
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool lineSeparator = c == u'\x2028';
        if (c != u'\n' && c != u'\r' && c != u'\x2029' && (!lineSeparator || paragraphs))
            continue;
        const int breakLength = c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n' ? 2 : 1;
        out.append({start, i, i + breakLength});
        start = i + breakLength;
        i += breakLength - 1;
    }
    out.append({start, n, n});
    return out;
}

// The pieces [p(i), p(i+1)) that the cut points split the text into (0 and its end among them),
// and the one for the offset: for cuts where a unit starts, the piece that begins at or before
// the offset (the last at the end); for cuts where a unit ends, the piece that ends at or after
// it (the first at the start). An empty piece stands at an edge where a unit begins and ends
// (after a last line break, at the end of the text for characters).
TextRange pieceFor(QList<int> cuts, int n, int offset, bool cutsAreStarts, bool emptyAtEdge,
                   TextSide side) {
    cuts.append(0);
    cuts.append(n);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const qsizetype pieces = cuts.size() - 1;
    if (pieces <= 0)
        return {0, 0};
    const auto piece = [&](qsizetype i) -> TextRange {
        if (i < 0)
            return {0, 0};
        if (i >= pieces)
            return {n, n};
        return {cuts[i], cuts[i + 1]};
    };
    qsizetype i;
    if (cutsAreStarts) {
        if (offset == n && emptyAtEdge)
            i = pieces; // the empty piece at the end
        else
            i = std::min<qsizetype>(
                std::upper_bound(cuts.begin(), cuts.end(), offset) - cuts.begin() - 1, pieces - 1);
    } else {
        if (offset == 0 && emptyAtEdge)
            i = -1; // the empty piece at the start
        else
            i = std::max<qsizetype>(
                std::lower_bound(cuts.begin(), cuts.end(), offset) - cuts.begin() - 1, 0);
    }
    switch (side) {
    case TextSide::Before:
        return piece(i - 1);
    case TextSide::After:
        return piece(i + 1);
    case TextSide::At:
        break;
    }
    return piece(i);
}

// The thing at the offset (its end counts: the caret just after a word is at it), else the one
// before it, else the one after it; nothing where the text has none.
TextRange thingAt(const QList<TextRange>& things, int offset) {
    for (const TextRange& t : things)
        if (t.start <= offset && offset < t.end)
            return t;
    const TextRange* before = nullptr;
    for (const TextRange& t : things)
        if (t.end <= offset)
            before = &t;
    if (before)
        return *before;
    if (!things.isEmpty())
        return things.first();
    return {offset, offset};
}

} // namespace

TextRange TextRangeAt(const QString& text, int offset, TextUnit unit, TextSide side) {
    const int n = int(text.size());
    if (offset < 0 || offset > n)
        return {};
    QList<int> cuts;
    switch (unit) {
    case TextUnit::Character:
        return pieceFor(characterStarts(text), n, offset, true, true, side);
    case TextUnit::WordStart:
        for (const TextRange& w : words(text))
            cuts.append(w.start);
        return pieceFor(cuts, n, offset, true, false, side);
    case TextUnit::WordEnd:
        for (const TextRange& w : words(text))
            cuts.append(w.end);
        return pieceFor(cuts, n, offset, false, false, side);
    case TextUnit::SentenceStart:
        for (const TextRange& s : sentences(text))
            cuts.append(s.start);
        return pieceFor(cuts, n, offset, true, false, side);
    case TextUnit::SentenceEnd:
        for (const TextRange& s : sentences(text))
            cuts.append(s.end);
        return pieceFor(cuts, n, offset, false, false, side);
    case TextUnit::LineStart:
    case TextUnit::Paragraph: {
        const QList<Line> all = lines(text, unit == TextUnit::Paragraph);
        for (const Line& l : all)
            cuts.append(l.start);
        // After a last break the caret stands on an empty line.
        const bool endsWithBreak = all.size() > 1 && all.last().start == n;
        return pieceFor(cuts, n, offset, true, endsWithBreak,
                        unit == TextUnit::Paragraph ? TextSide::At : side);
    }
    case TextUnit::LineEnd: {
        const QList<Line> all = lines(text, false);
        for (const Line& l : all)
            cuts.append(l.end);
        const bool startsWithBreak = all.size() > 1 && all.first().end == 0;
        return pieceFor(cuts, n, offset, false, startsWithBreak, side);
    }
    case TextUnit::Word:
        return thingAt(words(text), offset);
    case TextUnit::Sentence:
        return thingAt(sentences(text), offset);
    case TextUnit::Line: {
        // An offset within a break ("\r\n") is on the line the break ends.
        const QList<Line> all = lines(text, false);
        for (const Line& l : all)
            if (l.start <= offset && (offset < l.next || &l == &all.last()))
                return {l.start, l.end};
        return {offset, offset};
    }
    }
    return {};
}

uint CharacterAt(const QString& text, int offset) {
    if (offset < 0 || offset >= text.size())
        return 0;
    const QChar c = text.at(offset);
    if (c.isHighSurrogate() && offset + 1 < text.size() && text.at(offset + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(offset + 1));
    return c.unicode();
}

bool TextUnitOfBoundary(uint boundary, TextUnit* unit) {
    static constexpr TextUnit kUnits[] = {
        TextUnit::Character,   TextUnit::WordStart, TextUnit::WordEnd, TextUnit::SentenceStart,
        TextUnit::SentenceEnd, TextUnit::LineStart, TextUnit::LineEnd,
    };
    if (boundary >= std::size(kUnits))
        return false;
    *unit = kUnits[boundary];
    return true;
}

bool TextUnitOfGranularity(uint granularity, TextUnit* unit) {
    static constexpr TextUnit kUnits[] = {TextUnit::Character, TextUnit::Word, TextUnit::Sentence,
                                          TextUnit::Line, TextUnit::Paragraph};
    if (granularity >= std::size(kUnits))
        return false;
    *unit = kUnits[granularity];
    return true;
}

} // namespace runtime
