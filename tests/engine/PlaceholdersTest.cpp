/*
 * Tests how title-page placeholder values are built. MakePlaceholders escapes the book's metadata
 * for HTML, and MakeCoverEntry fills "##Cover##" from the files under a folder. The cover is an
 * img tag when exactly one file matches the first-image mark, and otherwise the textBlock filled
 * with the table's title and author.
 */
#include "engine/Placeholders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Expected cover when no single image is found; %1 takes the table's title and %2 its author, both
// already escaped.
const QString textBlock = "            <div id=\"titlepage\">\n"
                          "               <h1 class=\"part-title\">%1</h1>\n"
                          "               <h3 class=\"title-break\">***</h3>\n"
                          "               <h3 class=\"author\">%2</h3>\n"
                          "            </div>";

// Creates an empty file, first making any missing parent folders so that paths like "images/x.png"
// work.
void Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(PlaceholdersTest, ValuesAreEscapedForTheTitlePage)
{
    MetaData metaData;
    // The '%' and "%s" must come through unchanged; only the HTML-special characters are escaped.
    metaData.title = QString::fromUtf8("Café <Noir> 100% %s");
    metaData.author = "Tom & \"Jerry\" O'Neil";
    metaData.date = "2021";
    const PlaceholderTable placeholders = MakePlaceholders(metaData, "AAAAAAAA_BBBB_4CCC_8DDD_EEEEEEEEEEEE");
    EXPECT_EQ(placeholders.size(), 4);
    EXPECT_EQ(placeholders["##Title##"], QString::fromUtf8("Café &lt;Noir&gt; 100% %s"));
    EXPECT_EQ(placeholders["##Author##"], "Tom &amp; &quot;Jerry&quot; O&#39;Neil");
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
            Touch(folder.filePath(file));
        // The title holds "%2". The expected text is filled in one pass and keeps it, so a cover
        // that filled %2 a second time would fail.
        PlaceholderTable placeholders = {{"##Title##", "T &amp; %2"}, {"##Author##", "A"}};
        MakeCoverEntry(placeholders, folder.path());
        // An empty cover string picks the text block, and the img src is the bare file name, even
        // for "images/Book-1_1.png".
        const QString expected = *c.cover ? QString("<img src=\"%1\" alt=\"cover\" style=\"height: 100%\"/>").arg(c.cover)
                                          : textBlock.arg("T &amp; %2", "A");
        EXPECT_EQ(placeholders["##Cover##"], expected);
    }
}

TEST(PlaceholdersTest, FolderWhosePathHoldsTheMarkMatchesEveryEntry)
{
    QTemporaryDir root;
    // The mark "-1_1." is in the folder's own path, so every file in it is a candidate: one file
    // gives an image, and a second file makes two candidates and the text block.
    const QString folder = root.filePath("x-1_1.y");
    Touch(folder + "/only.png");
    PlaceholderTable placeholders;
    MakeCoverEntry(placeholders, folder);
    EXPECT_EQ(placeholders["##Cover##"], "<img src=\"only.png\" alt=\"cover\" style=\"height: 100%\"/>");

    Touch(folder + "/second.png");
    MakeCoverEntry(placeholders, folder);
    // The table holds no title or author, so both slots come out empty, and the second call
    // replaces the earlier cover entry.
    EXPECT_EQ(placeholders["##Cover##"], textBlock.arg("", ""));
}

} // namespace
