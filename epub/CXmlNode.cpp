/*
 * Wraps one pugixml element together with a shared handle on its tree, so every node keeps the
 * tree it points into alive. Children are matched by local name, new siblings copy this element's
 * prefix, and prefixed attributes declare their namespace on the element when no ancestor already
 * binds it. Detached elements are parked under the tree's holder rather than deleted, so
 * AppendChild can move them back in; it only moves elements between nodes that share one tree.
 */
#include "epub/CXmlNode.h"

#include "base/XmlText.h"
#include "epub/XmlDom.h"

#include <QByteArrayView>

namespace Orvex {

namespace {

// True when the element or one of its ancestors declares the prefix for the URI.
bool PrefixInEffect(pugi::xml_node element, const QByteArray &declaration, const QByteArray &uri)
{
    // The nearest declaration of the prefix decides, so an inner one binding it to another URI
    // hides an outer match; the walk stops once the parent is no longer an element.
    for (pugi::xml_node node = element; node.type() == pugi::node_element; node = node.parent()) {
        const pugi::xml_attribute attribute = node.attribute(declaration.constData());
        if (attribute)
            return uri == attribute.value();
    }
    return false;
}

// The element name without its namespace prefix.
QByteArrayView LocalName(const char *name)
{
    const QByteArrayView qualified(name);
    // With no colon indexOf gives -1 and the slice starts at 0, so "title" stays whole; "dc:title"
    // gives 2 and slices from 3, leaving "title".
    return qualified.sliced(qualified.indexOf(':') + 1);
}

} // namespace

CXmlNode::CXmlNode(std::shared_ptr<XmlDom> dom, pugi::xml_node element)
    : dom(std::move(dom)), element(element)
{
}

bool CXmlNode::IsEmpty() const
{
    // A default-made pugi node has the null type, so this covers the empty constructor as well as
    // a missing element.
    return !dom || element.type() != pugi::node_element;
}

XmlNodePtr CXmlNode::GetChild(const QString &name, bool create)
{
    if (IsEmpty() || !IsXmlName(name))
        return std::make_shared<CXmlNode>();
    const QByteArray localName = XmlText(name);
    pugi::xml_node found;
    for (pugi::xml_node child = element.first_child(); child && !found; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && LocalName(child.name()) == localName)
            found = child;
    }
    // The created element gets the bare local name with no prefix, whatever prefix its siblings
    // use.
    if (!found && create)
        found = element.append_child(localName.constData());
    return found ? std::make_shared<CXmlNode>(dom, found) : std::make_shared<CXmlNode>();
}

XmlNodePtr CXmlNode::InsertSiblingAfter(const QString &localName)
{
    if (IsEmpty() || !IsXmlName(localName) || localName.contains(u':'))
        return std::make_shared<CXmlNode>();
    const QByteArrayView name(element.name());
    // Keeps this element's prefix and colon: for "dc:creator" the colon is at 2, first(3) is
    // "dc:", giving "dc:subject"; an unprefixed element gives first(0), an empty prefix.
    const QByteArray qualifiedName = name.first(name.indexOf(':') + 1).toByteArray() + XmlText(localName);
    const pugi::xml_node sibling = element.parent().insert_child_after(qualifiedName.constData(), element);
    return sibling ? std::make_shared<CXmlNode>(dom, sibling) : std::make_shared<CXmlNode>();
}

void CXmlNode::AppendChild(const XmlNodePtr &child)
{
    // append_move works only within one pugixml document, so a node of another tree is refused
    // here.
    if (IsEmpty() || !child || child->IsEmpty() || child->dom != dom)
        return;
    element.append_move(child->element);
}

void CXmlNode::Detach()
{
    // A node already in the holder stays put, so repeated calls do nothing.
    if (IsEmpty() || element.parent() == dom->detached)
        return;
    dom->DetachedHolder().append_move(element);
}

bool CXmlNode::SetText(const QString &text)
{
    if (IsEmpty())
        return false;
    while (element.first_child())
        element.remove_child(element.first_child());
    const QString safe = XmlAllowedText(text);
    // Text that filters down to nothing leaves the element with no content and still counts as
    // success.
    if (safe.isEmpty())
        return true;
    return element.append_child(pugi::node_pcdata).set_value(XmlText(safe).constData());
}

bool CXmlNode::SetAttribute(const QString &name, const QString &value, const QString &prefix,
                            const QString &namespaceUri)
{
    if (IsEmpty() || !IsXmlName(name) || (!prefix.isEmpty() && !IsXmlName(prefix)))
        return false;
    const QByteArray qualifiedName = XmlText(prefix.isEmpty() ? name : prefix + u':' + name);
    if (!prefix.isEmpty() && !namespaceUri.isEmpty()) {
        const QByteArray declaration = XmlText(QStringLiteral("xmlns:") + prefix);
        const QByteArray uri = XmlText(namespaceUri);
        // The inner call has an empty prefix, so it recurses no further; its result is not
        // checked.
        if (!PrefixInEffect(element, declaration, uri))
            SetAttribute(QStringLiteral("xmlns:") + prefix, namespaceUri);
    }
    pugi::xml_attribute attribute = element.attribute(qualifiedName.constData());
    if (!attribute)
        attribute = element.append_attribute(qualifiedName.constData());
    return attribute && attribute.set_value(XmlText(XmlAllowedText(value)).constData());
}

bool CXmlNode::SetAttribute(const QString &name, int value, const QString &prefix, const QString &namespaceUri)
{
    return SetAttribute(name, QString::number(value), prefix, namespaceUri);
}

} // namespace Orvex
