#include "OutlineWriter.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

OutlineWriter::OutlineWriter(QPDF &pdf, const NamedDestinations &destinations)
    : pdf(pdf)
    , destinations(destinations)
{
}

void OutlineWriter::Write(const std::vector<PageFacts::Entry> &entries)
{
    QPDFObjectHandle root = pdf.getRoot();
    root.removeKey("/Outlines");
    if (entries.empty())
        return;
    QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    // The outline dictionary sits below every level, so no entry ever closes it.
    open = {{0, outlines, 0}};
    lastDestination = FirstPageTop();
    for (const PageFacts::Entry &entry : entries)
        WriteItem(entry);
    while (open.size() > 1)
        CloseItem();
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(open.front().descendants));
    root.replaceKey("/Outlines", outlines);
}

void OutlineWriter::WriteItem(const PageFacts::Entry &entry)
{
    // A level deeper by more than one still nests right under the entry before.
    while (open.back().level >= entry.level)
        CloseItem();
    QPDFObjectHandle parent = open.back().item;
    QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(entry.label));
    item.replaceKey("/Dest", Destination(entry));
    item.replaceKey("/Parent", parent);
    AppendChild(parent, item);
    open.push_back({entry.level, item, 0});
}

// An entry whose target was not laid out keeps its place in the contents and
// leads to where the entry before it does.
QPDFObjectHandle OutlineWriter::Destination(const PageFacts::Entry &entry)
{
    QPDFObjectHandle destination = destinations.Find(entry.target);
    if (destination.isNull())
        return lastDestination.shallowCopy();
    lastDestination = destination;
    return destination;
}

QPDFObjectHandle OutlineWriter::FirstPageTop()
{
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pages.empty())
        return QPDFObjectHandle::newNull();
    QPDFPageObjectHelper page = pages.front();
    const double top = page.getMediaBox().getArrayAsRectangle().ury;
    return QPDFObjectHandle::newArray({page.getObjectHandle(), QPDFObjectHandle::newName("/XYZ"),
                                       QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newReal(top, 2),
                                       QPDFObjectHandle::newInteger(0)});
}

void OutlineWriter::AppendChild(QPDFObjectHandle parent, QPDFObjectHandle item)
{
    if (parent.hasKey("/Last")) {
        QPDFObjectHandle last = parent.getKey("/Last");
        last.replaceKey("/Next", item);
        item.replaceKey("/Prev", last);
    } else {
        parent.replaceKey("/First", item);
    }
    parent.replaceKey("/Last", item);
}

// Every item stays open, so its count is the number of all its descendants.
void OutlineWriter::CloseItem()
{
    OpenItem closed = open.back();
    open.pop_back();
    if (closed.descendants > 0)
        closed.item.replaceKey("/Count", QPDFObjectHandle::newInteger(closed.descendants));
    open.back().descendants += 1 + closed.descendants;
}
