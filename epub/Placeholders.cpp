/*
 * Builds the table that maps placeholder keys to XML-escaped book facts, then adds the cover entry
 * to it. MakePlaceholders has to run before MakeCoverEntry, which reads the escaped title and
 * author back from the table when it falls back to a text block. The cover picture is found by a
 * name fragment through CollectFiles, which walks the content folder recursively, and is used only
 * when the first chapter file shows no text on its first page.
 */
#include "epub/Placeholders.h"

#include "base/PathHelpers.h"
#include "base/XmlText.h"

#include <QDir>
#include <QFile>

namespace {

// Named so that MakeCoverEntry can read these two entries back.
const QString authorKey = QStringLiteral("##Author##");
const QString titleKey = QStringLiteral("##Title##");

QString PictureEntry(const QString &fileName)
{
    return QStringLiteral("<img src=\"%1\" alt=\"cover\" style=\"height: 100%\"/>").arg(fileName);
}

QString TextBlockEntry(const QString &title, const QString &author)
{
    return QStringLiteral("            <div id=\"titlepage\">\n"
                          "               <h1 class=\"part-title\">%1</h1>\n"
                          "               <h3 class=\"title-break\">***</h3>\n"
                          "               <h3 class=\"author\">%2</h3>\n"
                          "            </div>")
        .arg(title, author);
}

// Whether the book's first page, as the first chapter file holds it, shows
// text besides its pictures. A book with a cover has it alone on its first
// page; a picture that shares its page with text belongs to a chapter.
bool FirstPageHoldsText(const QString &contentFolder)
{
    QFile chapter(contentFolder + QStringLiteral("/part0.html"));
    // A missing chapter file or one without a page-1 anchor counts as no text, which lets a lone
    // picture through as the cover.
    if (!chapter.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(chapter.readAll());
    const QString anchor = QStringLiteral("id=\"page");
    // The closing quote keeps "page10" or "page12" from matching page 1.
    const qsizetype at = text.indexOf(anchor + QStringLiteral("1\""));
    if (at < 0)
        return false;
    // The page runs from the start of the tag holding the anchor to the next page anchor, or to
    // the end of the text; that search begins past this match so page 1 is not found again.
    const qsizetype start = text.lastIndexOf(u'<', at);
    const qsizetype next = text.indexOf(anchor, at + anchor.size());
    const QStringView page = QStringView(text).sliced(start, (next < 0 ? text.size() : next) - start);
    return MarkupShowsText(page);
}

} // namespace

PlaceholderTable MakePlaceholders(const BookFacts &facts)
{
    PlaceholderTable placeholders;
    placeholders.insert(authorKey, XmlEscaped(facts.JoinedAuthors()));
    placeholders.insert(titleKey, XmlEscaped(facts.title));
    placeholders.insert(QStringLiteral("##Date##"), XmlEscaped(facts.date));
    placeholders.insert(QStringLiteral("##UUID##"), XmlEscaped(facts.uuid));
    return placeholders;
}

void MakeCoverEntry(PlaceholderTable &placeholders, const QString &contentFolder)
{
    // The converter names its images book-page_image.ext, so "-1_1." marks the
    // first image of the first page.
    QStringList candidates;
    CollectFiles(contentFolder, QStringLiteral("-1_1."), candidates);
    // Two or more matching files also fall back to the text block. Title and author come from the
    // table already escaped, so they are not escaped a second time.
    const QString entry = candidates.size() == 1 && !FirstPageHoldsText(contentFolder)
                              ? PictureEntry(XmlEscaped(FileNameOf(candidates.front())))
                              : TextBlockEntry(placeholders.value(titleKey), placeholders.value(authorKey));
    placeholders.insert(QStringLiteral("##Cover##"), entry);
}

void CollectFiles(const QString &folder, const QString &fragment, QStringList &list)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &info : entries) {
        const QString path = folder + u'/' + info.fileName();
        // The fragment is matched against the whole path, folder names included, and a matching
        // folder is listed as well as searched.
        if (path.contains(fragment))
            list.append(path);
        // Linked folders are not followed.
        if (info.isDir() && !info.isSymLink())
            CollectFiles(path, fragment, list);
    }
}
