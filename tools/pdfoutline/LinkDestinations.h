#pragma once

#include "NamedDestinations.h"

#include <qpdf/QPDF.hh>

// The destinations of the page's own links. qpdf 11.3 writes a "#" inside a
// name as it is rather than as "#23", and a reader then takes "#41" in the
// name for "A": a link to a destination whose name holds a "#" would lead
// nowhere once the PDF is written again.
class LinkDestinations
{
public:
    // Gives every link to such a name the destination itself instead, and
    // drops those names, which nothing uses any more.
    static void PinHashNames(QPDF &pdf, const NamedDestinations &destinations);
};
