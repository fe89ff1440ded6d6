/*
 * Reduces source text and converted HTML to forms that can be compared, and measures how well they
 * agree. Squeeze and Words strip layout differences from plain text, and FindMissingWord walks a
 * word list through a squeezed text with a cursor that only moves forward. HtmlText strips a page
 * down to text and decodes entities last. Blocks builds on HtmlText to give one space-joined word
 * string per block, and Headings, FontHeadings and WholeShare all work on that Blocks form. No
 * state is kept between calls; each regular expression is built once as a function static.
 */
#include "TextCompare.h"

#include <QHash>
#include <QRegularExpression>

QString TextCompare::Squeeze(const QString &text)
{
    // Compatibility form splits a ligature such as U+FB01 into "fi" before case folding, so a
    // ligature spelling and "FINE" both give "fine".
    const QString folded = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    QString squeezed;
    squeezed.reserve(folded.size());
    for (const QChar c : folded) {
        // Hyphens are dropped, not turned into spaces, so "ex-ample" broken at a line end squeezes
        // to "example". Soft hyphens and zero-width characters fall under Other_Format.
        if (c.isSpace() || c.category() == QChar::Other_Format || c == u'-' || c == QChar(0x2010)
            || c == QChar(0x2011))
            continue;
        squeezed.append(c);
    }
    return squeezed;
}

QStringList TextCompare::Words(const QString &text)
{
    QStringList words;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QString squeezed = Squeeze(word);
        // A word made only of dropped characters, such as a lone "-", squeezes to empty and is
        // left out, since an empty word would match anywhere.
        if (!squeezed.isEmpty())
            words << squeezed;
    }
    return words;
}

QString TextCompare::FindMissingWord(const QStringList &words, const QString &text, qsizetype maxGap)
{
    const QString squeezed = Squeeze(text);
    qsizetype position = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // The squeezed text has no spaces, so each word is found as a substring. position is the
        // end of the previous match and only moves forward, which keeps the order.
        const qsizetype found = squeezed.indexOf(words[i], position);
        // The gap runs from the end of the previous word to the start of this one, and the first
        // word may lie anywhere. Example: words "the" and "cat" in "The big cat" with maxGap 2.
        // "thebigcat" puts "the" at 0, so position becomes 3; "cat" is at 6, a gap of 3, which is
        // over 2, so word 1 is reported.
        if (found < 0 || (i > 0 && found - position > maxGap)) {
            // Up to five preceding words as context: for i 3 these are words 0 to 2, and for i 9
            // words 4 to 8.
            const QStringList before = words.mid(std::max<qsizetype>(0, i - 5), std::min<qsizetype>(i, 5));
            return QStringLiteral("word %1 \"%2\" (after \"%3\") not found near \"%4\"")
                .arg(i)
                .arg(words[i], before.join(u' '), squeezed.mid(position, 80));
        }
        position = found + words[i].size();
    }
    return QString();
}

namespace {

QString DecodeEntities(const QString &text)
{
    // Only entities ending in a semicolon are decoded. A name not in this table becomes a space,
    // and shy becomes nothing, so a soft hyphen does not split a word.
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},    {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},     {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},   {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("mdash"), QString(QChar(0x2014))}, {QStringLiteral("ndash"), QString(QChar(0x2013))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))}, {QStringLiteral("rsquo"), QString(QChar(0x2019))},
        {QStringLiteral("lsquo"), QString(QChar(0x2018))}, {QStringLiteral("rdquo"), QString(QChar(0x201D))},
        {QStringLiteral("ldquo"), QString(QChar(0x201C))}, {QStringLiteral("shy"), QString()},
        {QStringLiteral("copy"), QString(QChar(0x00A9))},
    };
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);"));
    QString decoded;
    qsizetype last = 0;
    for (const QRegularExpressionMatch &match : entity.globalMatch(text)) {
        decoded += text.mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        if (name.startsWith(QStringLiteral("#x")))
            decoded += QString::fromUcs4(std::array<char32_t, 1>{char32_t(name.mid(2).toUInt(nullptr, 16))}.data(), 1);
        else if (name.startsWith(u'#'))
            decoded += QString::fromUcs4(std::array<char32_t, 1>{char32_t(name.mid(1).toUInt())}.data(), 1);
        else
            decoded += named.value(name, QStringLiteral(" "));
        last = match.capturedEnd();
    }
    return decoded + text.mid(last);
}

} // namespace

