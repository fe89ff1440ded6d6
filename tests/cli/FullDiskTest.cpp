// A workspace disk that fills up, whichever stage of the conversion meets it:
// the book ends Failed with a reason that says the disk is full, nothing is
// written to the output folder and nothing is left in the workspace.
//
// The small disk is a tmpfs mounted over the sandbox's data folder, in a mount
// namespace of the converter's own. Where no namespace can be had, a limit on
// the size of each file the converter and its tools write stands in for it,
// which the tools meet in ways of their own (Chromium crashes), so that only
// the converter's own stages must then say that the disk is full.

#include "EpubBook.h"
#include "Sandbox.h"
#include "SourceBook.h"
#include "TestFiles.h"
#include "TextCompare.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>

namespace {

const QString kBook = QStringLiteral(QUILLFOLD_TEST_DATA "/books/text.azw");
const QString kDiskFull = QStringLiteral("the disk is full");

// The stages run by the converter itself; a full disk there always says so.
const QStringList kOwnStages = {QStringLiteral("copying the book"), QStringLiteral("converting the images"),
                                QStringLiteral("assembling the EPUB"), QStringLiteral("writing the EPUB")};

enum class DiskKind {
    None,          // no way to give the converter a small disk
    Tmpfs,         // a tmpfs of the given size over the data folder
    FileSizeLimit, // RLIMIT_FSIZE of the given size on the converter and its tools
};

struct SmallDisk
{
    DiskKind kind = DiskKind::None;
    QStringList unshareOptions; // for a tmpfs
};

// Mounts a tmpfs of $1 bytes over the folder $2, runs the rest of the
// arguments and writes what that left in the workspace into the file $3.
const QString kMountAndRun = QStringLiteral(
    "size=$1 data=$2 leftovers=$3; shift 3\n"
    "mount -t tmpfs -o size=\"$size\" quillfold \"$data\" || exit 125\n"
    "\"$@\"; status=$?\n"
    "ls -A \"$data/Leafbind\" >\"$leftovers\" 2>/dev/null\n"
    "exit $status\n");

bool Succeeds(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A user namespace lets anyone mount a tmpfs; root may also do without one.
// Containers often allow neither.
SmallDisk FindSmallDisk()
{
    QTemporaryDir probe;
    for (const QStringList &options : {QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                                   QStringLiteral("--mount")},
                                       QStringList{QStringLiteral("--mount")}}) {
        if (Succeeds(QStringLiteral("unshare"),
                     options + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                           QStringLiteral("mount -t tmpfs -o size=16k quillfold \"$0\""), probe.path()}))
            return {DiskKind::Tmpfs, options};
    }
    if (Succeeds(QStringLiteral("prlimit"), {QStringLiteral("--fsize=4096"), QStringLiteral("true")}))
        return {DiskKind::FileSizeLimit, {}};
    return {};
}

const SmallDisk &Disk()
{
    static const SmallDisk disk = FindSmallDisk();
    return disk;
}

struct Outcome
{
    CommandResult result;
    QStringList leftovers;
};

// Converts the fixture book with the converter given (the built one when
// empty) on a small disk of the given size.
Outcome ConvertOnSmallDisk(Sandbox &sandbox, qint64 size, const QString &converter = QString())
{
    const QString program =
        converter.isEmpty() ? QStringLiteral(QUILLFOLD_BUILD_DIR "/quillfold-convert") : converter;
    const QStringList conversion = {program, QStringLiteral("--output-dir"), sandbox.OutFolder(), kBook};
    if (Disk().kind == DiskKind::FileSizeLimit) {
        const CommandResult result = sandbox.Run(QStringList{QStringLiteral("--fsize=%1").arg(size)} + conversion,
                                                 QStringLiteral("prlimit"));
        return {result, sandbox.WorkspaceLeftovers()};
    }
    const QString leftoversFile = sandbox.Path(QStringLiteral("leftovers.txt"));
    const CommandResult result = sandbox.Run(
        Disk().unshareOptions + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), kMountAndRun,
                                            QStringLiteral("sh"), QString::number(size), sandbox.DataFolder(),
                                            leftoversFile} + conversion,
        QStringLiteral("unshare"));
    return {result, ReadUtf8(leftoversFile).split(u'\n', Qt::SkipEmptyParts)};
}

// The stage named in a reason "Failed: SOURCE: STAGE failed: ...".
QString StageOf(const QString &out)
{
    static const QRegularExpression failed(QStringLiteral("^Failed: .*?: (.*?) failed: "));
    return failed.match(out).captured(1);
}

