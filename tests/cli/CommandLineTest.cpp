/*
 * Checks CommandLine, which reads the argument words of quillfold-convert into settings, a shard
 * index and count, a recursive flag, the paths, the names that are not UTF-8 and an error message.
 * Each test builds a CommandLine from byte words and compares its fields. Words splits a line into
 * those words; some tests give the bytes directly. A refused line is recognised by words its error
 * must contain, so the rest of each message is free to change.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// The line is split on single spaces with no quoting, so no case may hold a path with a space, and
// two spaces in a row would give an empty word.
QList<QByteArray> Words(const char *line)
{
    return QByteArray(line).split(' ');
}

struct ValueCase
{
    const char *arguments;
    int jobs;       // -1: the default
    // The expected K of "--shard K/N"; a line without --shard must give 0 of 1.
    int shardIndex;
    int shardCount;
};

// Every spelling of the options that take a number gives the same settings.
TEST(CommandLine, ReadsJobsAndShardsInEverySpelling)
{
    // Options come before or after the path, and their numbers may be a separate word, glued to -j
    // or after "=" on the long form.
    const ValueCase cases[] = {
        {"a.azw", -1, 0, 1},
        {"-j 3 a.azw", 3, 0, 1},
        {"-j3 a.azw", 3, 0, 1},
        {"--jobs 3 a.azw", 3, 0, 1},
        {"--jobs=12 a.azw", 12, 0, 1},
        {"--shard 2/5 a.azw", -1, 2, 5},
        {"--shard=0/1 a.azw", -1, 0, 1},
        {"a.azw --shard 4/5 -j 1", 1, 4, 5},
    };
    for (const ValueCase &c : cases) {
        const CommandLine command(Words(c.arguments));
        EXPECT_EQ(command.error, QString()) << c.arguments;
        EXPECT_EQ(command.settings.jobs, c.jobs < 0 ? CommandLine::DefaultJobs() : c.jobs) << c.arguments;
        EXPECT_EQ(command.shardIndex, c.shardIndex) << c.arguments;
        EXPECT_EQ(command.shardCount, c.shardCount) << c.arguments;
        EXPECT_TRUE(command.paths.contains(QStringLiteral("a.azw"))) << c.arguments;
    }
    EXPECT_GE(CommandLine::DefaultJobs(), 1);
    EXPECT_LE(CommandLine::DefaultJobs(), 4);
}

// Each bad value is refused with words that name the option and the value.
TEST(CommandLine, RefusesBadValuesWithAClearMessage)
{
    // The index must lie below the count, so 5/5 and 1/0 fail, as do a negative index, a missing
    // or extra part, and numbers past the range of int. A value that is no number at all is quoted
    // back. A value missing at the end is blamed on the spelling used: "-j needs a number", not
    // "--jobs". Switches without a path give "no file to convert".
    const std::pair<const char *, const char *> cases[] = {
        {"--shard 5/5 a.azw", "--shard needs K/N"},
        {"--shard 1/0 a.azw", "--shard needs K/N"},
        {"--shard -1/4 a.azw", "--shard needs K/N"},
        {"--shard 1 a.azw", "--shard needs K/N"},
        {"--shard 1/4/2 a.azw", "--shard needs K/N"},
        {"--shard a/b a.azw", "\"a/b\""},
        {"--shard=99999999999/99999999999 a.azw", "--shard needs K/N"},
        {"a.azw --shard", "--shard needs K/N"},
        {"-j 0 a.azw", "--jobs needs a whole number"},
        {"--jobs=two a.azw", "\"two\""},
        {"-j -3 a.azw", "--jobs needs a whole number"},
        {"a.azw -j", "-j needs a number"},
        {"--bogus a.azw", "unknown option --bogus"},
        {"-q -r", "no file to convert"},
    };
    for (const auto &[arguments, words] : cases) {
        const CommandLine command(Words(arguments));
        // Only the listed words are required, anywhere in the message.
        EXPECT_TRUE(command.error.contains(QString::fromUtf8(words))) << arguments << ": " << command.error.toStdString();
    }
}

TEST(CommandLine, ReadsTheSwitchesAndStopsAtDoubleDash)
{
    // After "--" every word is a path even when it looks like an option, so "-j" is kept as a file
    // name and takes no value.
    const CommandLine command(Words("-q -r --overwrite -- -j book.azw"));
    EXPECT_EQ(command.error, QString());
    EXPECT_TRUE(command.settings.quiet);
    EXPECT_TRUE(command.recursive);
    EXPECT_TRUE(command.settings.overwrite);
    EXPECT_EQ(command.paths, QStringList({QStringLiteral("-j"), QStringLiteral("book.azw")}));

    // The folder is given as the encoded bytes a real argument would carry; naming an output
    // folder turns off writing beside the source.
    const CommandLine output({"-o", QFile::encodeName(QDir::tempPath()), "book.azw"});
    EXPECT_FALSE(output.settings.besideSource);
    EXPECT_EQ(output.settings.outputFolder, QDir::tempPath());
}

// A name that is not UTF-8 is kept apart, shown escaped, also after "--" and
// when it is the only one; the other names are read as usual.
TEST(CommandLine, KeepsNamesThatAreNotUtf8Apart)
{
    // A lone 0xE9 byte and a 0xFF byte are not valid UTF-8, so those names go to unreadablePaths.
    // Each bad byte and the newline are written as backslash escapes, and no error is set.
    const CommandLine mixed({"caf\xe9.azw", "good.azw", "--", "-\xff\n.azw"});
    EXPECT_EQ(mixed.error, QString());
    EXPECT_EQ(mixed.paths, QStringList{QStringLiteral("good.azw")});
    EXPECT_EQ(mixed.unreadablePaths, QStringList({QStringLiteral("caf\\xE9.azw"), QStringLiteral("-\\xFF\\n.azw")}));

    // 0xC3 starts a two-byte sequence that "(" cannot finish. As the only path it still sets no
    // error, so an unreadable name counts as a file to convert for the "no file to convert" check.
    const CommandLine alone({"-q", "\xc3(.azw"});
    EXPECT_EQ(alone.error, QString());
    EXPECT_EQ(alone.unreadablePaths, QStringList{QStringLiteral("\\xC3(.azw")});
}

} // namespace
