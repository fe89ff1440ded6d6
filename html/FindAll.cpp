/*
 * Collects the distinct texts a pattern matches in a text, with their positions and lengths. The
 * first overload parses the pattern and hands over to the second, which copies the text into a
 * zero-terminated buffer and matches again from the end of each match. Returns false on empty
 * text, a pattern error or no instructions, otherwise true even when nothing matched.
 */
#include "html/FindAll.h"

#include "html/AsciiCase.h"

#include <QSet>

#include <string>

bool FindAll(const QString &pattern, bool caseSensitive, QStringView text, bool firstOnly,
             QStringList &texts, QList<int> &positions, QList<int> &lengths)
{
    CompiledPattern compiled;
    compiled.Parse(pattern, caseSensitive);
    return FindAll(compiled, text, firstOnly, texts, positions, lengths);
}

bool FindAll(const CompiledPattern &pattern, QStringView text, bool firstOnly,
             QStringList &texts, QList<int> &positions, QList<int> &lengths, int *retryFrom)
{
    texts.clear();
    if (retryFrom)
        *retryFrom = int(text.size());
    if (text.isEmpty() || pattern.lastError != PatternError::None || pattern.instructions.empty())
        return false;

    // The engine reads up to a terminating zero.
    const std::u16string buffer(text.utf16(), std::size_t(text.size()));
    const int length = int(text.size());
    QSet<QString> seen;
    MatchContext context;
    int from = 0;
    // A zero inside the text ends it for the engine, as the terminating one does.
    int stop = -1;
    for (;;) {
        // The stop moves to the next zero only once the search has passed the last one found.
        if (stop < from) {
            const std::size_t zero = buffer.find(u'\0', std::size_t(from));
            stop = zero == std::u16string::npos ? length : int(zero);
        }
        if (!pattern.Match(buffer.c_str() + from, stop - from, context)) {
            // Given relative to the whole text, and only when no value was found.
            if (retryFrom && texts.isEmpty())
                *retryFrom = from + context.retryFrom;
            break;
        }
        const int start = from + context.matchStart;
        const int end = from + context.matchEnd;
        const QString value = text.mid(start, end - start).toString();
        // Without case sensitivity "Abc" and "abc" count once, keeping the first spelling and
        // position.
        const QString key = pattern.caseSensitive ? value : AsciiCase::Folded(value);
        if (!seen.contains(key)) {
            seen.insert(key);
            texts.append(value);
            positions.append(start);
            lengths.append(end - start);
            if (firstOnly)
                break;
        }
        // After an empty match the search moves on one character, so it always ends.
        from = end > start ? end : end + 1;
        if (from >= length)
            break;
    }
    return true;
}
