#pragma once

#include <pugixml.hpp>

#include <QString>

#include <memory>

namespace Orvex {

struct XmlDom;

// One element of a CXmlDocument. Always held through a shared pointer; an empty
// node (no element) accepts every operation and does nothing, so lookups can be
// chained without checks. Nothing here throws.
class CXmlNode
{
public:
    // An empty node.
    CXmlNode() = default;
    // A node for an element of the given tree.
    CXmlNode(std::shared_ptr<XmlDom> dom, pugi::xml_node element);
    virtual ~CXmlNode() = default;

    // True when the node holds no element.
    bool IsEmpty() const;
    // The first child element with this local name, whatever its prefix; when
    // there is none and create is set, a new element appended as last child.
    std::shared_ptr<CXmlNode> GetChild(const QString &name, bool create);
    // A new element right after this one, with this element's prefix before the
    // local name so that it lands in the same namespace; an empty node on failure.
    std::shared_ptr<CXmlNode> InsertSiblingAfter(const QString &localName);
    // Moves the child to the end of this node's children; ignored on failure.
    void AppendChild(const std::shared_ptr<CXmlNode> &child);
    // Takes the element out of its parent; it can be appended again later.
    void Detach();
    // Replaces the whole content, child elements included, by one text node.
    bool SetText(const QString &text);
    // Sets an attribute, replacing one with the same qualified name.
    bool SetAttribute(const QString &name, const QString &value, const QString &prefix = {},
                      const QString &namespaceUri = {});
    // The same with the value written in decimal.
    bool SetAttribute(const QString &name, int value, const QString &prefix = {},
                      const QString &namespaceUri = {});

private:
    std::shared_ptr<XmlDom> dom;
    pugi::xml_node element;
};

using XmlNodePtr = std::shared_ptr<CXmlNode>;

} // namespace Orvex
