#include "html/HtmlSplitter.h"
#include "html/HtmlWriter.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(writer.PartName(), "part0.html");
    EXPECT_EQ(writer.BytesWritten(), 10);
    writer.FinishPart();
    EXPECT_EQ(Part(0), "<h>\r\r\nhead\r\n</f>\r\n");
    EXPECT_FALSE(writer.HasFile());
}

TEST_F(HtmlWriterTest, CountsUtf8BytesBeforeLineEndExpansion)
{
    HtmlWriter writer(folder.path(), header, footer, 1000);
    writer.WriteText(QStringLiteral("a\nb"));
    writer.WriteText(QStringLiteral("Глава"));
    EXPECT_EQ(writer.BytesWritten(), 10 + 3 + 10);
    writer.FinishPart();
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
    HtmlWriter writer(folder.path(), header, footer, 10 + 400);
    for (const Case &c : {Case{399, false}, Case{400, true}, Case{401, true}, Case{0, false}})
        EXPECT_EQ(writer.NeedsNewPart(c.pageLength), c.newPart) << c.pageLength;
    writer.FinishPart();
    EXPECT_TRUE(writer.NeedsNewPart(0));
}

TEST_F(HtmlWriterTest, PartsAreNumberedAndEachIsFramed)
{
    HtmlWriter writer(folder.path(), header, footer, 1000);
    writer.WriteText(QStringLiteral("one"));
    writer.OpenNextPart();
    writer.OpenNextPart();
    EXPECT_EQ(writer.PartName(), "part2.html");
    EXPECT_EQ(writer.BytesWritten(), 10);
    writer.WriteText(QStringLiteral("three"));
    writer.OpenNextPart();
    EXPECT_EQ(writer.PartName(), "part3.html");
    writer.FinishPart();

    const QByteArray framed = "<h>\r\r\nhead\r\n%1</f>\r\n";
    EXPECT_EQ(Part(0), QByteArray(framed).replace("%1", "one"));
    EXPECT_EQ(Part(1), QByteArray(framed).replace("%1", ""));
    EXPECT_EQ(Part(2), QByteArray(framed).replace("%1", "three"));
    EXPECT_EQ(Part(3), QByteArray(framed).replace("%1", ""));
}

TEST_F(HtmlWriterTest, ReplacesAnOlderPartFile)
{
    ASSERT_TRUE(WriteBytes(folder.filePath("part0.html"), "an older and much longer chapter file"));
    HtmlWriter writer(folder.path(), header, footer, 1000);
    writer.FinishPart();
    EXPECT_EQ(Part(0), "<h>\r\r\nhead\r\n</f>\r\n");
}

TEST_F(HtmlWriterTest, PartThatCannotBeCreatedStillCountsItsBytes)
{
    HtmlWriter writer(folder.filePath("no such folder"), header, footer, 100);
    writer.WriteText(QStringLiteral("0123456789"));
    EXPECT_EQ(writer.BytesWritten(), 20);
    EXPECT_TRUE(writer.HasFile());
    writer.OpenNextPart();
    EXPECT_EQ(writer.PartName(), "part1.html");
    writer.FinishPart();
    EXPECT_FALSE(QDir(folder.filePath("no such folder")).exists());
}

TEST(ChapterHeader, StartsWithTheHtmlTagAndEndsInsideTheBody)
{
    QTemporaryDir folder;
    HtmlWriter writer(folder.path(), HtmlSplitter::headerTemplate, HtmlSplitter::footerTemplate, 102400);
    EXPECT_EQ(writer.BytesWritten(), 216);
    writer.FinishPart();
    const QByteArray bytes = ReadBytes(folder.filePath("part0.html"));
    EXPECT_TRUE(bytes.startsWith("<html  xmlns=\"http://www.w3.org/1999/xhtml\">\r\r\n<head>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("<link href=\"stylesheet.css\" type=\"text/css\" rel=\"stylesheet\"/>\r\n</head><body><div>\r\n"
                               "</div></body>\r\n</html>\r\n"))
        << bytes.constData();
}

}
