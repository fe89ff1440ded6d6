#include "html/CleanPage.h"

#include "base/AsciiCase.h"
#include "base/XmlText.h"
#include "html/ConversionOptions.h"
#include "html/HtmlSplitter.h"
#include "html/LineRule.h"
#include "html/PageText.h"
#include "html/SearchPattern.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString lineBreak = QStringLiteral("<br/>");

bool StartsWithIgnoringCase(const QString &text, qsizetype at, QStringView prefix)
{
    return QStringView(text).mid(at).startsWith(prefix, Qt::CaseInsensitive);
}

// Elements that never hold content; XML needs them self-closing.
bool IsVoidElement(QStringView name)
{
    static constexpr QStringView names[] = {u"br", u"img", u"hr", u"meta", u"link", u"input",
                                            u"area", u"base", u"col", u"param", u"wbr"};
    return std::any_of(std::begin(names), std::end(names),
                       [name](QStringView known) {
                           return known.size() == name.size() && known.compare(name, Qt::CaseInsensitive) == 0;
                       });
}

QString EndTag(QStringView name)
{
    return QStringLiteral("</%1>").arg(name);
}

bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.';
}

// Whether an outline target leads nowhere once the book is split: empty, or
// still pointing into the page file.
bool IsDangling(const QString &target, const QString &pageFileName)
{
    return target.isEmpty() || (!pageFileName.isEmpty() && target.section(u'#', 0, 0) == pageFileName);
}

// Whether the text starts with the name of a list tag: "ul" and then the end
// of the name.
bool StartsListName(QStringView text)
{
    return text.startsWith(u"ul", Qt::CaseInsensitive) && (text.size() == 2 || text[2] == u'>' || text[2].isSpace());
}

// How many lists a stretch of the outline page opens, less the ones it closes.
int ListDepthChange(QStringView stretch)
{
    int change = 0;
    for (qsizetype tag = stretch.indexOf(u'<'); tag >= 0; tag = stretch.indexOf(u'<', tag + 1)) {
        const QStringView name = stretch.mid(tag + 1);
        if (StartsListName(name))
            ++change;
        else if (name.startsWith(u'/') && StartsListName(name.mid(1)))
            --change;
    }
    return change;
}

// Adds an entry for every readable outline link that leads into the book.
// Each link found is released once its entry is made, so that the found links
// and the growing table do not take their most memory at the same time.
void AddOutlineEntries(QList<ContentsEntry> &entries, const HtmlSplitter &splitter, const QString &page)
{
    // The converter writes its outline links in lower case.
    auto links = SearchPattern::Matches(page, QStringLiteral("<A href=(?<href>.*?)>(?<title>.*?)</A>"),
                                        SearchPattern::IgnoreCase);
    const QString pageFileName = splitter.PageFileName();
    // The outline nests its lists as the book's contents nest. An entry's
    // level counts the kept entries whose lists enclose it, so the children
    // of a dropped entry move up to the nearest kept one.
    std::vector<int> keptListDepths;
    int listDepth = 0;
    qsizetype walked = 0;
    for (MatchResult &link : links) {
        const MatchResult found = std::exchange(link, MatchResult());
        listDepth += ListDepthChange(QStringView(page).mid(walked, found.index - walked));
        walked = found.index;
        while (!keptListDepths.empty() && keptListDepths.back() >= listDepth)
            keptListDepths.pop_back();
        const QString label = found.GroupValue(QStringLiteral("title"));
        if (!IsReadableTitle(label))
            continue;
        const QString target = ResolveLink(splitter.anchorMap, TrimQuotes(found.GroupValue(QStringLiteral("href"))));
        // An entry that leads nowhere would make the table of contents invalid.
        if (IsDangling(target, pageFileName))
            continue;
        // The converter escapes the label; the NCX writer escapes it again.
        entries.append({DecodeEntities(label), target, int(keptListDepths.size()) + 1});
        keptListDepths.push_back(listDepth);
    }
}

