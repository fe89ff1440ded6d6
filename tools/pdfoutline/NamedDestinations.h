#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <string>

// The destinations Chromium names in the PDF it prints, one for each element
// some link of the page points at, found again by the element's id.
class NamedDestinations
{
public:
    // Reads the /Dests dictionary of the catalog and the /Dests name tree.
    explicit NamedDestinations(QPDF &pdf);

    // A new copy of the explicit destination ([page /XYZ left top zoom]) of
    // the element with this id; null when the element has none.
    QPDFObjectHandle Find(const std::string &id) const;
    // The same for the destination of this name.
    QPDFObjectHandle FindNamed(const std::string &name) const;

    // The name Chromium gives the destination of an element id: the id as the
    // fragment of a link's URL ("a b" is named "a%20b").
    static std::string NameOf(const std::string &id);

private:
    void Add(const std::string &name, QPDFObjectHandle value);

    std::map<std::string, QPDFObjectHandle> destinations;
};
