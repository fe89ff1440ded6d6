#pragma once

#include <QString>

// File names every package shares.
namespace PackageNames {
// The title page, first in the reading order and the cover of the guide.
inline const QString titlePage = QStringLiteral("titlepage.html");
// The package document in the content folder.
inline const QString packageDocument = QStringLiteral("oebps.opf");
// The table of contents in the content folder.
inline const QString tableOfContents = QStringLiteral("oebps.ncx");
} // namespace PackageNames
