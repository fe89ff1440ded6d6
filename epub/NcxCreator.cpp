#include "epub/NcxCreator.h"

#include "base/PackageNames.h"

#include <algorithm>

using Orvex::XmlNodePtr;

NcxCreator::NcxCreator(QString title, QString author, QString identifier)
    : document(std::make_unique<Orvex::CXmlDocument>()),
      ncxNamespace(QStringLiteral("http://www.daisy.org/z3986/2005/ncx/"))
{
    if (!document->Create(QStringLiteral("ncx"), ncxNamespace)) {
        document.reset();
        return;
    }
    document->GetRoot()->SetAttribute(QStringLiteral("version"), QStringLiteral("2005-1"));
    WriteHead(identifier);
    WriteDocText(QStringLiteral("docTitle"), title);
    WriteDocText(QStringLiteral("docAuthor"), author);
    WriteNavMap();
}

void NcxCreator::AddNavPoint(QString label, QString src, int level)
{
    if (!document)
        return;
    // An entry more than one level below the last one goes inside that last
    // one all the same: a navigation point can only nest one step.
    openPoints.resize(std::min(openPoints.size(), size_t(std::max(level, 1) - 1)));
    const XmlNodePtr parent =
        openPoints.empty() ? document->GetRoot()->GetChild(QStringLiteral("navMap"), true) : openPoints.back();
    const XmlNodePtr navPoint = document->CreateElement(QStringLiteral("navPoint"), {});
    parent->AppendChild(navPoint);
    openPoints.push_back(navPoint);
    depth = std::max(depth, int(openPoints.size()));
    navPoint->SetAttribute(QStringLiteral("id"), QStringLiteral("NavPoint-%1").arg(counter));
    // Entries that lead to the same place (two headings on one page) must share
    // their play order, or reading systems and epubcheck reject the book.
    if (!playOrderOfTarget.contains(src))
        playOrderOfTarget.insert(src, int(playOrderOfTarget.size()) + 1);
    navPoint->SetAttribute(QStringLiteral("playOrder"), playOrderOfTarget.value(src));
    navPoint->GetChild(QStringLiteral("navLabel"), true)->GetChild(QStringLiteral("text"), true)->SetText(label);
    navPoint->GetChild(QStringLiteral("content"), true)->SetAttribute(QStringLiteral("src"), src);
    ++counter;
}

Error NcxCreator::Save(QString path)
{
    if (saved)
        return {};
    // Only memory can fail the start of the document.
    if (!document)
        return Error(ErrorCode::OutOfMemory, path);
    // A navigation map needs at least one entry to be valid. A book without
    // table-of-contents links still gets one: its title page, always packaged.
    if (counter == 1)
        AddNavPoint(QStringLiteral("Cover"), PackageNames::titlePage);
    depthMeta->SetAttribute(QStringLiteral("content"), depth);
    const Error error = document->Save(path);
    openPoints.clear();
    depthMeta.reset();
    document.reset();
    saved = true;
    return error;
}

void NcxCreator::WriteHead(const QString &identifier)
{
    document->GetRoot()->AppendChild(document->CreateElement(QStringLiteral("head"), {}));
    WriteMeta(QStringLiteral("dtb:uid"), identifier);
    WriteMeta(QStringLiteral("epub-creator"), QStringLiteral("Pagemint (Version 0.0.1)"));
    depthMeta = WriteMeta(QStringLiteral("dtb:depth"), QStringLiteral("1"));
    WriteMeta(QStringLiteral("dtb:totalPageCount"), QStringLiteral("0"));
    WriteMeta(QStringLiteral("dtb:maxPageNumber"), QStringLiteral("0"));
}

XmlNodePtr NcxCreator::WriteMeta(const QString &name, const QString &content)
{
    const XmlNodePtr meta = document->CreateElement(QStringLiteral("meta"), {});
    meta->SetAttribute(QStringLiteral("name"), name);
    meta->SetAttribute(QStringLiteral("content"), content);
    document->GetRoot()->GetChild(QStringLiteral("head"), true)->AppendChild(meta);
    return meta;
}

void NcxCreator::WriteDocText(const QString &element, const QString &text)
{
    document->GetRoot()->GetChild(element, true)->GetChild(QStringLiteral("text"), true)->SetText(text);
}

void NcxCreator::WriteNavMap()
{
    document->GetRoot()->AppendChild(document->CreateElement(QStringLiteral("navMap"), {}));
}
