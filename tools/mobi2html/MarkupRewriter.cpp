#include "MarkupRewriter.h"

#include "CssFilter.h"
#include "LocalReferences.h"

#include <QSet>

#include <utility>

namespace {

// Elements an HTML parser never expects an end tag for.
const QSet<QString> &VoidElements()
{
    static const QSet<QString> names{
        QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),     QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),    QStringLiteral("img"),    QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"),  QStringLiteral("param"),  QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr")};
    return names;
}

// Elements that exist only to show what their reference loads.
const QSet<QString> &LoadingElements()
{
    static const QSet<QString> names{
        QStringLiteral("img"),    QStringLiteral("image"), QStringLiteral("input"), QStringLiteral("video"),
        QStringLiteral("audio"),  QStringLiteral("source"), QStringLiteral("track"), QStringLiteral("embed"),
        QStringLiteral("object"), QStringLiteral("iframe"), QStringLiteral("frame"), QStringLiteral("use")};
    return names;
}

// Head elements that have no place in a part's body.
const QSet<QString> &HeadElements()
{
    static const QSet<QString> names{QStringLiteral("link"), QStringLiteral("base"), QStringLiteral("meta")};
    return names;
}

bool IsNameStart(QChar c)
{
    return c.isLetter();
}

// The end of the tag starting at `from` (its ">"), skipping quoted values; -1 when unterminated.
qsizetype TagEnd(QStringView text, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            // Only a quote right after "=" opens a value.
            qsizetype j = i - 1;
            while (j > from && text[j].isSpace())
                --j;
            if (text[j] == u'=')
                quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

qsizetype FindCaseInsensitive(QStringView text, QStringView needle, qsizetype from)
{
    return text.indexOf(needle, from, Qt::CaseInsensitive);
}

} // namespace

QString MarkupRewriter::Tag::Value(QStringView attribute) const
{
    for (const Attribute &a : attributes) {
        if (a.name.compare(attribute, Qt::CaseInsensitive) == 0)
            return a.value;
    }
    return {};
}

QString MarkupRewriter::Tag::ToString() const
{
    QString text = u'<' + name;
    for (const Attribute &a : attributes) {
        text += u' ' + a.name;
        if (a.hasValue)
            text += QStringLiteral("=\"") + QString(a.value).replace(u'"', QStringLiteral("&quot;")) + u'"';
    }
    text += selfClosing ? QStringLiteral("/>") : QStringLiteral(">");
    return text;
}

MarkupRewriter::MarkupRewriter(QHash<QString, QString> idRenames, LinkResolver resolveLink)
    : idRenames(std::move(idRenames))
    , resolveLink(std::move(resolveLink))
{
}

MarkupRewriter::Tag MarkupRewriter::ParseTag(QStringView text)
{
    Tag tag;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && !text[i].isSpace() && text[i] != u'/')
        ++i;
    tag.name = text.left(i).toString();
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == u'/'))
            ++i;
        if (i >= n)
            break;
        const qsizetype nameStart = i;
        while (i < n && !text[i].isSpace() && text[i] != u'=' && text[i] != u'/')
            ++i;
        Attribute attribute;
        attribute.name = text.mid(nameStart, i - nameStart).toString();
        qsizetype j = i;
        while (j < n && text[j].isSpace())
            ++j;
        if (j < n && text[j] == u'=') {
            ++j;
            while (j < n && text[j].isSpace())
                ++j;
            attribute.hasValue = true;
            if (j < n && (text[j] == u'"' || text[j] == u'\'')) {
                const QChar quote = text[j];
                const qsizetype close = text.indexOf(quote, j + 1);
                const qsizetype end = close < 0 ? n : close;
                attribute.value = text.mid(j + 1, end - j - 1).toString();
                i = close < 0 ? n : close + 1;
            } else {
                const qsizetype valueStart = j;
                while (j < n && !text[j].isSpace())
                    ++j;
                if (j == n && j > valueStart && text[j - 1] == u'/')
                    --j;
                attribute.value = text.mid(valueStart, j - valueStart).toString();
                i = j;
            }
        }
        if (!attribute.name.isEmpty())
            tag.attributes.append(attribute);
    }
    qsizetype last = n - 1;
    while (last >= 0 && text[last].isSpace())
        --last;
    tag.selfClosing = last >= 0 && text[last] == u'/';
    return tag;
}

