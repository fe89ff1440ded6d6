/*
 * Turns the raw argument bytes into the public fields of CommandLine. Each argument is decoded as
 * a file name, and the arguments are then walked in order. Paths go to AddPath; options go to
 * ReadOption, which passes the options that take a value to the readers of output folder, jobs and
 * shard. Any reader that finds a problem calls Fail, which sets error and returns false, and the
 * constructor stops at that first error. The walk also stops once help or version is set, so
 * arguments after them are not checked.
 */
#include "cli/CommandLine.h"

#include "base/Utf8.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <sched.h>
#include <thread>

namespace {

constexpr int kMostDefaultJobs = 4;

// An option's long and short spelling; the short one may be empty.
struct OptionName
{
    QStringView longName;
    QStringView shortName;

    bool Names(const QString &argument) const
    {
        // An empty short name never matches, so an option without one is known only by its long
        // spelling.
        return argument == longName || (!shortName.isEmpty() && argument == shortName);
    }
    // "--jobs=4" or "-j4": the value written in the same argument.
    bool HoldsValue(const QString &argument) const
    {
        // The long form needs "=" straight after the name, so "--jobsX" is not taken as a value;
        // the short form takes anything after the name, so "-j4" and "-o/tmp" both hold values.
        return (argument.startsWith(longName) && argument.mid(longName.size()).startsWith(u'=')) ||
               (!shortName.isEmpty() && argument.size() > shortName.size() && argument.startsWith(shortName));
    }
    QString ValueIn(const QString &argument) const
    {
        // Called only after HoldsValue: "--jobs=4" gives mid(7), which is "4", and "-j4" gives
        // mid(2), which is also "4".
        if (argument.startsWith(longName))
            return argument.mid(longName.size() + 1);
        return argument.mid(shortName.size());
    }
};

constexpr OptionName kOutputDir{u"--output-dir", u"-o"};
constexpr OptionName kJobs{u"--jobs", u"-j"};
constexpr OptionName kShard{u"--shard", u""};
constexpr OptionName kBesideSource{u"--beside-source", u"-b"};
constexpr OptionName kOverwrite{u"--overwrite", u"-f"};
constexpr OptionName kRecursive{u"--recursive", u"-r"};
constexpr OptionName kQuiet{u"--quiet", u"-q"};
constexpr OptionName kHelp{u"--help", u"-h"};
constexpr OptionName kVersion{u"--version", u""};

// The value of an option that takes one ("-j 4", "-j4", "--jobs 4",
// "--jobs=4"), moving *i past it; false when the command line ends first.
bool OptionValue(const OptionName &option, const QStringList &arguments, qsizetype *i, QString *value)
{
    const QString &argument = arguments[*i];
    if (option.HoldsValue(argument)) {
        *value = option.ValueIn(argument);
        return true;
    }
    // With the value in the next argument, *i is moved onto it so that the caller's ++i skips it:
    // "-j", "4" uses both.
    if (*i + 1 >= arguments.size())
        return false;
    *value = arguments[++*i];
    return true;
}

} // namespace

CommandLine::CommandLine(const QList<QByteArray> &rawArguments)
{
    settings.jobs = DefaultJobs();
    QStringList arguments;
    for (const QByteArray &raw : rawArguments)
        arguments << QFile::decodeName(raw);
    bool optionsEnded = false;
    // Stopping at help or version means that a later bad option cannot hide them behind a usage
    // error.
    for (qsizetype i = 0; i < arguments.size() && !help && !version; ++i) {
        const QString &argument = arguments[i];
        // A lone "-" is taken as a path, not as an option.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-")
            AddPath(argument, rawArguments[i]);
        else if (argument == u"--")
            optionsEnded = true;
        else if (!ReadOption(arguments, &i))
            return;
    }
    // Unreadable names also count as files given, so a command line of only such names still
    // reaches the point where each one is reported.
    if (!help && !version && paths.isEmpty() && unreadablePaths.isEmpty())
        Fail(QStringLiteral("no file to convert"));
}

// A name that is not UTF-8 would come back from text as another name, of a
// file that does not exist.
void CommandLine::AddPath(const QString &path, const QByteArray &raw)
{
    // The raw bytes, not the decoded text, are escaped for the report, so that the odd bytes show
    // as they are.
    if (Utf8ToWide(raw))
        paths << path;
    else
        unreadablePaths << PrintableLine(raw);
}

