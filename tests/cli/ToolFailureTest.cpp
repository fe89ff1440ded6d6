// Tools that fail, crash, hang or leave files behind, each standing in for
// the real one in a copy of the program: the book fails with a line that
// names the stage and what the tool did, and nothing is left behind.

#include "Sandbox.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <memory>

namespace {

const QString kBook = QStringLiteral(QUILLFOLD_TEST_DATA "/books/text.azw");

struct FailingTool
{
    const char *tool;
    const char *body; // the script that stands in for the tool; $tool is the real one
    const char *reason;
};

class ToolFailureTest : public testing::TestWithParam<FailingTool>
{
};

TEST_P(ToolFailureTest, FailsTheBookSayingWhatTheToolDid)
{
    Sandbox sandbox;
    const QString converter = sandbox.ConverterWithWrappedTool(QString::fromLatin1(GetParam().tool), GetParam().body);
    ASSERT_FALSE(converter.isEmpty());

    const CommandResult result = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), kBook}, converter);

    EXPECT_EQ(result.exitCode, 1) << qPrintable(result.err);
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(result.Failures(), QStringLiteral("Failed: %1: %2\n").arg(kBook, QString::fromLatin1(GetParam().reason)));
    EXPECT_EQ(sandbox.OutputFiles(), QStringList());
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolFailureTest,
    testing::Values(
        FailingTool{"mobi2html", "kill -SEGV $$\n", "extracting the book failed: mobi2html crashed (signal 11)"},
        FailingTool{"mobi2html", "kill -XCPU $$\n", "extracting the book failed: mobi2html ran out of processor time"},
        // The archive is whole; only the status tells that something went wrong.
        FailingTool{"7z", "\"$tool\" \"$@\"\nexit 3\n", "packing the EPUB failed: 7z ended with status 3"},
        FailingTool{"wkhtmltopdf", "echo 'the printer jammed' >&2\nexit 1\n",
                    "rendering the pages failed: the printer jammed"},
        // pdftohtml goes on without a picture it cannot write, and ends with 0.
        FailingTool{"pdftohtml",
                    "\"$tool\" \"$@\" || exit\necho \"I/O Error: Couldn't open image file 'Book-1_1.png'\" >&2\n",
                    "reading the pages back failed: pdftohtml could not write every page and picture"}),
    [](const testing::TestParamInfo<FailingTool> &info) {
        return std::to_string(info.index) + "_" + (info.param.tool == std::string("7z") ? "archiver" : info.param.tool);
    });

// The time limit is set to three seconds through the environment.
TEST(ToolTimeLimitTest, AHungToolIsKilledAndTheStageSaysItTookTooLong)
{
    Sandbox sandbox;
    sandbox.environment.insert(QStringLiteral("QUILLFOLD_STAGE_MINUTES"), QStringLiteral("0.05"));
    sandbox.environment.insert(QStringLiteral("QUILLFOLD_STAGE_MINUTES_PER_MB"), QStringLiteral("0"));
    const QString converter = sandbox.ConverterWithWrappedTool(QStringLiteral("wkhtmltopdf"), "sleep 600\n");
    ASSERT_FALSE(converter.isEmpty());

    QElapsedTimer timer;
    timer.start();
    const CommandResult result = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), kBook}, converter);

    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(result.Failures(),
              QStringLiteral("Failed: %1: rendering the pages took longer than 0.05 minutes\n").arg(kBook));
    EXPECT_EQ(sandbox.ProcessesLeft(), QStringList());
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

// The archiver writes its archive under a temporary name beside the final one
// and renames it at the end; a stop before that leaves the temporary file.
TEST(ArchiverStopTest, AStopWhileTheArchiveIsWrittenLeavesNoTemporaryFile)
{
    Sandbox sandbox;
    const QByteArray marker = QFile::encodeName(sandbox.Path(QStringLiteral("zipping")));
    const QString converter = sandbox.ConverterWithWrappedTool(
        QStringLiteral("7z"), "\"$tool\" \"$@\" || exit\nmv \"$3\" \"$3.k3Jd9Q\"\ntouch '" + marker + "'\nsleep 60\n");
    ASSERT_FALSE(converter.isEmpty());

    std::unique_ptr<QProcess> process(
        sandbox.Start({QStringLiteral("--output-dir"), sandbox.OutFolder(), kBook}, converter));
    ASSERT_TRUE(Sandbox::WaitFor([&] { return QFile::exists(QString::fromLocal8Bit(marker)); }, 120000));
    ::kill(pid_t(process->processId()), SIGINT);
    ASSERT_TRUE(process->waitForFinished(10000));
    const CommandResult result = Sandbox::Finish(*process);

    EXPECT_EQ(result.exitCode, 130);
    EXPECT_EQ(result.out, QString());
    EXPECT_TRUE(result.Failures().endsWith(QStringLiteral("\nStopped: %1: stopped while packing the EPUB\n").arg(kBook)))
        << qPrintable(result.err);
    EXPECT_EQ(sandbox.ProcessesLeft(), QStringList());
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
    EXPECT_EQ(sandbox.OutputFiles(), QStringList());
}

} // namespace
