// pdfoutline PAGE PRINTED_PDF OUTPUT_PDF: writes OUTPUT_PDF as the PDF that
// Chromium printed from the book page PAGE, with the outline of the page's
// contents and the book's title, author and date in its document info. A run
// that fails says why in one line on standard error, exits non-zero and leaves
// OUTPUT_PDF as it was.

#include "PageFacts.h"
#include "PrintedPdf.h"

#include <cstdio>
#include <string>

namespace {

int Fail(const std::string &what, const std::string &file, const std::string &reason)
{
    std::fprintf(stderr, "pdfoutline: %s %s: %s\n", what.c_str(), file.c_str(), reason.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: pdfoutline PAGE PRINTED_PDF OUTPUT_PDF\n", stderr);
        return 2;
    }
    const std::string page = argv[1];
    const std::string printed = argv[2];
    const std::string output = argv[3];

    PageFacts facts;
    std::string error = PageFacts::Read(page, facts);
    if (!error.empty())
        return Fail("cannot read", page, error);
    PrintedPdf pdf;
    error = pdf.Open(printed);
    if (error.empty())
        error = pdf.AddFacts(facts);
    if (!error.empty())
        return Fail("cannot read", printed, error);
    error = pdf.Save(output);
    if (!error.empty())
        return Fail("cannot write", output, error);
    return 0;
}
