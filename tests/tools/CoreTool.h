/*
 * Finds the built programs and the test books through folder macros fixed at compile time.
 * RunCoreTool starts one program with QProcess and blocks until it ends or the timeout passes,
 * then collects its exit code, whether it crashed, and all it wrote to stdout and stderr.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs one program of build/core/ the way the conversion does and keeps what it said.
struct CoreToolRun
{
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

inline QString CoreToolPath(const QString &name)
{
    return QStringLiteral(QUILLFOLD_BUILD_DIR "/core/") + name;
}

inline CoreToolRun RunCoreTool(const QString &name, const QStringList &arguments,
                               const QString &workingFolder = QString(), int timeoutMs = 120000)
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(CoreToolPath(name), arguments);
    CoreToolRun run;
    // On timeout the program is killed and waited for, and the run comes back untouched: exitCode
    // -1, not crashed, and no output.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline QString BookFixture(const QString &name)
{
    return QStringLiteral(QUILLFOLD_TEST_DATA "/books/") + name;
}
