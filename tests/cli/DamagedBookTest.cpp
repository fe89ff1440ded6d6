// Books with a damaged index record, made here from the fixture books by
// overwriting the record's "INDX" mark: a damaged table of contents costs the
// book only its table of contents, and a hybrid whose KF8 part cannot be read
// is converted from its MOBI 6 part. The result line says what was given up.

#include "EpubBook.h"
#include "Sandbox.h"
#include "SourceBook.h"
#include "TestFiles.h"
#include "TextCompare.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

const QString kBooksDir = QStringLiteral(QUILLFOLD_TEST_DATA "/books");

struct DamageCase
{
    const char *fixture;
    int record; // the index record damaged, as the record list of the PalmDB header counts
    const char *remark;
};

// The record list of a PalmDB file starts at byte 78, eight bytes a record,
// each beginning with the record's offset in the file.
QByteArray WithIndexRecordDamaged(QByteArray book, int record)
{
    const quint32 offset = qFromBigEndian<quint32>(book.constData() + 78 + 8 * record);
    if (book.mid(offset, 4) != "INDX")
        return {};
    return book.replace(offset, 4, "XXXX");
}

class DamagedBookTest : public testing::TestWithParam<DamageCase>
{
};

TEST_P(DamagedBookTest, ConvertsWithoutTheDamagedPartAndSaysSo)
{
    Sandbox sandbox;
    const QString fixture = kBooksDir + u'/' + QString::fromLatin1(GetParam().fixture);
    const QByteArray damaged = WithIndexRecordDamaged(ReadBytes(fixture), GetParam().record);
    ASSERT_FALSE(damaged.isEmpty()) << "record " << GetParam().record << " is no index record";
    const QString source = sandbox.Path(QStringLiteral("book.azw"));
    ASSERT_TRUE(WriteBytes(source, damaged));
    const QString epub = sandbox.OutFolder() + QStringLiteral("/book.epub");

    const CommandResult result = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), source});

    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
    EXPECT_EQ(result.out, QStringLiteral("Finished: %1 -> %2 (%3)\n").arg(source, epub, QString::fromLatin1(GetParam().remark)));
    SourceBook original;
    ASSERT_EQ(original.Open(fixture), QString());
    EpubBook book;
    ASSERT_EQ(book.Open(epub, sandbox.Path(QStringLiteral("unpacked"))), QString());
    EXPECT_EQ(book.title, original.title);
    EXPECT_EQ(TextCompare::FindMissingWord(TextCompare::Words(original.text), book.ChapterText(), 200), QString());
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DamagedBookTest,
    testing::Values(
        // The header of record 0 names record 3 as the contents (NCX) index.
        DamageCase{"toc.azw", 3, "its table of contents is damaged and was left out"},
        // The KF8 header names its contents index 8 records after itself, at 0.
        DamageCase{"kf8.azw", 8, "its table of contents is damaged and was left out"},
        // The KF8 part starts at record 14, behind the BOUNDARY record; its
        // skeleton index, without which its pages cannot be put together, is 6 further.
        DamageCase{"hybrid.azw", 20, "its KF8 part is damaged: converted from its MOBI 6 part"}),
    [](const testing::TestParamInfo<DamageCase> &info) {
        return std::string(info.param.fixture).substr(0, std::string(info.param.fixture).find('.'));
    });

} // namespace
