#pragma once

#include "base/Error.h"
#include "base/PageStructure.h"
#include "html/CleanPage.h"
#include "html/HtmlWriter.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class ConversionOptions;
class ReadingStage;
class QFile;

// Cuts the converter's page file into cleaned chapter files of about
// partSizeLimit bytes and turns its outline page into the table of contents.
class HtmlSplitter
{
public:
    HtmlSplitter();
    virtual ~HtmlSplitter();

    // Splits options.splitInput into part files beside it, reading the input
    // a page at a time. The first failure to read the input or to write a part
    // ends the split; the parts written so far stay.
    Error Split(const ConversionOptions &conversion);
    // File name of the page file, which links in the book point into.
    QString PageFileName() const;
    // Start of the name the converter gives the first picture of the first
    // page ("Book-1_1." beside the page file "Books.html"): the book's cover
    // when it has one. Empty before a split.
    QString CoverImagePrefix() const;

    // Start of the outline page, compared ignoring case.
    static const QString outlineMarker;
    // The body start tag, whatever its attributes.
    static const QString bodyPattern;
    // The horizontal rule that ends every page.
    static const QString pagePattern;
    // Start of every chapter file, up to and with the element that holds the pages.
    static const QString headerTemplate;
    // End of every chapter file.
    static const QString footerTemplate;

    QString outputFolder;
    QString pageHeader;
    QString pageFooter;
    std::unique_ptr<HtmlWriter> writer;
    const ConversionOptions *options = nullptr;
    AnchorMap anchorMap;
    // The book's table of contents, from the outline page.
    QList<ContentsEntry> contents;

private:
    class PartSink;

    Error SplitPages(QFile &input);
    Error WritePage(const CleanedPage &page);
    Error ReadPage(ReadingStage &reading, const CleanedPage &page);
    QList<ContentsEntry> ContentsOf(const PageStructure &structure) const;
    // Points the links of the parts that have any into the part files.
    Error RetargetPartLinks() const;

    // Parts that received a page with a link, in order.
    QStringList linkedParts;
    // The chapter file of each element id the reading stage wrote.
    QHash<QString, QString> idParts;
    // The contents the print's outline gives, for a book without its own.
    QList<ContentsEntry> outlineContents;
};