// Whether the "&" at `amp` starts a reference XML knows: "&#123;", "&#x1F;"
// or one of its five named entities.
bool StartsXmlReference(const QString &text, qsizetype amp)
{
    const QStringView rest = QStringView(text).mid(amp + 1, 10);
    const qsizetype semicolon = rest.indexOf(u';');
    if (semicolon <= 0)
        return false;
    const QStringView name = rest.first(semicolon);
    if (name[0] != u'#')
        return name == u"amp" || name == u"lt" || name == u"gt" || name == u"quot" || name == u"apos";
    const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
    const QStringView digits = name.mid(hex ? 2 : 1);
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [hex](QChar c) {
        return c.isDigit() || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    });
}

}

CleanedPage CleanPage(const HtmlSplitter &splitter, const QString &page)
{
    QString text = StripLineBreaks(page);
    if (IsOutlinePage(text, HtmlSplitter::outlineMarker)) {
        return {QString(), QStringList(), TableOfContents(splitter, text)};
    }
    const ConversionOptions &options = *splitter.options;
    if (options.topRule && options.topRule->enabled)
        text = RemoveTopLines(text, *options.topRule);
    if (options.bottomRule && options.bottomRule->enabled)
        text = RemoveBottomLines(text, *options.bottomRule);
    text = DropCoverImage(DropLocalLinks(FixTags(text)), splitter.CoverImagePrefix());
    CleanedPage cleaned = ConvertAnchors(EscapeBareAmpersands(text));
    cleaned.text = CloseOpenTags(RebuildLines(AddImageAlt(cleaned.text)));
    return cleaned;
}

QString StripLineBreaks(const QString &page)
{
    qsizetype dropped = FirstDroppedCharacter(page);
    // Most texts a pass sees have been stripped already: they are kept as
    // they are, without a copy.
    if (dropped == page.size())
        return page;
    QString text;
    text.reserve(page.size());
    qsizetype kept = 0;
    for (; dropped < page.size(); dropped = FirstDroppedCharacter(page, kept)) {
        text += QStringView(page).mid(kept, dropped - kept);
        kept = dropped + 1;
    }
    text += QStringView(page).mid(kept);
    return text;
}

bool IsOutlinePage(const QString &page, const QString &outlineMarker)
{
    return page.size() >= outlineMarker.size() && AsciiCase::Folded(QStringView(page).first(outlineMarker.size())) == outlineMarker;
}

int LeadingAnchorLength(const QString &text)
{
    // Only a match at the very start counts, so a page that does not start
    // with an anchor needs no search.
    if (!StartsWithIgnoringCase(text, 0, u"<a"))
        return 0;
    const MatchResult match = SearchPattern::Match(text, QStringLiteral("<a.*?></a>"),
                                                   SearchPattern::IgnoreCase | SearchPattern::DropLineFeeds);
    return match.success && match.index == 0 ? match.length : 0;
}

QString RemoveTopLines(const QString &page, const LineRule &rule)
{
    // Without a line break there are no lines to remove, and the search for
    // the leading anchor is saved.
    if (!page.contains(u'\n'))
        return page;
    const int anchorLength = LeadingAnchorLength(page);
    qsizetype start = anchorLength;
    if (anchorLength <= page.size() - 6 && StartsWithIgnoringCase(page, anchorLength, u"<img"))
        start = page.indexOf(u'\n', anchorLength) + 1;
    if (rule.lineCount <= 0 || start >= page.size() - 1)
        return page;
    qsizetype pos = start;
    for (int taken = 0; taken < rule.lineCount && pos < page.size() - 1; ++taken) {
        const qsizetype lineFeed = page.indexOf(u'\n', pos);
        if (lineFeed < 0)
            return page;
        pos = lineFeed + 1;
    }
    const QString lines = page.mid(start, pos - start);
    const MatchResult match = SearchPattern::Match(lines, rule.pattern, SearchPattern::IgnoreCase);
    if (lines.isEmpty() || !match.success || match.index != 0)
        return page;
    QString text = page;
    return text.remove(start, lines.size());
}

