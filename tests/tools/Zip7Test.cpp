/*
 * Runs the 7z command through RunCoreTool and checks that it writes a zip archive usable as an
 * EPUB container, and that it refuses any other call. The first test builds a small package tree
 * and archives it. It then reads the first local file header byte by byte, and uses the system
 * unzip tool to check the member order and the archive's integrity. The second test passes
 * malformed argument lists and a missing member, and expects exit code 2 with the usage text or
 * exit code 1 with no archive left behind.
 */
#include "CoreTool.h"
#include "TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Runs unzip -Z1, which prints one member name per line in archive order; SkipEmptyParts drops the
// empty piece after the final newline.
QStringList ListArchive(const QString &archive)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    unzip.waitForFinished();
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(Zip7, WritesAnEpubContainerWithMimetypeFirstAndStored)
{
    QTemporaryDir package;
    ASSERT_TRUE(WriteBytes(package.filePath(QStringLiteral("mimetype")), "application/epub+zip"));
    ASSERT_TRUE(WriteBytes(package.filePath(QStringLiteral("META-INF/container.xml")), "<container/>"));
    // A 5000-byte member gives the archive real content after the header; only the mimetype
    // entry's storage method is checked.
    ASSERT_TRUE(WriteBytes(package.filePath(QStringLiteral("OEBPS/part0.html")), QByteArray(5000, 'a')));
    ASSERT_TRUE(WriteBytes(package.filePath(QStringLiteral("OEBPS/images/Book-1_1.jpg")), "jpeg"));
    const QString archive = package.filePath(QStringLiteral("tmppdf3.epub"));

    // The package step names mimetype last; the archive still starts with it.
    const CoreToolRun run = RunCoreTool(QStringLiteral("7z"),
                                        {QStringLiteral("a"), QStringLiteral("-tzip"), archive,
                                         package.filePath(QStringLiteral("OEBPS")), package.filePath(QStringLiteral("META-INF")),
                                         package.filePath(QStringLiteral("mimetype"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();

    // 30 is the fixed local header size, 8 the length of "mimetype" and 20 the length of
    // "application/epub+zip", so 58 bytes reach the end of the mimetype data when there is no
    // extra field and the data is stored.
    const QByteArray header = ReadBytes(archive).left(30 + 8 + 20);
    ASSERT_EQ(header.left(4), QByteArray("PK\x03\x04"));
    // The compression method sits at offset 8 of the local header; 0 means stored, uncompressed.
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 8), 0) << "stored";
    // Offset 26 holds the file name length and offset 28 the extra field length, so the name
    // starts at byte 30 and the data right after it at 38.
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 26), 8);
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 28), 0) << "no extra field";
    EXPECT_EQ(header.mid(30, 8), QByteArray("mimetype"));
    EXPECT_EQ(header.mid(38, 20), QByteArray("application/epub+zip"));

    // Folders appear with a trailing slash. OEBPS comes before META-INF as on the command line,
    // while mimetype, passed last, is moved to the front.
    EXPECT_THAT(ListArchive(archive),
                ::testing::ElementsAre("mimetype", "OEBPS/", "OEBPS/images/", "OEBPS/images/Book-1_1.jpg",
                                       "OEBPS/part0.html", "META-INF/", "META-INF/container.xml"));
    QProcess test;
    // unzip -tq tests every member's checksum quietly; exit code 0 means no errors were found.
    test.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
    test.waitForFinished();
    EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().constData();
}

TEST(Zip7, RefusesOtherCallsAndMissingMembers)
{
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("out.zip"));
    ASSERT_TRUE(WriteBytes(folder.filePath(QStringLiteral("a.txt")), "a"));
    // Four bad calls: no arguments, command x instead of a, archive type 7z instead of zip, and no
    // member after the archive.
    const QList<QStringList> usages = {
        {},
        {QStringLiteral("x"), QStringLiteral("-tzip"), archive, folder.filePath(QStringLiteral("a.txt"))},
        {QStringLiteral("a"), QStringLiteral("-t7z"), archive, folder.filePath(QStringLiteral("a.txt"))},
        {QStringLiteral("a"), QStringLiteral("-tzip"), archive},
    };
    for (const QStringList &arguments : usages) {
        const CoreToolRun run = RunCoreTool(QStringLiteral("7z"), arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_THAT(run.err.toStdString(), ::testing::HasSubstr("usage: 7z a -tzip ARCHIVE MEMBER..."));
    }
    // One good member plus one that does not exist: exit code 1, the error names the missing path,
    // and no partial archive may remain.
    const CoreToolRun missing = RunCoreTool(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), archive,
                                                                    folder.filePath(QStringLiteral("a.txt")),
                                                                    folder.filePath(QStringLiteral("gone"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.err.toStdString(), ::testing::HasSubstr("gone"));
    EXPECT_FALSE(QFile::exists(archive));
}
