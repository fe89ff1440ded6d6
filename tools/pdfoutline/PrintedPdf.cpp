#include "PrintedPdf.h"

#include "DocumentInfo.h"
#include "LinkDestinations.h"
#include "NamedDestinations.h"
#include "OutlineWriter.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace {

// qpdf's own messages name the file, which the caller names already.
std::string Reason(const std::exception &error)
{
    if (const auto *pdfError = dynamic_cast<const QPDFExc *>(&error))
        return pdfError->getMessageDetail();
    if (const auto *systemError = dynamic_cast<const QPDFSystemError *>(&error))
        return std::strerror(systemError->getErrno());
    return error.what();
}

} // namespace

PrintedPdf::PrintedPdf()
{
    // qpdf warns on standard error about damage it reads past; the tool says
    // one line on a failure and nothing else.
    pdf.setSuppressWarnings(true);
}

std::string PrintedPdf::Open(const std::string &path)
{
    try {
        pdf.processFile(path.c_str());
    } catch (const std::exception &error) {
        return Reason(error);
    }
    return {};
}

// qpdf reads objects only when asked for them, so a damaged PDF may first
// show here.
std::string PrintedPdf::AddFacts(const PageFacts &facts)
{
    try {
        const NamedDestinations destinations(pdf);
        OutlineWriter(pdf, destinations).Write(facts.contents);
        LinkDestinations::PinHashNames(pdf, destinations);
        DocumentInfo::Write(pdf, facts);
    } catch (const std::exception &error) {
        return Reason(error);
    }
    return {};
}

std::string PrintedPdf::Save(const std::string &path)
{
    const std::string partial = path + ".part-" + std::to_string(getpid());
    std::string error = WriteTo(partial);
    if (error.empty() && std::rename(partial.c_str(), path.c_str()) != 0)
        error = std::strerror(errno);
    if (!error.empty())
        std::remove(partial.c_str());
    return error;
}

std::string PrintedPdf::WriteTo(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::strerror(errno);
    std::string error;
    try {
        QPDFWriter writer(pdf);
        writer.setOutputFile(path.c_str(), file, false);
        writer.write();
    } catch (const std::exception &exception) {
        error = Reason(exception);
    }
    if (std::fclose(file) != 0 && error.empty())
        error = std::strerror(errno);
    return error;
}
