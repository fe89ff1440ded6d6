#pragma once

#include "pattern/CompiledPattern.h"

#include <QList>
#include <QString>
#include <QStringList>

// Finds the first, or every distinct, match of a pattern in a text. texts is cleared;
// positions (from the start of text) and lengths are appended to. False when the
// pattern or the text is empty or the pattern does not compile; true otherwise.
bool FindAll(const QString &pattern, bool caseSensitive, const QString &text, bool firstOnly,
             QStringList &texts, QList<int> &positions, QList<int> &lengths);

// The same with a compiled pattern over the text from startAt on; positions count from
// startAt. When nothing was found, retryFrom (if given) receives the position from
// which a search over a longer text must start again.
bool FindAll(const CompiledPattern &pattern, const QString &text, int startAt, bool firstOnly,
             QStringList &texts, QList<int> &positions, QList<int> &lengths, int *retryFrom = nullptr);
