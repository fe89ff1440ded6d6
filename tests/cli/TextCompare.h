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
    // The words of each block of an HTML page, squeezed and joined by single
    // spaces: the text between block tags and line breaks, empty blocks left out.
    static QStringList Blocks(const QString &html);
    // The squeezed text of each h1-h6 of an HTML page.
    static QStringList Headings(const QString &html);
    // The squeezed text of each block an older book makes a heading with a
    // large bold font ("<font size="6"><b>...</b></font>").
    static QStringList FontHeadings(const QString &html);
    // The share of the blocks of twelve words or more whose first and last six
    // words stand in one of the other blocks, in order; 1 when there are none.
    static double WholeShare(const QStringList &paragraphs, const QStringList &blocks);
};
