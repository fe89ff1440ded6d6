/*
 * Walks the /Link annotations of every page and replaces each "#"-holding name, whether in /Dest
 * or in the /D of a /GoTo action, with the explicit destination NamedDestinations holds for it. It
 * then removes such keys from the catalog's /Dests dictionary. A name with no known destination is
 * left as it is.
 */
#include "LinkDestinations.h"

#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <string>
#include <vector>

namespace {

bool IsHashName(QPDFObjectHandle value)
{
    return value.isName() && value.getName().find('#') != std::string::npos;
}

void Pin(QPDFObjectHandle holder, const std::string &key, const NamedDestinations &destinations)
{
    QPDFObjectHandle value = holder.getKey(key);
    if (!IsHashName(value))
        return;
    // The name's leading "/" is dropped so that it matches the keys NamedDestinations stored.
    QPDFObjectHandle destination = destinations.FindNamed(value.getName().substr(1));
    if (!destination.isNull())
        holder.replaceKey(key, destination);
}

void PinLink(QPDFObjectHandle link, const NamedDestinations &destinations)
{
    Pin(link, "/Dest", destinations);
    QPDFObjectHandle action = link.getKey("/A");
    if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
        Pin(action, "/D", destinations);
}

// Only a dictionary names its destinations with names; a name tree uses strings.
void DropHashNames(QPDF &pdf)
{
    QPDFObjectHandle dests = pdf.getRoot().getKey("/Dests");
    if (!dests.isDictionary())
        return;
    for (const std::string &key : dests.getKeys()) {
        if (key.find('#') != std::string::npos)
            dests.removeKey(key);
    }
}

} // namespace

void LinkDestinations::PinHashNames(QPDF &pdf, const NamedDestinations &destinations)
{
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        for (QPDFAnnotationObjectHelper &link : page.getAnnotations("/Link"))
            PinLink(link.getObjectHandle(), destinations);
    }
    DropHashNames(pdf);
}
