#pragma once

#include "epub/Placeholders.h"
#include "epub/CXmlDocument.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// The template step of one book: copies the fixed package files from the
// template folder, writes the package document's manifest, spine and guide,
// and fills the title page.
class TemplateFiles
{
public:
    // Shows a message to the user; the front end that owns the engine installs it.
    using MessageHook = std::function<void(const QString &message)>;

    // Templates are read from the given folder, by default core/Template beside the executable.
    explicit TemplateFiles(QString templateFolder = TemplateFolder());
    virtual ~TemplateFiles() = default;

    // The whole step for the book whose pages lie in the content folder.
    void CopyTemplates(const PlaceholderTable &placeholders, const QString &contentFolder, const QString &bookBaseName);
    // Appends a manifest with one item per content-list entry to the package document.
    void WriteManifest(const QStringList &contentList, const QString &contentFolder);
    // Appends the spine in the order of the list, and the guide naming the title page as cover.
    void WriteSpineAndGuide(const QStringList &spineList, const QString &contentFolder);
    // The media type of a file extension ("text/plain" for an unknown one); case-sensitive.
    QString LookupMediaType(const QString &extension) const;
    // Writes the template with every placeholder key replaced by its value.
    void FillTemplate(const PlaceholderTable &placeholders, const QString &name, const QString &destination) const;
    // The path of a file of the template folder.
    QString TemplatePath(const QString &name) const;

    // core/Template beside the running executable.
    static QString TemplateFolder();
    // The relative path joined to the base; a "../" in it climbs one folder from the base.
    static QString CombinePath(const QString &base, const QString &relative);
    // Replaces how messages reach the user; without a hook they go to the log.
    static void SetMessageHook(MessageHook hook);

private:
    void CopyTemplate(const QString &name, const QString &destination) const;
    static void ShowMessage(const QString &message);

    QString templateFolder;
    QHash<QString, QString> mediaTypes;
    Orvex::CXmlDocument document;
};
