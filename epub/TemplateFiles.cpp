#include "epub/TemplateFiles.h"

#include "epub/BookId.h"
#include "base/FileIO.h"
#include "base/PathHelpers.h"
#include "base/Workspace.h"
#include "epub/EpubLog.h"
#include "epub/OpfWriter.h"
#include "base/PackageNames.h"

#include <QDir>
#include <QFile>
#include <QMutex>

using Orvex::XmlNodePtr;

namespace {

QMutex hookLock;
TemplateFiles::MessageHook messageHook;

// The title page holds ASCII only: every other character becomes a numeric
// character reference, which any reader decodes whatever it takes the bytes for.
QByteArray AsciiWithReferences(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80)
            bytes.append(char(c));
        else
            bytes.append("&#" + QByteArray::number(uint(c)) + ';');
    }
    return bytes;
}

} // namespace

TemplateFiles::TemplateFiles(QString templateFolder)
    : templateFolder(std::move(templateFolder))
{
    mediaTypes.reserve(257);
    mediaTypes.insert(QStringLiteral(".html"), QStringLiteral("application/xhtml+xml"));
    mediaTypes.insert(QStringLiteral(".jpeg"), QStringLiteral("image/jpeg"));
    mediaTypes.insert(QStringLiteral(".jpg"), QStringLiteral("image/jpeg"));
    mediaTypes.insert(QStringLiteral(".png"), QStringLiteral("image/png"));
    mediaTypes.insert(QStringLiteral(".css"), QStringLiteral("text/css"));
    mediaTypes.insert(QStringLiteral(".ncx"), QStringLiteral("application/x-dtbncx+xml"));
}

void TemplateFiles::CopyTemplates(const PlaceholderTable &placeholders, const QString &contentFolder,
                                  const QString &bookBaseName)
{
    QDir().mkpath(CombinePath(contentFolder, QStringLiteral("../META-INF")));
    CopyTemplate(QStringLiteral("container.xml"), CombinePath(contentFolder, QStringLiteral("../META-INF/container.xml")));
    CopyTemplate(QStringLiteral("mimetype"), CombinePath(contentFolder, QStringLiteral("../mimetype")));
    for (const QString &name : {QStringLiteral("stylesheet.css"), QStringLiteral("titlepage.css"), PackageNames::titlePage,
                                PackageNames::packageDocument})
        CopyTemplate(name, CombinePath(contentFolder, name));

    const QStringList contentList = ListContentFiles(contentFolder, bookBaseName);
    WriteManifest(contentList, contentFolder);
    WriteSpineAndGuide(ListSpineFiles(contentList), contentFolder);
    FillTemplate(placeholders, PackageNames::titlePage, CombinePath(contentFolder, PackageNames::titlePage));
}

void TemplateFiles::WriteManifest(const QStringList &contentList, const QString &contentFolder)
{
    const QString path = CombinePath(contentFolder, PackageNames::packageDocument);
    if (!QFile(path).open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("The file does not exist!\nPath: %1").arg(path));
        return;
    }
    if (!document.Load(path)) {
        document.Close();
        return;
    }
    const XmlNodePtr root = document.GetRoot();
    root->AppendChild(document.CreateElement(QStringLiteral("manifest"), {}));
    for (const QString &entry : contentList) {
        const QString extension = ExtensionOf(entry);
        const XmlNodePtr item = document.CreateElement(QStringLiteral("item"), {});
        item->SetAttribute(QStringLiteral("href"), entry);
        item->SetAttribute(QStringLiteral("id"), MakeItemId(entry, extension));
        item->SetAttribute(QStringLiteral("media-type"), LookupMediaType(extension));
        root->GetChild(QStringLiteral("manifest"), true)->AppendChild(item);
    }
    document.Save();
    document.Close();
}

void TemplateFiles::WriteSpineAndGuide(const QStringList &spineList, const QString &contentFolder)
{
    if (!document.Load(CombinePath(contentFolder, PackageNames::packageDocument))) {
        document.Close();
        return;
    }
    const XmlNodePtr root = document.GetRoot();
    const XmlNodePtr spine = document.CreateElement(QStringLiteral("spine"), {});
    spine->SetAttribute(QStringLiteral("toc"), QStringLiteral("ncx"));
    root->AppendChild(spine);
    for (const QString &entry : spineList) {
        const XmlNodePtr itemref = document.CreateElement(QStringLiteral("itemref"), {});
        itemref->SetAttribute(QStringLiteral("idref"), MakeItemId(entry, ExtensionOf(entry)));
        root->GetChild(QStringLiteral("spine"), true)->AppendChild(itemref);
    }
    root->AppendChild(document.CreateElement(QStringLiteral("guide"), {}));
    const XmlNodePtr reference = document.CreateElement(QStringLiteral("reference"), {});
    reference->SetAttribute(QStringLiteral("href"), PackageNames::titlePage);
    reference->SetAttribute(QStringLiteral("type"), QStringLiteral("cover"));
    reference->SetAttribute(QStringLiteral("title"), QStringLiteral("Cover"));
    root->GetChild(QStringLiteral("guide"), true)->AppendChild(reference);
    document.Save();
    document.Close();
}

QString TemplateFiles::LookupMediaType(const QString &extension) const
{
    return mediaTypes.value(extension, QStringLiteral("text/plain"));
}

void TemplateFiles::FillTemplate(const PlaceholderTable &placeholders, const QString &name,
                                 const QString &destination) const
{
    QString text = FileIO::ReadTextFile(TemplatePath(name));
    for (auto it = placeholders.begin(); it != placeholders.end(); ++it)
        text.replace(it.key(), it.value());
    if (!FileIO::WriteFile(destination, AsciiWithReferences(text)))
        qCWarning(lcEpub) << "Cannot write" << destination;
}

QString TemplateFiles::TemplatePath(const QString &name) const
{
    return CombinePath(templateFolder, name);
}

QString TemplateFiles::TemplateFolder()
{
    return ExecutableFolder() + QStringLiteral("/core/Template");
}

QString TemplateFiles::CombinePath(const QString &base, const QString &relative)
{
    const QString up = QStringLiteral("../");
    const qsizetype at = relative.indexOf(up);
    if (at >= 0)
        return DirectoryOf(base) + u'/' + relative.mid(at + up.size());
    return base + u'/' + relative;
}

void TemplateFiles::SetMessageHook(MessageHook hook)
{
    const QMutexLocker locker(&hookLock);
    messageHook = std::move(hook);
}

void TemplateFiles::ShowMessage(const QString &message)
{
    MessageHook hook;
    {
        const QMutexLocker locker(&hookLock);
        hook = messageHook;
    }
    // The hook may wait for the user; the lock is not held meanwhile.
    if (hook)
        hook(message);
    else
        qCWarning(lcEpub).noquote() << message;
}

void TemplateFiles::CopyTemplate(const QString &name, const QString &destination) const
{
    FileIO::CopyFile(TemplatePath(name), destination);
}

