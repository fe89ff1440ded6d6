#include "base/ToolProcess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Chunks of tool output are read this size at a time.
constexpr std::size_t kChunkSize = 4096;
// Without a pidfd and with the tool's output closed, its end is checked this often.
constexpr std::chrono::milliseconds kExitCheck{10};

QString ErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Signals the tool starts with at their default action, whatever this process
// ignores or handles (an ignored SIGPIPE would otherwise be inherited).
sigset_t DefaultSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&set, sig);
    return set;
}

} // namespace

ToolProcess::~ToolProcess()
{
    Kill();
}

bool ToolProcess::Start(const QString &program, const QStringList &arguments, const QString &workingFolder, QString *error)
{
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir()) {
        *error = QStringLiteral("the working folder %1 does not exist").arg(workingFolder);
        return false;
    }
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        *error = ErrorText(errno);
        return false;
    }
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);

    const QByteArray programBytes = QFile::encodeName(program);
    const QByteArray folderBytes = QFile::encodeName(workingFolder);
    std::vector<QByteArray> argumentBytes{programBytes};
    for (const QString &argument : arguments)
        argumentBytes.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folderBytes.constData());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    const sigset_t defaults = DefaultSignals();
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    const int result = posix_spawn(&pid, programBytes.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (result != 0) {
        close(pipeEnds[0]);
        pid = -1;
        *error = ErrorText(result);
        return false;
    }
    outputFd = pipeEnds[0];
    // glibc's pidfd_open declaration lacks C linkage in C++, so the system call is made directly.
    exitFd = int(syscall(SYS_pidfd_open, pid, 0));
    return true;
}

bool ToolProcess::WaitForExit(std::chrono::milliseconds timeout, const std::function<void(QByteArrayView)> &onOutput)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (Reap(false)) {
            // What the tool wrote just before it ended is still in the pipe.
            Drain(Clock::now() + timeout, onOutput);
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;

        pollfd watched[2];
        nfds_t count = 0;
        if (outputFd >= 0)
            watched[count++] = {outputFd, POLLIN, 0};
        if (exitFd >= 0)
            watched[count++] = {exitFd, POLLIN, 0};
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (count == 0)
            wait = std::min(wait, kExitCheck);
        poll(watched, count, int(wait.count()));
        Drain(deadline, onOutput);
    }
}

void ToolProcess::Kill()
{
    if (pid > 0 && !ended) {
        kill(-pid, SIGKILL);
        Reap(true);
    }
    CloseOutput();
}

void ToolProcess::Drain(Clock::time_point deadline, const std::function<void(QByteArrayView)> &onOutput)
{
    char buffer[kChunkSize];
    while (outputFd >= 0) {
        const ssize_t got = read(outputFd, buffer, sizeof buffer);
        if (got > 0) {
            onOutput(QByteArrayView(buffer, got));
            // A tool that never stops writing must not keep the caller from its checks.
            if (Clock::now() >= deadline)
                return;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || errno != EAGAIN)
            CloseOutput();
        return;
    }
}

bool ToolProcess::Reap(bool block)
{
    if (ended)
        return true;
    if (pid <= 0)
        return false;
    pid_t reaped;
    do {
        reaped = waitpid(pid, nullptr, block ? 0 : WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return false;
    // reaped < 0: someone else collected the tool already (ECHILD); it has ended too.
    ended = true;
    if (exitFd >= 0) {
        close(exitFd);
        exitFd = -1;
    }
    return true;
}

void ToolProcess::CloseOutput()
{
    if (outputFd >= 0) {
        close(outputFd);
        outputFd = -1;
    }
}
