#pragma once

#include <QString>
#include <QStringList>

// Text helpers of the page clean-up passes.

// Letters A to Z become a to z; every other character stays.
QString ToLower(QStringView text);
// Position of a short text at or after from, or -1. Quicker than a general
// substring search on pages, where the first character of a tag is rare.
qsizetype IndexOf(const QString &text, const QString &part, qsizetype from);
// Every occurrence of a text replaced, searched from the left without overlap.
QString ReplaceAll(const QString &text, const QString &from, const QString &to);
// The pieces between separators. An occurrence that starts right where the
// previous one ends is not a separator; the first piece is always kept, later
// empty pieces are dropped; no separator at all gives an empty list.
QStringList SplitText(const QString &text, const QString &separator);
// The text without the double quotes at its start and its end.
QString TrimQuotes(const QString &text);
// True when letters (of any script) and common punctuation make up more than
// half of a table-of-contents label.
bool IsReadableTitle(const QString &label);
// The text with the XML character references and the five predefined entities
// replaced by their characters.
QString DecodeEntities(const QString &text);
