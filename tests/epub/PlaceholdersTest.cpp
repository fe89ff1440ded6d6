/*
 * Checks that MakePlaceholders turns BookFacts into XML-escaped title-page values, and that
 * MakeCoverEntry chooses the ##Cover## value by looking at the files in a folder. The cover is an
 * img tag only when exactly one file matches the first-image-of-the-first-page name. When
 * part0.html is present, that picture must also stand alone on its page. In every other case the
 * value is a text block built from the table's existing ##Title## and ##Author## values.
 */
#include "epub/Placeholders.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>

namespace {

// The fallback markup, with %1 taking the title value and %2 the author value through
// QString::arg.
const QString textBlock = "            <div id=\"titlepage\">\n"
                          "               <h1 class=\"part-title\">%1</h1>\n"
                          "               <h3 class=\"title-break\">***</h3>\n"
                          "               <h3 class=\"author\">%2</h3>\n"
                          "            </div>";

TEST(PlaceholdersTest, ValuesAreEscapedForTheTitlePage)
{
    BookFacts metaData;
    // The percent signs check that the title is copied, not used as a format string.
    metaData.title = QString::fromUtf8("Café <Noir> 100% %s");
    metaData.authors = {"Tom & \"Jerry\"", "O'Neil"};
    metaData.date = "2021";
    metaData.uuid = "AAAAAAAA_BBBB_4CCC_8DDD_EEEEEEEEEEEE";
    const PlaceholderTable placeholders = MakePlaceholders(metaData);
    // Only four keys: ##Cover## is added later by MakeCoverEntry.
    EXPECT_EQ(placeholders.size(), 4);
    EXPECT_EQ(placeholders["##Title##"], QString::fromUtf8("Café &lt;Noir&gt; 100% %s"));
    // The authors are joined with " & " before escaping, so the joining ampersand is escaped too,
    // and the apostrophe becomes &#39;.
    EXPECT_EQ(placeholders["##Author##"], "Tom &amp; &quot;Jerry&quot; &amp; O&#39;Neil");
    EXPECT_EQ(placeholders["##Date##"], "2021");
    EXPECT_EQ(placeholders["##UUID##"], "AAAAAAAA_BBBB_4CCC_8DDD_EEEEEEEEEEEE");
}

struct CoverCase
{
    const char *name;
    QStringList files;
    const char *cover; // empty: the text block
};

TEST(PlaceholdersTest, CoverIsTheOnlyFirstImageOfTheFirstPageOrElseTheTextBlock)
{
    // Traced cases: a match in a subfolder gives only the file name as src; Book-11_1 and
    // Book-1_12 do not match the page-1, image-1 pattern; two matches with different extensions
    // leave no single cover, so the text block is used.
    const CoverCase cases[] = {
        {"one image", {"Book-1_1.jpg", "Book-1_2.jpg", "Book-2_1.jpg", "part0.html"}, "Book-1_1.jpg"},
        {"one image in a subfolder", {"images/Book-1_1.png"}, "Book-1_1.png"},
        {"name needing escapes", {"Tom&Jerry-1_1.png"}, "Tom&amp;Jerry-1_1.png"},
        {"two candidates", {"Book-1_1.jpg", "Book-1_1.png"}, ""},
        {"no candidate", {"Book-11_1.jpg", "Book-1_12.jpg"}, ""},
    };
    for (const CoverCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        for (const QString &file : c.files)
            ASSERT_TRUE(WriteBytes(folder.filePath(file), ""));
        // The title already holds escaped text and a literal %2. The expected value uses a single
        // multi-argument arg call, which does not rescan the inserted title, so that %2 survives.
        PlaceholderTable placeholders = {{"##Title##", "T &amp; %2"}, {"##Author##", "A"}};
        MakeCoverEntry(placeholders, folder.path());
        const QString expected = *c.cover ? QString("<img src=\"%1\" alt=\"cover\" style=\"height: 100%\"/>").arg(c.cover)
                                          : textBlock.arg("T &amp; %2", "A");
        EXPECT_EQ(placeholders["##Cover##"], expected);
    }
}

// A book without a cover whose first page starts with a picture: the picture
// belongs to the chapter, and the title page shows the title.
TEST(PlaceholdersTest, PictureSharingTheFirstPageWithTextIsNoCover)
{
    // A picture followed only by breaks and &#160; up to the next page is a cover. A picture with
    // text after it, or with text before it, on page 1 is not.
    const std::pair<const char *, bool> cases[] = {
        {"<a id=\"page1\"></a><img src=\"Book-1_1.jpg\" alt=\"\" /><br/>&#160;<br/><a id=\"page2\"></a>Text<br/>", true},
        {"<a id=\"page1\"></a><img src=\"Book-1_1.jpg\" alt=\"\" /><br/>", true},
        {"<a id=\"page1\"></a><img src=\"Book-1_1.jpg\" alt=\"\" /><br/>Chapter One<br/><a id=\"page2\"></a>", false},
        {"<a id=\"page1\"></a><b>A</b><img src=\"Book-1_1.jpg\" alt=\"\" /><br/>", false},
    };
    for (const auto &[firstChapter, cover] : cases) {
        SCOPED_TRACE(firstChapter);
        QTemporaryDir folder;
        ASSERT_TRUE(WriteBytes(folder.filePath("Book-1_1.jpg"), ""));
        ASSERT_TRUE(WriteBytes(folder.filePath("part0.html"),
                               QByteArray("<html><body><div>\n") + firstChapter + "</div></body></html>"));
        PlaceholderTable placeholders = {{"##Title##", "T"}, {"##Author##", "A"}};
        MakeCoverEntry(placeholders, folder.path());
        EXPECT_EQ(placeholders["##Cover##"], cover ? QString("<img src=\"Book-1_1.jpg\" alt=\"cover\" style=\"height: 100%\"/>")
                                                   : textBlock.arg("T", "A"));
    }
}

TEST(PlaceholdersTest, FolderWhosePathHoldsTheMarkMatchesEveryEntry)
{
    QTemporaryDir root;
    // The folder's own path contains the -1_1. mark, so every file in it counts as a candidate.
    const QString folder = root.filePath("x-1_1.y");
    ASSERT_TRUE(WriteBytes(folder + "/only.png", ""));
    PlaceholderTable placeholders;
    MakeCoverEntry(placeholders, folder);
    // With one file, that file becomes the cover even though its name lacks the mark.
    EXPECT_EQ(placeholders["##Cover##"], "<img src=\"only.png\" alt=\"cover\" style=\"height: 100%\"/>");

    ASSERT_TRUE(WriteBytes(folder + "/second.png", ""));
    MakeCoverEntry(placeholders, folder);
    // A second file makes two candidates. The table has no title or author keys, so the text block
    // is filled with empty strings.
    EXPECT_EQ(placeholders["##Cover##"], textBlock.arg("", ""));
}

} // namespace
