#pragma once

#include <QString>
#include <QStringView>

#include <string>

// Case folding of patterns and of the texts they search: only A to Z become a to z,
// so that every other character, in any script, compares exactly.
namespace AsciiCase {

inline char16_t Fold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Folds every character of a text in place.
void FoldInPlace(std::u16string &text);
// A copy of a text with every character folded.
QString Folded(QStringView text);

} // namespace AsciiCase
