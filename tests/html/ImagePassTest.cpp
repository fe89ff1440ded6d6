/*
 * Tests ImagePass. RewriteGifSources rewrites each double-quoted, lower-case src value that ends
 * in .gif or .GIF to a JPEG name with __ before the file name, and lists the original sources.
 * JpegNameFor only adds that prefix. NormaliseImages reads a page, writes the rewritten page
 * beside it as new_ plus its name with CR LF line ends, and writes a JPEG copy of each GIF it
 * finds. ConvertGifFiles converts a list of sources taken relative to a folder.
 */
#include "html/ImagePass.h"

#include "ErrorPrinter.h"
#include "TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The trailing slash lets fixture names be appended directly.
const QString kImages = QStringLiteral(QUILLFOLD_TEST_DATA "/books/src/");

// ASSERT_TRUE needs a void function. A failed copy returns from CopyGif only and not from the
// calling test, though the test is still marked failed.
void CopyGif(const char *fixture, const QString &to)
{
    ASSERT_TRUE(WriteBytes(to, ReadBytes(kImages + QString::fromUtf8(fixture))));
}

} // namespace

TEST(ImagePass, RewriteGifSourcesPointsEachGifReferenceAtItsJpegCopy)
{
    // Each case gives the page, the page after rewriting and the sources as collected. A collected
    // source's extension is lower-cased, as in the first case. In the gifs.gif case every .gif
    // turns into .jpg, but only the last path segment gets the __ prefix.
    const struct
    {
        QByteArray page;
        QByteArray rewritten;
        QList<QByteArray> sources;
    } cases[] = {
        {R"(<img src="img/a.GIF">)", R"(<img src="img/__a.jpg">)", {"img/a.gif"}},
        {R"(<img src="pic.gif"/>)", R"(<img src="__pic.jpg"/>)", {"pic.gif"}},
        // Only the exact lower- and upper-case forms count.
        {R"(<img src="a.png"><img src="a.Gif">)", R"(<img src="a.png"><img src="a.Gif">)", {}},
        // Only a lower-case attribute in double quotes.
        {R"(<img SRC="a.gif"><img src='b.gif'>)", R"(<img SRC="a.gif"><img src='b.gif'>)", {}},
        {R"(<img src="gifs.gif/x.gif">)", R"(<img src="gifs.jpg/__x.jpg">)", {"gifs.gif/x.gif"}},
        // An unclosed value ends the pass; the rest stays.
        {R"(<img src="a.gif"> <img src="b.gif)", R"(<img src="__a.jpg"> <img src="b.gif)", {"a.gif"}},
        // Each occurrence is listed, in page order.
        {R"(src="a.gif" src="b.png" src="a.gif")", R"(src="__a.jpg" src="b.png" src="__a.jpg")", {"a.gif", "a.gif"}},
        {"<img src=\"\xc3\xa9t\xc3\xa9.gif\">", "<img src=\"__\xc3\xa9t\xc3\xa9.jpg\">", {"\xc3\xa9t\xc3\xa9.gif"}},
        // A value that is not UTF-8 stays as it is, and so does its image.
        {"<img src=\"\xff.GIF\"><img src=\"b.gif\">", "<img src=\"\xff.GIF\"><img src=\"__b.jpg\">", {"b.gif"}},
        // The search goes on after a value without a GIF, even one holding "src=\"".
        {R"(<a title="src="><img src="c.gif">)", R"(<a title="src="><img src="__c.jpg">)", {"c.gif"}},
    };
    for (const auto &c : cases) {
        QByteArray text = c.page;
        QList<QByteArray> sources;
        // The rewrite edits text in place and appends to sources, which starts empty on each pass
        // of the loop.
        ImagePass::RewriteGifSources(text, sources);
        EXPECT_EQ(text, c.rewritten) << c.page.constData();
        EXPECT_EQ(sources, c.sources) << c.page.constData();
    }
}

TEST(ImagePass, JpegNameForPutsTheMarkBeforeTheFileName)
{
    // Unlike the rewrite, JpegNameFor keeps the .gif extension. It puts the prefix only before the
    // last path segment and returns a name that is not UTF-8 unchanged.
    EXPECT_EQ(ImagePass::JpegNameFor("images/pic.gif"), "images/__pic.gif");
    EXPECT_EQ(ImagePass::JpegNameFor("pic.gif"), "__pic.gif");
    EXPECT_EQ(ImagePass::JpegNameFor("a/b/c.gif"), "a/b/__c.gif");
    EXPECT_EQ(ImagePass::JpegNameFor("\xff.gif"), "\xff.gif");
}

