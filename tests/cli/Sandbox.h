#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

// What a program run in a sandbox ended with.
struct CommandResult
{
    int exitCode = -1; // -1 when the program did not end normally
    QString out;
    QString err;

    // Standard error without the progress lines ("SOURCE: step 2 of 6"): the
    // books that did not finish, one line each, and any other complaint.
    QString Failures() const;
};

// A private home for one test: the workspace and the results live in it, so
// nothing touches the user's own folders.
class Sandbox
{
public:
    Sandbox();

    QString Path(const QString &name) const { return root.path() + u'/' + name; }
    QString OutFolder() const { return Path(QStringLiteral("out")); }
    // The folder the converter's user data goes to; the workspace lies in it.
    QString DataFolder() const { return Path(QStringLiteral("data")); }
    QString Workspace() const { return Path(QStringLiteral("data/Leafbind")); }

    // What is left in the workspace; the workspace folder itself may stay.
    QStringList WorkspaceLeftovers() const;
    // What is in the output folder.
    QStringList OutputFiles() const;
    // Processes whose command line names a path of this sandbox: tools left behind.
    QStringList ProcessesLeft() const;

    // A copy of the converter whose core/ folder holds the real tools, but for
    // the one named, which is a shell script: the body, with $tool the real one.
    // Returns the copy's path, empty when it cannot be made.
    QString ConverterWithWrappedTool(const QString &tool, const QByteArray &body) const;

    // Starts the program (the converter when empty) with the sandbox's environment;
    // the caller owns the process.
    QProcess *Start(const QStringList &arguments, const QString &program = QString());
    // Runs the program (the converter when empty) to its end.
    CommandResult Run(const QStringList &arguments, const QString &program = QString());
    static CommandResult Finish(QProcess &process);
    // Waits until the condition holds or the time is up; whether it holds.
    template <typename Condition>
    static bool WaitFor(Condition condition, int milliseconds)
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

    QTemporaryDir root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};
