#include "html/ReadingStage.h"

#include "html/BlockText.h"

namespace {

using Event = PageStructure::Event;
using Kind = Event::Kind;

const QString kPageAnchorStart = QStringLiteral("<a id=\"");
const QString kAnchorEnd = QStringLiteral("\"></a>");

bool IsHeading(const QString &tag)
{
    return tag.size() == 2 && tag[0] == u'h' && tag[1] >= u'1' && tag[1] <= u'6';
}

// Elements the chapters keep even when the print gave them no text: a table
// keeps its shape, and an element with an id stays where links lead.
bool KeptEmpty(const Event &event)
{
    return !event.id.isEmpty() || event.tag == u"td" || event.tag == u"th";
}

QString Anchors(const QStringList &ids)
{
    QString anchors;
    for (const QString &id : ids)
        anchors += kPageAnchorStart + id + kAnchorEnd;
    return anchors;
}

// The page anchors the converter put in the printed text ("<a id="page3"></a>"):
// they are what is kept of text that belongs to no block.
QString AnchorsIn(const QString &text)
{
    QString anchors;
    for (qsizetype at = text.indexOf(kPageAnchorStart); at >= 0; at = text.indexOf(kPageAnchorStart, at + 1)) {
        const qsizetype end = text.indexOf(kAnchorEnd, at);
        if (end < 0)
            break;
        anchors += QStringView(text).mid(at, end + kAnchorEnd.size() - at);
    }
    return anchors;
}

QString TagName(QStringView tag)
{
    qsizetype end = 1;
    while (end < tag.size() && tag[end].isLetterOrNumber())
        ++end;
    return tag.mid(1, end - 1).toString();
}

} // namespace

ReadingStage::ReadingStage(const PageStructure &structure, Sink &sink)
    : events(structure.events)
    , sink(sink)
{
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i].kind == Kind::Slot)
            slotEvents.insert(events[i].slot, i);
    }
}

Error ReadingStage::AddPage(const QString &page, const QStringList &pageAnchors)
{
    // pdftohtml writes a page's anchor and pictures first, then its text;
    // the markers in the text say where each picture stood.
    qsizetype at = 0;
    QString anchors;
    pagePictures.clear();
    while (true) {
        if (QStringView(page).mid(at).startsWith(kPageAnchorStart)) {
            const qsizetype end = page.indexOf(kAnchorEnd, at);
            if (end < 0)
                break;
            anchors += QStringView(page).mid(at, end + kAnchorEnd.size() - at);
            at = end + kAnchorEnd.size();
        } else if (QStringView(page).mid(at).startsWith(QStringLiteral("<img"))) {
            const qsizetype end = page.indexOf(u'>', at);
            if (end < 0)
                break;
            pagePictures.append(page.mid(at, end + 1 - at));
            at = end + 1;
            if (QStringView(page).mid(at).startsWith(QStringLiteral("<br/>")))
                at += 5;
        } else {
            break;
        }
    }
    const QString start = PageStructure::MarkerStart();
    const QString end = PageStructure::MarkerEnd();
    // A page that starts with a block's marker starts with that block: its
    // anchor goes there, not to the end of the block before.
    const bool startsBlock = QStringView(page).mid(at).startsWith(start)
        && page.indexOf(end, at) > at && page[at + start.size()].isDigit();
    if (startsBlock) {
        pageStart = anchors;
        pageStartNames = pageAnchors;
    } else {
        raw += anchors;
        rawAnchors += pageAnchors;
    }
    for (qsizetype marker = page.indexOf(start, at); marker >= 0; marker = page.indexOf(start, at)) {
        const qsizetype markerEnd = page.indexOf(end, marker + start.size());
        if (markerEnd < 0 || markerEnd - marker > 16)
            break;
        TakeText(QStringView(page).mid(at, marker - at));
        if (const Error taken = TakeMarker(QStringView(page).mid(marker + start.size(), markerEnd - marker - start.size()));
            taken.Failed())
            return taken;
        at = markerEnd + end.size();
        // The space the extraction printed after a block's marker is no text of the book.
        for (const QString &space : {QStringLiteral("&#160;"), QStringLiteral(" ")}) {
            if (page[marker + start.size()].isDigit() && QStringView(page).mid(at).startsWith(space)) {
                at += space.size();
                break;
            }
        }
    }
    TakeText(QStringView(page).mid(at));
    // Pictures no marker claimed (a book's background, a drawing's parts)
    // stay with the text they were printed beside.
    for (const QString &picture : std::exchange(pagePictures, {}))
        raw += picture;
    return {};
}

