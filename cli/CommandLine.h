#pragma once

#include "cli/BatchConverter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What one command line of quillfold-convert asks for: the batch's settings,
// how to find the books and which share of them this copy converts.
class CommandLine
{
public:
    // Reads the arguments as the system gave them, without the program's name.
    explicit CommandLine(const QList<QByteArray> &arguments);

    // Why the arguments cannot be used, in words for a usage message; empty when they can.
    QString error;
    bool help = false;
    bool version = false;
    BatchConverter::Settings settings;
    // Folders given are searched in their subfolders too.
    bool recursive = false;
    // This copy converts the share shardIndex (from 0) of shardCount.
    int shardIndex = 0;
    int shardCount = 1;
    // The files and folders given.
    QStringList paths;
    // Files given whose names are not valid UTF-8, and so cannot be held as
    // text: each shown as one line, its odd bytes escaped ("caf\\xE9.azw").
    QStringList unreadablePaths;

    // The books converted at once when --jobs is not given: one per processor
    // this process may run on, at most four.
    static int DefaultJobs();

private:
    void AddPath(const QString &path, const QByteArray &raw);
    // Reads one option at arguments[*i], moving *i past a value it takes; false with the error set.
    bool ReadOption(const QStringList &arguments, qsizetype *i);
    bool ReadOutputFolder(const QString &folder);
    bool ReadJobs(const QString &value);
    bool ReadShard(const QString &value);
    bool Fail(const QString &message);

    bool outputChosen = false;
};
