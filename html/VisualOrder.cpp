#include "html/VisualOrder.h"

#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// One unit of a text run: a character (both halves of a surrogate pair) or a
// whole character reference, which must never be cut or turned around.
struct Unit
{
    qsizetype start = 0;
    qsizetype length = 0;
};

bool IsRightToLeft(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)
        || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

char32_t CodePoint(QStringView text, const Unit &unit)
{
    if (text[unit.start] == u'&')
        return 0;
    if (unit.length == 2)
        return QChar::surrogateToUcs4(text[unit.start], text[unit.start + 1]);
    return text[unit.start].unicode();
}

// A right-to-left run may hold, between its letters, spaces, punctuation,
// digits and marks; it starts and ends with a right-to-left letter.
bool MayStayInRun(QStringView text, const Unit &unit)
{
    const char32_t c = CodePoint(text, unit);
    if (c == 0)
        return text.mid(unit.start, unit.length) == u"&#160;";
    if (IsRightToLeft(c))
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Mark_NonSpacing
        || (c < 0x80 && !QChar::isLetterOrNumber(c));
}

std::vector<Unit> Units(QStringView text)
{
    std::vector<Unit> units;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        if (text[i] == u'&') {
            const qsizetype end = text.indexOf(u';', i);
            if (end > i && end - i <= 10)
                length = end - i + 1;
        } else if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            length = 2;
        }
        units.push_back({i, length});
        i += length;
    }
    return units;
}

// The text between two tags with its right-to-left runs turned around.
QString RunsInReadingOrder(QStringView text)
{
    const std::vector<Unit> units = Units(text);
    QString out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < units.size()) {
        if (!IsRightToLeft(CodePoint(text, units[i]))) {
            out += text.mid(units[i].start, units[i].length);
            ++i;
            continue;
        }
        std::size_t end = i;
        std::size_t lastLetter = i;
        while (end < units.size() && MayStayInRun(text, units[end])) {
            if (IsRightToLeft(CodePoint(text, units[end])))
                lastLetter = end;
            ++end;
        }
        for (std::size_t j = lastLetter + 1; j > i; --j)
            out += text.mid(units[j - 1].start, units[j - 1].length);
        i = lastLetter + 1;
    }
    return out;
}

// Indic blocks share one layout: consonants at 0x15-0x39 of the block, the
// nukta at 0x3C, the virama at 0x4D.
constexpr char16_t kIndicFirst = 0x0900;
constexpr char16_t kIndicLast = 0x0D7F;

bool IsPreBaseVowelSign(char16_t c)
{
    switch (c) {
    case 0x093F: case 0x09BF: case 0x09C7: case 0x09C8: case 0x0A3F: case 0x0ABF: case 0x0B47:
    case 0x0BC6: case 0x0BC7: case 0x0BC8: case 0x0D46: case 0x0D47: case 0x0D48:
        return true;
    default:
        return false;
    }
}

bool IsConsonant(char16_t c)
{
    const int offset = c & 0x7F;
    return c >= kIndicFirst && c <= kIndicLast && ((offset >= 0x15 && offset <= 0x39) || (offset >= 0x58 && offset <= 0x5F));
}

// The end of the consonant cluster starting at `at`: consonants joined by
// viramas, each with its nukta.
qsizetype ClusterEnd(const QString &text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && IsConsonant(text[end].unicode())) {
        const char16_t block = text[end].unicode() & 0xFF80;
        ++end;
        if (end < text.size() && text[end].unicode() == block + 0x3C)
            ++end;
        if (end + 1 < text.size() && text[end].unicode() == block + 0x4D && IsConsonant(text[end + 1].unicode()))
            ++end;
        else
            break;
    }
    return end;
}

void MoveVowelSignsAfterConsonants(QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!IsPreBaseVowelSign(text[i].unicode()) || !IsConsonant(text[i + 1].unicode()))
            continue;
        const QChar sign = text[i];
        const qsizetype end = ClusterEnd(text, i + 1);
        text.remove(i, 1);
        text.insert(end - 1, sign);
        i = end - 1;
    }
}

// Characters of the right-to-left and Indic blocks, the only ones this pass
// may move: U+0590 to U+0D7F, and the presentation forms U+FB1D to U+FEFF.
constexpr char16_t kMovedFirst = 0x0590;
constexpr char16_t kMovedLast = 0x0D7F;
constexpr char16_t kFormsFirst = 0xFB1D;
constexpr char16_t kFormsLast = 0xFEFF;

bool MayMove(char16_t c)
{
    return char16_t(c - kMovedFirst) <= kMovedLast - kMovedFirst || char16_t(c - kFormsFirst) <= kFormsLast - kFormsFirst;
}

// Whether the page holds such a character. Most pages hold none, and this
// look runs over every page of every book, so it goes eight characters at a
// time where it can.
bool NeedsWork(const QString &page)
{
    const char16_t *const chars = QStringView(page).utf16();
    const qsizetype size = page.size();
    qsizetype at = 0;
#ifdef __SSE2__
    const __m128i movedFirst = _mm_set1_epi16(short(kMovedFirst));
    const __m128i movedSpan = _mm_set1_epi16(short(kMovedLast - kMovedFirst));
    const __m128i formsFirst = _mm_set1_epi16(short(kFormsFirst));
    const __m128i formsSpan = _mm_set1_epi16(short(kFormsLast - kFormsFirst));
    const __m128i zero = _mm_setzero_si128();
    for (; at + 8 <= size; at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at));
        // After the shift, a saturating subtraction leaves zero exactly for the characters in the range.
        const __m128i moved = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, movedFirst), movedSpan), zero);
        const __m128i forms = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, formsFirst), formsSpan), zero);
        if (_mm_movemask_epi8(_mm_or_si128(moved, forms)) != 0)
            return true;
    }
#endif
    for (; at < size; ++at) {
        if (MayMove(chars[at]))
            return true;
    }
    return false;
}

} // namespace

QString VisualOrder::ToLogical(const QString &page)
{
    // Most books have neither: their pages pass untouched.
    if (!NeedsWork(page))
        return page;
    QString out;
    out.reserve(page.size());
    qsizetype done = 0;
    while (done < page.size()) {
        const qsizetype tag = page.indexOf(u'<', done);
        const qsizetype textEnd = tag < 0 ? page.size() : tag;
        out += RunsInReadingOrder(QStringView(page).mid(done, textEnd - done));
        if (tag < 0)
            break;
        const qsizetype tagEnd = page.indexOf(u'>', tag);
        done = tagEnd < 0 ? page.size() : tagEnd + 1;
        out += QStringView(page).mid(tag, done - tag);
    }
    MoveVowelSignsAfterConsonants(out);
    return out;
}
