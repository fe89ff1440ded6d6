// A result that another book, another copy of the program or the user puts at
// the output path while a book converts is not replaced without --overwrite.

#include "EpubBook.h"
#include "Sandbox.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

const QString kBooksDir = QStringLiteral(QUILLFOLD_TEST_DATA "/books");

struct AppearingCase
{
    bool overwrite;
    const char *line; // the result line after "<state>: SOURCE"
    const char *left; // what the output path holds at the end: the EPUB, or what appeared
};

class ResultAppearsTest : public testing::TestWithParam<AppearingCase>
{
};

// The archiver writes the other result while the book is being packed.
TEST_P(ResultAppearsTest, IsReplacedOnlyWithOverwrite)
{
    Sandbox sandbox;
    const QString source = sandbox.Path(QStringLiteral("book.azw"));
    ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), source));
    const QString epub = sandbox.OutFolder() + QStringLiteral("/book.epub");
    const QString converter = sandbox.ConverterWithWrappedTool(
        QStringLiteral("7z"), "printf 'written meanwhile' >'" + QFile::encodeName(epub) + "'\nexec \"$tool\" \"$@\"\n");
    ASSERT_FALSE(converter.isEmpty());
    QStringList arguments = {QStringLiteral("--output-dir"), sandbox.OutFolder(), source};
    if (GetParam().overwrite)
        arguments.prepend(QStringLiteral("--overwrite"));

    const CommandResult result = sandbox.Run(arguments, converter);

    EXPECT_EQ(result.exitCode, GetParam().overwrite ? 0 : 1);
    const QString line = QString::fromUtf8(GetParam().line).arg(source, epub);
    EXPECT_EQ(GetParam().overwrite ? result.out : result.Failures(), line) << qPrintable(result.err);
    const QByteArray left = ReadBytes(epub);
    EXPECT_EQ(left.startsWith("PK"), QByteArray(GetParam().left) == "EPUB") << left.left(20).toStdString();
    if (QByteArray(GetParam().left) != "EPUB") {
        EXPECT_EQ(left, QByteArray(GetParam().left));
    }
    EXPECT_EQ(sandbox.OutputFiles(), QStringList{QStringLiteral("book.epub")});
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultAppearsTest,
    testing::Values(AppearingCase{false, "Failed: %1: %2 exists and was kept (--overwrite replaces it)\n",
                                  "written meanwhile"},
                    AppearingCase{true, "Finished: %1 -> %2\n", "EPUB"}),
    [](const testing::TestParamInfo<AppearingCase> &info) {
        return std::string(info.param.overwrite ? "Overwrite" : "Keep");
    });

// Two copies of the program convert one book into one folder at once: one
// result stands, whole, and the other copy says that it kept it.
TEST(ResultRaceTest, TwoConvertersIntoOneFolderNeverReplaceEachOther)
{
    Sandbox sandbox;
    const QString source = kBooksDir + QStringLiteral("/images.azw");
    const QStringList arguments = {QStringLiteral("--output-dir"), sandbox.OutFolder(), source};
    std::unique_ptr<QProcess> first(sandbox.Start(arguments));
    std::unique_ptr<QProcess> second(sandbox.Start(arguments));
    ASSERT_TRUE(first->waitForFinished(300000));
    ASSERT_TRUE(second->waitForFinished(300000));
    const CommandResult results[] = {Sandbox::Finish(*first), Sandbox::Finish(*second)};

    const QString epub = sandbox.OutFolder() + QStringLiteral("/images.epub");
    int finished = 0;
    for (const CommandResult &result : results) {
        if (result.exitCode == 0) {
            ++finished;
            EXPECT_EQ(result.out, QStringLiteral("Finished: %1 -> %2\n").arg(source, epub));
        } else {
            EXPECT_EQ(result.out, QString());
            EXPECT_TRUE(result.Failures().endsWith(QStringLiteral(": %1 exists and was kept (--overwrite replaces it)\n").arg(epub)))
                << qPrintable(result.err);
        }
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(sandbox.OutputFiles(), QStringList{QStringLiteral("images.epub")});
    EpubBook book;
    EXPECT_EQ(book.Open(epub, sandbox.Path(QStringLiteral("unpacked"))), QString());
}

// With --overwrite, two books of one name from different folders would write
// one result: the second fails instead of replacing the first.
TEST(ResultRaceTest, TwoBooksOfOneBatchNeverShareAResult)
{
    Sandbox sandbox;
    const QString first = sandbox.Path(QStringLiteral("a/x.azw"));
    const QString second = sandbox.Path(QStringLiteral("b/x.azw"));
    for (const QString &copy : {first, second}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), copy));
    }
    const QString epub = sandbox.OutFolder() + QStringLiteral("/x.epub");

    const CommandResult result =
        sandbox.Run({QStringLiteral("--overwrite"), QStringLiteral("--output-dir"), sandbox.OutFolder(), first, second});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QStringLiteral("Finished: %1 -> %2\n").arg(first, epub));
    EXPECT_EQ(result.Failures(), QStringLiteral("Failed: %1: %2 is the result of another book of this batch\n").arg(second, epub));
}

} // namespace
