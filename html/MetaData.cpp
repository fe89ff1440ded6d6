#include "html/MetaData.h"

#include "base/FileIO.h"
#include "base/Utf8.h"
#include "html/PageText.h"
#include "html/SearchPattern.h"

#include <QFile>

namespace {

// The UTF-16 half (0xD800 to 0xDFFF) that the three bytes at `at` encode on
// their own; -1 when they encode something else.
int SurrogateHalfAt(const QByteArray &bytes, qsizetype at)
{
    if (at + 2 >= bytes.size() || uchar(bytes[at]) != 0xED || (uchar(bytes[at + 1]) & 0xE0) != 0xA0
        || (uchar(bytes[at + 2]) & 0xC0) != 0x80)
        return -1;
    return 0xD000 | ((uchar(bytes[at + 1]) & 0x3F) << 6) | (uchar(bytes[at + 2]) & 0x3F);
}

// pdftohtml writes a character beyond the Basic Multilingual Plane (an emoji
// in a title) as its two UTF-16 halves, each encoded on its own. Each such
// pair becomes the one UTF-8 sequence of its character, so that the page
// reads as UTF-8; a half without its partner is left for the decoder to reject.
QByteArray JoinSurrogatePairs(const QByteArray &bytes)
{
    if (!bytes.contains('\xED'))
        return bytes;
    QByteArray joined;
    joined.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const int high = SurrogateHalfAt(bytes, at);
        const int low = SurrogateHalfAt(bytes, at + 3);
        if (QChar::isHighSurrogate(char16_t(high)) && QChar::isLowSurrogate(char16_t(low))) {
            const char32_t character = QChar::surrogateToUcs4(char16_t(high), char16_t(low));
            joined += QString::fromUcs4(&character, 1).toUtf8();
            at += 6;
        } else {
            joined += bytes[at++];
        }
    }
    return joined;
}

} // namespace

void MetaData::ParseFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The converter writes its head page in UTF-8 and says so; the locale's
    // encoding is only a fallback for a page that is not valid UTF-8.
    const QByteArray bytes = JoinSurrogatePairs(file.readAll());
    const QString text = Utf8ToWide(bytes).value_or(FileIO::AnsiToWide(bytes));
    title = FindTagText(QStringLiteral("Title"), text);
    author = FindMetaContent(QStringLiteral("author"), text);
    date = FindMetaContent(QStringLiteral("date"), text);
}

// The values are cut from the match itself rather than taken from named
// groups: a group's right context is looked up from the start of the match, so
// a closing quote would be found in the name attribute, and a title element
// with attributes would not be found at all.
QString MetaData::FindTagText(const QString &tag, const QString &text)
{
    const QString closing = QStringLiteral("</%1>").arg(tag);
    const MatchResult match =
        SearchPattern::Match(text, QStringLiteral("<%1.*?>(.|\n)*?%2").arg(tag, closing), SearchPattern::IgnoreCase);
    if (!match.success)
        return {};
    const qsizetype start = match.value.indexOf(u'>') + 1;
    return DecodeEntities(match.value.mid(start, match.length - start - closing.size()));
}

QString MetaData::FindMetaContent(const QString &name, const QString &text)
{
    // The value ends at its closing quote, so a META element closed with "/>"
    // reads the same as one closed with ">".
    const QString opening = QStringLiteral("<META name=\"%1\" content=\"").arg(name);
    const MatchResult match = SearchPattern::Match(text, opening + QStringLiteral("(.|\n)*?\""), SearchPattern::IgnoreCase);
    return match.success ? DecodeEntities(match.value.mid(opening.size(), match.length - opening.size() - 1)) : QString();
}