// A conversion that met a full disk, whichever stage met it.
void ExpectFailedForWantOfRoom(const Outcome &outcome, const Sandbox &sandbox)
{
    const CommandResult &result = outcome.result;
    EXPECT_EQ(result.exitCode, 1) << qPrintable(result.out) << qPrintable(result.err);
    EXPECT_TRUE(result.Failures().startsWith(QStringLiteral("Failed: %1: ").arg(kBook))) << qPrintable(result.Failures());
    if (Disk().kind == DiskKind::Tmpfs || kOwnStages.contains(StageOf(result.Failures()))) {
        EXPECT_TRUE(result.Failures().contains(kDiskFull)) << qPrintable(result.Failures());
    }
    EXPECT_EQ(sandbox.OutputFiles(), QStringList());
    EXPECT_EQ(outcome.leftovers, QStringList());
}

class SmallDiskTest : public testing::TestWithParam<qint64>
{
protected:
    void SetUp() override
    {
        if (Disk().kind == DiskKind::None)
            GTEST_SKIP() << "neither a tmpfs in a namespace of its own (unshare) nor a file-size limit (prlimit) can be had here";
    }
};

// From the copy of the book to the rendering, each size lets the conversion
// get one stage further: the copy, mobi2html, the image pass, the renderer.
TEST_P(SmallDiskTest, FailsForWantOfRoomAndLeavesNothing)
{
    Sandbox sandbox;
    ExpectFailedForWantOfRoom(ConvertOnSmallDisk(sandbox, GetParam()), sandbox);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallDiskTest,
                         testing::Values(4 << 10, 12 << 10, 16 << 10, 32 << 10, 128 << 10),
                         [](const testing::TestParamInfo<qint64> &info) {
                             return std::to_string(info.param >> 10) + "k";
                         });

// A converter of the sandbox whose tool fills the sandbox's disk up to the
// given room, before or after it runs.
QString ConverterFillingAround(const Sandbox &sandbox, const QString &tool, bool before, qint64 room)
{
    const QByteArray filler = "'" + QFile::encodeName(sandbox.DataFolder()) + "/filler'";
    const QByteArray fill = "cat /dev/zero >" + filler + " 2>/dev/null\ntruncate -s -" + QByteArray::number(room) + " "
                            + filler + "\n";
    const QByteArray run = before ? fill + "exec \"$tool\" \"$@\"\n"
                                  : "\"$tool\" \"$@\"; status=$?\n" + fill + "exit $status\n";
    return sandbox.ConverterWithWrappedTool(tool, run);
}

class FilledDiskTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (Disk().kind != DiskKind::Tmpfs)
            GTEST_SKIP() << "filling the disk part way needs a tmpfs in a namespace of its own (unshare)";
    }
};

// A tool meets a full disk in its own words; the converter says what it is.
TEST_F(FilledDiskTest, ToolThatFindsTheDiskFullFailsItsStageForWantOfRoom)
{
    const std::pair<const char *, const char *> cases[] = {
        {"pdftohtml", "reading the pages back"},
        {"7z", "packing the EPUB"},
    };
    for (const auto &[tool, stage] : cases) {
        SCOPED_TRACE(tool);
        Sandbox sandbox;
        const QString converter = ConverterFillingAround(sandbox, QString::fromLatin1(tool), true, 0);
        ASSERT_FALSE(converter.isEmpty());
        const Outcome outcome = ConvertOnSmallDisk(sandbox, 64 << 20, converter);
        ExpectFailedForWantOfRoom(outcome, sandbox);
        EXPECT_EQ(StageOf(outcome.result.Failures()), QString::fromLatin1(stage)) << qPrintable(outcome.result.Failures());
    }
}

