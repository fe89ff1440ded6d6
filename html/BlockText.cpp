#include "html/BlockText.h"

#include <QRegularExpression>

namespace BlockText {

namespace {

const QString kLineEnd = QStringLiteral("<br/>");
const QString kPrintedSpace = QStringLiteral("&#160;");

bool IsSpace(QChar c)
{
    return c.isSpace() || c == kBookBreak;
}

char32_t CodePointBefore(const QString &text, qsizetype end)
{
    if (end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
    return text[end - 1].unicode();
}

char32_t CodePointAt(const QString &text, qsizetype at)
{
    if (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

// The end of the visible text before `at`, past any tags; -1 when there is none.
qsizetype VisibleEndBefore(const QString &text, qsizetype at)
{
    while (at > 0 && text[at - 1] == u'>') {
        const qsizetype tagStart = text.lastIndexOf(u'<', at - 1);
        if (tagStart < 0)
            return -1;
        at = tagStart;
    }
    return at > 0 ? at : -1;
}

// The start of the visible text from `at` on, past any tags; -1 when there is none.
qsizetype VisibleStartFrom(const QString &text, qsizetype at)
{
    while (at < text.size() && text[at] == u'<') {
        const qsizetype tagEnd = text.indexOf(u'>', at);
        if (tagEnd < 0)
            return -1;
        at = tagEnd + 1;
    }
    return at < text.size() ? at : -1;
}

bool IsDash(char32_t c)
{
    return c == u'-' || c == 0x2010 || c == 0x2011 || c == 0x2013 || c == 0x2014;
}

// What joins two printed lines of one paragraph. The page was printed without
// hyphenation, so a line that ends in a hyphen or dash right after a letter
// broke inside a word that has one, and the two halves are joined as they were.
QString Joiner(const QString &before, const QString &after, qsizetype afterStart)
{
    const qsizetype end = VisibleEndBefore(before, before.size());
    const qsizetype start = VisibleStartFrom(after, afterStart);
    if (end < 0 || start < 0)
        return {};
    const char32_t last = CodePointBefore(before, end);
    const char32_t next = CodePointAt(after, start);
    if (IsSpace(QChar(last)) || (next < 0x10000 && IsSpace(QChar(char16_t(next)))))
        return {};
    if (IsWrittenWithoutSpaces(last) || IsWrittenWithoutSpaces(next) || last == u'/')
        return {};
    if (IsDash(last) && end >= 2 && !IsSpace(before[end - 2]))
        return {};
    return QStringLiteral(" ");
}

QString JoinLines(const QString &printed, Kind kind)
{
    QString text;
    text.reserve(printed.size());
    qsizetype from = 0;
    for (qsizetype lineEnd = printed.indexOf(kLineEnd); lineEnd >= 0; lineEnd = printed.indexOf(kLineEnd, from)) {
        text += QStringView(printed).mid(from, lineEnd - from);
        from = lineEnd + kLineEnd.size();
        text += kind == Kind::Preformatted ? QStringLiteral("\n") : Joiner(text, printed, from);
    }
    text += QStringView(printed).mid(from);
    return text;
}

QString CollapseSpaces(const QString &text)
{
    QString collapsed;
    collapsed.reserve(text.size());
    // Tags are copied as they are and do not end a run of spaces.
    bool afterSpace = true;
    bool inTag = false;
    for (const QChar c : text) {
        inTag = (inTag || c == u'<') && c != u'>';
        if (inTag || c == u'>') {
            collapsed += c;
            continue;
        }
        const bool space = c.isSpace() && c != QChar(0x00A0);
        if (space && afterSpace)
            continue;
        collapsed += space ? QChar(u' ') : c;
        afterSpace = space || c == kBookBreak;
    }
    while (collapsed.endsWith(u' ') || collapsed.endsWith(kBookBreak))
        collapsed.chop(1);
    return collapsed;
}

// Elements left without content once the lines are joined: the print's
// formatting around a space, or a link whose text went to the next block.
QString DropEmptyElements(const QString &text)
{
    static const QRegularExpression empty(QStringLiteral("<(b|i|u|s|sub|sup|span)>\\s*</\\1>|<a href=[^>]*>\\s*</a>"));
    QString result = text;
    for (qsizetype before = -1; before != result.size();) {
        before = result.size();
        result.remove(empty);
    }
    return result;
}

} // namespace

bool IsWrittenWithoutSpaces(char32_t c)
{
    return (c >= 0x0E00 && c <= 0x0EFF)      // Thai, Lao
        || (c >= 0x1000 && c <= 0x109F)      // Myanmar
        || (c >= 0x1780 && c <= 0x17FF)      // Khmer
        || (c >= 0x2E80 && c <= 0x312F)      // CJK radicals and punctuation, kana, bopomofo
        || (c >= 0x31C0 && c <= 0x9FFF)      // kana extensions, CJK ideographs
        || (c >= 0xF900 && c <= 0xFAFF)      // CJK compatibility ideographs
        || (c >= 0xFE30 && c <= 0xFE4F)      // CJK compatibility forms
        || (c >= 0xFF00 && c <= 0xFFEF)      // full-width and half-width forms
        || (c >= 0x20000 && c <= 0x3FFFF);   // CJK ideographs beyond the first plane
}

QString FromPrintedLines(const QString &printed, Kind kind)
{
    QString text = JoinLines(printed, kind);
    text.replace(kPrintedSpace, QStringLiteral(" "));
    if (kind == Kind::Heading)
        text.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
    if (kind == Kind::Preformatted) {
        while (text.endsWith(u'\n'))
            text.chop(1);
        text.replace(kBookBreak, u'\n');
    } else {
        text = CollapseSpaces(text);
        text.replace(kBookBreak, kLineEnd);
    }
    return DropEmptyElements(text);
}

} // namespace BlockText