void ReadingStage::TakeText(QStringView text)
{
    raw += text;
    TrackInlineTags(text);
}

Error ReadingStage::TakeMarker(QStringView marker)
{
    if (marker == u"p") {
        if (!pagePictures.isEmpty())
            raw += pagePictures.takeFirst();
        return {};
    }
    if (marker == u"b") {
        raw += BlockText::kBookBreak;
        return {};
    }
    bool number = false;
    const int slot = marker.toInt(&number);
    if (!number) {
        TakeText(marker);
        return {};
    }
    return StartSlot(slot);
}

// The printed text's inline elements (bold, italic, links) may run across a
// marker: they end with the block before it and open again in the next.
void ReadingStage::TrackInlineTags(QStringView text)
{
    for (qsizetype tag = text.indexOf(u'<'); tag >= 0; tag = text.indexOf(u'<', tag + 1)) {
        const qsizetype tagEnd = text.indexOf(u'>', tag);
        if (tagEnd < 0)
            return;
        const QStringView whole = text.mid(tag, tagEnd + 1 - tag);
        if (whole.endsWith(u"/>"))
            continue;
        if (whole.startsWith(u"</")) {
            const QString name = TagName(whole.mid(1));
            for (qsizetype i = inlineOpen.size() - 1; i >= 0; --i) {
                if (TagName(inlineOpen[i]) == name) {
                    inlineOpen.remove(i);
                    break;
                }
            }
        } else {
            inlineOpen.append(whole.toString());
        }
    }
}

Error ReadingStage::StartSlot(int number)
{
    for (auto tag = inlineOpen.crbegin(); tag != inlineOpen.crend(); ++tag)
        raw += QStringLiteral("</") + TagName(*tag) + u'>';
    if (const Error finished = FinishSlot(); finished.Failed())
        return finished;
    raw += inlineOpen.join(QString());
    const auto found = slotEvents.constFind(number);
    // A marker of no block, or one the walk has passed, starts text that no
    // block of the book holds (the cover's).
    if (found == slotEvents.cend() || *found < cursor) {
        slotEvent = -1;
        raw += std::exchange(pageStart, {});
        rawAnchors += std::exchange(pageStartNames, {});
        return {};
    }
    if (const Error advanced = AdvanceTo(*found); advanced.Failed())
        return advanced;
    slotEvent = *found;
    cursor = *found + 1;
    raw += std::exchange(pageStart, {});
    rawAnchors += std::exchange(pageStartNames, {});
    return {};
}

Error ReadingStage::FinishSlot()
{
    if (slotEvent < 0) {
        raw = AnchorsIn(raw);
        return {};
    }
    const BlockText::Kind kind = InElement(QStringLiteral("pre")) ? BlockText::Kind::Preformatted
        : !open.empty() && IsHeading(events[open.back()].tag)     ? BlockText::Kind::Heading
                                                                   : BlockText::Kind::Paragraph;
    const Event &slot = events[slotEvent];
    const QString text = Anchors(slot.ids) + BlockText::FromPrintedLines(std::exchange(raw, {}), kind);
    slotEvent = -1;
    if (text.isEmpty())
        return {};
    return WriteBlock(open, text, slot.ids);
}

bool ReadingStage::InElement(const QString &tag) const
{
    for (const qsizetype index : open) {
        if (events[index].tag == tag)
            return true;
    }
    return false;
}