QStringList MarkupRewriter::Ids(QStringView markup)
{
    QStringList ids;
    for (qsizetype at = markup.indexOf(u'<'); at >= 0 && at + 1 < markup.size(); at = markup.indexOf(u'<', at + 1)) {
        if (!IsNameStart(markup[at + 1]))
            continue;
        const qsizetype end = TagEnd(markup, at + 1);
        if (end < 0)
            break;
        const QString id = ParseTag(markup.mid(at + 1, end - at - 1)).Value(u"id");
        if (!id.isEmpty())
            ids.append(id);
        at = end;
    }
    return ids;
}

bool MarkupRewriter::RewriteTag(Tag &tag) const
{
    const QString element = tag.name.toLower();
    if (HeadElements().contains(element))
        return false;
    QList<Attribute> kept;
    for (Attribute &attribute : tag.attributes) {
        const QString name = attribute.name.toLower();
        if (name == u"id") {
            attribute.name = name;
            attribute.value = idRenames.value(attribute.value, attribute.value);
        } else if (name == u"href" || name == u"xlink:href") {
            if (element == u"a" || element == u"area") {
                attribute.value = resolveLink(attribute.value);
            } else if (!LocalReferences::IsLocal(LocalReferences::DecodeReferences(attribute.value))) {
                if (LoadingElements().contains(element))
                    return false;
                continue;
            }
        } else if (LocalReferences::IsLoadingAttribute(name)) {
            if (!LocalReferences::IsLocal(LocalReferences::DecodeReferences(attribute.value))) {
                if (LoadingElements().contains(element))
                    return false;
                continue;
            }
            attribute.name = name;
        } else if (name == u"srcset") {
            continue;
        } else if (name == u"style") {
            attribute.value = LocalReferences::EscapeAttribute(
                CssFilter::KeepLocal(LocalReferences::DecodeReferences(attribute.value)));
        }
        kept.append(attribute);
    }
    tag.attributes = kept;
    return true;
}

QString MarkupRewriter::Rewrite(QStringView markup) const
{
    QString out;
    out.reserve(markup.size() + markup.size() / 8);
    qsizetype done = 0;
    qsizetype at = markup.indexOf(u'<');
    while (at >= 0) {
        out += markup.mid(done, at - done);
        done = at;
        if (markup.mid(at, 4) == u"<!--") {
            // As an HTML parser reads it: "<!-->" and "<!--->" are whole comments.
            qsizetype close = markup.mid(at, 5) == u"<!-->" ? at + 2 : markup.mid(at, 6) == u"<!--->" ? at + 3 : markup.indexOf(u"-->", at + 4);
            done = close < 0 ? markup.size() : close + 3;
            if (close >= 0)
                out += markup.mid(at, done - at);
        } else if (at + 1 < markup.size() && (markup[at + 1] == u'/' || markup[at + 1] == u'!' || markup[at + 1] == u'?')) {
            const qsizetype close = markup.indexOf(u'>', at);
            done = close < 0 ? markup.size() : close + 1;
            const QStringView endTag = markup.mid(at, done - at);
            if (endTag.compare(u"</mbp:pagebreak>", Qt::CaseInsensitive) != 0)
                out += endTag;
        } else if (at + 1 < markup.size() && IsNameStart(markup[at + 1])) {
            const qsizetype close = TagEnd(markup, at + 1);
            if (close < 0) {
                // An unterminated tag at the end is nothing to a parser, but
                // would be completed by the markup that follows the part.
                done = markup.size();
                break;
            }
            done = close + 1;
            Tag tag = ParseTag(markup.mid(at + 1, close - at - 1));
            const QString element = tag.name.toLower();
            if (element == u"script") {
                // Nothing of a script reaches the page.
                const qsizetype end = FindCaseInsensitive(markup, u"</script", done);
                const qsizetype endClose = end < 0 ? -1 : markup.indexOf(u'>', end);
                done = endClose < 0 ? markup.size() : endClose + 1;
            } else if (element == u"mbp:pagebreak") {
                // Page breaks of a Kindle book mean nothing once the chapters reflow.
            } else if (RewriteTag(tag)) {
                const bool closeNow = tag.selfClosing && !VoidElements().contains(element);
                if (closeNow)
                    tag.selfClosing = false;
                out += tag.ToString();
                if (closeNow)
                    out += QStringLiteral("</") + tag.name + u'>';
                if (element == u"style" && !tag.selfClosing) {
                    const qsizetype end = FindCaseInsensitive(markup, u"</style", done);
                    const qsizetype stop = end < 0 ? markup.size() : end;
                    out += CssFilter::KeepLocal(markup.mid(done, stop - done).toString());
                    done = stop;
                }
            }
        } else {
            out += u'<';
            done = at + 1;
        }
        at = markup.indexOf(u'<', done);
    }
    out += markup.mid(done);
    return out;
}
