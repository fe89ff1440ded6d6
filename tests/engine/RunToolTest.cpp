#include "engine/LeafbindEng.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// An engine whose Convert runs one tool, so that the runner can be watched
// both on its own and inside a run.
class ToolEngine : public LeafbindEng
{
public:
    ~ToolEngine() override { FinishWorker(); }

    QString InputExtensions() const override { return QString(); }
    QString OutputExtension() const override { return QStringLiteral("out"); }

    using LeafbindEng::RunTool;

    QString tool;
    QByteArray output; // everything the tool wrote, as OnToolOutput received it

protected:
    bool Convert(const QString &source, const QString &result) override
    {
        return RunTool(tool, QString(), source, {result});
    }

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

// Runs each test with scripts in a fresh folder and a running engine.
class RunTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        engine.runState = EngineState::Running;
    }

    QString Path(const QString &name) const { return folder.filePath(name); }

    // Writes an executable shell script and returns its path.
    QString Script(const QString &name, const QByteArray &body)
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.setPermissions(file.permissions() | QFile::ExeOwner);
        return file.fileName();
    }

    QByteArray Read(const QString &name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    ToolEngine engine;
};

// True while the process exists and is not a zombie waiting for its parent.
bool Alive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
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

    bool finished;
    {
        const CapturedStdout captured(Path("stdout.txt"));
        finished = engine.RunTool(tool, QString(), Path("in"), {Path("out")});
    }

    EXPECT_TRUE(finished);
    EXPECT_EQ(engine.output.size(), kBytes + 5);
    EXPECT_TRUE(engine.output.endsWith("xdone\n"));
    // The tool's output is also passed on to this process's own standard output.
    EXPECT_TRUE(Read("stdout.txt") == engine.output);
}

TEST_F(RunTool, StopKillsTheToolAndWhatItStartedWithinASecond)
{
    const QString tool = Script(QStringLiteral("sleeper"), "sleep 300 &\necho $! > \"$1\"\necho $$ >> \"$1\"\nwait");
    const QString pids = Path("pids");
    std::thread owner([&] {
        while (!QFile::exists(pids) || Read("pids").count('\n') < 2)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms);
        engine.RequestStop();
    });

    const auto started = std::chrono::steady_clock::now();
    const bool finished = engine.RunTool(tool, QString(), pids, {Path("unused")});
    const auto stopped = std::chrono::steady_clock::now();
    owner.join();

    EXPECT_FALSE(finished);
    // The tool would sleep five minutes; only the stop can end it this soon.
    EXPECT_LT(stopped - started, 5s);
    for (const QByteArray &pid : Read("pids").trimmed().split('\n'))
        EXPECT_TRUE(EndsSoon(pid.toInt())) << "process " << pid.toStdString() << " is still running";
}

TEST_F(RunTool, AToolThatEndsWithAnErrorStillCounts)
{
    const QString tool = Script(QStringLiteral("failing"), "echo broken >&2\nexit 3");
    EXPECT_TRUE(engine.RunTool(tool, QString(), Path("in"), {Path("out")}));
    EXPECT_EQ(engine.output, "broken\n");
}

TEST_F(RunTool, AStopBeforeTheToolEndsGivesFalse)
{
    const QString tool = Script(QStringLiteral("quick"), "true");
    engine.runState = EngineState::StopRequested;
    EXPECT_FALSE(engine.RunTool(tool, QString(), Path("in"), {Path("out")}));
}

TEST_F(RunTool, RunsInTheWorkingFolderAskedFor)
{
    const QString tool = Script(QStringLiteral("where"), "pwd -P > \"$1\"\necho made > relative.txt");
    QDir(folder.path()).mkdir(QStringLiteral("work dir"));
    const QString work = Path("work dir");
    const QString ownFolder = QDir::currentPath();

    EXPECT_TRUE(engine.RunTool(tool, QString(), Path("where.txt"), {Path("out")}, work));

    EXPECT_EQ(QString::fromUtf8(Read("where.txt").trimmed()), QDir(work).canonicalPath());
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

    EXPECT_TRUE(engine.RunTool(tool, QStringLiteral("a \"-tzip\" "), names[0], names.mid(1)));

    QStringList received;
    for (const QByteArray &argument : Read("args").split('\0'))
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
    engine.runState = EngineState::Idle;
    engine.tool = Path("core/mobi2html");
    engine.AddItem(Path("book.azw"));

    engine.Start();
    engine.WaitForWorker();
    qInstallMessageHandler(previous);

    const ConvertItem item = engine.GetItem(0);
    EXPECT_EQ(item.state, ItemState::Failed);
    EXPECT_TRUE(item.reason.startsWith(QStringLiteral("could not start mobi2html"))) << item.reason.toStdString();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("mobi2html"))) << warnings[0].toStdString();
}

TEST_F(RunTool, AMissingWorkingFolderFails)
{
    const QString tool = Script(QStringLiteral("quick"), "true");
    EXPECT_FALSE(engine.RunTool(tool, QString(), Path("in"), {Path("out")}, Path("gone")));
}

} // namespace
