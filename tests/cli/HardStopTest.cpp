// A converter killed outright (SIGKILL: no handler runs) during the render
// takes its tools with it, and the next start of the program removes what the
// killed conversion left in the workspace.

#include "Sandbox.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

// Waits until the condition holds or the time is up; whether it holds.
template <typename Condition>
bool WaitFor(Condition condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

TEST(HardStopTest, AKilledConverterLeavesNoToolRunningAndItsFilesGoAtTheNextStart)
{
    Sandbox sandbox;
    const QString book = QStringLiteral(QUILLFOLD_TEST_DATA "/books/dictionary.azw");
    const std::unique_ptr<QProcess> converter(sandbox.Start({QStringLiteral("--output-dir"), sandbox.OutFolder(), book}));
    const bool rendering = WaitFor(
        [&] { return sandbox.ProcessesLeft().filter(QStringLiteral("chromium")).size() > 0; }, 60000);
    ASSERT_TRUE(rendering) << "the renderer never started";
    kill(pid_t(converter->processId()), SIGKILL);
    converter->waitForFinished();

    EXPECT_TRUE(WaitFor([&] { return sandbox.ProcessesLeft().isEmpty(); }, 10000))
        << qPrintable(sandbox.ProcessesLeft().join(u'\n'));
    EXPECT_FALSE(sandbox.WorkspaceLeftovers().isEmpty());

    const CommandResult next = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), sandbox.Path(QStringLiteral("missing.azw"))});
    EXPECT_EQ(next.exitCode, 1);
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}