QString RemoveBottomLines(const QString &page, const LineRule &rule)
{
    // Pages reach this pass without line breaks, and a forward search
    // finds that out much faster than the backward one.
    if (!page.contains(u'\n'))
        return page;
    qsizetype lineFeed = page.size();
    for (int taken = 0; taken < rule.lineCount; ++taken) {
        if (lineFeed < 2)
            return page;
        lineFeed = page.lastIndexOf(u'\n', lineFeed - 2);
        if (lineFeed < 0)
            return page;
    }
    const QString lines = page.mid(lineFeed + 1);
    if (lines.isEmpty())
        return page;
    const MatchResult match = SearchPattern::Match(lines, rule.pattern, SearchPattern::IgnoreCase);
    if (!match.success || match.index != 0)
        return page;
    return page.left(page.size() - lines.size());
}

QString FixTags(const QString &page)
{
    return ReplaceAll(ReplaceAll(page, QStringLiteral("<A "), QStringLiteral("<a ")), QStringLiteral("<IMG "),
                      QStringLiteral("<img "));
}

// Whether the value of the attribute whose name ends before `at` begins with
// "/" or "file:".
bool ValueIsLocal(QStringView page, qsizetype at)
{
    while (at < page.size() && (page[at].isSpace() || page[at] == u'=' || page[at] == u'"' || page[at] == u'\''))
        ++at;
    const QStringView value = page.sliced(at);
    return value.startsWith(u'/') || (value.size() >= 5 && AsciiCase::Folded(value.first(5)) == u"file:");
}

// Whether the page may hold a link to a local file: a quick look at each
// "href" (the converter writes attribute names in lower case) that saves the
// pattern search on the pages, nearly all, that cannot.
bool MayLinkLocally(QStringView page)
{
    const QStringView name = u"href";
    for (qsizetype at = IndexOf(page, name); at >= 0; at = IndexOf(page, name, at + name.size())) {
        if (ValueIsLocal(page, at + name.size()))
            return true;
    }
    return false;
}

