/*
 * Tests HtmlWriter, which writes framed parts named partN.html into a folder. OpenNextPart
 * finishes any open part, opens the next number and writes the header, WriteText appends text, and
 * FinishPart writes the footer and closes the file. On disk every LF becomes CR LF, while
 * BytesWritten counts the UTF-8 bytes of header and text before that expansion. NeedsNewPart
 * compares that count plus a page length with the limit.
 */
#include "html/HtmlSplitter.h"
#include "html/HtmlWriter.h"

#include "ErrorPrinter.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The header holds a CR LF and an LF, 10 characters in all, which is the count after opening. On
// disk its CR LF becomes CR CR LF, since every LF is expanded.
const QString header = QStringLiteral("<h>\r\nhead\n");
const QString footer = QStringLiteral("</f>\n");

class HtmlWriterTest : public ::testing::Test
{
protected:
    QByteArray Part(int number) const { return ReadBytes(folder.filePath(QStringLiteral("part%1.html").arg(number))); }

    QTemporaryDir folder;
};

TEST_F(HtmlWriterTest, FirstPartExistsWithItsHeaderBeforeAnyPage)
{
    HtmlWriter writer(folder.path(), header, footer, 1000);
    // No file is open until OpenNextPart is called.
    EXPECT_FALSE(writer.HasFile());
    ASSERT_EQ(writer.OpenNextPart(), Error());
    EXPECT_EQ(writer.PartName(), "part0.html");
    EXPECT_EQ(writer.BytesWritten(), 10);
    EXPECT_EQ(writer.FinishPart(), Error());
    EXPECT_EQ(Part(0), "<h>\r\r\nhead\r\n</f>\r\n");
    EXPECT_FALSE(writer.HasFile());
}

TEST_F(HtmlWriterTest, CountsUtf8BytesBeforeLineEndExpansion)
{
    HtmlWriter writer(folder.path(), header, footer, 1000);
    ASSERT_EQ(writer.OpenNextPart(), Error());
    EXPECT_EQ(writer.WriteText(QStringLiteral("a\nb")), Error());
    EXPECT_EQ(writer.WriteText(QStringLiteral("Глава")), Error());
    // a\nb counts 3 bytes and Глава is five two-byte characters, 10 bytes, so 10 + 3 + 10 = 23.
    // The file holds one byte more for the added CR.
    EXPECT_EQ(writer.BytesWritten(), 10 + 3 + 10);
    EXPECT_EQ(writer.FinishPart(), Error());
    // FinishPart leaves the count as it was; the footer is not counted.
    EXPECT_EQ(writer.BytesWritten(), 10 + 3 + 10);
    EXPECT_EQ(Part(0), "<h>\r\r\nhead\r\na\r\nb" + QStringLiteral("Глава").toUtf8() + "</f>\r\n");
}

TEST_F(HtmlWriterTest, NewPartWhenThePageWouldReachTheLimit)
{
    struct Case
    {
        qsizetype pageLength;
        bool newPart;
    };
    // Limit 10 + 400. Once the 10-byte header is written, a 399-byte page reaches 409 and fits,
    // but 400 would reach 410, the limit itself, and needs a new part.
    HtmlWriter writer(folder.path(), header, footer, 10 + 400);
    // With no open file, any page needs a new part, even one of length 0.
    EXPECT_TRUE(writer.NeedsNewPart(0));
    ASSERT_EQ(writer.OpenNextPart(), Error());
    for (const Case &c : {Case{399, false}, Case{400, true}, Case{401, true}, Case{0, false}})
        EXPECT_EQ(writer.NeedsNewPart(c.pageLength), c.newPart) << c.pageLength;
    EXPECT_EQ(writer.FinishPart(), Error());
    EXPECT_TRUE(writer.NeedsNewPart(0));
}

