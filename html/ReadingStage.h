#pragma once

#include "base/Error.h"
#include "base/PageStructure.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// Turns the printed lines of the book's pages back into the book's blocks.
// The extraction left a marker at the start of each run of text that fills
// one block, and the structure of the blocks beside the page; the stage
// follows the structure from marker to marker, joins each block's printed
// lines into one paragraph again and writes paragraphs, headings, lists,
// tables and preformatted text, with pictures where their markers stand.
// No marker reaches the chapters.
class ReadingStage
{
public:
    // Where the blocks go: the split's chapter files.
    class Sink
    {
    public:
        virtual ~Sink() = default;
        // Whether a block of this many characters goes to a new chapter
        // file; `chapterStart` when a top-level chapter starts with it.
        virtual bool StartsNewPart(qsizetype size, bool chapterStart) const = 0;
        virtual Error OpenNextPart() = 0;
        virtual Error Write(const QString &markup) = 0;
        // The page anchors (by the page's name for them) and the ids written
        // with the last markup.
        virtual void Placed(const QStringList &pageAnchors, const QStringList &ids) = 0;
    };

    ReadingStage(const PageStructure &structure, Sink &sink);

    // One cleaned page of printed lines, with the names of its page anchors.
    Error AddPage(const QString &page, const QStringList &pageAnchors);
    // Writes what the last page left open; no page may follow.
    Error Finish();

private:
    void TakeText(QStringView text);
    Error TakeMarker(QStringView marker);
    Error StartSlot(int number);
    Error FinishSlot();
    Error AdvanceTo(qsizetype eventIndex);
    Error WriteBlock(const std::vector<qsizetype> &path, const QString &markup, const QStringList &ids);
    QString StartTag(qsizetype eventIndex);
    QString EndTag(qsizetype eventIndex) const;
    bool InElement(const QString &tag) const;
    void TrackInlineTags(QStringView text);

    const QList<PageStructure::Event> &events;
    Sink &sink;
    QHash<int, qsizetype> slotEvents;
    qsizetype cursor = 0;
    // The Open events around the place the walk has reached, outermost first.
    std::vector<qsizetype> open;
    // The Open events whose elements are open in the chapter being written.
    std::vector<qsizetype> written;
    QSet<qsizetype> everWritten;
    bool chapterPending = false;

    // The slot the printed text belongs to now: its event, or -1 when the
    // text belongs to no block of the book (the cover's, or text before the first marker).
    qsizetype slotEvent = -1;
    QString raw;
    QStringList rawAnchors;
    // The anchor of a page that starts with a block, for that block.
    QString pageStart;
    QStringList pageStartNames;
    // The inline elements of the printed text that are open where the text has reached.
    QStringList inlineOpen;
    QStringList pagePictures;
};
