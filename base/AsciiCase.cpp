/*
 * Applies Fold to each UTF-16 unit, either in place or into a new QString of the same length.
 */
#include "base/AsciiCase.h"

void AsciiCase::FoldInPlace(std::u16string &text)
{
    for (char16_t &c : text)
        c = Fold(c);
}

QString AsciiCase::Folded(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = Fold(text[i].unicode());
    return folded;
}
