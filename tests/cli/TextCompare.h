#pragma once

#include <QString>
#include <QStringList>

// Compares the words of a source with the text of a converted book, ignoring
// what a page layout changes: white space, invisible format characters (soft
// hyphens, zero-width spaces and joiners), hyphens at line ends, typographic
// ligatures and letter case.
class TextCompare
{
public:
    // The text reduced to what is compared: compatibility form, case folded, no white space, format characters or hyphens.
    static QString Squeeze(const QString &text);
    // The words of a text, each squeezed; empty words dropped.
    static QStringList Words(const QString &text);
    // Empty when every word occurs in the text in order, each within maxGap
    // characters of the one before; otherwise a description of the first word missing.
    static QString FindMissingWord(const QStringList &words, const QString &text, qsizetype maxGap);
    // The text of an HTML page without its head, styles, scripts and tags, entities decoded.
    static QString HtmlText(const QString &html);
};
