#include "BookPage.h"

#include "LocalReferences.h"
#include "MarkupRewriter.h"
#include "Outline.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <utility>

namespace {

const QString coverId = QStringLiteral("quillfold-cover");

QString EscapeText(const QString &text)
{
    return text.toHtmlEscaped();
}

// A style sheet placed inside a style element: "</style" would end the element early.
QString StyleElement(const QString &css)
{
    QString text = css;
    text.replace(QRegularExpression(QStringLiteral("</(style)"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("<\\/\\1"));
    return QStringLiteral("<style>\n") + text + QStringLiteral("\n</style>\n");
}

} // namespace

BookPage::BookPage(Facts facts, std::vector<MobiBook::File> files, const std::vector<MobiBook::File> &flows,
                   QByteArray ncx, std::optional<QString> cover)
    : facts(std::move(facts))
    , ncx(std::move(ncx))
    , cover(std::move(cover))
{
    for (const MobiBook::File &flow : flows)
        flowTexts.insert(flow.name, QString::fromUtf8(flow.data));
    for (const MobiBook::File &file : files)
        TakeApart(file);
    RenameClashingIds();
}

void BookPage::TakeApart(const MobiBook::File &file)
{
    static const QRegularExpression headPattern(QStringLiteral("<head\\b[^>]*>(.*?)</head\\s*>"),
                                                QRegularExpression::CaseInsensitiveOption
                                                    | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression linkPattern(QStringLiteral("<link\\b([^>]*)>"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression stylePattern(QStringLiteral("<style\\b[^>]*>(.*?)</style\\s*>"),
                                                 QRegularExpression::CaseInsensitiveOption
                                                     | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bodyPattern(QStringLiteral("<body\\b([^>]*)>"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression documentTags(QStringLiteral("<\\?xml[^>]*>|<!DOCTYPE[^>]*>|</?html\\b[^>]*>"),
                                                 QRegularExpression::CaseInsensitiveOption);

    const QString text = QString::fromUtf8(file.data);
    Part part;
    part.name = file.name;
    part.anchor = QString(file.name).chopped(5);

    const QRegularExpressionMatch head = headPattern.match(text);
    const QString headText = head.captured(1);
    for (auto it = linkPattern.globalMatch(headText); it.hasNext();) {
        const MarkupRewriter::Tag link = MarkupRewriter::ParseTag(QStringLiteral("link") + it.next().captured(1));
        const QString href = link.Value(u"href");
        if (link.Value(u"rel").contains(QStringLiteral("stylesheet"), Qt::CaseInsensitive) && flowTexts.contains(href)) {
            const QString css = LocalReferences::StripRemote(flowTexts.value(href));
            if (!styleSheets.contains(css))
                styleSheets.append(css);
        }
    }
    for (auto it = stylePattern.globalMatch(headText); it.hasNext();) {
        const QString css = LocalReferences::StripRemote(it.next().captured(1));
        if (!styleSheets.contains(css))
            styleSheets.append(css);
    }

    const QRegularExpressionMatch body = bodyPattern.match(text);
    if (body.hasMatch()) {
        const qsizetype end = text.lastIndexOf(QStringLiteral("</body"), -1, Qt::CaseInsensitive);
        const qsizetype start = body.capturedEnd();
        part.body = text.mid(start, end > start ? end - start : -1);
        MarkupRewriter::Tag bodyTag = MarkupRewriter::ParseTag(QStringLiteral("div") + body.captured(1));
        const QString bodyId = bodyTag.Value(u"id");
        if (!bodyId.isEmpty())
            part.body.prepend(QStringLiteral("<span id=\"") + bodyId + QStringLiteral("\"></span>"));
        bodyTag.attributes.removeIf([](const MarkupRewriter::Attribute &a) { return a.name.compare(u"id", Qt::CaseInsensitive) == 0; });
        bodyTag.attributes.prepend({QStringLiteral("id"), part.anchor, true});
        part.bodyTag = bodyTag.ToString();
    } else {
        part.body = head.hasMatch() ? text.mid(head.capturedEnd()) : text;
        part.body.remove(documentTags);
        part.bodyTag = QStringLiteral("<div id=\"") + part.anchor + QStringLiteral("\">");
    }
    parts.push_back(std::move(part));
}

void BookPage::RenameClashingIds()
{
    QSet<QString> taken{coverId};
    for (const Part &part : parts)
        taken.insert(part.anchor);
    for (const Part &part : parts) {
        QHash<QString, QString> &renames = idRenames[part.name];
        QSet<QString> own;
        for (const QString &id : MarkupRewriter::Ids(part.body)) {
            if (own.contains(id))
                continue;
            own.insert(id);
            if (!taken.contains(id)) {
                taken.insert(id);
                continue;
            }
            QString renamed = id + u'-' + part.anchor;
            for (int n = 2; taken.contains(renamed); ++n)
                renamed = id + u'-' + part.anchor + u'-' + QString::number(n);
            taken.insert(renamed);
            renames.insert(id, renamed);
        }
    }
}

QString BookPage::ResolveLink(const QString &href, const Part &current) const
{
    static const QRegularExpression partLink(QStringLiteral("^(part\\d+\\.html)(?:#(.*))?$"));
    if (href.startsWith(u'#')) {
        const QString fragment = href.mid(1);
        return u'#' + idRenames.value(current.name).value(fragment, fragment);
    }
    const QRegularExpressionMatch match = partLink.match(href);
    if (!match.hasMatch())
        return href;
    for (const Part &part : parts) {
        if (part.name != match.captured(1))
            continue;
        const QString fragment = match.captured(2);
        if (fragment.isEmpty())
            return u'#' + part.anchor;
        return u'#' + idRenames.value(part.name).value(fragment, fragment);
    }
    return href;
}

QString BookPage::CreatedDate(const QString &date)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{4})(?:-(\\d{2})(?:-(\\d{2}))?)?(?!\\d)"));
    const QRegularExpressionMatch match = pattern.match(date);
    if (!match.hasMatch())
        return {};
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    const int day = match.captured(3).isEmpty() ? 1 : match.captured(3).toInt();
    // Years before 1000 are placeholders (calibre writes 0101-01-01 for "unknown").
    if (year < 1000 || !QDate(year, month, day).isValid())
        return {};
    return match.captured(0).trimmed();
}

QString BookPage::Head() const
{
    QString head = QStringLiteral("<head>\n<meta charset=\"utf-8\"/>\n");
    head += QStringLiteral("<title>") + EscapeText(facts.title) + QStringLiteral("</title>\n");
    if (!facts.authors.isEmpty())
        head += QStringLiteral("<meta name=\"author\" content=\"") + EscapeText(facts.authors.join(QStringLiteral(" & ")))
            + QStringLiteral("\"/>\n");
    const QString created = CreatedDate(facts.date);
    if (!created.isEmpty())
        head += QStringLiteral("<meta name=\"dcterms.created\" content=\"") + created + QStringLiteral("\"/>\n");
    for (const QString &css : styleSheets)
        head += StyleElement(css);
    // The pages are read back line by line across the page: boxes set side by
    // side (floats, columns, positioned boxes) would mix their lines, so every
    // box keeps its place in the reading order; letters set apart would be read
    // as words of one letter each; and a subscript or superscript stays on the
    // line of its word rather than being read as a line of its own. Each part
    // of the book starts a new page, as it does on a Kindle, so that an entry
    // of the table of contents leads to the page its part begins on.
    head += StyleElement(QStringLiteral("* { float: none !important; position: static !important;"
                                        " columns: auto !important; letter-spacing: normal !important; }\n"
                                        "sub, sup { vertical-align: baseline !important; }\n"
                                        "body > div + div { page-break-before: always; }"));
    if (cover)
        head += StyleElement(QStringLiteral("#%1 { page-break-after: always; text-align: center; margin: 0; padding: 0; }\n"
                                            "#%1 img { max-width: 100%; max-height: 24cm; }")
                                 .arg(coverId));
    return head;
}

QString BookPage::OutlineStyle(QString &body) const
{
    const QList<Outline::Entry> entries = Outline::FromNcx(ncx);
    if (entries.isEmpty() || parts.empty())
        return {};
    const QStringList pageIds = MarkupRewriter::Ids(body);
    const QSet<QString> ids(pageIds.cbegin(), pageIds.cend());
    QString css = QStringLiteral("h1, h2, h3, h4, h5, h6 { bookmark-level: none; }\n");
    QSet<QString> claimed;
    int markers = 0;
    for (const Outline::Entry &entry : entries) {
        const QString target = ResolveLink(entry.target, parts.front());
        if (!target.startsWith(u'#'))
            continue;
        QString id = target.mid(1);
        if (!ids.contains(id)) {
            // A target the book lost still points into its part.
            const QString partName = entry.target.section(u'#', 0, 0);
            const QString resolved = ResolveLink(partName, parts.front());
            if (partName.isEmpty() || !resolved.startsWith(u'#') || !ids.contains(resolved.mid(1)))
                continue;
            id = resolved.mid(1);
        }
        if (claimed.contains(id)) {
            // Two entries at one place: the second gets an element of its own.
            const qsizetype at = body.indexOf(QStringLiteral(" id=\"") + id + u'"');
            const qsizetype tagStart = at < 0 ? -1 : body.lastIndexOf(u'<', at);
            if (tagStart < 0)
                continue;
            const QString marker = QStringLiteral("quillfold-toc-%1").arg(++markers);
            body.insert(tagStart, QStringLiteral("<span id=\"") + marker + QStringLiteral("\"></span>"));
            id = marker;
        }
        claimed.insert(id);
        css += QStringLiteral("[id=%1] { bookmark-level: %2;").arg(Outline::CssString(id)).arg(entry.level);
        if (!entry.label.isEmpty())
            css += QStringLiteral(" bookmark-label: ") + Outline::CssString(entry.label) + u';';
        css += QStringLiteral(" }\n");
    }
    return StyleElement(css);
}

QString BookPage::Body() const
{
    QString body;
    if (cover)
        body += QStringLiteral("<div id=\"%1\"><img src=\"%2\" alt=\"\"/></div>\n")
                    .arg(coverId, LocalReferences::EscapeAttribute(*cover));
    for (const Part &part : parts) {
        const MarkupRewriter rewriter(idRenames.value(part.name),
                                      [this, &part](const QString &href) { return ResolveLink(href, part); });
        body += rewriter.Rewrite(part.bodyTag) + u'\n' + rewriter.Rewrite(part.body) + QStringLiteral("\n</div>\n");
    }
    return body;
}

QString BookPage::Html() const
{
    QString body = Body();
    const QString outline = OutlineStyle(body);
    QString html = QStringLiteral("<!DOCTYPE html>\n<html");
    if (!facts.language.isEmpty())
        html += QStringLiteral(" lang=\"") + LocalReferences::EscapeAttribute(facts.language) + u'"';
    html += QStringLiteral(">\n") + Head() + outline + QStringLiteral("</head>\n<body>\n") + body
        + QStringLiteral("</body>\n</html>\n");
    return html;
}
