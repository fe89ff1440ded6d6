#pragma once

#include <QString>

// Puts back into reading order the text the PDF reader gives in the order it
// was printed on the line. Right-to-left words (Arabic, Hebrew and the like)
// come out mirrored, and a vowel sign of an Indic script that is written
// before its consonant comes out before it: both are put back as the book
// has them. Markup and character references are left where they are.
class VisualOrder
{
public:
    // The page text with each such run in reading order.
    static QString ToLogical(const QString &page);
};
