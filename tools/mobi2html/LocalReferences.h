#pragma once

#include <QString>

// Keeps the renderer inside the book: what the page may load is a relative
// path below the page's folder or inline data, never the network or another
// file of the machine.
class LocalReferences
{
public:
    // True when the renderer may load the reference (a relative path without
    // "..", a "#" fragment or a data: URL).
    static bool IsLocal(const QString &reference);
    // True for an attribute (lower case) whose value the renderer may load.
    static bool IsLoadingAttribute(const QString &name);
    // An attribute value with its character references decoded, as an HTML parser reads it.
    static QString DecodeReferences(const QString &value);
    // Text made safe inside a double-quoted attribute value.
    static QString EscapeAttribute(const QString &text);
};
