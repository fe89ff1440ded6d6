#pragma once

#include <pugixml.hpp>

#include <QString>

namespace Orvex {

// One parsed XML tree, shared by its document and every node handed out from it,
// so that a node keeps its tree alive by itself.
//
// pugixml has no free-standing nodes: every node lives inside the tree. Elements
// that are created but not attached yet wait under `detached`, a document-level
// element that is never written out. Attaching one moves it, so the handles of
// the element and of anything below it stay valid.
struct XmlDom
{
    pugi::xml_document tree;
    pugi::xml_node detached;
    // The encoding the file was read in; a new document is UTF-8.
    pugi::xml_encoding encoding = pugi::encoding_utf8;

    // The element new elements wait under until they are attached.
    pugi::xml_node DetachedHolder()
    {
        if (!detached)
            detached = tree.append_child("quillfold-detached");
        return detached;
    }
};

// True for a name the serializer can write as an element or attribute name.
inline bool IsXmlName(const QString &name)
{
    if (name.isEmpty() || name.front().isDigit() || name.front() == u'-' || name.front() == u'.')
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x80 && !c.isLetterOrNumber() && c != u'_' && c != u':' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

inline QByteArray XmlText(const QString &text)
{
    return text.toUtf8();
}

} // namespace Orvex