QString TextCompare::HtmlText(const QString &html)
{
    static const QRegularExpression dropped(
        QStringLiteral("<head[\\s>].*?</head>|<style[^>]*>.*?</style>|<script[^>]*>.*?</script>|<!--.*?-->"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    // Head, style, script and comments are removed with their content. The matches are non-greedy,
    // so two style blocks do not swallow the text between them.
    text.remove(dropped);
    // Tags become spaces so the words on either side stay apart. Entities are decoded only
    // afterwards, so a decoded "&lt;" cannot be taken for a tag.
    text.replace(tag, QStringLiteral(" "));
    return DecodeEntities(text);
}

QStringList TextCompare::Blocks(const QString &html)
{
    static const QRegularExpression dropped(
        QStringLiteral("<head[\\s>].*?</head>|<style[^>]*>.*?</style>|<script[^>]*>.*?</script>|<!--.*?-->"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression block(
        QStringLiteral("</?(p|div|h[1-6]|li|br|hr|tr|td|th|blockquote|pre|dt|dd|table|ul|ol|section|body|title)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    // Inline elements sit inside words ("H<sub>2</sub>O"): they go without a trace.
    static const QRegularExpression inlineTag(
        QStringLiteral("</?(a|b|i|u|s|em|strong|span|font|small|big|sub|sup|tt|code|kbd|var|cite|abbr|q)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    QString markup = html;
    markup.remove(dropped);
    markup.remove(inlineTag);
    // Words are the runs of letters and digits, so that a tag beside a
    // full stop does not make "room ." of "room."; letters of scripts
    // written without spaces count one by one.
    static const QRegularExpression word(QStringLiteral("[\\p{Han}\\p{Hiragana}\\p{Katakana}]|[\\w]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QStringList blocks;
    // The split happens at every block tag, opening or closing. Adjacent tags give empty pieces,
    // which yield no words and are dropped below.
    for (const QString &piece : markup.split(block)) {
        QStringList words;
        // \w also takes the underscore, so it is turned into a space and "a_b" gives two words.
        QString text = HtmlText(piece).normalized(QString::NormalizationForm_KC).toCaseFolded().replace(u'_', u' ');
        text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
        // The CJK alternative is tried first, so a run of Han letters, which \w would take whole,
        // comes out one character per word. Example: "<p>Room.</p><p>Next</p>" gives "room" and
        // "next".
        for (const QRegularExpressionMatch &found : word.globalMatch(text))
            words << found.captured(0);
        if (!words.isEmpty())
            blocks << words.join(u' ');
    }
    return blocks;
}

QStringList TextCompare::Headings(const QString &html)
{
    static const QRegularExpression heading(QStringLiteral("<h[1-6]\\b[^>]*>(.*?)</h[1-6]>"),
                                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QStringList headings;
    // Any closing level ends the match at its first occurrence. An empty heading still adds an
    // empty string.
    for (const QRegularExpressionMatch &match : heading.globalMatch(html))
        headings << Blocks(match.captured(1)).join(u' ');
    return headings;
}

QStringList TextCompare::FontHeadings(const QString &html)
{
    // Matches only a p or div that the backreference closes with the same element. Its whole
    // content must be one font of size 4 to 7, quoted or not and with or without "+", around a b
    // that holds no further tags.
    static const QRegularExpression heading(
        QStringLiteral("<(p|div)\\b[^>]*>\\s*<font size=\"?\\+?[4-7]\"?>\\s*<b>([^<]*)</b>\\s*</font>\\s*</\\1>"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList headings;
    for (const QRegularExpressionMatch &match : heading.globalMatch(html))
        headings << Blocks(match.captured(2)).join(u' ');
    return headings;
}

double TextCompare::WholeShare(const QStringList &paragraphs, const QStringList &blocks)
{
    constexpr int kEnd = 6;
    int long_ = 0;
    int whole = 0;
    for (const QString &paragraph : paragraphs) {
        const QStringList words = paragraph.split(u' ');
        // Paragraphs of under twelve words are not counted, so the first and last six words never
        // overlap.
        if (words.size() < 12)
            continue;
        ++long_;
        // The spaces around each window make it match whole words only, so "the cat" is not found
        // inside "bathe cats".
        const QString first = u' ' + words.mid(0, kEnd).join(u' ') + u' ';
        const QString last = u' ' + words.mid(words.size() - kEnd).join(u' ') + u' ';
        for (const QString &block : blocks) {
            const QString spaced = u' ' + block + u' ';
            const qsizetype at = spaced.indexOf(first);
            // The last six words are searched from where the first six start, so the end must
            // follow in the same block. Example: a 12-word paragraph looks for words 0 to 5, then
            // 6 to 11.
            if (at >= 0 && spaced.indexOf(last, at) >= 0) {
                ++whole;
                break;
            }
        }
    }
    // With no long paragraph there is nothing to miss, so the share is 1.
    return long_ == 0 ? 1.0 : double(whole) / long_;
}
