#pragma once

#include "PageFacts.h"

#include <qpdf/QPDF.hh>

#include <string>

// The document info of the PDF, where pdftohtml reads the book's title,
// author and date from.
class DocumentInfo
{
public:
    // Sets the title, the author and the creation date to the book's, and
    // leaves no date at all for a book without one: the time of printing is
    // not the book's.
    static void Write(QPDF &pdf, const PageFacts &facts);

    // The PDF date ("D:20180402") of a date written "2018-04-02", "2018-04" or
    // "2018"; empty for anything else.
    static std::string PdfDate(const std::string &date);
};
