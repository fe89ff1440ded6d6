/*
 * Tests the workspace helpers: where a tool is found, the unique work names made under
 * XDG_DATA_HOME, how a tool command line is quoted, and the removal of leftovers from ended
 * processes. Tests that change XDG_DATA_HOME put it back, or unset it if it was unset, before
 * their checks.
 */
#include "base/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ToolPath, IsInCoreBesideTheExecutable)
{
    // canonicalFilePath resolves links and relative parts, so the comparison holds however the
    // build folder was given.
    const QString build = QFileInfo(QStringLiteral(QUILLFOLD_BUILD_DIR)).canonicalFilePath();
    EXPECT_EQ(ToolPath(QStringLiteral("mobi2html")), build + QStringLiteral("/core/mobi2html"));
}

TEST(WorkspacePath, GivesUniqueNamesInTheLeafbindFolder)
{
    QTemporaryDir data;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // Pointing XDG_DATA_HOME at a temporary folder keeps the work names out of the user's real
    // data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

    QSet<QString> names;
    // The names are made in a tight loop, so their uniqueness cannot come from the clock alone.
    for (int i = 0; i < 2000; ++i)
        names.insert(WorkspacePath(QStringLiteral("tmpmobi")));
    const QString html = WorkspacePath(QStringLiteral("html"));
    // qgetenv gives a null array for an unset variable, which tells the need to unset apart from
    // restoring an empty value.
    if (savedData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);

    // Many names within one millisecond still differ, and the process id keeps
    // two running copies of the program apart.
    EXPECT_EQ(names.size(), 2000);
    EXPECT_TRUE(QFileInfo(data.path() + QStringLiteral("/Leafbind")).isDir());
    // Each name is the prefix, an optional minus sign and digits, then _ and this process id, then
    // _ and digits. The folder path is escaped because it may contain pattern characters.
    const QRegularExpression shape(QStringLiteral("^%1/Leafbind/tmpmobi-?\\d+_%2_\\d+$")
                                       .arg(QRegularExpression::escape(data.path()))
                                       .arg(getpid()));
    for (const QString &name : names)
        EXPECT_TRUE(shape.match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(html.startsWith(data.path() + QStringLiteral("/Leafbind/html"))) << html.toStdString();
}

TEST(BuildToolCommand, QuotesToolInputAndOutput)
{
    // The tool, input and output are each quoted as given, and the extra text goes in raw between
    // spaces. The second case passes several outputs by keeping quotes inside the output string,
    // and a % in a path passes through unchanged.
    const std::tuple<const char *, const char *, const char *, const char *, const char *> cases[] = {
        {"/c/mobi2html", "", "/w/tmpmobi1.mobi", "/w/html1", "\"/c/mobi2html\"  \"/w/tmpmobi1.mobi\" \"/w/html1\""},
        {"/c/7z", "a \"-tzip\" ", "/w/p.epub", "/w/p/OEBPS\" \"/w/p/META-INF\" \"/w/p/mimetype",
         "\"/c/7z\" a \"-tzip\"  \"/w/p.epub\" \"/w/p/OEBPS\" \"/w/p/META-INF\" \"/w/p/mimetype\""},
        {"/my tools/t", "", "/in/100%read.azw", "out", "\"/my tools/t\"  \"/in/100%read.azw\" \"out\""},
    };
    for (const auto &[tool, extra, input, output, command] : cases)
        EXPECT_EQ(BuildToolCommand(QString::fromUtf8(tool), QString::fromUtf8(extra), QString::fromUtf8(input), QString::fromUtf8(output)),
                  QString::fromUtf8(command));
}

} // namespace

namespace {

TEST(RemoveStaleWorkspaceFiles, RemovesOnlyWhatProcessesThatAreGoneLeft)
{
    QTemporaryDir data;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    // A child that has ended and been reaped: its process id belongs to nobody.
    const pid_t gone = fork();
    // _exit ends the child without running exit handlers or flushing the buffers it copied from
    // the test program.
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const QString workspace = WorkspaceFolder();
    const QDir folder(workspace);
    // A name made by this process carries the current process id, so it must survive.
    const QString ownName = QFileInfo(WorkspacePath(QStringLiteral("tmpmobi"))).fileName();
    // The parent process is alive, so a name carrying its id must be kept as well.
    const QString parentName = QStringLiteral("tmpmobi5_%1_1").arg(qint64(getppid()));
    // A file and a folder named with the ended child's id; these two are the only entries that
    // should be removed.
    const QString goneFile = QStringLiteral("tmpmobi5_%1_1.mobi").arg(qint64(gone));
    const QString goneFolder = QStringLiteral("html5_%1_2").arg(qint64(gone));
    // Each folder gets a subfolder, so removal has to cope with folders that are not empty.
    for (const QString &name : {ownName, parentName, goneFolder})
        ASSERT_TRUE(folder.mkpath(name + QStringLiteral("/inside")));
    // notes.txt does not have the work-name shape and must be left alone.
    for (const QString &name : {goneFile, QStringLiteral("notes.txt")}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Runs while XDG_DATA_HOME still points at the temporary folder; the variable is restored
    // right after.
    RemoveStaleWorkspaceFiles();
    if (savedData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);

    // Both lists are sorted so the comparison ignores the order of the listing.
    QStringList left = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    QStringList kept{ownName, parentName, QStringLiteral("notes.txt")};
    kept.sort();
    EXPECT_EQ(left, kept);
}

} // namespace
