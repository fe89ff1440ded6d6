#pragma once

#include <QString>

// What the package document, its table of contents and the title page say
// about the book, as plain text; empty where the book does not say.
struct BookFacts
{
    QString title;
    QString author;
    QString date;
    // The book's identifier as NewBookUuid makes it, shared by the package
    // document and the table of contents.
    QString uuid;
};
