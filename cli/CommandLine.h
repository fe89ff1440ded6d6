#pragma once

#include "cli/BatchConverter.h"

#include <QString>
#include <QStringList>

// What one command line of quillfold-convert asks for: the batch's settings,
// how to find the books and which share of them this copy converts.
class CommandLine
{
public:
    // Reads the arguments, without the program's name.
    explicit CommandLine(const QStringList &arguments);

    // Why the arguments cannot be used, in words for a usage message; empty when they can.
    QString error;
    bool help = false;
    BatchConverter::Settings settings;
    // Folders given are searched in their subfolders too.
    bool recursive = false;
    // This copy converts the share shardIndex (from 0) of shardCount.
    int shardIndex = 0;
    int shardCount = 1;
    // The files and folders given.
    QStringList paths;

    // The books converted at once when --jobs is not given: one per processor
    // this process may run on, at most four.
    static int DefaultJobs();

private:
    // Reads one option at arguments[*i], moving *i past a value it takes; false with the error set.
    bool ReadOption(const QStringList &arguments, qsizetype *i);
    bool ReadOutputFolder(const QString &folder);
    bool ReadJobs(const QString &value);
    bool ReadShard(const QString &value);
    bool Fail(const QString &message);

    bool outputChosen = false;
};
