#pragma once

#include "PageFacts.h"

#include <qpdf/QPDF.hh>

#include <string>

// The PDF Chromium printed from the book page, finished with what Chromium
// does not write: the outline and the book's facts. Each step returns the
// reason it failed, or empty text.
class PrintedPdf
{
public:
    PrintedPdf();

    std::string Open(const std::string &path);
    // Adds the outline of the contents and sets the document info; the
    // page's own links keep leading where they did.
    std::string AddFacts(const PageFacts &facts);
    // Writes the PDF through a temporary file beside path, so path is either
    // the whole new PDF or untouched.
    std::string Save(const std::string &path);

private:
    std::string WriteTo(const std::string &path);

    QPDF pdf;
};
