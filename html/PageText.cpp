#include "html/PageText.h"

#include <algorithm>
#include <bit>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Pages are full of tags, and "<" starts most texts the passes look for: a
// search that stops at every "<" spends its time on false starts. Comparing
// the first and the last character of the text at eight places at once lets
// almost every false start go by without a look.
qsizetype IndexOf(QStringView text, QStringView part, qsizetype from)
{
    const qsizetype size = text.size();
    const qsizetype partSize = part.size();
    from = std::max<qsizetype>(from, 0);
    if (partSize == 0 || from > size - partSize)
        return -1;
    const char16_t *const chars = text.utf16();
    const char16_t *const wanted = part.utf16();
    const auto matchesAt = [&](qsizetype at) {
        return std::equal(wanted, wanted + partSize, chars + at);
    };
    const qsizetype lastStart = size - partSize;
    qsizetype at = from;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi16(short(wanted[0]));
    const __m128i last = _mm_set1_epi16(short(wanted[partSize - 1]));
    for (; at + 7 <= lastStart; at += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at + partSize - 1));
        // Two mask bits per character.
        unsigned candidates = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, last))));
        while (candidates != 0) {
            const int bit = std::countr_zero(candidates);
            if (matchesAt(at + bit / 2))
                return at + bit / 2;
            candidates &= ~(3u << bit);
        }
    }
#endif
    for (; at <= lastStart; ++at) {
        if (chars[at] == wanted[0] && matchesAt(at))
            return at;
    }
    return -1;
}

qsizetype FirstDroppedCharacter(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    const char16_t *const chars = text.utf16();
    qsizetype at = std::max<qsizetype>(from, 0);
#ifdef __SSE2__
    const __m128i highestControl = _mm_set1_epi16(0x1F);
    const __m128i tab = _mm_set1_epi16(u'\t');
    const __m128i zero = _mm_setzero_si128();
    for (; at + 8 <= size; at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at));
        // A saturating subtraction leaves zero exactly for the characters up to 0x1F.
        const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(block, highestControl), zero);
        const int dropped = _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi16(block, tab), control));
        if (dropped != 0)
            return at + std::countr_zero(unsigned(dropped)) / 2;
    }
#endif
    for (; at < size; ++at) {
        if (chars[at] < u' ' && chars[at] != u'\t')
            return at;
    }
    return size;
}

QString ReplaceAll(const QString &text, const QString &from, const QString &to)
{
    if (IndexOf(text, from, 0) < 0)
        return text;
    QString replaced = text;
    return replaced.replace(from, to, Qt::CaseSensitive);
}

QStringList SplitText(const QString &text, const QString &separator)
{
    QStringList pieces;
    qsizetype found = IndexOf(text, separator);
    if (found < 0)
        return pieces;
    pieces.append(text.left(found));
    qsizetype pieceStart = found + separator.size();
    // The next search starts one character past the end of the separator, so
    // a separator right after another one stays in the following piece.
    while ((found = IndexOf(text, separator, pieceStart + 1)) >= 0) {
        if (found > pieceStart)
            pieces.append(text.mid(pieceStart, found - pieceStart));
        pieceStart = found + separator.size();
    }
    if (pieceStart < text.size())
        pieces.append(text.mid(pieceStart));
    return pieces;
}

QString TrimQuotes(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u'"')
        ++first;
    while (last > first && text[last - 1] == u'"')
        --last;
    return text.mid(first, last - first);
}

bool IsReadableTitle(const QString &label)
{
    static const QString punctuation = QStringLiteral(" .;,:-?!()[]\"'");
    qsizetype readable = 0;
    for (const char32_t c : label.toUcs4()) {
        // The vowel signs and viramas of Indic scripts and other combining
        // marks belong to the letters they sit on.
        if (QChar::isLetter(c) || QChar::isMark(c) || (c < 0x80 && punctuation.contains(QChar(c))))
            readable += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    return readable > label.size() / 2;
}

namespace {

// The character a reference such as "amp", "#38" or "#x26" stands for, or
// nothing when it is not one of those. Beside XML's five, HTML's "nbsp" is
// known: the head page's values and the outline's labels are HTML text alike.
std::optional<char32_t> ReferencedCharacter(QStringView name)
{
    if (name == u"amp")
        return U'&';
    if (name == u"lt")
        return U'<';
    if (name == u"gt")
        return U'>';
    if (name == u"quot")
        return U'"';
    if (name == u"apos")
        return U'\'';
    if (name == u"nbsp")
        return U'\u00A0';
    if (name.size() < 2 || name[0] != u'#')
        return std::nullopt;
    bool ok = false;
    const bool hex = name[1] == u'x' || name[1] == u'X';
    const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return char32_t(code);
}

}

QString DecodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    qsizetype from = 0;
    qsizetype amp;
    while ((amp = text.indexOf(u'&', from)) >= 0) {
        const qsizetype semicolon = text.indexOf(u';', amp + 1);
        decoded += QStringView(text).mid(from, amp - from);
        const auto c = semicolon < 0 ? std::nullopt
                                     : ReferencedCharacter(QStringView(text).mid(amp + 1, semicolon - amp - 1));
        if (c) {
            decoded += QString::fromUcs4(&*c, 1);
            from = semicolon + 1;
        } else {
            decoded += u'&';
            from = amp + 1;
        }
    }
    decoded += QStringView(text).mid(from);
    return decoded;
}
