#pragma once

#include <QSet>
#include <QString>

struct GumboInternalNode;
class StructureWriter;

// Writes one part of a book again from an HTML parser's tree, so that the
// renderer lays out a well-formed page: no block inside an inline element
// (an inline element left open is closed where its first block starts, as
// the book's author meant; a renderer would otherwise hold the rest of the
// book inside it), nothing that runs or reacts (scripts, event handlers,
// "javascript:" links), no comments, and a chapter break before each element
// that starts a top-level chapter of the book.
class TreeWriter
{
public:
    // `chapterStarts` are the ids whose element starts a top-level chapter.
    // With a structure writer, the blocks of the book are recorded there and
    // the page gets the markers that show where each block's text starts.
    explicit TreeWriter(QSet<QString> chapterStarts, StructureWriter *structure = nullptr);

    // The markup, parsed as the content of a body element and written again.
    QString Write(const QString &markup) const;

    // What marks a chapter break in the written markup.
    static QString ChapterBreak();

private:
    class Writer;

    QSet<QString> chapterStarts;
    StructureWriter *structure;
};