// After pdftohtml the disk keeps a little more room on every run, so that each
// file the converter itself writes gets to be the one that does not fit, until
// the book fits whole.
TEST_F(FilledDiskTest, EveryWriterOfThePackageReportsAFullDisk)
{
    std::set<QString> filesThatDidNotFit;
    bool finished = false;
    for (qint64 room = 0; room <= (256 << 10) && !finished; room += 4 << 10) {
        SCOPED_TRACE(room);
        Sandbox sandbox;
        const QString converter = ConverterFillingAround(sandbox, QStringLiteral("pdftohtml"), false, room);
        ASSERT_FALSE(converter.isEmpty());
        const Outcome outcome = ConvertOnSmallDisk(sandbox, 64 << 20, converter);
        finished = outcome.result.exitCode == 0;
        if (finished) {
            EpubBook book;
            const QString epub = sandbox.OutFolder() + QStringLiteral("/text.epub");
            ASSERT_EQ(book.Open(epub, sandbox.Path(QStringLiteral("unpacked"))), QString());
            SourceBook source;
            ASSERT_EQ(source.Open(kBook), QString());
            EXPECT_EQ(TextCompare::FindMissingWord(TextCompare::Words(source.text), book.ChapterText(), 200), QString());
            EXPECT_EQ(outcome.leftovers, QStringList());
            continue;
        }
        ExpectFailedForWantOfRoom(outcome, sandbox);
        EXPECT_EQ(StageOf(outcome.result.Failures()), QStringLiteral("assembling the EPUB")) << qPrintable(outcome.result.Failures());
        static const QRegularExpression file(QStringLiteral("/([^/]+): the disk is full"));
        filesThatDidNotFit.insert(file.match(outcome.result.Failures()).captured(1));
    }
    EXPECT_TRUE(finished);
    for (const char *name : {"part0.html", "oebps.ncx", "container.xml", "mimetype", "oebps.opf", "titlepage.html"})
        EXPECT_TRUE(filesThatDidNotFit.count(QString::fromLatin1(name))) << name;
}

// Mounts a tmpfs of $1 bytes over the output folder $2, puts the earlier
// result $3 there (none when empty) and fills the disk up to its last 4 KiB,
// runs the rest of the arguments and copies what the output folder then holds
// into the folder $4.
const QString kMountOutputAndRun = QStringLiteral(
    "size=$1 out=$2 earlier=$3 keep=$4; shift 4\n"
    "mount -t tmpfs -o size=\"$size\" quillfold \"$out\" || exit 125\n"
    "[ -z \"$earlier\" ] || printf '%s' \"$earlier\" >\"$out/images.epub\"\n"
    "cat /dev/zero >\"$out/filler\" 2>/dev/null; truncate -s -4096 \"$out/filler\"\n"
    "\"$@\"; status=$?\n"
    "rm -f \"$out/filler\"; cp -a \"$out/.\" \"$keep/\"\n"
    "exit $status\n");

class FullOutputDiskTest : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        if (Disk().kind != DiskKind::Tmpfs)
            GTEST_SKIP() << "a small output disk needs a tmpfs in a namespace of its own (unshare)";
    }
};

// The book with pictures does not fit in the room left: it fails saying so,
// and the result of an earlier run is still whole, or no file at all is left.
TEST_P(FullOutputDiskTest, FailsAndLeavesTheEarlierResultWhole)
{
    const QString book = QStringLiteral(QUILLFOLD_TEST_DATA "/books/images.azw");
    Sandbox sandbox;
    const QString kept = sandbox.Path(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkpath(kept));
    const QString earlier = QString::fromLatin1(GetParam());
    const QStringList conversion = {QStringLiteral(QUILLFOLD_BUILD_DIR "/quillfold-convert"), QStringLiteral("--overwrite"),
                                    QStringLiteral("--output-dir"), sandbox.OutFolder(), book};

    const CommandResult result = sandbox.Run(
        Disk().unshareOptions + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), kMountOutputAndRun,
                                            QStringLiteral("sh"), QString::number(1 << 20), sandbox.OutFolder(),
                                            earlier, kept} + conversion,
        QStringLiteral("unshare"));

    EXPECT_EQ(result.exitCode, 1) << qPrintable(result.out) << qPrintable(result.err);
    EXPECT_EQ(result.out, QString());
    EXPECT_TRUE(result.Failures().startsWith(QStringLiteral("Failed: %1: writing the EPUB failed: ").arg(book)))
        << qPrintable(result.err);
    EXPECT_TRUE(result.Failures().contains(kDiskFull)) << qPrintable(result.err);
    const QStringList left = QDir(kept).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (earlier.isEmpty()) {
        EXPECT_EQ(left, QStringList());
    } else {
        EXPECT_EQ(left, QStringList{QStringLiteral("images.epub")});
        EXPECT_EQ(ReadBytes(kept + QStringLiteral("/images.epub")), earlier.toLatin1());
    }
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(EarlierResult, FullOutputDiskTest, testing::Values("", "the result of an earlier run"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(*info.param ? "Kept" : "None");
                         });

} // namespace
