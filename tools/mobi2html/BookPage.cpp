#include "BookPage.h"

#include "CssFilter.h"
#include "LocalReferences.h"
#include "MarkupRewriter.h"
#include "Outline.h"
#include "StructureWriter.h"
#include "TreeWriter.h"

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

QString StyleElement(const QString &css)
{
    return QStringLiteral("<style>\n") + CssFilter::InStyleElement(css) + QStringLiteral("\n</style>\n");
}

// The font features that turn letters into glyphs of their own: kerning,
// ligatures, the contextual forms of Arabic and the conjuncts and vowel-sign
// placement of Indic and Thai text. A glyph made by one of them has no letter
// of its own in the PDF, so the PDF reader drops it or reads another; the
// printed page is only a step on the way, so its looks can go.
QString ShapingOff()
{
    static const char *const features[] = {
        "kern", "liga", "clig", "dlig", "hlig", "calt", "ccmp", "locl", "rlig", "init", "medi", "fina", "isol",
        "med2", "fin2", "fin3", "curs", "mark", "mkmk", "akhn", "rphf", "rkrf", "pref", "blwf", "half", "pstf",
        "vatu", "cjct", "nukt", "pres", "abvs", "blws", "psts", "haln", "abvm", "blwm"};
    QStringList settings;
    for (const char *feature : features)
        settings.append(QStringLiteral("\"%1\" 0").arg(QLatin1String(feature)));
    return settings.join(QStringLiteral(", "));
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
            const QString css = CssFilter::KeepLocal(flowTexts.value(href));
            if (!styleSheets.contains(css))
                styleSheets.append(css);
        }
    }
    for (auto it = stylePattern.globalMatch(headText); it.hasNext();) {
        const QString css = CssFilter::KeepLocal(it.next().captured(1));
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
    // The renderer itself has no network; this keeps the page from even asking.
    head += QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                           "img-src file: data:; style-src file: 'unsafe-inline'; font-src file: data:\"/>\n");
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
    // as words of one letter each, and shaped letters as other words (see
    // ShapingOff); a subscript or superscript stays on the line of its word rather
    // than being read as a line of its own. Nothing may leave the page's
    // width, and no picture may be taller than a page, or it would be printed
    // in pieces. Once the chapters reflow the book's own page breaks mean
    // nothing, so the only ones left are where a part or a top-level chapter
    // starts.
    head += StyleElement(QStringLiteral(
        "@page { size: A4; margin: 2cm; }\n"
        "html { overflow-wrap: break-word; }\n"
        "* { font-feature-settings: ") + ShapingOff() + QStringLiteral(" !important; }\n"
        "* { float: none !important; position: static !important; columns: auto !important;"
        " letter-spacing: normal !important; break-before: auto !important; break-after: auto !important;"
        " page-break-before: auto !important; page-break-after: auto !important; }\n"
        "sub, sup { vertical-align: baseline !important; }\n"
        "pre, code { white-space: pre-wrap !important; }\n"
        "img, svg, video { max-width: 100% !important; max-height: 25cm !important; object-fit: contain;"
        " break-inside: avoid; }\n"
        "body > div + div, div.quillfold-chapter { break-before: page !important; }\n"
        // The printed text is read back into the book's own blocks, by the
        // markers at their starts: every box is printed one under the other,
        // table cells too, left-aligned, without indents, list bullets or
        // numbers, and with no word hyphenated, so that a line end is never
        // taken for anything but the end of a line.
        "* { text-align: left !important; text-indent: 0 !important; hyphens: manual !important;"
        " list-style: none !important; }\n"
        // Nor may a box hide or clip any of its text: a negative margin puts
        // it off the page, a fixed size cuts off what does not fit, a
        // transform moves it anywhere. The margins are 1px, not 0: with every
        // box at the page's edge pdftohtml takes whole lines into the links on them.
        "* { margin-left: 1px !important; margin-right: 1px !important; padding-left: 0 !important;"
        " padding-right: 0 !important; width: auto !important; min-width: 0 !important; max-width: none !important;"
        " height: auto !important; min-height: 0 !important; max-height: none !important;"
        " overflow: visible !important; transform: none !important; }\n"
        "table, caption, thead, tbody, tfoot, tr, td, th { display: block !important; }\n"
        "img, svg { display: inline !important; }\n"
        ".quillfold-keep { white-space: nowrap !important; }\n"
        ".quillfold-mark { font-weight: normal !important; font-style: normal !important; white-space: nowrap !important;"
        " text-decoration: none !important; text-transform: none !important; }"));
    if (cover)
        head += StyleElement(QStringLiteral("#%1 { break-after: page !important; text-align: center; margin: 0; padding: 0; }\n"
                                            "#%1 img { max-width: 100%; max-height: 24cm; }")
                                 .arg(coverId));
    return head;
}

