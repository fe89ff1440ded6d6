#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The book's table of contents (its NCX) as a flat list of entries in order.
class Outline
{
public:
    // One entry: its depth (1 for the top), its label and the reference it points at.
    struct Entry
    {
        int level = 1;
        QString label;
        QString target;
    };

    // The entries of an NCX document; none when it is empty or unreadable.
    static QList<Entry> FromNcx(const QByteArray &ncx);
};
