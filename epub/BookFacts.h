#pragma once

#include <QString>

// What the package document and the title page say about the book, as plain
// text; empty where the book does not say.
struct BookFacts
{
    QString title;
    QString author;
    QString date;
};
