#include "pattern/FindAll.h"

#include "pattern/AsciiCase.h"
#include "pattern/PatternCache.h"

#include <QSet>
#include <QStringView>

namespace {

const CompiledPattern &Compiled(const QString &pattern, bool caseSensitive)
{
    thread_local PatternCache<CompiledPattern> byCase[2];
    return byCase[caseSensitive ? 1 : 0].Get(pattern, [&](CompiledPattern &compiled) {
        compiled.Parse(pattern, caseSensitive);
    });
}

// Adds a text to a set; false when it was there already.
bool InsertNew(QSet<QString> &set, const QString &text)
{
    const qsizetype before = set.size();
    set.insert(text);
    return set.size() > before;
}

} // namespace

bool FindAll(const QString &pattern, bool caseSensitive, const QString &text, bool firstOnly,
             QStringList &texts, QList<int> &positions, QList<int> &lengths)
{
    return FindAll(Compiled(pattern, caseSensitive), text, 0, firstOnly, texts, positions, lengths);
}

bool FindAll(const CompiledPattern &pattern, const QString &text, int startAt, bool firstOnly,
             QStringList &texts, QList<int> &positions, QList<int> &lengths, int *retryFrom)
{
    texts.clear();
    const int length = int(text.size()) - startAt;
    if (retryFrom)
        *retryFrom = std::max(length, 0);
    if (length <= 0 || startAt < 0 || pattern.lastError != PatternError::None || pattern.instructions.empty())
        return false;

    // The engine reads up to a terminating zero, which a QString always has; a
    // zero inside the text ends it for the engine just the same.
    const char16_t *buffer = reinterpret_cast<const char16_t *>(text.utf16()) + startAt;
    const QStringView view(buffer, length);
    QSet<QString> seen;
    thread_local MatchContext context;
    int from = 0;
    for (;;) {
        if (!pattern.Match(buffer + from, length - from, context)) {
            if (retryFrom && texts.isEmpty())
                *retryFrom = from + context.retryFrom;
            break;
        }
        const int start = from + context.matchStart;
        const int end = from + context.matchEnd;
        const QString value = view.mid(start, end - start).toString();
        const bool repeated = !firstOnly && !InsertNew(seen, pattern.caseSensitive ? value : AsciiCase::Folded(value));
        if (!repeated) {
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
