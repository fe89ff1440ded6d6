#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a Kindle book holds, read with libmobi independently of the converter
// chain: the facts a converted book is checked against.
class SourceBook
{
public:
    // Reads the book; empty on success, else what went wrong.
    QString Open(const QString &path);

    QString title;
    QString author;
    QStringList authors; // one per author record
    QString language;
    QString description;
    QStringList subjects;
    QString publisher;
    QString isbn;
    QString date;
    bool hasCover = false;
    QStringList tocLabels; // the table of contents in document order; empty when the book has none
    QList<int> tocLevels;  // how deep each of tocLabels is nested, 1 at the top
    QString text;          // the text of every markup part in reading order
    QString markup;        // every markup part in reading order
    int imageCount = 0;    // img elements of the markup, pictures on the web left out
};
