#include "base/ToolProcess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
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

// The child's side of Start, between fork and exec: only calls that are safe
// in the copy of a threaded process.
[[noreturn]] void StartChild(const char *program, char *const argv[], const char *folder, int outputFd, int statusFd,
                             pid_t parent, const sigset_t &defaults)
{
    setpgid(0, 0);
    // The tool dies with the converter, even one killed outright; a converter
    // that died before this line is caught by the parent check.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&defaults, sig) == 1)
            signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int input = open("/dev/null", O_RDONLY);
    dup2(input, STDIN_FILENO);
    dup2(outputFd, STDOUT_FILENO);
    dup2(outputFd, STDERR_FILENO);
    if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        // Kernels before 5.11 lack the flag: the other descriptors are closed one by one.
        for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
            if (fd != statusFd)
                close(fd);
        }
    }
    int failure = 0;
    if (folder && chdir(folder) != 0)
        failure = errno;
    else {
        execve(program, argv, environ);
        failure = errno;
    }
    const ssize_t told = write(statusFd, &failure, sizeof failure);
    static_cast<void>(told);
    _exit(127);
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

    // Failing to start is told through a pipe that the exec closes.
    int statusEnds[2];
    if (pipe2(statusEnds, O_CLOEXEC) != 0) {
        *error = ErrorText(errno);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    const sigset_t defaults = DefaultSignals();
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0)
        StartChild(programBytes.constData(), argv.data(), workingFolder.isEmpty() ? nullptr : folderBytes.constData(),
                   pipeEnds[1], statusEnds[1], parent, defaults);
    const int forkError = errno;
    close(pipeEnds[1]);
    close(statusEnds[1]);
    int childError = pid < 0 ? forkError : 0;
    if (pid > 0 && read(statusEnds[0], &childError, sizeof childError) != sizeof childError)
        childError = 0;
    close(statusEnds[0]);
    if (childError != 0) {
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        close(pipeEnds[0]);
        pid = -1;
        *error = ErrorText(childError);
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

int ToolProcess::ExitCode() const
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

int ToolProcess::EndSignal() const
{
    return WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0;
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
    int status = 0;
    do {
        reaped = waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return false;
    if (reaped > 0)
        waitStatus = status;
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
