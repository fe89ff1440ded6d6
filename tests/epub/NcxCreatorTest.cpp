/*
 * Checks the NCX file that NcxCreator builds from a title, an author and an identifier. Each
 * AddNavPoint call becomes a navPoint with a numbered id, a play order and a place in the nesting
 * set by its level, and Save writes the whole document. Head and NavPoint render the expected
 * markup, and the fixture compacts the saved file before comparing.
 */
#include "epub/NcxCreator.h"

#include "ErrorPrinter.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

std::string Head(int depth)
{
    // Only dtb:depth varies between books; it follows the nesting actually built, as the level
    // cases below show.
    return "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><head>"
           "<meta name=\"dtb:uid\" content=\"urn:uuid:ID\"/>"
           "<meta name=\"epub-creator\" content=\"Pagemint (Version 0.0.1)\"/>"
           "<meta name=\"dtb:depth\" content=\"" + std::to_string(depth) + "\"/>"
           "<meta name=\"dtb:totalPageCount\" content=\"0\"/>"
           "<meta name=\"dtb:maxPageNumber\" content=\"0\"/></head>"
           "<docTitle><text>title</text></docTitle><docAuthor><text>author</text></docAuthor>";
}

const std::string head = Head(1);

// A navigation point with the points nested in it.
std::string NavPoint(int n, const std::string &label, const std::string &src, int playOrder = 0,
                     const std::string &children = {})
{
    // A playOrder of 0 stands for the entry's own number, so only entries that share an earlier
    // target pass one: NavPoint(3, "Two", ..., 2) gives id NavPoint-3 with playOrder 2.
    return "<navPoint id=\"NavPoint-" + std::to_string(n) + "\" playOrder=\"" + std::to_string(playOrder ? playOrder : n)
           + "\"><navLabel><text>"
           + label + "</text></navLabel><content src=\"" + src + "\"/>" + children + "</navPoint>";
}

class NcxCreatorTest : public testing::Test
{
protected:
    std::string Written(NcxCreator &ncx)
    {
        EXPECT_EQ(ncx.Save(path), Error());
        return CompactXml(path);
    }

    QTemporaryDir folder;
    // Declared after folder, so folder is constructed first and filePath has a real directory to
    // use.
    QString path = folder.filePath("oebps.ncx");
};

// Entries with the same target share its play order, as epubcheck requires.
TEST_F(NcxCreatorTest, EntriesGetNumberedIdsAndPlayOrdersInTheOrderAdded)
{
    NcxCreator ncx("title", "author", "urn:uuid:ID");
    ncx.AddNavPoint("One", "part0.html#p1");
    ncx.AddNavPoint("Two", "part1.html#p5");
    ncx.AddNavPoint("Two", "part1.html#p5");
    // The third entry repeats the second target: its id still advances to 3 while its play order
    // stays 2.
    EXPECT_EQ(Written(ncx), head + "<navMap>" + NavPoint(1, "One", "part0.html#p1") + NavPoint(2, "Two", "part1.html#p5")
                                + NavPoint(3, "Two", "part1.html#p5", 2) + "</navMap></ncx>");
}

