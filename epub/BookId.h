#pragma once

#include <QString>

// Every conversion makes one book identifier up front: the package document and
// its table of contents must carry the same one, or readers reject the book.

// A new version-4 UUID as lower-case hexadecimal digits in groups of 8-4-4-4-12
// joined by "-", the form a "urn:uuid:" name requires.
QString NewBookUuid();
// The identifier written into the package document and the table of contents.
QString BookIdentifier(const QString &uuid);
