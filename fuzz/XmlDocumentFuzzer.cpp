// The XML wrapper: a file loaded, changed as the package writers change it,
// saved and loaded again. What it saves must load, and saving that again must
// give the same bytes.
#include "base/FileIO.h"
#include "epub/CXmlDocument.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using Orvex::CXmlDocument;

namespace {

// Saves the document and reads the file back. Either step failing aborts, since any loaded
// document must save.
QByteArray SavedBytes(CXmlDocument &document, const QString &path)
{
    QByteArray bytes;
    if (document.Save(path).Failed() || FileIO::ReadFile(path, bytes).Failed())
        std::abort();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    static QTemporaryDir scratch;
    const QDir folder(scratch.path());
    const QString input = folder.filePath(QStringLiteral("in.xml"));
    const QString first = folder.filePath(QStringLiteral("first.xml"));
    const QString second = folder.filePath(QStringLiteral("second.xml"));
    if (FileIO::WriteFile(input, QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size))).Failed())
        std::abort();

    CXmlDocument document;
    // Input that does not load is skipped and does not count as a failure.
    if (document.Load(input).Failed())
        return 0;
    const Orvex::XmlNodePtr root = document.GetRoot();
    const Orvex::XmlNodePtr title = root->GetChild(QStringLiteral("metadata"), true)->GetChild(QStringLiteral("title"), true);
    // The title text needs escaping, and its new creator sibling tests insertion after an existing
    // node.
    title->SetText(QStringLiteral("A & <B>"));
    title->InsertSiblingAfter(QStringLiteral("creator"))->SetText(QStringLiteral("C"));
    // The quote in the value forces attribute escaping, and the namespace adds a prefix
    // declaration.
    root->SetAttribute(QStringLiteral("id"), QStringLiteral("x\"y"), QStringLiteral("opf"), QStringLiteral("urn:opf"));
    const QByteArray saved = SavedBytes(document, first);

    CXmlDocument again;
    // Anything the wrapper saves must load again.
    if (again.Load(first).Failed()) {
        std::fprintf(stderr, "saved XML does not load:\n%s\n", saved.constData());
        std::abort();
    }
    const QByteArray resaved = SavedBytes(again, second);
    // The saved bytes must be a fixed point: a second round through load and save must return them
    // unchanged.
    if (resaved != saved) {
        std::fprintf(stderr, "saved XML changes when saved again:\n%s\n---\n%s\n", saved.constData(), resaved.constData());
        std::abort();
    }
    return 0;
}