// Each entry goes inside the last entry of the level above it; a level more
// than one below nests one step only. Play orders stay in the order added.
TEST_F(NcxCreatorTest, EntriesNestByTheirLevels)
{
    struct Added
    {
        const char *label;
        const char *src;
        int level;
    };
    struct Case
    {
        std::vector<Added> entries;
        std::string navMap;
        int depth;
    };
    // A request for level 4 right after level 1 lands one level down, and depth is 2 because it
    // counts the nesting built, not the level asked for. In the last case the first entry asks for
    // level 2 with nothing above it and stays at the top, and B shares A's target, so it takes
    // play order 1.
    const Case cases[] = {
        {{{"A", "a.html", 1}, {"B", "b.html", 2}, {"C", "c.html", 2}, {"D", "d.html", 1}},
         NavPoint(1, "A", "a.html", 0, NavPoint(2, "B", "b.html") + NavPoint(3, "C", "c.html"))
             + NavPoint(4, "D", "d.html"),
         2},
        {{{"A", "a.html", 1}, {"B", "b.html", 2}, {"C", "c.html", 3}, {"D", "d.html", 1}},
         NavPoint(1, "A", "a.html", 0, NavPoint(2, "B", "b.html", 0, NavPoint(3, "C", "c.html")))
             + NavPoint(4, "D", "d.html"),
         3},
        {{{"A", "a.html", 1}, {"B", "b.html", 4}, {"C", "c.html", 2}},
         NavPoint(1, "A", "a.html", 0, NavPoint(2, "B", "b.html") + NavPoint(3, "C", "c.html")), 2},
        {{{"A", "a.html", 2}, {"B", "a.html", 1}}, NavPoint(1, "A", "a.html") + NavPoint(2, "B", "a.html", 1), 1},
    };
    for (const Case &c : cases) {
        NcxCreator ncx("title", "author", "urn:uuid:ID");
        for (const Added &entry : c.entries)
            ncx.AddNavPoint(entry.label, entry.src, entry.level);
        EXPECT_EQ(Written(ncx), Head(c.depth) + "<navMap>" + c.navMap + "</navMap></ncx>");
    }
}

TEST_F(NcxCreatorTest, LabelsAndTargetsAreEscaped)
{
    NcxCreator ncx("title", "author", "urn:uuid:ID");
    ncx.AddNavPoint("Tom & <Jerry>", "a&b.html");
    // Labels escape &, < and >, and the src attribute escapes &.
    EXPECT_EQ(Written(ncx), head + "<navMap>" + NavPoint(1, "Tom &amp; &lt;Jerry&gt;", "a&amp;b.html") + "</navMap></ncx>");
}

TEST_F(NcxCreatorTest, BookWithoutEntriesPointsToItsTitlePage)
{
    NcxCreator ncx("title", "author", "urn:uuid:ID");
    // With no entries added, Save writes a single Cover entry numbered 1 that points at
    // titlepage.html.
    EXPECT_EQ(Written(ncx), head + "<navMap>" + NavPoint(1, "Cover", "titlepage.html") + "</navMap></ncx>");
}

TEST_F(NcxCreatorTest, FileIsUtf8WithADeclarationAndTheWriterIsSpentAfterSave)
{
    NcxCreator ncx("title", "author", "urn:uuid:ID");
    ncx.AddNavPoint(QString::fromUtf8("Été"), "part0.html");
    ASSERT_EQ(ncx.Save(path), Error());
    const QByteArray written = ReadBytes(path);
    // The declaration names no encoding, while the label is written as UTF-8 bytes.
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\"?>"));
    EXPECT_TRUE(written.contains("<text>\xC3\x89t\xC3\xA9</text>"));

    // Once saved, adding an entry and saving again reports no error and leaves the file's bytes as
    // they were.
    ncx.AddNavPoint("Late", "part9.html");
    EXPECT_EQ(ncx.Save(path), Error());
    EXPECT_EQ(ReadBytes(path), written);
}

// A file that is a link to /dev/full takes its opening and refuses its bytes.
TEST_F(NcxCreatorTest, FailedWriteIsReportedAndLeavesNoFile)
{
    ASSERT_TRUE(QFile::link("/dev/full", path));
    NcxCreator ncx("title", "author", "urn:uuid:ID");
    // The failed write removes the link, and the error carries DiskFull and the path.
    EXPECT_EQ(ncx.Save(path), Error(ErrorCode::DiskFull, path));
    EXPECT_FALSE(QFile::exists(path));
    const QString missing = folder.filePath("none/oebps.ncx");
    NcxCreator elsewhere("title", "author", "urn:uuid:ID");
    // A path whose directory does not exist fails on opening with FileMissing, not DiskFull.
    EXPECT_EQ(elsewhere.Save(missing), Error(ErrorCode::FileMissing, missing));
}

} // namespace