QString DropLocalLinks(const QString &page)
{
    if (!MayLinkLocally(page))
        return page;
    static const QRegularExpression localLink(QStringLiteral("<a\\s[^>]*?href\\s*=\\s*[\"']?(file:|/)[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString text = page;
    QRegularExpressionMatch link;
    for (qsizetype from = 0; (link = localLink.match(text, from)).hasMatch();) {
        from = link.capturedStart();
        text.remove(from, link.capturedLength());
        // Links do not nest: the first end tag after the start is the link's.
        const qsizetype end = text.indexOf(QStringLiteral("</a>"), from, Qt::CaseInsensitive);
        if (end >= 0)
            text.remove(end, 4);
    }
    return text;
}

QString DropCoverImage(const QString &page, const QString &coverPrefix)
{
    if (coverPrefix.isEmpty() || MarkupShowsText(page))
        return page;
    static const QRegularExpression image(QStringLiteral("<img\\s[^>]*?src\\s*=\\s*[\"']?([^\"'>]*)[^>]*>"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch &found : image.globalMatch(page)) {
        // The converter writes its pictures beside the page file, as "./name".
        const QString source = found.captured(1);
        if (QStringView(source).mid(source.lastIndexOf(u'/') + 1).startsWith(coverPrefix)) {
            QString text = page;
            return text.remove(found.capturedStart(), found.capturedLength());
        }
    }
    return page;
}

QString EscapeBareAmpersands(const QString &page)
{
    QString text;
    qsizetype copied = 0;
    for (qsizetype amp = page.indexOf(u'&'); amp >= 0; amp = page.indexOf(u'&', amp + 1)) {
        if (StartsXmlReference(page, amp))
            continue;
        text += QStringView(page).mid(copied, amp + 1 - copied);
        text += u"amp;";
        copied = amp + 1;
    }
    if (copied == 0)
        return page;
    text += QStringView(page).mid(copied);
    return text;
}

QString AnchorId(const QString &name)
{
    QString id = QStringLiteral("page") + TrimQuotes(name);
    for (QChar &c : id) {
        if (!IsNameCharacter(c))
            c = u'_';
    }
    return id;
}

CleanedPage ConvertAnchors(const QString &page)
{
    const qsizetype first = IndexOf(page, u"<a name=");
    if (first < 0)
        return {page, {}, {}};
    // Every match lies between the first anchor start and the first ">" after
    // the last one, so only that stretch is searched, not the whole page.
    qsizetype last = first;
    for (qsizetype next; (next = IndexOf(page, u"<a name=", last + 1)) >= 0;)
        last = next;
    const qsizetype lastEnd = page.indexOf(u'>', last);
    const QString searched = lastEnd < 0 ? page.mid(first) : page.mid(first, lastEnd + 1 - first);
    CleanedPage converted;
    qsizetype copied = 0;
    for (const MatchResult &match : SearchPattern::Matches(searched, QStringLiteral("<a name=(?<href>.*?)>"), 2)) {
        const QString name = match.GroupValue(QStringLiteral("href"));
        converted.text += QStringView(page).mid(copied, first + match.index - copied);
        converted.text += QStringLiteral("<a id=\"%1\">").arg(AnchorId(name));
        copied = first + match.index + match.length;
        converted.anchors.append(name);
    }
    converted.text += QStringView(page).mid(copied);
    return converted;
}

QString AddImageAlt(const QString &page)
{
    QString text = page;
    qsizetype from = 0;
    qsizetype image;
    while ((image = IndexOf(text, u"<img", from)) >= 0) {
        const qsizetype end = text.indexOf(u'>', image);
        if (end < 0)
            break;
        static const QRegularExpression altAttribute(QStringLiteral("\\salt\\s*="),
                                                     QRegularExpression::CaseInsensitiveOption);
        if (altAttribute.match(QStringView(text).mid(image, end - image)).hasMatch()) {
            from = end;
        } else if (text[end - 1] == u'/') {
            text.insert(end - 1, QStringLiteral(" alt=\"\" "));
            from = end - 1;
        } else {
            text.insert(end, QStringLiteral(" alt=\"\" /"));
            from = end;
        }
    }
    return text;
}

QString RebuildLines(const QString &page)
{
    // Splitting the page at its line breaks and joining the lines again, each
    // with its break, gives back the page without line breaks, plus a break
    // after a last line that has none. Only that last line is looked for
    // here, from the end of the page: SplitText takes a "<br/>" right after
    // the break before it for text, so in a run of breaks only every second
    // one, counted from the first, ends a line.
    const qsizetype lastFound = page.lastIndexOf(lineBreak);
    if (lastFound < 0)
        return page;
    const qsizetype step = lineBreak.size();
    qsizetype runStart = lastFound;
    while (runStart >= step && QStringView(page).mid(runStart - step, step) == lineBreak)
        runStart -= step;
    const bool endsLine = (lastFound - runStart) / step % 2 == 0;
    const qsizetype lastLine = endsLine ? lastFound + step : lastFound;
    QString text = StripLineBreaks(page);
    if (lastLine < page.size())
        text += lineBreak;
    return text;
}

QString CloseOpenTags(const QString &page)
{
    // Most pages need no change: text is only built from the first change on.
    QString text;
    qsizetype copied = 0;
    const auto replace = [&](qsizetype from, qsizetype to, const QString &with) {
        text += QStringView(page).mid(copied, from - copied);
        text += with;
        copied = to;
    };
    // Tags follow each other closely: a plain loop finds the next "<" and ">"
    // sooner than a search that has to get going first.
    const auto next = [&page](QChar wanted, qsizetype from) -> qsizetype {
        const QChar *const found = std::find(page.cbegin() + from, page.cend(), wanted);
        return found == page.cend() ? -1 : found - page.cbegin();
    };
    std::vector<QStringView> open;
    qsizetype tagEnd = 0;
    qsizetype tagStart;
    while ((tagStart = next(u'<', tagEnd)) >= 0 && (tagEnd = next(u'>', tagStart)) >= 0) {
        const QStringView tag = QStringView(page).mid(tagStart, tagEnd + 1 - tagStart);
        const bool endTag = tag.size() > 2 && tag[1] == u'/';
        const qsizetype nameStart = endTag ? 2 : 1;
        qsizetype nameEnd = nameStart;
        while (nameEnd < tag.size() && IsNameCharacter(tag[nameEnd]))
            ++nameEnd;
        const QStringView name = tag.mid(nameStart, nameEnd - nameStart);
        if (name.isEmpty() || !name[0].isLetter())
            continue;
        if (endTag) {
            const auto match = std::find_if(open.rbegin(), open.rend(), [name](QStringView started) {
                return started.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (match != open.rend() && match == open.rbegin() && *match == name) {
                open.pop_back();
                continue;
            }
            QString closers;
            if (match != open.rend()) {
                for (auto inner = open.rbegin(); inner != std::next(match); ++inner)
                    closers += EndTag(*inner);
                open.erase(std::prev(match.base()), open.end());
            }
            replace(tagStart, tagEnd + 1, closers);
        } else if (tag.endsWith(u"/>")) {
            continue;
        } else if (IsVoidElement(name)) {
            replace(tagEnd, tagEnd + 1, QStringLiteral("/>"));
        } else {
            open.push_back(name);
        }
    }
    if (copied == 0 && text.isEmpty() && open.empty())
        return page;
    text += QStringView(page).mid(copied);
    for (auto inner = open.rbegin(); inner != open.rend(); ++inner)
        text += EndTag(*inner);
    return text;
}

QList<ContentsEntry> TableOfContents(const HtmlSplitter &splitter, const QString &page)
{
    QList<ContentsEntry> entries;
    AddOutlineEntries(entries, splitter, page);
    return entries;
}

QString ResolveLink(const AnchorMap &anchorMap, const QString &link)
{
    const QStringList pieces = SplitText(link, QStringLiteral("#"));
    if (pieces.size() != 2)
        return link;
    const QString &anchor = pieces[1];
    if (const std::optional<QString> target = anchorMap.Value(anchor))
        return *target;
    return anchorMap.AnyNameContains(anchor) ? QString() : link;
}

QString RetargetLinks(const QString &text, const QString &pageFileName, const AnchorMap &anchorMap)
{
    static const QRegularExpression hrefPattern(QStringLiteral("(<a\\s[^>]*?href\\s*=\\s*)([\"'])(.*?)\\2"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString retargeted;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &href : hrefPattern.globalMatch(text)) {
        const QString link = href.captured(3);
        const QString file = link.section(u'#', 0, 0);
        const QString anchor = link.section(u'#', 1);
        const std::optional<QString> known = anchorMap.Value(anchor);
        if (file != pageFileName && !(file.isEmpty() && known))
            continue;
        // A link to a page the book does not have still lands in the book.
        const QString target = known.value_or(QStringLiteral("part0.html"));
        // The whole text is built once, not grown link by link.
        if (copied == 0)
            retargeted.reserve(text.size());
        retargeted += QStringView(text).mid(copied, href.capturedStart(3) - copied);
        retargeted += target;
        copied = href.capturedEnd(3);
    }
    if (copied == 0)
        return text;
    retargeted += QStringView(text).mid(copied);
    return retargeted;
}
