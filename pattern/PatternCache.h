#pragma once

#include <QHash>
#include <QString>

// What a thread derived from pattern texts, kept by text. The passes run the
// same few patterns on every page of a book, so deriving it once per thread
// saves the work on every search. A full cache is emptied; a book's handful
// of patterns never fills it.
template <typename Value>
class PatternCache
{
public:
    // The value for the pattern, made by make(value) the first time.
    template <typename Make>
    const Value &Get(const QString &pattern, Make make)
    {
        const auto known = entries.constFind(pattern);
        if (known != entries.constEnd())
            return *known;
        if (entries.size() >= Capacity)
            entries.clear();
        Value &value = entries[pattern];
        make(value);
        return value;
    }

private:
    static constexpr qsizetype Capacity = 64;
    QHash<QString, Value> entries;
};
