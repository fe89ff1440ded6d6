/*
 * Sets the PDF's document info from a book's page facts. InfoDictionary makes sure the trailer
 * holds an /Info dictionary. SetText writes the title and author as Unicode strings, or removes a
 * key whose text is empty. Write then removes /ModDate in every case and sets /CreationDate only
 * when PdfDate accepts the book's date.
 */
#include "DocumentInfo.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cctype>

namespace {

bool AllDigits(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// When /Info is missing or is not a dictionary, a new indirect dictionary is made and linked from
// the trailer, so the keys written next have somewhere to go.
QPDFObjectHandle InfoDictionary(QPDF &pdf)
{
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    return info;
}

void SetText(QPDFObjectHandle info, const std::string &key, const std::string &text)
{
    if (text.empty())
        info.removeKey(key);
    else
        info.replaceKey(key, QPDFObjectHandle::newUnicodeString(text));
}

} // namespace

void DocumentInfo::Write(QPDF &pdf, const PageFacts &facts)
{
    QPDFObjectHandle info = InfoDictionary(pdf);
    SetText(info, "/Title", facts.title);
    SetText(info, "/Author", facts.author);
    info.removeKey("/ModDate");
    const std::string date = PdfDate(facts.date);
    if (date.empty())
        info.removeKey("/CreationDate");
    else
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(date));
}

std::string DocumentInfo::PdfDate(const std::string &date)
{
    // Year, month and day, each with the length a PDF date gives it.
    static constexpr std::size_t lengths[] = {4, 2, 2};
    std::string pdfDate = "D:";
    std::size_t at = 0;
    // Trace of "2018-04": the year part "2018" ends at 4, where a '-' follows, so at becomes 5;
    // the month "04" ends at 7, the end of the text, giving "D:201804". "2018-" fails because the
    // empty month part is too short, and "2018-04-02-x" falls through to the empty return after
    // the day.
    for (const std::size_t length : lengths) {
        const std::string part = date.substr(at, length);
        if (part.size() != length || !AllDigits(part))
            return {};
        pdfDate += part;
        at += length;
        if (at == date.size())
            return pdfDate;
        if (date[at] != '-')
            return {};
        ++at;
    }
    return {};
}
