#pragma once

#include "base/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

// The block structure of a book's page, which its print cannot carry: the
// extraction tool writes it beside the page, and the reading stage rebuilds
// the chapters' paragraphs, headings, lists and tables from it. The text
// itself comes back from the print: each run of text that fills one block
// (a slot) starts with a marker the renderer prints like any other word, so
// that the reading stage knows where each block of the printed text begins.
class PageStructure
{
public:
    // One step of a walk through the page's blocks, in reading order.
    struct Event
    {
        enum class Kind { Open, Close, Void, Slot, ChapterBreak };
        Kind kind = Kind::Slot;
        // Open and Void: the element's name and its attributes, XML-escaped,
        // each with a leading space; the id apart, as it is written once only.
        QString tag;
        QString id;
        QString attributes;
        // Slot: its number, and the ids of the inline elements it holds.
        int slot = 0;
        QStringList ids;

        bool operator==(const Event &other) const = default;
    };

    // One entry of the book's table of contents: its level (1 at the top),
    // the id of the block it leads to, and its label.
    struct Entry
    {
        int level = 1;
        QString id;
        QString label;

        bool operator==(const Entry &other) const = default;
    };

    // The text printed at the start of slot `number`, before its first word.
    static QString SlotMarker(int number);
    // The text printed right after a picture: the reading stage puts the
    // picture the print holds back in its place.
    static QString PictureMarker();
    // The text printed before a line break of the book, which stays a break.
    static QString BreakMarker();
    // What every marker starts with.
    static QString MarkerStart();
    // What every marker ends with.
    static QString MarkerEnd();

    // Writes the structure as UTF-8 text, one event a line; replaces the file.
    Error Write(const QString &path) const;
    // Reads a file that Write made.
    static Error Read(const QString &path, PageStructure &structure);

    bool operator==(const PageStructure &other) const = default;

    QList<Event> events;
    QList<Entry> contents;
};
