#pragma once

#include "base/PageStructure.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

struct GumboInternalNode;

// Records the block structure of the book while the tree writer writes the
// page for the renderer, and gives the writer the markers to print at the
// start of each run of text that fills one block. The structure is what a
// reflowing reader needs: paragraphs, headings at the level of their entry
// in the table of contents, lists, tables, block quotes and preformatted
// text; every other element's text runs on inside its block.
class StructureWriter
{
public:
    // `contentsLevels`: the level of each contents entry, by the id it leads to.
    explicit StructureWriter(QHash<QString, int> contentsLevels);

    // An element of the book starts. True when it is a block of the
    // structure; the caller then calls CloseBlock() at its end.
    // `holdsBlocks` tells whether a block element is inside it.
    bool OpenBlock(const GumboInternalNode *node, bool holdsBlocks);
    void CloseBlock();
    // Text or a picture is about to be written: the marker to write before
    // it when it starts a run of text, otherwise nothing.
    QString StartInline();
    // An inline element with an id: the id goes with its block.
    void KeepId(const QString &id);
    // The marker to write after a picture.
    static QString PictureMark();
    // The marker to write before a line break of the book; nothing outside text.
    QString LineBreak() const;
    // A chapter of its own starts before the next block.
    void ChapterBreak();
    // The structure written so far; the writer starts again empty.
    PageStructure Take();

    // The id as the chapters carry it: XML ids start with a letter and hold
    // letters, digits, "-", "_" and "." only.
    static QString XmlId(const QString &id);

private:
    struct Container
    {
        QString tag;
        bool implicit = false;
    };

    QString BlockTag(const GumboInternalNode *node, bool holdsBlocks) const;
    QString LeafTag(const GumboInternalNode *node, const QString &tag, int contentsLevel);
    bool TakesInline() const;
    bool TakesInlineOnly() const;
    void CloseSlotAndWrapper();
    void Open(const QString &tag, const QString &id, const QString &attributes, bool implicit);
    void CloseTop();

    QHash<QString, int> contentsLevels;
    PageStructure structure;
    std::vector<Container> stack;
    QStringList pendingIds;
    int pendingLevel = 0;
    int nextSlot = 1;
    bool slotOpen = false;
};
