#pragma once

#include "MobiBook.h"

#include "base/PageStructure.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The whole book as the one HTML page the renderer reads: the book's facts in
// the head for the PDF's metadata, the table of contents as a hidden list of
// links at the start of the body (the outline writer reads it, and the links
// make the renderer record where each entry's target lands), the cover on a
// page of its own, and the parts joined in reading order with their style
// sheets, each part and each top-level chapter starting a new page.
class BookPage
{
public:
    // The book's facts the head carries.
    struct Facts
    {
        QString title;
        QStringList authors;
        QString date;
        QString language;
    };

    BookPage(Facts facts, std::vector<MobiBook::File> parts, const std::vector<MobiBook::File> &flows,
             QByteArray ncx, std::optional<QString> cover);

    // The page, UTF-8 text. With a structure to fill, the page carries the
    // markers of its blocks, and the structure what the markers stand for.
    QString Html(PageStructure *structure = nullptr) const;

    // The date in the form the renderer reads ("2020", "2020-09", "2020-09-01"),
    // empty when the text does not start with a real date.
    static QString CreatedDate(const QString &date);

private:
    // One HTML part of the book, taken apart.
    struct Part
    {
        QString name;   // "part00001.html"
        QString anchor; // the id of its wrapper in the page, "part00001"
        QString bodyTag;
        QString body;
    };

    // One entry of the contents as the page carries it.
    struct ContentsEntry
    {
        int level = 1;
        QString id;
        QString label;
    };

    void TakeApart(const MobiBook::File &file);
    void RenameClashingIds();
    QString ResolveLink(const QString &href, const Part &current) const;
    std::vector<QString> RewrittenParts() const;
    QList<ContentsEntry> ResolveContents(std::vector<QString> &markup) const;
    QString Head() const;
    static QString Contents(const QList<ContentsEntry> &entries);

    Facts facts;
    QByteArray ncx;
    std::optional<QString> cover;
    std::vector<Part> parts;
    QHash<QString, QString> flowTexts;
    QStringList styleSheets; // in the order the parts first use them
    QHash<QString, QHash<QString, QString>> idRenames; // part name -> old id -> new id
};
