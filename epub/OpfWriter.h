#pragma once

#include "base/Error.h"
#include "epub/BookFacts.h"
#include "epub/CXmlDocument.h"

#include <QString>
#include <QStringList>

// Writes the package document, oebps.opf, of one book: loads the skeleton the
// template step copied into the content folder, adds the manifest, the spine
// and the guide, fills in the metadata, and saves it, once each.
class OpfWriter
{
public:
    // The package document of the content folder.
    explicit OpfWriter(const QString &contentFolder);
    virtual ~OpfWriter() = default;

    // The whole document, for the files of the content list (ListContentFiles).
    Error Write(const BookFacts &facts, const QStringList &contentList);

    // Every file under the content folder, relative to it with "/" between levels,
    // in name order ignoring case. Deletes the converter's own pages of the book,
    // the ".html" files whose names begin with the book's base name.
    static QStringList ListContentFiles(const QString &contentFolder, const QString &bookBaseName);
    // The HTML entries of a content list in reading order: the title page first,
    // the chapter files by their numbers.
    static QStringList ListSpineFiles(const QStringList &contentList);
    // The manifest id of a content-list entry, also used by the spine.
    static QString MakeItemId(const QString &entry, const QString &extension);
    // The media type of a file extension ("text/plain" for an unknown one); case-sensitive.
    static QString LookupMediaType(const QString &extension);

private:
    void WriteManifest(const QStringList &contentList);
    void WriteSpine(const QStringList &spineList);
    void WriteGuide();
    void WriteMetadata(const BookFacts &facts);

    QString path;
    Orvex::CXmlDocument document;
};
