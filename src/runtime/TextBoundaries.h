#pragma once
// The pieces of a text a screen reader asks for (the character, word, sentence, line or
// paragraph at, before or after an offset), worked out here with bounded steps: Qt 6.4's own
// answer to a word or sentence at the end of a text never returns.
#include <QString>

namespace runtime {

// How the text is cut, as the accessibility bus names it.
enum class TextUnit {
    // The boundaries of GetTextAtOffset and its kin: consecutive pieces that cover the text.
    Character,     // one character as the user sees it (a letter with its marks)
    WordStart,     // from a word's start to the next word's start
    WordEnd,       // from the end of the word before to a word's end
    SentenceStart, // from a sentence's start to the next one's
    SentenceEnd,   // from the end of the sentence before to a sentence's end
    LineStart,     // a line with the break after it
    LineEnd,       // a line with the break before it
    // The granularities of GetStringAtOffset: the thing itself.
    Word,      // the word at the offset, else the one before it
    Sentence,  // the sentence at the offset, without the blanks after it
    Line,      // the line at the offset, without its break
    Paragraph, // the paragraph at the offset, with the break after it
};

// Which piece: the one at the offset, the one before it or the one after it.
enum class TextSide { Before, At, After };

// A piece [start, end) of the text; both -1 when there is none (an offset outside the text).
struct TextRange {
    int start = -1;
    int end = -1;
    bool operator==(const TextRange&) const = default;
};

// The piece of the text for the offset (0 to the text's length). Granularities take no side
// (At). Takes time in proportion to the text's length, whatever is asked.
TextRange TextRangeAt(const QString& text, int offset, TextUnit unit, TextSide side = TextSide::At);

// The character (code point) at the offset, 0 outside the text; a surrogate pair as one.
uint CharacterAt(const QString& text, int offset);

// The bus's numbers: GetTextAtOffset's boundary types (0 to 6) and GetStringAtOffset's
// granularities (0 to 4); false for any other number.
bool TextUnitOfBoundary(uint boundary, TextUnit* unit);
bool TextUnitOfGranularity(uint granularity, TextUnit* unit);

} // namespace runtime
