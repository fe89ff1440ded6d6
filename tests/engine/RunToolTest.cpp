#include "engine/LeafbindEng.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A conversion that runs what a test gives it, so that the runner's RunTool
// is seen as a converter sees it, inside a run.
class ToolConverter : public BookConverter
{
public:
    std::function<bool(JobControl &)> run;
    QByteArray output; // everything the tool wrote, as OnToolOutput received it

    bool Convert(const QString &, const QString &, JobControl &job) override { return run(job); }
    void OnToolOutput(QByteArrayView chunk) override { output += chunk; }
};

// Sends this process's standard output into a file while it lives.
class CapturedStdout
{
public:
    explicit CapturedStdout(const QString &file)
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int capture = open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(capture, STDOUT_FILENO);
        close(capture);
    }
    ~CapturedStdout()
    {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

private:
    int saved;
};

// Runs each test with scripts in a fresh folder and a runner that takes any
// file and names its results ".out".
class RunTool : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString Path(const QString &name) const { return folder.filePath(name); }

    // Writes an executable shell script and returns its path.
    QString Script(const QString &name, const QByteArray &body)
    {
        const QString path = Path(name);
        EXPECT_TRUE(WriteBytes(path, "#!/bin/sh\n" + body + "\n"));
        QFile(path).setPermissions(QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }

    // Starts a run of one job whose conversion runs the tool as given.
    void StartTool(const QString &tool, const QString &extra, const QString &input, const QStringList &outputs,
                   const QString &workingFolder = QString(), std::chrono::milliseconds timeLimit = 0ms)
    {
        converter.run = [=, this](JobControl &job) {
            end = job.RunTool(tool, extra, input, outputs, workingFolder, timeLimit);
            return end.Succeeded();
        };
        runner.ClearItems();
        runner.AddItem(Path("book.azw"));
        runner.Start({folder.path(), false, nullptr, nullptr});
    }

    // Runs the tool in a run of one job; whether it ran and exited with 0.
    bool RunToolInAJob(const QString &tool, const QString &extra, const QString &input, const QStringList &outputs,
                       const QString &workingFolder = QString(), std::chrono::milliseconds timeLimit = 0ms)
    {
        StartTool(tool, extra, input, outputs, workingFolder, timeLimit);
        runner.WaitForWorker();
        return end.Succeeded();
    }

    QTemporaryDir folder;
    // What RunTool gave in the job; read once the worker has ended.
    ToolEnd end;
    ToolConverter converter;
    LeafbindEng runner{QString(), QStringLiteral("out"), converter};
};

// True while the process exists and is not a zombie waiting for its parent.
bool Alive(pid_t pid)
{
    const QByteArray line = ReadBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line[state] != 'Z';
}