TEST_F(HtmlWriterTest, PartsAreNumberedAndEachIsFramed)
{
    HtmlWriter writer(folder.path(), header, footer, 1000);
    ASSERT_EQ(writer.OpenNextPart(), Error());
    ASSERT_EQ(writer.WriteText(QStringLiteral("one")), Error());
    ASSERT_EQ(writer.OpenNextPart(), Error());
    // Opening twice in a row finishes part1 with nothing but its frame.
    ASSERT_EQ(writer.OpenNextPart(), Error());
    EXPECT_EQ(writer.PartName(), "part2.html");
    // The count restarts at the header size for each new part.
    EXPECT_EQ(writer.BytesWritten(), 10);
    ASSERT_EQ(writer.WriteText(QStringLiteral("three")), Error());
    ASSERT_EQ(writer.OpenNextPart(), Error());
    EXPECT_EQ(writer.PartName(), "part3.html");
    ASSERT_EQ(writer.FinishPart(), Error());

    const QByteArray framed = "<h>\r\r\nhead\r\n%1</f>\r\n";
    EXPECT_EQ(Part(0), QByteArray(framed).replace("%1", "one"));
    EXPECT_EQ(Part(1), QByteArray(framed).replace("%1", ""));
    EXPECT_EQ(Part(2), QByteArray(framed).replace("%1", "three"));
    EXPECT_EQ(Part(3), QByteArray(framed).replace("%1", ""));
}

TEST_F(HtmlWriterTest, ReplacesAnOlderPartFile)
{
    // The older file is longer than the new part, so the exact match below shows it was truncated
    // rather than partly overwritten.
    ASSERT_TRUE(WriteBytes(folder.filePath("part0.html"), "an older and much longer chapter file"));
    HtmlWriter writer(folder.path(), header, footer, 1000);
    ASSERT_EQ(writer.OpenNextPart(), Error());
    ASSERT_EQ(writer.FinishPart(), Error());
    EXPECT_EQ(Part(0), "<h>\r\r\nhead\r\n</f>\r\n");
}

TEST_F(HtmlWriterTest, PartThatCannotBeCreatedIsReportedAndTakesNoText)
{
    const QString missing = folder.filePath("no such folder");
    HtmlWriter writer(missing, header, footer, 100);
    // The folder is not created: opening reports FileMissing with the part path.
    EXPECT_EQ(writer.OpenNextPart(), Error(ErrorCode::FileMissing, missing + "/part0.html"));
    EXPECT_FALSE(writer.HasFile());
    // With no file open, text is refused with WriteFailed, while FinishPart with no file returns
    // no error.
    EXPECT_EQ(writer.WriteText(QStringLiteral("0123456789")).code, ErrorCode::WriteFailed);
    EXPECT_EQ(writer.FinishPart(), Error());
    EXPECT_FALSE(QDir(missing).exists());
}

// A part that is a link to /dev/full takes its opening and refuses its bytes
// as a full disk does: the write that meets it, here the header's, says so.
TEST_F(HtmlWriterTest, FullDiskIsReportedByTheWriteThatMeetsIt)
{
    const QString full = folder.filePath("part1.html");
    ASSERT_TRUE(QFile::link("/dev/full", full));
    HtmlWriter writer(folder.path(), header, footer, 1000);
    ASSERT_EQ(writer.OpenNextPart(), Error());
    ASSERT_EQ(writer.WriteText(QStringLiteral("first part")), Error());
    // Opening part1 finishes part0 first, so part0 is complete. The header write into /dev/full
    // then fails with DiskFull, and the writer holds no file.
    EXPECT_EQ(writer.OpenNextPart(), Error(ErrorCode::DiskFull, full));
    EXPECT_FALSE(writer.HasFile());
    // Later text is refused with WriteFailed, naming the same path.
    EXPECT_EQ(writer.WriteText(QStringLiteral("second part")), Error(ErrorCode::WriteFailed, full));
    EXPECT_EQ(Part(0), "<h>\r\r\nhead\r\nfirst part</f>\r\n");
}

TEST(ChapterHeader, StartsWithTheHtmlTagAndEndsInsideTheBody)
{
    QTemporaryDir folder;
    HtmlWriter writer(folder.path(), HtmlSplitter::headerTemplate, HtmlSplitter::footerTemplate, 102400);
    ASSERT_EQ(writer.OpenNextPart(), Error());
    // The real header template is 216 bytes in UTF-8.
    EXPECT_EQ(writer.BytesWritten(), 216);
    ASSERT_EQ(writer.FinishPart(), Error());
    const QByteArray bytes = ReadBytes(folder.filePath("part0.html"));
    // The template's CR LF after the html tag becomes CR CR LF on disk, like the test header's.
    EXPECT_TRUE(bytes.startsWith("<html  xmlns=\"http://www.w3.org/1999/xhtml\">\r\r\n<head>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("<link href=\"stylesheet.css\" type=\"text/css\" rel=\"stylesheet\"/>\r\n</head><body><div>\r\n"
                               "</div></body>\r\n</html>\r\n"))
        << bytes.constData();
}

}
