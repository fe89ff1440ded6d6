#pragma once

#include "base/Utf8Stream.h"
#include "html/SearchStep.h"
#include "pattern/CompiledPattern.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Searches an HTML file of any size, decoding it chunk by chunk, and returns for each
// call the text skipped before the next match and the match itself.
class PatternSearcher
{
public:
    // Searches an opened file; the caller keeps the object, the searcher closes it when destroyed.
    explicit PatternSearcher(QIODevice *stream);
    virtual ~PatternSearcher();
    PatternSearcher(const PatternSearcher &) = delete;
    PatternSearcher &operator=(const PatternSearcher &) = delete;

    // The next match of a pattern, ignoring case, after the previous one.
    SearchStep Find(const QString &patternText);

private:
    void LoadChunk();
    bool Exhausted() const;
    void UsePattern(const QString &patternText);

    QIODevice *stream;
    // Decoded text not yet dropped, and how much of it is consumed.
    QString window;
    int offset = 0;
    int chunkSize = 8192;
    // Keeps the bytes of a character a read cut until the next read.
    Utf8Stream decoder;
    bool streamDone = false;

    // The pattern of the last Find, compiled once.
    QString patternText;
    bool patternReady = false;
    CompiledPattern pattern;
    // Position in window before which no match of that pattern can start,
    // however much text is added; the next search starts there.
    int searchFrom = 0;
};
