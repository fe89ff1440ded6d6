/*
 * Copies the fixed files of a book package from a template folder and writes the package's title
 * page with its placeholders filled in. CopyTemplates creates the META-INF folder beside the
 * content folder, copies each template in turn and then hands the title page to FillTemplate. It
 * stops at the first failure and returns that error, so later files are not written. Every
 * destination goes through CombinePath, where a "../" leads from the content folder into its
 * parent.
 */
#include "epub/TemplateFiles.h"

#include "base/FileIO.h"
#include "base/PackageNames.h"
#include "base/PathHelpers.h"
#include "base/Workspace.h"

#include <utility>

namespace {

// The title page holds ASCII only: every other character becomes a numeric
// character reference, which any reader decodes whatever it takes the bytes for.
QByteArray AsciiWithReferences(const QString &text)
{
    // The result is at least one byte per UTF-16 unit, so the reserve is a lower bound. toUcs4
    // merges surrogate pairs, so U+1F600 becomes the single reference "&#128512;" rather than two.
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
}

Error TemplateFiles::CopyTemplates(const PlaceholderTable &placeholders, const QString &contentFolder) const
{
    // The folder must exist before container.xml is copied into it. For content folder X it is
    // DirectoryOf(X) + "/META-INF".
    if (const Error made = FileIO::MakeFolder(CombinePath(contentFolder, QStringLiteral("../META-INF"))); made.Failed())
        return made;
    const std::pair<QString, QString> copies[] = {
        {QStringLiteral("container.xml"), QStringLiteral("../META-INF/container.xml")},
        {QStringLiteral("mimetype"), QStringLiteral("../mimetype")},
        {QStringLiteral("stylesheet.css"), QStringLiteral("stylesheet.css")},
        {QStringLiteral("titlepage.css"), QStringLiteral("titlepage.css")},
        {PackageNames::packageDocument, PackageNames::packageDocument},
    };
    // Files are copied in the listed order, and the first failed copy ends the step.
    for (const auto &[name, destination] : copies) {
        if (const Error copied = FileIO::CopyFile(TemplatePath(name), CombinePath(contentFolder, destination));
            copied.Failed())
            return copied;
    }
    // The title page is written last. It has the same name in the template folder and in the
    // package.
    return FillTemplate(placeholders, PackageNames::titlePage, CombinePath(contentFolder, PackageNames::titlePage));
}

Error TemplateFiles::FillTemplate(const PlaceholderTable &placeholders, const QString &name,
                                  const QString &destination) const
{
    QString text;
    if (const Error read = FileIO::ReadTextFile(TemplatePath(name), text); read.Failed())
        return read;
    // Values are inserted as they stand. The placeholders are expected to be XHTML already.
    for (auto it = placeholders.begin(); it != placeholders.end(); ++it)
        text.replace(it.key(), it.value());
    // The filled text is written as pure ASCII, whatever characters the template or the values
    // hold.
    return FileIO::WriteFile(destination, AsciiWithReferences(text));
}

QString TemplateFiles::TemplatePath(const QString &name) const
{
    return CombinePath(templateFolder, name);
}

QString TemplateFiles::TemplateFolder()
{
    return CoreFolder() + QStringLiteral("/Template");
}

QString TemplateFiles::CombinePath(const QString &base, const QString &relative)
{
    const QString up = QStringLiteral("../");
    const qsizetype at = relative.indexOf(up);
    // Only the text after the first "../" is kept. For base "/b/OEBPS", "../mimetype" gives
    // DirectoryOf("/b/OEBPS") + "/mimetype".
    if (at >= 0)
        return DirectoryOf(base) + u'/' + relative.mid(at + up.size());
    return base + u'/' + relative;
}
