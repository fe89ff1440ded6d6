#pragma once

#include <QString>

// The printed lines of one block of the book, as pdftohtml gave them back
// ("line<br/>line<br/>", with its "&#160;" spaces), made the block's text again.
namespace BlockText {

enum class Kind {
    Paragraph,    // lines joined into one run of text
    Heading,      // joined too, and without the bold the print gave it
    Preformatted, // every line kept, its spaces too
};

// What stands in the printed text for a line break of the book itself.
inline constexpr QChar kBookBreak = QChar(0x1E);

// The block's text: printed line ends joined with a space, with nothing after
// a hyphen or dash that ends a line inside a word, and with nothing in
// scripts written without spaces; runs of spaces made one; the book's own
// line breaks kept; empty elements dropped.
QString FromPrintedLines(const QString &printed, Kind kind);

// Whether the character belongs to a script whose words are written without
// spaces between them (Chinese, Japanese, Thai ...).
bool IsWrittenWithoutSpaces(char32_t c);

} // namespace BlockText
