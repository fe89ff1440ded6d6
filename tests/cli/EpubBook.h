#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// An EPUB file unpacked into a folder and read the way a reading system reads
// it: the package document, the table of contents and the chapters.
class EpubBook
{
public:
    struct TocEntry
    {
        QString label;
        QString target; // the content src, relative to the package document
        int level = 1;  // 1 at the top of the navigation map, one more per enclosing navPoint
    };

    // Unpacks the EPUB into the folder and reads its package; empty on success, else what went wrong.
    QString Open(const QString &epubPath, const QString &folder);

    QString title;
    QString creator;      // the first creator
    QStringList creators; // every creator, in document order
    QString language;
    QString description;
    QStringList subjects;
    QString publisher;
    QString isbn; // the identifier of scheme ISBN
    QString date;
    QString identifier;
    QStringList spine;           // hrefs of the reading order
    std::vector<TocEntry> toc;   // the NCX entries in document order

    // The text of every chapter in reading order, the title page left out; line breaks as "\n".
    QString ChapterText() const;
    // The markup of every chapter in reading order, as written, the title page left out.
    QString ChapterMarkup() const;
    // Every img src of the chapters (title page left out), as paths of unpacked files.
    QStringList ChapterImages() const;
    // The img src of the title page as an unpacked path; empty when it shows none.
    QString TitlePageImage() const;
    // The text of the title page.
    QString TitlePageText() const;
    // Every href and src of the package (manifest, NCX, pages), as written.
    QStringList Links() const;
    // Links of the package (manifest, NCX, pages) whose file or fragment does not exist.
    QStringList BrokenLinks() const;
    // The text that follows the target of a table-of-contents entry, up to the given length.
    QString TextAtTarget(const QString &target, qsizetype length) const;

private:
    QString PathOf(const QString &href) const;
    QString contentFolder;
    QString titlePage;
};