TEST(ImagePass, NormaliseImagesWritesTheNewPageAndTheJpegCopies)
{
    QTemporaryDir folder;
    const QString html = folder.filePath(QStringLiteral("html"));
    // One GIF has an upper-case extension and one lies in a folder named gifs.gif. Its copy is
    // expected under gifs.jpg, a folder the pass must create.
    CopyGif("chart.gif", html + QStringLiteral("/resource00001.gif"));
    // On disk with an upper-case extension, referenced with it too.
    CopyGif("lighthouse.gif", html + QStringLiteral("/img/Light.GIF"));
    CopyGif("chart.gif", html + QStringLiteral("/gifs.gif/x.gif"));
    const QString page = html + QStringLiteral("/tmpmobi5.html");
    // missing.gif has no file but is still rewritten in the page, while photo.jpg is left as it
    // is.
    ASSERT_TRUE(WriteBytes(page, "<html>\n<img src=\"resource00001.gif\"/>\n<img src=\"img/Light.GIF\"/>\n"
                                 "<img src=\"gifs.gif/x.gif\"/>\n<img src=\"missing.gif\"/>\n<img src=\"photo.jpg\"/>\n</html>\n"));

    ASSERT_EQ(ImagePass::NormaliseImages(page), Error());
    const QString written = ImagePass::NormalisedPagePath(page);
    // The new page is new_ plus the input file name, in the same folder.
    EXPECT_EQ(written, html + QStringLiteral("/new_tmpmobi5.html"));
    EXPECT_EQ(ReadBytes(written),
              "<html>\r\n<img src=\"__resource00001.jpg\"/>\r\n<img src=\"img/__Light.jpg\"/>\r\n"
              "<img src=\"gifs.jpg/__x.jpg\"/>\r\n<img src=\"__missing.jpg\"/>\r\n<img src=\"photo.jpg\"/>\r\n</html>\r\n");

    for (const char *copy : {"/__resource00001.jpg", "/img/__Light.jpg", "/gifs.jpg/__x.jpg"}) {
        const QByteArray bytes = ReadBytes(html + QString::fromUtf8(copy));
        // JPEG files begin with the bytes FF D8 FF.
        EXPECT_TRUE(bytes.startsWith("\xff\xd8\xff")) << copy << " is a JPEG";
    }
    // No copy is made for a reference without a GIF file.
    EXPECT_FALSE(QFile::exists(html + QStringLiteral("/__missing.jpg")));
    // The transparent ground of the lighthouse is white, not black.
    const QImage light(html + QStringLiteral("/img/__Light.jpg"));
    ASSERT_FALSE(light.isNull());
    EXPECT_GT(qGray(light.pixel(2, 2)), 240);
    // The input page stays.
    EXPECT_TRUE(QFile::exists(page));
}

TEST(ImagePass, NormaliseImagesKeepsCrLfAndWritesNoPageForAnUnreadableOne)
{
    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("book.html"));
    ASSERT_TRUE(WriteBytes(page, "<p>one</p>\r\n<p>two</p>\r\n"));
    ASSERT_EQ(ImagePass::NormaliseImages(page), Error());
    // A page already in CR LF is written back without a doubled CR, unlike the LF page above whose
    // line ends were expanded.
    EXPECT_EQ(ReadBytes(ImagePass::NormalisedPagePath(page)), "<p>one</p>\r\n<p>two</p>\r\n");

    const QString gone = folder.filePath(QStringLiteral("gone.html"));
    EXPECT_EQ(ImagePass::NormaliseImages(gone), Error(ErrorCode::FileMissing, gone));
    // The new page's path is derived even for an input that does not exist, and no file is written
    // there.
    EXPECT_EQ(ImagePass::NormalisedPagePath(gone), folder.filePath(QStringLiteral("new_gone.html")));
    EXPECT_FALSE(QFile::exists(ImagePass::NormalisedPagePath(gone)));
}

// A copy that is a link to /dev/full takes its opening and refuses its bytes,
// as a disk that fills during the pass.
TEST(ImagePass, NormaliseImagesReportsACopyThatCannotBeWrittenAndWritesNoPage)
{
    QTemporaryDir folder;
    CopyGif("chart.gif", folder.filePath(QStringLiteral("chart.gif")));
    const QString page = folder.filePath(QStringLiteral("book.html"));
    ASSERT_TRUE(WriteBytes(page, "<img src=\"chart.gif\"/>\n"));
    const QString copy = folder.filePath(QStringLiteral("__chart.jpg"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), copy));
    // The copy is named __chart.jpg beside the GIF. The write error names it, and no new page is
    // written, so no page points at the failed copy.
    EXPECT_EQ(ImagePass::NormaliseImages(page), Error(ErrorCode::DiskFull, copy));
    EXPECT_FALSE(QFile::exists(ImagePass::NormalisedPagePath(page)));
}

TEST(ImagePass, ConvertGifFilesWritesNothingOutsideThePageFolder)
{
    QTemporaryDir root;
    const QString html = root.filePath(QStringLiteral("html"));
    QDir().mkpath(html);
    CopyGif("chart.gif", root.filePath(QStringLiteral("outside.gif")));
    // A source that climbs out of the folder with .. gives no error, and no copy appears beside it
    // outside the folder.
    EXPECT_EQ(ImagePass::ConvertGifFiles(html, {"../outside.gif"}), Error());
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("__outside.jpg"))));
}
