/*
 * GoogleTest finds PrintTo by argument-dependent lookup, so these overloads sit in Qt's namespace,
 * whatever it is configured to be, to print QString and QStringList in failure messages.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable GoogleTest failure messages for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Prints a list as ["a", "b"], using the string printer for each item.
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : "");
        PrintTo(list[i], os);
    }
    *os << ']';
}
QT_END_NAMESPACE
