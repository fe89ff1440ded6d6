#pragma once

#include "base/Error.h"
#include "epub/CXmlNode.h"

#include <QString>

#include <memory>

namespace Orvex {

// One XML file held in memory, read and written through pugixml. Children are
// found by local name, whitespace-only text is dropped on load, external
// entities are never resolved, and files are written as UTF-8 unless their
// declaration names another encoding. Loading and saving return an Error
// naming the file; changes to the tree fail as false or empty nodes.
class CXmlDocument
{
public:
    CXmlDocument() = default;
    virtual ~CXmlDocument() = default;

    // Parses an existing file.
    Error Load(const QString &filePath);
    // Starts a new document holding the XML declaration and the root element;
    // the root carries its own default-namespace declaration when the URI is set.
    bool Create(const QString &rootName, const QString &namespaceUri);
    // Writes the document to the path, or to the path last loaded or saved when empty.
    Error Save(const QString &filePath = {});
    // Drops the document; nodes handed out earlier keep their own tree alive.
    void Close();
    // The document element, or an empty node.
    XmlNodePtr GetRoot() const;
    // A new element that is not attached anywhere yet, or an empty node.
    XmlNodePtr CreateElement(const QString &name, const QString &namespaceUri) const;
    // The file last loaded, or last saved to by name.
    QString Path() const { return path; }

private:
    std::shared_ptr<XmlDom> dom;
    QString path;
};

} // namespace Orvex
