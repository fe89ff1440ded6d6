#pragma once

#include <QString>
#include <QStringList>

// What the package document, its table of contents and the title page say
// about the book, as plain text; empty where the book does not say. Every
// field starts empty, so a book that says little is written as a short list.
struct BookFacts
{
    // The authors as one line, for the title page and the table of contents.
    QString JoinedAuthors() const { return authors.join(QStringLiteral(" & ")); }

    QString title{};
    // Every author, in the order the book lists them.
    QStringList authors{};
    QString date{};
    // The book's identifier as NewBookUuid makes it, shared by the package
    // document and the table of contents.
    QString uuid{};
    // A BCP 47 tag.
    QString language{};
    QString description{};
    QStringList subjects{};
    QString publisher{};
    QString isbn{};
};
