#pragma once

#include <QString>

// The facts of one book that go into its package document and title page,
// read from the head page the PDF converter writes beside the book's pages.
class MetaData
{
public:
    virtual ~MetaData() = default;

    // Reads title, author and date from the head page; a fact not found stays empty.
    void ParseFrom(const QString &path);
    // The text of the first element with that tag name (case ignored), entities decoded.
    static QString FindTagText(const QString &tag, const QString &text);
    // The content of the first META element with that name (case ignored), entities decoded.
    static QString FindMetaContent(const QString &name, const QString &text);

    QString title;
    QString author;
    QString date;
};
