// Searches a file through a window of decoded text. The window keeps all text
// since the last match; when the text loaded so far holds no match, another
// chunk is appended and the search goes on. It goes on from the first
// attempt that read the end of the window, not from the last match: every
// earlier attempt failed on text that is still the same, so the work stays
// linear in the size of the input however long a page is.
#include "html/PatternSearcher.h"

#include "html/PlainPattern.h"
#include "pattern/FindAll.h"

#include <algorithm>

PatternSearcher::PatternSearcher(QIODevice *input)
    : stream(input)
{
}

PatternSearcher::~PatternSearcher()
{
    if (stream)
        stream->close();
}

void PatternSearcher::UsePattern(const QString &text)
{
    if (patternReady && text == patternText)
        return;
    patternReady = true;
    patternText = text;
    pattern.Compile(PlainPattern(text), false);
    searchFrom = offset;
}

SearchStep PatternSearcher::Find(const QString &text)
{
    if (window.isEmpty())
        LoadChunk();
    UsePattern(text);
    for (;;) {
        const int from = std::max(offset, searchFrom);
        int retryFrom = 0;
        const QList<PatternMatch> found = FindAll(pattern, window, from, FindMode::FirstOnly, &retryFrom);
        if (!found.isEmpty()) {
            const int index = from + found.first().span.start;
            const int length = found.first().span.Length();
            SearchStep step{window.mid(offset, index - offset), window.mid(index, length), false};
            offset = index + length;
            searchFrom = offset;
            return step;
        }
        searchFrom = from + retryFrom;
        if (Exhausted())
            return {window.mid(offset), QString(), true};
        LoadChunk();
    }
}

bool PatternSearcher::Exhausted() const
{
    return streamDone;
}

// An input that cannot be read counts as exhausted.
void PatternSearcher::LoadChunk()
{
    if (streamDone)
        return;
    QByteArray chunk = stream && stream->isReadable() ? stream->read(chunkSize) : QByteArray();
    streamDone = chunk.isEmpty() || stream->atEnd();
    const qsizetype zero = chunk.indexOf('\0');
    if (zero >= 0)
        chunk.truncate(zero);

    // Appending in place keeps a long page from being copied once per chunk.
    window.remove(0, offset);
    window.append(decoder.Decode(chunk));
    if (streamDone)
        window.append(decoder.Finish());
    searchFrom = std::max(0, searchFrom - offset);
    offset = 0;
}
