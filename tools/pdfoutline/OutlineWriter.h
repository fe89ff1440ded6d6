#pragma once

#include "NamedDestinations.h"
#include "PageFacts.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <vector>

// Writes the book's contents as the PDF's outline, the tree of bookmarks that
// pdftohtml turns into the outline page.
class OutlineWriter
{
public:
    OutlineWriter(QPDF &pdf, const NamedDestinations &destinations);

    // Replaces the outline by one open item per entry, nested by level; no
    // outline at all when there are no entries.
    void Write(const std::vector<PageFacts::Entry> &entries);

private:
    // An item whose children are still being added.
    struct OpenItem
    {
        int level;
        QPDFObjectHandle item;
        int descendants;
    };

    QPDFObjectHandle Destination(const PageFacts::Entry &entry);
    QPDFObjectHandle FirstPageTop();
    void WriteItem(const PageFacts::Entry &entry);
    void AppendChild(QPDFObjectHandle parent, QPDFObjectHandle item);
    void CloseItem();

    QPDF &pdf;
    const NamedDestinations &destinations;
    std::vector<OpenItem> open;
    QPDFObjectHandle lastDestination;
};
