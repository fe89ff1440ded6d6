// A converter killed outright (SIGKILL: no handler runs) during the render
// takes its tools with it, and the next start of the program removes what the
// killed conversion left in the workspace.

#include "Sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

TEST(HardStopTest, AKilledConverterLeavesNoToolRunningAndItsFilesGoAtTheNextStart)
{
    Sandbox sandbox;
    const QString book = QStringLiteral(QUILLFOLD_TEST_DATA "/books/dictionary.azw");
    const std::unique_ptr<QProcess> converter(sandbox.Start({QStringLiteral("--output-dir"), sandbox.OutFolder(), book}));
    const bool rendering = Sandbox::WaitFor(
        [&] { return sandbox.ProcessesLeft().filter(QStringLiteral("chromium")).size() > 0; }, 60000);
    ASSERT_TRUE(rendering) << "the renderer never started";
    kill(pid_t(converter->processId()), SIGKILL);
    converter->waitForFinished();

    EXPECT_TRUE(Sandbox::WaitFor([&] { return sandbox.ProcessesLeft().isEmpty(); }, 10000))
        << qPrintable(sandbox.ProcessesLeft().join(u'\n'));
    EXPECT_FALSE(sandbox.WorkspaceLeftovers().isEmpty());

    const CommandResult next = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), sandbox.Path(QStringLiteral("missing.azw"))});
    EXPECT_EQ(next.exitCode, 1);
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}
