#include "epub/CXmlDocument.h"

#include "base/AsciiCase.h"
#include "base/FileIO.h"
#include "epub/XmlDom.h"

namespace Orvex {

namespace {

// Collects serialised output in memory, so the file is replaced in one step.
class ByteWriter : public pugi::xml_writer
{
public:
    QByteArray bytes;
    void write(const void *data, size_t size) override
    {
        bytes.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
    }
};

pugi::xml_node NewElement(pugi::xml_node parent, const QString &name, const QString &namespaceUri)
{
    if (!IsXmlName(name))
        return {};
    pugi::xml_node element = parent.append_child(XmlText(name).constData());
    if (!namespaceUri.isEmpty())
        element.append_attribute("xmlns").set_value(XmlText(namespaceUri).constData());
    return element;
}

// Latin-1 is kept when the file was read as Latin-1; everything else is
// written as UTF-8.
pugi::xml_encoding OutputEncoding(pugi::xml_encoding read)
{
    return read == pugi::encoding_latin1 ? pugi::encoding_latin1 : pugi::encoding_utf8;
}

// The declaration made to say what is written and nothing else. A reader takes
// the encoding from the first "encoding=" it meets in the declaration, even
// inside another attribute's name or value, so only the version, the encoding
// and the standalone flag stay, each in a form that cannot be misread. A file
// begins with one declaration only: any further one the parser let through is
// dropped, or the saved file would not load again.
void CorrectDeclaration(pugi::xml_document &tree, pugi::xml_encoding encoding)
{
    pugi::xml_node declaration;
    for (pugi::xml_node node = tree.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (node.type() == pugi::node_declaration) {
            if (declaration)
                tree.remove_child(node);
            else
                declaration = node;
        }
        node = next;
    }
    if (!declaration)
        return;
    const QString version = QString::fromUtf8(declaration.attribute("version").value());
    const pugi::xml_attribute encodingAttribute = declaration.attribute("encoding");
    const QByteArray written = encodingAttribute.value();
    const QString named = AsciiCase::Folded(QString::fromUtf8(written));
    const QByteArray standalone = declaration.attribute("standalone").value();
    const bool latin1 = encoding == pugi::encoding_latin1;
    const bool namesWritten = latin1 ? named == u"iso-8859-1" || named == u"latin1" : named == u"utf-8";
    const QByteArray encodingName = namesWritten ? written : QByteArray(latin1 ? "ISO-8859-1" : "UTF-8");
    const bool hasEncoding = latin1 || encodingAttribute;
    declaration.remove_attributes();
    declaration.append_attribute("version").set_value(version == u"1.1" ? "1.1" : "1.0");
    if (hasEncoding)
        declaration.append_attribute("encoding").set_value(encodingName.constData());
    if (standalone == "yes" || standalone == "no")
        declaration.append_attribute("standalone").set_value(standalone.constData());
}

} // namespace

Error CXmlDocument::Load(const QString &filePath)
{
    QByteArray bytes;
    if (const Error read = FileIO::ReadFile(filePath, bytes); read.Failed()) {
        Close();
        return read;
    }
    dom = std::make_shared<XmlDom>();
    path = filePath;
    // Without parse_ws_pcdata whitespace-only text is dropped. A DOCTYPE is kept
    // as text and its entities are never resolved, so a file cannot pull in others.
    const pugi::xml_parse_result result = dom->tree.load_buffer(bytes.constData(), bytes.size(), pugi::parse_full);
    dom->encoding = result.encoding;
    if (result.status == pugi::status_out_of_memory) {
        dom->tree.reset();
        return Error(ErrorCode::OutOfMemory, filePath);
    }
    if (!result) {
        dom->tree.reset();
        return Error(ErrorCode::BadXml, filePath);
    }
    return {};
}

bool CXmlDocument::Create(const QString &rootName, const QString &namespaceUri)
{
    dom = std::make_shared<XmlDom>();
    path.clear();
    pugi::xml_node declaration = dom->tree.append_child(pugi::node_declaration);
    if (!declaration || !declaration.append_attribute("version").set_value("1.0"))
        return false;
    return bool(NewElement(dom->tree, rootName, namespaceUri));
}

Error CXmlDocument::Save(const QString &filePath)
{
    const QString target = filePath.isEmpty() ? path : filePath;
    if (!dom || target.isEmpty())
        return Error(ErrorCode::WriteFailed, target);
    const pugi::xml_encoding encoding = OutputEncoding(dom->encoding);
    CorrectDeclaration(dom->tree, encoding);
    ByteWriter writer;
    for (pugi::xml_node node : dom->tree.children()) {
        if (node != dom->detached)
            node.print(writer, "  ", pugi::format_indent, encoding);
    }
    if (const Error written = FileIO::WriteFile(target, writer.bytes); written.Failed())
        return written;
    path = target;
    return {};
}

void CXmlDocument::Close()
{
    dom.reset();
    path.clear();
}

XmlNodePtr CXmlDocument::GetRoot() const
{
    if (dom) {
        for (pugi::xml_node node : dom->tree.children()) {
            if (node.type() == pugi::node_element && node != dom->detached)
                return std::make_shared<CXmlNode>(dom, node);
        }
    }
    return std::make_shared<CXmlNode>();
}

XmlNodePtr CXmlDocument::CreateElement(const QString &name, const QString &namespaceUri) const
{
    if (!dom)
        return std::make_shared<CXmlNode>();
    const pugi::xml_node element = NewElement(dom->DetachedHolder(), name, namespaceUri);
    return element ? std::make_shared<CXmlNode>(dom, element) : std::make_shared<CXmlNode>();
}

} // namespace Orvex
