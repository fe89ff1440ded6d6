#pragma once

#include "base/Error.h"
#include "epub/Placeholders.h"

#include <QString>

// The template step of one book: copies the fixed package files from the
// template folder into the package and fills in the title page.
class TemplateFiles
{
public:
    // Templates are read from the given folder, by default Template in the core folder.
    explicit TemplateFiles(QString templateFolder = TemplateFolder());
    virtual ~TemplateFiles() = default;

    // Copies the container description, the media-type marker, the style
    // sheets and the package document's skeleton into the package whose
    // pages lie in the content folder, and writes its title page.
    Error CopyTemplates(const PlaceholderTable &placeholders, const QString &contentFolder) const;
    // Writes the template with every placeholder key replaced by its value.
    Error FillTemplate(const PlaceholderTable &placeholders, const QString &name, const QString &destination) const;
    // The path of a file of the template folder.
    QString TemplatePath(const QString &name) const;

    // Template in the core folder (CoreFolder: beside the executable, or installed).
    static QString TemplateFolder();
    // The relative path joined to the base; a "../" in it climbs one folder from the base.
    static QString CombinePath(const QString &base, const QString &relative);

private:
    QString templateFolder;
};
