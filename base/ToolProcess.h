#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <functional>

// One external tool running as a child process, started directly from an
// argument list (no shell), in a process group of its own so that it can be
// ended together with everything it started. Its standard output and error
// come back through one pipe; its standard input is empty.
class ToolProcess
{
public:
    ToolProcess() = default;
    // Kills and reaps a tool that is still running.
    ~ToolProcess();

    ToolProcess(const ToolProcess &) = delete;
    ToolProcess &operator=(const ToolProcess &) = delete;

    // Starts the program with the arguments in the working folder (the current
    // one when empty); false with the reason in error when it cannot be started.
    bool Start(const QString &program, const QStringList &arguments, const QString &workingFolder, QString *error);
    // Waits up to the timeout for the tool to end, handing on each chunk of its
    // output as it comes; true once the tool has ended and been reaped.
    bool WaitForExit(std::chrono::milliseconds timeout, const std::function<void(QByteArrayView)> &onOutput);
    // Kills the tool and every process of its group, and reaps the tool.
    void Kill();
    // Once the tool has ended: its exit code, or -1 when a signal ended it.
    int ExitCode() const;
    // Once the tool has ended: the signal that ended it, or 0 when it exited.
    int EndSignal() const;

private:
    // Reads what the tool has written so far, until nothing is left or the deadline passes.
    void Drain(std::chrono::steady_clock::time_point deadline, const std::function<void(QByteArrayView)> &onOutput);
    bool Reap(bool block);
    void CloseOutput();

    pid_t pid = -1;
    int outputFd = -1; // read end of the tool's stdout/stderr pipe
    int exitFd = -1;   // pidfd of the tool, readable once it ends; -1 when the kernel has none
    bool ended = false;
    int waitStatus = 0; // as waitpid gave it; 0 until the tool has been reaped
};