std::vector<QString> BookPage::RewrittenParts() const
{
    std::vector<QString> markup;
    markup.reserve(parts.size());
    for (const Part &part : parts) {
        const MarkupRewriter rewriter(idRenames.value(part.name),
                                      [this, &part](const QString &href) { return ResolveLink(href, part); });
        markup.push_back(rewriter.Rewrite(part.bodyTag) + u'\n' + rewriter.Rewrite(part.body) + QStringLiteral("\n</div>"));
    }
    return markup;
}

QList<BookPage::ContentsEntry> BookPage::ResolveContents(std::vector<QString> &markup) const
{
    const QList<Outline::Entry> entries = Outline::FromNcx(ncx);
    if (entries.isEmpty() || parts.empty())
        return {};
    QSet<QString> ids;
    for (const QString &text : markup) {
        for (const QString &id : MarkupRewriter::Ids(text))
            ids.insert(id);
    }
    QList<ContentsEntry> contents;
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
            const QString marker = QStringLiteral("quillfold-toc-%1").arg(++markers);
            const QString attribute = QStringLiteral(" id=\"") + LocalReferences::EscapeAttribute(id) + u'"';
            bool placed = false;
            for (QString &text : markup) {
                const qsizetype at = text.indexOf(attribute);
                const qsizetype tagStart = at < 0 ? -1 : text.lastIndexOf(u'<', at);
                if (tagStart < 0)
                    continue;
                text.insert(tagStart, QStringLiteral("<span id=\"") + marker + QStringLiteral("\"></span>"));
                placed = true;
                break;
            }
            if (!placed)
                continue;
            id = marker;
        }
        claimed.insert(id);
        contents.append({entry.level, id, entry.label});
    }
    return contents;
}

QString BookPage::Contents(const QList<ContentsEntry> &entries)
{
    if (entries.isEmpty())
        return {};
    QString nav = QStringLiteral("<nav id=\"quillfold-contents\" style=\"display:none\">\n");
    for (const ContentsEntry &entry : entries) {
        nav += QStringLiteral("<a href=\"#%1\" data-level=\"%2\">%3</a>\n")
                   .arg(LocalReferences::EscapeAttribute(entry.id), QString::number(entry.level), EscapeText(entry.label));
    }
    return nav + QStringLiteral("</nav>\n");
}

QString BookPage::Html(PageStructure *structure) const
{
    std::vector<QString> markup = RewrittenParts();
    const QList<ContentsEntry> contents = ResolveContents(markup);
    QSet<QString> chapterStarts;
    QHash<QString, int> contentsLevels;
    for (const ContentsEntry &entry : contents) {
        if (entry.level == 1)
            chapterStarts.insert(entry.id);
        const QString id = StructureWriter::XmlId(entry.id);
        if (!contentsLevels.contains(id))
            contentsLevels.insert(id, entry.level);
    }
    StructureWriter structureWriter(contentsLevels);
    const TreeWriter writer(chapterStarts, structure ? &structureWriter : nullptr);

    QString html = QStringLiteral("<!DOCTYPE html>\n<html");
    if (!facts.language.isEmpty())
        html += QStringLiteral(" lang=\"") + LocalReferences::EscapeAttribute(facts.language) + u'"';
    html += QStringLiteral(">\n") + Head() + QStringLiteral("</head>\n<body>\n") + Contents(contents);
    if (cover) {
        // The cover's text run is numbered 0, which no block of the book
        // has: the chapters leave it out, as the title page shows it.
        const QString marks = structure ? QStringLiteral("<span class=\"quillfold-mark\">") + PageStructure::SlotMarker(0)
                                              + QStringLiteral(" </span>")
                                        : QString();
        html += QStringLiteral("<div id=\"%1\">%2<img src=\"%3\" alt=\"\"/>%4</div>\n")
                    .arg(coverId, marks, LocalReferences::EscapeAttribute(*cover),
                         structure ? StructureWriter::PictureMark() : QString());
    }
    for (const QString &part : markup)
        html += writer.Write(part) + u'\n';
    if (structure) {
        *structure = structureWriter.Take();
        for (const ContentsEntry &entry : contents)
            structure->contents.append({entry.level, StructureWriter::XmlId(entry.id), EscapeText(entry.label)});
    }
    return html + QStringLiteral("</body>\n</html>\n");
}
