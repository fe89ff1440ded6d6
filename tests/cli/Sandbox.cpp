/*
 * Gives each CLI test a private home under a temporary root and runs the converter inside it. The
 * constructor creates the data and out folders and points HOME and XDG_DATA_HOME into the root, so
 * the converter's workspace and results stay there. Start launches a program with that
 * environment, Run waits for it, and Finish collects its exit code and output. The remaining
 * helpers inspect what a run leaves behind: workspace entries, output files and still-running
 * processes found through /proc. ConverterWithWrappedTool builds a converter copy in which one
 * tool is replaced by a script.
 */
#include "Sandbox.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

#include <memory>

namespace {

const QString kBuildDir = QStringLiteral(QUILLFOLD_BUILD_DIR);

} // namespace

Sandbox::Sandbox()
{
    // Both folders exist before any run. DataFolder becomes XDG_DATA_HOME, so the workspace at
    // data/Leafbind lies inside the root.
    QDir(root.path()).mkpath(QStringLiteral("data"));
    QDir(root.path()).mkpath(QStringLiteral("out"));
    environment.insert(QStringLiteral("HOME"), root.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), DataFolder());
}

QStringList Sandbox::WorkspaceLeftovers() const
{
    // Hidden is included so that dot files left in the workspace count too. A workspace that was
    // never made lists as empty.
    return QDir(Workspace()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QStringList Sandbox::OutputFiles() const
{
    return QDir(OutFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QStringList Sandbox::ProcessesLeft() const
{
    QStringList left;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Entries of /proc that are not numbers give 0 and are skipped, as is this test's own
        // process.
        if (pid.toInt() <= 0 || pid.toInt() == getpid())
            continue;
        // Arguments in cmdline are separated by NUL bytes; turning these into spaces gives one
        // line in which the root path can be searched.
        const QByteArray command = ReadBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)).replace('\0', ' ');
        if (command.contains(QFile::encodeName(root.path())))
            left << QString::fromLocal8Bit(command);
    }
    return left;
}

QString Sandbox::ConverterWithWrappedTool(const QString &tool, const QByteArray &body) const
{
    // The copy sits in app/ with a core/ folder beside it, the same layout as the build folder.
    const QString app = Path(QStringLiteral("app"));
    const QString converter = app + QStringLiteral("/quillfold-convert");
    if (!QDir().mkpath(app + QStringLiteral("/core")) || !QFile::copy(kBuildDir + QStringLiteral("/quillfold-convert"), converter))
        return QString();
    QFile(converter).setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    const QFileInfoList entries =
        QDir(kBuildDir + QStringLiteral("/core")).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString copy = app + QStringLiteral("/core/") + entry.fileName();
        // Every other entry is a symbolic link to the real file, so only the named tool differs.
        if (entry.fileName() != tool) {
            if (!QFile::link(entry.absoluteFilePath(), copy))
                return QString();
            continue;
        }
        // The script sets tool to the real tool's absolute path in single quotes, then runs the
        // body. For example, a body of exec "$tool" "$@" passes every argument through.
        if (!WriteBytes(copy, "#!/bin/sh\ntool='" + QFile::encodeName(entry.absoluteFilePath()) + "'\n" + body))
            return QString();
        QFile::setPermissions(copy, QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    }
    return converter;
}

QProcess *Sandbox::Start(const QStringList &arguments, const QString &program)
{
    auto *process = new QProcess;
    process->setProcessEnvironment(environment);
    process->start(program.isEmpty() ? kBuildDir + QStringLiteral("/quillfold-convert") : program, arguments);
    // Once started, processId is valid for callers that signal the process.
    process->waitForStarted();
    return process;
}

CommandResult Sandbox::Run(const QStringList &arguments, const QString &program)
{
    std::unique_ptr<QProcess> process(Start(arguments, program));
    // Waits at most 300000 ms, five minutes, and then reads whatever the process has written.
    process->waitForFinished(300000);
    return Finish(*process);
}

CommandResult Sandbox::Finish(QProcess &process)
{
    // A crash or a kill gives CrashExit and is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

QString CommandResult::Failures() const
{
    // MultilineOption makes ^ match at each line start. For example, "a.azw: step 2 of 6\nFailed:
    // x\n" leaves "Failed: x\n". Only single-digit step counts match.
    static const QRegularExpression progressLine(QStringLiteral("^.*: step \\d of \\d\n"),
                                                 QRegularExpression::MultilineOption);
    return QString(err).remove(progressLine);
}
