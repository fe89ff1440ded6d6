#include "NamedDestinations.h"

#include <qpdf/QPDFNameTreeObjectHelper.hh>

namespace {

// A destination may stand alone or as the /D of a dictionary.
QPDFObjectHandle ExplicitDestination(QPDFObjectHandle value)
{
    if (value.isDictionary())
        value = value.getKey("/D");
    if (value.isArray() && value.getArrayNItems() > 0 && value.getArrayItem(0).isPageObject())
        return value;
    return QPDFObjectHandle::newNull();
}

// The bytes of an id that the URL parser writes as %XX in a fragment.
bool EncodedInFragment(unsigned char byte)
{
    return byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == '<' || byte == '>' || byte == '`';
}

// The id as the URL parser leaves it in a link's address: without tabs and
// line breaks anywhere, and without the spaces and control characters that
// end the address.
std::string AsInLink(const std::string &id)
{
    std::string kept;
    for (const char c : id) {
        if (c != '\t' && c != '\n' && c != '\r')
            kept += c;
    }
    while (!kept.empty() && static_cast<unsigned char>(kept.back()) <= 0x20)
        kept.pop_back();
    return kept;
}

} // namespace

NamedDestinations::NamedDestinations(QPDF &pdf)
{
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle dests = root.getKey("/Dests");
    if (dests.isDictionary()) {
        // Dictionary keys are names, which qpdf hands out with their "/".
        for (const auto &[key, value] : dests.ditems())
            Add(key.substr(1), value);
    }
    QPDFObjectHandle names = root.getKey("/Names");
    QPDFObjectHandle tree = names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle::newNull();
    if (tree.isDictionary()) {
        for (const auto &[key, value] : QPDFNameTreeObjectHelper(tree, pdf).getAsMap())
            Add(key, value);
    }
}

void NamedDestinations::Add(const std::string &name, QPDFObjectHandle value)
{
    QPDFObjectHandle destination = ExplicitDestination(value);
    if (!destination.isNull())
        destinations.emplace(name, destination);
}

QPDFObjectHandle NamedDestinations::Find(const std::string &id) const
{
    return FindNamed(NameOf(id));
}

QPDFObjectHandle NamedDestinations::FindNamed(const std::string &name) const
{
    const auto found = destinations.find(name);
    if (found == destinations.end())
        return QPDFObjectHandle::newNull();
    // qpdf's handles have no const methods.
    QPDFObjectHandle destination = found->second;
    return destination.shallowCopy();
}

std::string NamedDestinations::NameOf(const std::string &id)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : AsInLink(id)) {
        const auto byte = static_cast<unsigned char>(c);
        if (EncodedInFragment(byte)) {
            name += '%';
            name += hex[byte >> 4];
            name += hex[byte & 0x0F];
        } else {
            name += c;
        }
    }
    return name;
}
