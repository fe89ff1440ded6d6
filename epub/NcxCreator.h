#pragma once

#include "base/Error.h"
#include "epub/CXmlDocument.h"

#include <QHash>
#include <QString>

#include <memory>

// Writes the book's table of contents, oebps.ncx, as a flat list of navigation
// points. Built in memory and written once by Save.
class NcxCreator
{
public:
    // Starts the document: head with the book identifier (the same text the
    // package document carries), title, author and an empty navigation map.
    NcxCreator(QString title, QString author, QString identifier);
    virtual ~NcxCreator() = default;

    // Appends one entry with its visible label and link target.
    void AddNavPoint(QString label, QString src);
    // Writes the file and releases the document; later calls do nothing.
    Error Save(QString path);

private:
    void WriteHead(const QString &identifier);
    void WriteMeta(const QString &name, const QString &content);
    void WriteDocText(const QString &element, const QString &text);
    void WriteNavMap();

    std::unique_ptr<Orvex::CXmlDocument> document;
    // Set once Save has written the document out.
    bool saved = false;
    int counter = 1;
    // The play order given to each target so far.
    QHash<QString, int> playOrderOfTarget;
    QString ncxNamespace;
};
