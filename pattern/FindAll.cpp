#include "pattern/FindAll.h"

#include "base/AsciiCase.h"

#include <QSet>
#include <QStringView>

#include <algorithm>

namespace {

// The match of the last run, its spans moved from the run's start to the search's.
PatternMatch MatchAt(const MatchContext &context, int from)
{
    PatternMatch match{{from + context.matchStart, from + context.matchEnd}, context.groups};
    for (MatchSpan &capture : match.captures) {
        if (capture.start >= 0)
            capture.start += from;
        if (capture.end >= 0)
            capture.end += from;
    }
    return match;
}

// Notes the text of a match; false when an equal text was noted before.
bool IsNewText(QSet<QString> &seen, const CompiledPattern &pattern, QStringView text, MatchSpan span)
{
    const QStringView value = text.mid(span.start, span.Length());
    const qsizetype before = seen.size();
    seen.insert(pattern.CaseSensitive() ? value.toString() : AsciiCase::Folded(value));
    return seen.size() > before;
}

} // namespace

QList<PatternMatch> FindAll(const CompiledPattern &pattern, const QString &text, int startAt, FindMode mode,
                            int *retryFrom)
{
    QList<PatternMatch> found;
    const int length = int(text.size()) - startAt;
    if (retryFrom)
        *retryFrom = std::max(length, 0);
    if (length <= 0 || startAt < 0 || !pattern.IsCompiled())
        return found;

    // The engine reads up to a terminating zero, which a QString always has; a
    // zero inside the text ends it for the engine just the same.
    const char16_t *buffer = reinterpret_cast<const char16_t *>(text.utf16()) + startAt;
    const QStringView view(buffer, length);
    QSet<QString> seen;
    thread_local MatchContext context;
    int from = 0;
    for (;;) {
        if (!pattern.Match(buffer + from, length - from, context)) {
            if (retryFrom && found.isEmpty())
                *retryFrom = from + context.retryFrom;
            break;
        }
        const PatternMatch match = MatchAt(context, from);
        if (mode == FindMode::FirstOnly) {
            found.append(match);
            break;
        }
        if (IsNewText(seen, pattern, view, match.span))
            found.append(match);
        // After an empty match the search moves on one character, so it always ends.
        from = match.span.end > match.span.start ? match.span.end : match.span.end + 1;
        if (from >= length)
            break;
    }
    return found;
}