// Walks the structure up to an event, writing on the way what the chapters
// keep though the print gave it no text.
Error ReadingStage::AdvanceTo(qsizetype eventIndex)
{
    for (; cursor < eventIndex; ++cursor) {
        const Event &event = events[cursor];
        Error error;
        switch (event.kind) {
        case Kind::Open:
            open.push_back(cursor);
            break;
        case Kind::Close:
            if (open.empty())
                break;
            if (!everWritten.contains(open.back()) && KeptEmpty(events[open.back()]))
                error = WriteBlock(open, QString(), {});
            open.pop_back();
            break;
        case Kind::Void: {
            const QString id = event.id.isEmpty() ? QString() : QStringLiteral(" id=\"") + event.id + u'"';
            error = WriteBlock(open, u'<' + event.tag + id + event.attributes + QStringLiteral("/>"),
                               event.id.isEmpty() ? QStringList() : QStringList{event.id});
            break;
        }
        case Kind::Slot:
            if (!event.ids.isEmpty() && !open.empty())
                error = WriteBlock(open, Anchors(event.ids), event.ids);
            break;
        case Kind::ChapterBreak:
            chapterPending = true;
            break;
        }
        if (error.Failed())
            return error;
    }
    return {};
}

QString ReadingStage::StartTag(qsizetype eventIndex)
{
    const Event &event = events[eventIndex];
    QString tag = u'<' + event.tag;
    // An element a chapter break cut in two opens again in the next chapter,
    // without the id it had in the first.
    if (!event.id.isEmpty() && !everWritten.contains(eventIndex))
        tag += QStringLiteral(" id=\"") + event.id + u'"';
    everWritten.insert(eventIndex);
    return tag + event.attributes + u'>';
}

QString ReadingStage::EndTag(qsizetype eventIndex) const
{
    return QStringLiteral("</") + events[eventIndex].tag + u'>';
}

Error ReadingStage::WriteBlock(const std::vector<qsizetype> &path, const QString &markup, const QStringList &ids)
{
    QString text;
    if (sink.StartsNewPart(markup.size(), std::exchange(chapterPending, false))) {
        for (auto element = written.crbegin(); element != written.crend(); ++element)
            text += EndTag(*element);
        written.clear();
        if (!text.isEmpty()) {
            if (const Error ended = sink.Write(std::exchange(text, {})); ended.Failed())
                return ended;
        }
        if (const Error opened = sink.OpenNextPart(); opened.Failed())
            return opened;
    }
    std::size_t common = 0;
    while (common < written.size() && common < path.size() && written[common] == path[common])
        ++common;
    for (std::size_t element = written.size(); element > common; --element)
        text += EndTag(written[element - 1]);
    written.resize(common);
    QStringList placedIds = ids;
    for (std::size_t element = common; element < path.size(); ++element) {
        const Event &event = events[path[element]];
        if (!event.id.isEmpty() && !everWritten.contains(path[element]))
            placedIds.append(event.id);
        text += StartTag(path[element]);
        written.push_back(path[element]);
    }
    text += markup;
    if (const Error wrote = sink.Write(text); wrote.Failed())
        return wrote;
    sink.Placed(std::exchange(rawAnchors, {}), placedIds);
    return {};
}

Error ReadingStage::Finish()
{
    for (auto tag = inlineOpen.crbegin(); tag != inlineOpen.crend(); ++tag)
        raw += QStringLiteral("</") + TagName(*tag) + u'>';
    inlineOpen.clear();
    if (const Error finished = FinishSlot(); finished.Failed())
        return finished;
    if (const Error advanced = AdvanceTo(events.size()); advanced.Failed())
        return advanced;
    QString text;
    for (auto element = written.crbegin(); element != written.crend(); ++element)
        text += EndTag(*element);
    written.clear();
    return text.isEmpty() ? Error() : sink.Write(text);
}
