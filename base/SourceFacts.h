#pragma once

#include "base/Error.h"

#include <QString>
#include <QStringList>

// What a Kindle book says about itself that its rendered pages cannot carry
// through the PDF: the extraction tool writes it into a small XML file beside
// the page, and the package stage reads it back. Empty where the book is silent.
class SourceFacts
{
public:
    // Writes the facts as UTF-8 XML, every value escaped and its line ends as
    // "\n"; replaces the file.
    Error Write(const QString &path) const;
    // Reads a file that Write made; elements it does not know are skipped.
    static Error Read(const QString &path, SourceFacts &facts);

    bool operator==(const SourceFacts &other) const = default;

    // A BCP 47 tag ("en-US").
    QString language;
    // Every author, in the order the book lists them.
    QStringList authors;
    QString description;
    QStringList subjects;
    QString publisher;
    QString isbn;
    // What of a damaged book was left out to convert the rest, one line each.
    QStringList damage;
};
