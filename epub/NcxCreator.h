#pragma once

#include "base/Error.h"
#include "epub/CXmlDocument.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// Writes the book's table of contents, oebps.ncx: navigation points nested by
// the levels of the book's own contents. Built in memory and written once by Save.
class NcxCreator
{
public:
    // Starts the document: head with the book identifier (the same text the
    // package document carries), title, author and an empty navigation map.
    NcxCreator(QString title, QString author, QString identifier);
    virtual ~NcxCreator() = default;

    // Appends one entry with its visible label and link target, inside the
    // last entry of the level above (level 1 is the top of the contents).
    void AddNavPoint(QString label, QString src, int level = 1);
    // Writes the file and releases the document; later calls do nothing.
    Error Save(QString path);

private:
    void WriteHead(const QString &identifier);
    Orvex::XmlNodePtr WriteMeta(const QString &name, const QString &content);
    void WriteDocText(const QString &element, const QString &text);
    void WriteNavMap();

    std::unique_ptr<Orvex::CXmlDocument> document;
    // Set once Save has written the document out.
    bool saved = false;
    int counter = 1;
    // The last entry of each level down to the one added last: where the
    // next entry may go.
    std::vector<Orvex::XmlNodePtr> openPoints;
    // The deepest nesting written so far, and the head entry that tells it.
    int depth = 1;
    Orvex::XmlNodePtr depthMeta;
    // The play order given to each target so far.
    QHash<QString, int> playOrderOfTarget;
    QString ncxNamespace;
};
