// Sources a hostile tester hands the converter: names as long as a disk
// allows, names with a newline or in no valid encoding, a name that is all
// extension, an empty file and a pipe named like a book. Each converts, or
// fails at once with a line that says what is wrong with which file.

#include "EpubBook.h"
#include "Sandbox.h"
#include "SourceBook.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sys/stat.h>

namespace {

const QString kBooksDir = QStringLiteral(QUILLFOLD_TEST_DATA "/books");

// A copy of the fixture book under the name given, in the sandbox.
QString CopyOfBook(const Sandbox &sandbox, const QString &fixture, const QString &name)
{
    const QString copy = sandbox.Path(name);
    return QFile::copy(kBooksDir + u'/' + fixture, copy) ? copy : QString();
}

// Names of 254 and 255 bytes, in one-, two- and three-byte characters: every
// picture still reaches the book, whose name is cut to fit where it must.
TEST(HostileInputTest, ABookNamedAsLongAsTheDiskAllowsKeepsEveryPicture)
{
    const QString e = QStringLiteral("\u00e9");
    const QString book = QStringLiteral("\u4e66");
    const std::pair<QString, QString> cases[] = {
        {QString(250, u'n') + QStringLiteral(".azw"), QString(250, u'n')},
        {QString(251, u'n') + QStringLiteral(".azw"), QString(250, u'n')},
        {e.repeated(125) + QStringLiteral("x.azw"), e.repeated(125)},
        {book.repeated(83) + QStringLiteral("xx.azw"), book.repeated(83) + u'x'},
    };
    SourceBook source;
    ASSERT_EQ(source.Open(kBooksDir + QStringLiteral("/images.azw")), QString());
    ASSERT_GT(source.imageCount, 0);
    for (const auto &[name, epubStem] : cases) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        Sandbox sandbox;
        const QString copy = CopyOfBook(sandbox, QStringLiteral("images.azw"), name);
        ASSERT_FALSE(copy.isEmpty());
        const QString epub = sandbox.OutFolder() + u'/' + epubStem + QStringLiteral(".epub");

        const CommandResult result = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), copy});

        ASSERT_EQ(result.exitCode, 0) << qPrintable(result.out) << qPrintable(result.err);
        EXPECT_EQ(result.out, QStringLiteral("Finished: %1 -> %2\n").arg(copy, epub));
        EpubBook converted;
        ASSERT_EQ(converted.Open(epub, sandbox.Path(QStringLiteral("unpacked"))), QString());
        const QStringList images = converted.ChapterImages();
        EXPECT_GE(images.size(), source.imageCount);
        for (const QString &image : images)
            EXPECT_FALSE(QImage(image).isNull()) << qPrintable(image);
        EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
    }
}

// A newline in a name stays inside its one result line, and a book named
// ".azw" does not become a hidden ".epub".
TEST(HostileInputTest, OddNamesGiveOneLineAndAVisibleResult)
{
    Sandbox sandbox;
    const QString twoLines = CopyOfBook(sandbox, QStringLiteral("text.azw"), QStringLiteral("two\nlines.azw"));
    const QString extensionOnly = CopyOfBook(sandbox, QStringLiteral("text.azw"), QStringLiteral(".azw"));
    ASSERT_FALSE(twoLines.isEmpty());
    ASSERT_FALSE(extensionOnly.isEmpty());

    const CommandResult result = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), twoLines, extensionOnly});

    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.out) << qPrintable(result.err);
    const QString escaped = sandbox.Path(QStringLiteral("two\\nlines.azw"));
    // The two books are converted at once and may end in either order.
    QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, QStringList({QStringLiteral("Finished: %1 -> %2/book.epub").arg(extensionOnly, sandbox.OutFolder()),
                                  QStringLiteral("Finished: %1 -> %2/two\\nlines.epub").arg(escaped, sandbox.OutFolder())}));
    EXPECT_EQ(sandbox.OutputFiles(), QStringList({QStringLiteral("book.epub"), QStringLiteral("two\nlines.epub")}));
}

// None of these reaches a tool: each is told at once, saying why. A folder
// given stands for the books in it, even one named like a book.
TEST(HostileInputTest, WhatIsNoBookFailsAtOnceSayingWhy)
{
    Sandbox sandbox;
    const QString empty = sandbox.Path(QStringLiteral("empty.azw"));
    ASSERT_TRUE(WriteBytes(empty, QByteArray()));
    const QString pipe = sandbox.Path(QStringLiteral("pipe.azw"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = sandbox.Path(QStringLiteral("folder.azw"));
    ASSERT_TRUE(QDir().mkpath(folder));

    QElapsedTimer timer;
    timer.start();
    const CommandResult result = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), empty, pipe, folder});

    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QString());
    // The books converted at once may end in either order.
    QStringList lines = result.Failures().split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    ASSERT_EQ(lines.size(), 3) << qPrintable(result.err);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed: %1: ").arg(empty)) && lines[0].endsWith(QStringLiteral("empty file")))
        << qPrintable(lines[0]);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Failed: %1: ").arg(pipe)) &&
                lines[1].endsWith(QStringLiteral(": not a regular file")))
        << qPrintable(lines[1]);
    EXPECT_EQ(lines[2], QStringLiteral("Skipped: %1: no Kindle book in this folder (--recursive takes its subfolders too)")
                            .arg(folder));
    EXPECT_EQ(sandbox.OutputFiles(), QStringList());
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

// A name in Latin-1 cannot be held as text: the line says so, the name shown
// with its odd byte escaped, and the other books of the batch go on.
TEST(HostileInputTest, ANameThatIsNotUtf8IsNamedAsSuch)
{
    Sandbox sandbox;
    const QString good = CopyOfBook(sandbox, QStringLiteral("text.azw"), QStringLiteral("good.azw"));
    ASSERT_FALSE(good.isEmpty());
    const QString script = QStringLiteral("name=$(printf '%s/caf\\351.azw' \"$1\"); shift\n"
                                          "cp \"$0\" \"$name\" && exec \"$@\" \"$name\"");

    const CommandResult result = sandbox.Run({QStringLiteral("-c"), script, good, sandbox.root.path(),
                                              QStringLiteral(QUILLFOLD_BUILD_DIR "/quillfold-convert"), good},
                                             QStringLiteral("sh"));

    EXPECT_EQ(result.exitCode, 1) << qPrintable(result.out) << qPrintable(result.err);
    EXPECT_TRUE(result.Failures().contains(QStringLiteral("Failed: %1/caf\\xE9.azw: the file name is not valid UTF-8")
                                               .arg(sandbox.root.path())))
        << qPrintable(result.err);
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Finished: %1 -> ").arg(good))) << qPrintable(result.out);
}

} // namespace
