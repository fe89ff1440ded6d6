#pragma once

#include "TestFiles.h"

#include <pugixml.hpp>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sstream>
#include <string>

// The XML of a saved file without layout whitespace, for readable comparisons.
inline std::string CompactXml(const QString &path)
{
    if (!QFile::exists(path))
        return "<missing file>";
    const QByteArray bytes = ReadBytes(path);
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), bytes.size(), pugi::parse_default))
        return "<unparsable file>";
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}