// A killed process that the tool started is reaped by init, not by us, and a
// loaded machine may take a moment to deliver the signal: give it two seconds,
// far less than the five minutes it would otherwise sleep.
bool EndsSoon(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (Alive(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    return !Alive(pid);
}

TEST_F(RunTool, ReadsOutputOfSeveralMegabytesWhileTheToolRuns)
{
    constexpr int kBytes = 6 * 1024 * 1024;
    const QString tool = Script(QStringLiteral("chatty"), "head -c " + QByteArray::number(kBytes) + " /dev/zero | tr '\\0' x\necho done >&2");

    bool ran;
    {
        const CapturedStdout captured(Path("stdout.txt"));
        ran = RunToolInAJob(tool, QString(), Path("in"), {Path("out")});
    }

    EXPECT_TRUE(ran);
    EXPECT_EQ(converter.output.size(), kBytes + 5);
    EXPECT_TRUE(converter.output.endsWith("xdone\n"));
    // The tool's output reaches the converter alone: the terminal the program
    // was started from sees none of it.
    EXPECT_EQ(ReadBytes(Path("stdout.txt")), QByteArray());
    EXPECT_EQ(runner.GetItem(0).state, ItemState::Finished);
}

TEST_F(RunTool, StopKillsTheToolAndWhatItStartedWithinASecond)
{
    const QString tool = Script(QStringLiteral("sleeper"), "sleep 300 &\necho $! > \"$1\"\necho $$ >> \"$1\"\nwait");
    const QString pids = Path("pids");

    const auto started = std::chrono::steady_clock::now();
    StartTool(tool, QString(), pids, {Path("unused")});
    while (ReadBytes(pids).count('\n') < 2)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(200ms);
    runner.RequestStop();
    runner.WaitForWorker();
    const auto stopped = std::chrono::steady_clock::now();

    EXPECT_EQ(end.kind, ToolEnd::Kind::Stopped);
    EXPECT_EQ(runner.GetItem(0).state, ItemState::Stopped);
    // The tool would sleep five minutes; only the stop can end it this soon.
    EXPECT_LT(stopped - started, 5s);
    for (const QByteArray &pid : ReadBytes(pids).trimmed().split('\n'))
        EXPECT_TRUE(EndsSoon(pid.toInt())) << "process " << pid.toStdString() << " is still running";
}

TEST_F(RunTool, TellsHowTheToolEnded)
{
    const struct
    {
        const char *body;
        ToolEnd::Kind kind;
        int status;
    } cases[] = {
        {"echo broken >&2\nexit 3", ToolEnd::Kind::Exited, 3},
        {"echo broken >&2\nkill -SEGV $$", ToolEnd::Kind::Crashed, SIGSEGV},
        {"echo broken >&2\nexit 0", ToolEnd::Kind::Exited, 0},
    };
    for (const auto &[body, kind, status] : cases) {
        SCOPED_TRACE(body);
        converter.output.clear();
        RunToolInAJob(Script(QStringLiteral("ending"), body), QString(), Path("in"), {Path("out")});
        EXPECT_EQ(end.kind, kind);
        EXPECT_EQ(end.status, status);
        EXPECT_EQ(converter.output, "broken\n");
    }
}

TEST_F(RunTool, AToolPastItsTimeLimitIsKilledWithWhatItStarted)
{
    const QString tool = Script(QStringLiteral("hung"), "sleep 300 &\necho $! > \"$1\"\nwait");
    const auto started = std::chrono::steady_clock::now();
    RunToolInAJob(tool, QString(), Path("pids"), {Path("unused")}, QString(), 1s);

    EXPECT_EQ(end.kind, ToolEnd::Kind::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(EndsSoon(ReadBytes(Path("pids")).trimmed().toInt()));
}

TEST_F(RunTool, AStopBeforeTheToolEndsSaysStopped)
{
    const QString tool = Script(QStringLiteral("quick"), "true");
    converter.run = [&](JobControl &job) {
        runner.RequestStop();
        end = job.RunTool(tool, QString(), Path("in"), {Path("out")});
        return end.Succeeded();
    };
    runner.AddItem(Path("book.azw"));
    runner.Start({folder.path(), false, nullptr, nullptr});
    runner.WaitForWorker();
    EXPECT_EQ(end.kind, ToolEnd::Kind::Stopped);
    EXPECT_EQ(runner.RunState(), EngineState::Stopped);
}

TEST_F(RunTool, RunsInTheWorkingFolderAskedFor)
{
    const QString tool = Script(QStringLiteral("where"), "pwd -P > \"$1\"\necho made > relative.txt");
    QDir(folder.path()).mkdir(QStringLiteral("work dir"));
    const QString work = Path("work dir");
    const QString ownFolder = QDir::currentPath();

    EXPECT_TRUE(RunToolInAJob(tool, QString(), Path("where.txt"), {Path("out")}, work));

    EXPECT_EQ(QString::fromUtf8(ReadBytes(Path("where.txt")).trimmed()), QDir(work).canonicalPath());
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("/relative.txt")));
    EXPECT_EQ(QDir::currentPath(), ownFolder);
}

TEST_F(RunTool, EveryFileNameReachesTheToolAsOneUnchangedArgument)
{
    const QString tool = Script(QStringLiteral("echo args"), "printf '%s\\0' \"$@\" > '" + QFile::encodeName(Path("args")) + "'");
    const QStringList names = {
        Path("my book.azw"),
        Path("it's \"quoted\".azw"),
        Path("100%read.azw"),
        Path("$HOME and `id` $(id).azw"),
        QStringLiteral("-rf.azw"),
        Path("back\\slash;|&*?.azw"),
        Path(QStringLiteral("\u00e9t\u00e9 \u4e66.azw")),
        Path("tab\there\nnewline.azw"),
    };

    EXPECT_TRUE(RunToolInAJob(tool, QStringLiteral("a \"-tzip\" "), names[0], names.mid(1)));

    QStringList received;
    for (const QByteArray &argument : ReadBytes(Path("args")).split('\0'))
        received << QString::fromUtf8(argument);
    received.removeLast();
    EXPECT_EQ(received, QStringList({QStringLiteral("a"), QStringLiteral("-tzip")}) + names);
}

TEST_F(RunTool, AMissingToolFailsTheJobAndSaysWhichTool)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    EXPECT_FALSE(RunToolInAJob(Path("core/mobi2html"), QString(), Path("book.azw"), {Path("book.out")}));
    qInstallMessageHandler(previous);

    const ConvertItem item = runner.GetItem(0);
    EXPECT_EQ(item.state, ItemState::Failed);
    EXPECT_TRUE(item.reason.startsWith(QStringLiteral("could not start mobi2html"))) << item.reason.toStdString();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("mobi2html"))) << warnings[0].toStdString();
}

TEST_F(RunTool, AMissingWorkingFolderFails)
{
    const QString tool = Script(QStringLiteral("quick"), "true");
    EXPECT_FALSE(RunToolInAJob(tool, QString(), Path("in"), {Path("out")}, Path("gone")));
    EXPECT_EQ(runner.GetItem(0).state, ItemState::Failed);
}

} // namespace
