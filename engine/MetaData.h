#pragma once

#include <QString>

// The facts of one book that go into its package document and title page.
class MetaData
{
public:
    virtual ~MetaData() = default;

    QString title;
    QString author;
    QString date;
};