int CommandLine::DefaultJobs()
{
    // A job scheduler or container may give this process fewer processors than the machine has.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // hardware_concurrency may return 0; the clamp makes that 1, and 16 allowed processors give 4.
    int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                         : int(std::thread::hardware_concurrency());
    return std::clamp(processors, 1, kMostDefaultJobs);
}

bool CommandLine::ReadOption(const QStringList &arguments, qsizetype *i)
{
    const QString &argument = arguments[*i];
    QString value;
    if (kHelp.Names(argument)) {
        help = true;
    } else if (kVersion.Names(argument)) {
        version = true;
    } else if (kOverwrite.Names(argument)) {
        settings.overwrite = true;
    } else if (kRecursive.Names(argument)) {
        recursive = true;
    } else if (kQuiet.Names(argument)) {
        settings.quiet = true;
    } else if (kBesideSource.Names(argument)) {
        // Repeating --beside-source is accepted; it fails only after --output-dir has chosen a
        // folder.
        if (outputChosen && !settings.besideSource)
            return Fail(QStringLiteral("--beside-source and --output-dir exclude each other"));
        // Marking the choice makes a later --output-dir fail in ReadOutputFolder.
        outputChosen = true;
    } else if (kOutputDir.Names(argument) || kOutputDir.HoldsValue(argument)) {
        if (!OptionValue(kOutputDir, arguments, i, &value))
            return Fail(QStringLiteral("%1 needs a folder").arg(argument));
        return ReadOutputFolder(value);
    } else if (kJobs.Names(argument) || kJobs.HoldsValue(argument)) {
        if (!OptionValue(kJobs, arguments, i, &value))
            return Fail(QStringLiteral("%1 needs a number").arg(argument));
        return ReadJobs(value);
    } else if (kShard.Names(argument) || kShard.HoldsValue(argument)) {
        if (!OptionValue(kShard, arguments, i, &value))
            return Fail(QStringLiteral("%1 needs K/N").arg(argument));
        return ReadShard(value);
    } else {
        return Fail(QStringLiteral("unknown option %1").arg(argument));
    }
    return true;
}

bool CommandLine::ReadOutputFolder(const QString &folder)
{
    if (outputChosen)
        return Fail(QStringLiteral("--output-dir is given twice or with --beside-source"));
    const QFileInfo info(folder);
    // isDir is false both for a missing path and for a file, so both give the same error.
    if (!info.isDir())
        return Fail(QStringLiteral("the output folder %1 does not exist").arg(folder));
    outputChosen = true;
    settings.besideSource = false;
    settings.outputFolder = info.absoluteFilePath();
    return true;
}

bool CommandLine::ReadJobs(const QString &value)
{
    bool isNumber = false;
    // toInt fails both on text and on numbers beyond int, and "0" or "-3" are refused by the
    // bound.
    const int jobs = value.toInt(&isNumber);
    if (!isNumber || jobs < 1)
        return Fail(QStringLiteral("--jobs needs a whole number of at least 1, not \"%1\"").arg(value));
    settings.jobs = jobs;
    return true;
}

bool CommandLine::ReadShard(const QString &value)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)/(\\d+)$"));
    const QRegularExpressionMatch match = form.match(value);
    bool indexRead = false;
    bool countRead = false;
    // The pattern allows digits only, so neither number can be negative; toInt fails only when a
    // number overflows int. "3/4" is accepted, "4/4" and "0/0" are not.
    const int index = match.hasMatch() ? match.captured(1).toInt(&indexRead) : -1;
    const int count = match.hasMatch() ? match.captured(2).toInt(&countRead) : 0;
    if (!indexRead || !countRead || count < 1 || index >= count)
        return Fail(QStringLiteral("--shard needs K/N with N at least 1 and K from 0 to N-1 "
                                   "(for example --shard 0/4), not \"%1\"").arg(value));
    shardIndex = index;
    shardCount = count;
    return true;
}

bool CommandLine::Fail(const QString &message)
{
    // Only the last message is kept, but the constructor returns on the first false, so that is
    // the first problem found.
    error = message;
    return false;
}
