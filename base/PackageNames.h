#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

// File names every package shares.
namespace PackageNames {
// The title page, first in the reading order and the cover of the guide.
inline const QString titlePage = QStringLiteral("titlepage.html");
// The package document in the content folder.
inline const QString packageDocument = QStringLiteral("oebps.opf");
// The table of contents in the content folder.
inline const QString tableOfContents = QStringLiteral("oebps.ncx");

// "part" followed by digits and ".html": a chapter file the splitter writes.
inline bool IsChapterFile(QStringView name)
{
    constexpr QStringView prefix = u"part";
    constexpr QStringView suffix = u".html";
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
        return false;
    const QStringView number = name.sliced(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
} // namespace PackageNames
