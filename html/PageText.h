#pragma once

#include <QString>
#include <QStringList>

// Text helpers of the page clean-up passes.

// Position of a text at or after from, or -1.
qsizetype IndexOf(QStringView text, QStringView part, qsizetype from = 0);
// Position of the first character pages drop (a control character other than
// TAB) at or after from, or the size of the text when there is none.
qsizetype FirstDroppedCharacter(QStringView text, qsizetype from = 0);
// Every occurrence of a text replaced, searched from the left without overlap.
QString ReplaceAll(const QString &text, const QString &from, const QString &to);
// The pieces between separators. An occurrence that starts right where the
// previous one ends is not a separator; the first piece is always kept, later
// empty pieces are dropped; no separator at all gives an empty list.
QStringList SplitText(const QString &text, const QString &separator);
// The text without the double quotes at its start and its end.
QString TrimQuotes(const QString &text);
// True when letters (of any script, with their marks) and common punctuation
// make up more than half of a table-of-contents label.
bool IsReadableTitle(const QString &label);
// The text with the character references, the five predefined XML entities and
// "&nbsp;" replaced by their characters, in one pass ("&amp;lt;" gives "&lt;");
// anything else after "&" stays as written.
QString DecodeEntities(const QString &text);
