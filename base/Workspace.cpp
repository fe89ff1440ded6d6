#include "base/Workspace.h"

#include "base/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>

#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {

// Milliseconds since the system started, wrapped to 32 bits: it can be negative.
std::int32_t TickCount()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::int32_t(std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count()));
}

// Room under which a disk counts as full. A book needs far more than this
// for its pages and pictures, and a tool that ran out of room may already
// have deleted what it had written, so the rest is never quite zero.
constexpr qulonglong kNearlyFullBytes = 1 << 20;

} // namespace

// The link the kernel keeps to the executable works with or without a
// QCoreApplication, so the tests find core/ as the programs do.
QString ExecutableFolder()
{
    return DirectoryOf(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
}

// The build folder lays core/ out beside every program; an install keeps the
// tools out of bin/, at a place fixed relative to it, so that an installed
// tree still works wherever it is moved.
QString CoreFolder()
{
    const QString beside = ExecutableFolder() + QStringLiteral("/core");
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(ExecutableFolder() + QStringLiteral("/" QUILLFOLD_INSTALLED_CORE));
}

QString ToolPath(const QString &name)
{
    return CoreFolder() + u'/' + name;
}

QString WorkspaceFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Leafbind");
    QDir().mkpath(folder);
    return folder;
}

bool WorkspaceNearlyFull()
{
    struct statvfs disk{};
    if (statvfs(QFile::encodeName(WorkspaceFolder()).constData(), &disk) != 0)
        return false;
    return qulonglong(disk.f_bavail) * disk.f_frsize < kNearlyFullBytes || (disk.f_files > 0 && disk.f_favail == 0);
}

QString WorkspacePath(const QString &prefix)
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("%1/%2%3_%4_%5").arg(WorkspaceFolder(), prefix).arg(TickCount()).arg(qint64(getpid())).arg(++counter);
}

void RemoveStaleWorkspaceFiles()
{
    // The names WorkspacePath gives: a prefix, the tick, the process, the counter.
    static const QRegularExpression made(QStringLiteral("^[A-Za-z]+\\d+_(\\d+)_\\d+"));
    const QDir folder(WorkspaceFolder());
    for (const QFileInfo &entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = made.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        const pid_t owner = pid_t(match.captured(1).toLongLong());
        // A process that still exists (or that this one may not signal) may be
        // a running copy of the program: its files stay.
        if (owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

QString BuildToolCommand(const QString &tool, const QString &extra, const QString &input, const QString &output)
{
    return u'"' + tool + QStringLiteral("\" ") + extra + QStringLiteral(" \"") + input + QStringLiteral("\" \"") + output + u'"';
}
