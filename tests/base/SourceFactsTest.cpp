/*
 * Tests the SourceFacts XML file. Every field written comes back equal, control characters are
 * dropped and line ends become "\n". A missing or malformed file leaves the caller's facts
 * untouched, and unknown elements are skipped.
 */
#include "base/SourceFacts.h"

#include "ErrorPrinter.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a SourceFacts from its six text fields, leaving damage and every other member
// default-constructed.
SourceFacts Facts(const QString &language, const QStringList &authors, const QString &description,
                  const QStringList &subjects, const QString &publisher, const QString &isbn)
{
    SourceFacts facts;
    facts.language = language;
    facts.authors = authors;
    facts.description = description;
    facts.subjects = subjects;
    facts.publisher = publisher;
    facts.isbn = isbn;
    return facts;
}

TEST(SourceFactsTest, EveryValueComesBackAsWritten)
{
    // The cases stress the XML: markup characters and quotes, non-Latin scripts and an emoji, an
    // all-empty record, and text that looks like a CDATA end or entity references. All of it must
    // come back literally.
    const SourceFacts cases[] = {
        Facts("en", {"Tom & Jerry", "<Anon>"}, "He said \"hi\" & 'bye'\nsecond line\n\n  indented",
              {"a<b", "c&d"}, "P & \"Q\"", "978-0-00-000000-2"),
        Facts("cs", {QStringLiteral("Zoë Brontë"), QStringLiteral("山田 🚀 Hana")},
              QStringLiteral("<p>Čtení</p>\nطبع"), {QStringLiteral("Ångström")}, {}, {}),
        Facts({}, {}, {}, {}, {}, {}),
        Facts("zh", {"  spaced  "}, "]]> &amp; &#38;", {}, "tab\there", {}),
    };
    const QStringList damage = {QStringLiteral("its table of contents is damaged and was left out")};
    QTemporaryDir folder;
    const QString path = folder.filePath("book.facts");
    // Taken by value so damage can be set for each case; only the "cs" case carries a damage line.
    for (SourceFacts facts : cases) {
        facts.damage = facts.language == u"cs" ? damage : QStringList();
        ASSERT_EQ(facts.Write(path), Error());
        // Every field starts as "old", so a Read that skipped an empty field would leave "old"
        // behind and fail the check.
        SourceFacts read = Facts("old", {"old"}, "old", {"old"}, "old", "old");
        EXPECT_EQ(SourceFacts::Read(path, read), Error());
        EXPECT_EQ(read.language, facts.language);
        EXPECT_EQ(read.authors, facts.authors);
        EXPECT_EQ(read.description, facts.description);
        EXPECT_EQ(read.subjects, facts.subjects);
        EXPECT_EQ(read.publisher, facts.publisher);
        EXPECT_EQ(read.isbn, facts.isbn);
        EXPECT_EQ(read.damage, facts.damage);
    }
}

// XML cannot carry most control characters, not even as references, and its
// readers make every line end "\n".
TEST(SourceFactsTest, ControlCharactersAreDroppedAndLineEndsUnified)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("book.facts");
    // The literal is split after \x01 so that B is not read as another hex digit. \x01 and \x1F
    // vanish, while "\r\n" and a lone "\r" both become "\n", giving "xy\nz\nw".
    ASSERT_EQ(Facts("en", {QString("A\x01" "B")}, QString("x\x1Fy\r\nz\rw"), {}, {}, {}).Write(path), Error());
    SourceFacts read;
    ASSERT_EQ(SourceFacts::Read(path, read), Error());
    EXPECT_EQ(read.authors, QStringList({"AB"}));
    EXPECT_EQ(read.description, "xy\nz\nw");
}

TEST(SourceFactsTest, MissingOrBrokenFileIsReportedAndLeavesTheFactsAlone)
{
    QTemporaryDir folder;
    const SourceFacts before = Facts("en", {"A"}, {}, {}, {}, {});
    const QString missing = folder.filePath("missing.facts");
    // read starts equal to before, so the test can show that a failed Read changes nothing.
    SourceFacts read = before;
    EXPECT_EQ(SourceFacts::Read(missing, read), Error(ErrorCode::FileMissing, missing));
    EXPECT_EQ(read, before);

    const QString broken = folder.filePath("broken.facts");
    // Each is rejected as BadXml: a mismatched closing tag, a different root element, an empty
    // file and a bare &.
    const QByteArray cases[] = {"<facts><author>A</facts>", "<other/>", "", "<facts><author>A & B</author></facts>"};
    for (const QByteArray &bytes : cases) {
        ASSERT_TRUE(WriteBytes(broken, bytes));
        EXPECT_EQ(SourceFacts::Read(broken, read), Error(ErrorCode::BadXml, broken)) << bytes.toStdString();
        EXPECT_EQ(read, before);
    }
}

TEST(SourceFactsTest, UnknownElementsAreSkipped)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("book.facts");
    // An unknown element is skipped whole, and an element nested inside an author is dropped along
    // with its text, so only the direct text A remains.
    ASSERT_TRUE(WriteBytes(path, "<facts><rights>x</rights><author>A<b>old</b></author><author>B</author></facts>"));
    SourceFacts read;
    ASSERT_EQ(SourceFacts::Read(path, read), Error());
    EXPECT_EQ(read.authors, QStringList({"A", "B"}));
}

} // namespace
