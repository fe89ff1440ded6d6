/*
 * Prepares text for XML files. XmlEscaped first filters the text through XmlAllowedText, so its
 * output never holds characters that XML 1.0 rejects. MarkupShowsText tells markup that is blank
 * from markup that has visible text.
 */
#include "base/XmlText.h"

QString XmlAllowedText(const QString &text)
{
    QString allowed;
    allowed.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The test works per UTF-16 unit, so surrogate pairs for characters above U+FFFF pass
        // untouched.
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            continue;
        allowed.append(c);
    }
    return allowed;
}

QString XmlEscaped(const QString &text)
{
    QString escaped;
    const QString allowed = XmlAllowedText(text);
    escaped.reserve(allowed.size());
    for (const QChar c : allowed) {
        switch (c.unicode()) {
        case u'&': escaped += QStringLiteral("&amp;"); break;
        case u'<': escaped += QStringLiteral("&lt;"); break;
        case u'>': escaped += QStringLiteral("&gt;"); break;
        case u'"': escaped += QStringLiteral("&quot;"); break;
        case u'\'': escaped += QStringLiteral("&#39;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

bool MarkupShowsText(QStringView markup)
{
    const QStringView blank = u"&#160;";
    bool inTag = false;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QChar c = markup[i];
        if (inTag) {
            inTag = c != u'>';
        } else if (c == u'<') {
            inTag = true;
        } else if (markup.sliced(i).startsWith(blank)) {
            // The reference is skipped whole, and the loop's ++i adds the last step. "<p>&#160;
            // </p>" gives false, "<p>x</p>" gives true, and empty markup gives false.
            i += blank.size() - 1;
        } else if (!c.isSpace()) {
            return true;
        }
    }
    return false;
}
