#include "epub/OpfWriter.h"

#include "base/PathHelpers.h"

#include "epub/TemplateFiles.h"

#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

const QByteArray skeleton =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<package xmlns=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:opf=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"BookId\">\n"
    "  <metadata>\n    <dc:title>Untitled</dc:title>\n    <dc:creator opf:file-as=\"x\" file-as=\"y\">Unknown</dc:creator>\n"
    "    <dc:date>2000-01-01</dc:date>\n    <dc:identifier id=\"BookId\">urn:uuid:</dc:identifier>\n  </metadata>\n"
    "</package>\n";
const std::string packageStart =
    "<package xmlns=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:opf=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"BookId\">";

class OpfWriterTest : public testing::Test
{
protected:
    QString Path(const QString &name) const { return folder.filePath(name); }

    void AddFiles(const QStringList &names)
    {
        for (const QString &name : names) {
            QDir().mkpath(DirectoryOfEntry(name));
            ASSERT_TRUE(WriteBytes(Path(name), name == "oebps.opf" ? skeleton : QByteArray("x")));
        }
    }

    QString DirectoryOfEntry(const QString &name) const { return QFileInfo(Path(name)).absolutePath(); }

    std::string Package() const { return CompactXml(Path("oebps.opf")); }

    QTemporaryDir folder;
};

struct ItemIdCase
{
    const char *entry;
    const char *extension;
    const char *id;
};

TEST_F(OpfWriterTest, ItemIdsFollowTheExtensionAndAreValidXmlNames)
{
    const ItemIdCase cases[] = {
        {"part3.html", ".html", "part3"},
        {"titlepage.html", ".html", "titlepage"},
        {"Page.HTML", ".HTML", "Page"},
        {"oebps.ncx", ".ncx", "ncx"},
        {"stylesheet.css", ".css", "stylesheet-css"},
        {"oebps.opf", ".opf", "oebps-opf"},
        {"Cover.JPG", ".JPG", "Cover-JPG"},
        {"images/a.b.png", ".png", "images_a-b-png"},
        {"My Book-1_1.jpg", ".jpg", "My_Book-1_1-jpg"},
        {"1984-1_1.jpg", ".jpg", "_1984-1_1-jpg"},
        {"README", "", "README"},
    };
    for (const ItemIdCase &c : cases) {
        EXPECT_EQ(ExtensionOf(c.entry), c.extension) << c.entry;
        EXPECT_EQ(MakeItemId(c.entry, c.extension), c.id) << c.entry;
    }
    EXPECT_EQ(ExtensionOf("dir.d/file"), "");
    EXPECT_EQ(ExtensionOf("x.tar.gz"), ".gz");
}

TEST_F(OpfWriterTest, MediaTypesAreLookedUpExactly)
{
    const TemplateFiles templates;
    const std::pair<const char *, const char *> cases[] = {
        {".html", "application/xhtml+xml"}, {".jpeg", "image/jpeg"}, {".jpg", "image/jpeg"},
        {".png", "image/png"}, {".css", "text/css"}, {".ncx", "application/x-dtbncx+xml"},
        {".JPG", "text/plain"}, {".opf", "text/plain"}, {"", "text/plain"},
    };
    for (const auto &[extension, mediaType] : cases)
        EXPECT_EQ(templates.LookupMediaType(extension), mediaType) << extension;
}

TEST_F(OpfWriterTest, ContentFilesAreListedInNameOrderWithSubfoldersInPlace)
{
    AddFiles({"part2.html", "part10.html", "B.png", "images/z.png", "images/A.png", "a.css"});
    EXPECT_EQ(ListContentFiles(folder.path(), "Book"),
              QStringList({"a.css", "B.png", "images/A.png", "images/z.png", "part10.html", "part2.html"}));
    EXPECT_TRUE(ListContentFiles(Path("missing"), "Book").isEmpty());
}

TEST_F(OpfWriterTest, ConverterPagesOfTheBookAreDeletedAndLeftOut)
{
    AddFiles({"MyBooks.html", "MyBook.html", "MyBook_ind.html", "mybook.html", "MyBook-1_1.png", "MyBook.htm"});
    EXPECT_EQ(ListContentFiles(folder.path(), "MyBook"), QStringList({"MyBook-1_1.png", "MyBook.htm", "mybook.html"}));
    EXPECT_FALSE(QFile::exists(Path("MyBooks.html")));
    EXPECT_FALSE(QFile::exists(Path("MyBook_ind.html")));
    EXPECT_TRUE(QFile::exists(Path("mybook.html")));
}

TEST_F(OpfWriterTest, BookNamedLikeThePackagePagesKeepsThem)
{
    AddFiles({"part.html", "parts.html", "part0.html", "part12.html", "titlepage.html", "titlepages.html"});
    EXPECT_EQ(ListContentFiles(folder.path(), "part"), QStringList({"part0.html", "part12.html", "titlepage.html", "titlepages.html"}));
    EXPECT_EQ(ListContentFiles(folder.path(), "titlepage"), QStringList({"part0.html", "part12.html", "titlepage.html"}));
}

TEST_F(OpfWriterTest, SpinePutsTheTitlePageFirstAndTheChaptersInReadingOrder)
{
    EXPECT_EQ(ListSpineFiles({"a.css", "part0.html", "TitlePage.html", "part1.HTML", ".html", "html"}),
              QStringList({"TitlePage.html", "part0.html", "part1.HTML", ".html"}));
    // Chapters read in the order of their numbers; other pages keep their places.
    EXPECT_EQ(ListSpineFiles({"a.html", "part10.html", "part100.html", "part2.html", "part9.html", "titlepage.html", "x.png"}),
              QStringList({"titlepage.html", "a.html", "part2.html", "part9.html", "part10.html", "part100.html"}));
}

TEST_F(OpfWriterTest, ManifestSpineAndGuideOfATypicalBook)
{
    AddFiles({"titlepage.html", "part0.html", "part1.html", "stylesheet.css", "titlepage.css", "oebps.opf", "oebps.ncx"});
    TemplateFiles templates;
    const QStringList content = ListContentFiles(folder.path(), "Book");
    templates.WriteManifest(content, folder.path());
    templates.WriteSpineAndGuide(ListSpineFiles(content), folder.path());
    const std::string expected =
        packageStart
        + "<metadata><dc:title>Untitled</dc:title><dc:creator opf:file-as=\"x\" file-as=\"y\">Unknown</dc:creator>"
          "<dc:date>2000-01-01</dc:date><dc:identifier id=\"BookId\">urn:uuid:</dc:identifier></metadata>"
          "<manifest>"
          "<item href=\"oebps.ncx\" id=\"ncx\" media-type=\"application/x-dtbncx+xml\"/>"
          "<item href=\"oebps.opf\" id=\"oebps-opf\" media-type=\"text/plain\"/>"
          "<item href=\"part0.html\" id=\"part0\" media-type=\"application/xhtml+xml\"/>"
          "<item href=\"part1.html\" id=\"part1\" media-type=\"application/xhtml+xml\"/>"
          "<item href=\"stylesheet.css\" id=\"stylesheet-css\" media-type=\"text/css\"/>"
          "<item href=\"titlepage.css\" id=\"titlepage-css\" media-type=\"text/css\"/>"
          "<item href=\"titlepage.html\" id=\"titlepage\" media-type=\"application/xhtml+xml\"/>"
          "</manifest>"
          "<spine toc=\"ncx\"><itemref idref=\"titlepage\"/><itemref idref=\"part0\"/><itemref idref=\"part1\"/></spine>"
          "<guide><reference href=\"titlepage.html\" type=\"cover\" title=\"Cover\"/></guide></package>";
    EXPECT_EQ(Package(), expected);
}

TEST_F(OpfWriterTest, MissingPackageDocumentIsReportedOnceAndNothingIsWritten)
{
    QStringList messages;
    TemplateFiles::SetMessageHook([&messages](const QString &message) { messages.append(message); });
    TemplateFiles templates;
    templates.WriteManifest({"part0.html"}, folder.path());
    templates.WriteSpineAndGuide({"part0.html"}, folder.path());
    WriteOpfMetadata({}, BookFacts(), folder.path());
    TemplateFiles::SetMessageHook(nullptr);
    EXPECT_EQ(messages, QStringList("The file does not exist!\nPath: " + Path("oebps.opf")));
    EXPECT_FALSE(QFile::exists(Path("oebps.opf")));
}

TEST_F(OpfWriterTest, PackageDocumentThatDoesNotParseIsLeftAlone)
{
    const QByteArray broken = "<package><metadata></package>";
    ASSERT_TRUE(WriteBytes(Path("oebps.opf"), broken));
    TemplateFiles templates;
    templates.WriteManifest({"part0.html"}, folder.path());
    templates.WriteSpineAndGuide({"part0.html"}, folder.path());
    BookFacts metaData;
    metaData.title = "T";
    WriteOpfMetadata({}, metaData, folder.path());
    EXPECT_EQ(ReadBytes(Path("oebps.opf")), broken);
}

TEST_F(OpfWriterTest, MetadataFillsTheSkeletonsDublinCoreElements)
{
    AddFiles({"oebps.opf"});
    BookFacts metaData;
    metaData.title = QString::fromUtf8("Café & <Noir>");
    metaData.author = "Tom & Jerry";
    metaData.date = "2021-03-04T00:00:00+00:00";
    WriteOpfMetadata({{"##UUID##", "AAAAAAAA_BBBB_4CCC_8DDD_EEEEEEEEEEEE"}}, metaData, folder.path());
    EXPECT_EQ(Package(), packageStart
                             + "<metadata><dc:title>Caf\xC3\xA9 &amp; &lt;Noir&gt;</dc:title>"
                               "<dc:creator opf:file-as=\"Tom &amp; Jerry\" file-as=\"y\">Tom &amp; Jerry</dc:creator>"
                               "<dc:date>2021-03-04T00:00:00+00:00</dc:date>"
                               "<dc:identifier id=\"BookId\">urn:uuid:AAAAAAAA_BBBB_4CCC_8DDD_EEEEEEEEEEEE</dc:identifier>"
                               "</metadata></package>");
}

TEST_F(OpfWriterTest, MetadataLeavesOutEmptyCreatorAndDate)
{
    AddFiles({"oebps.opf"});
    WriteOpfMetadata({}, BookFacts(), folder.path());
    EXPECT_EQ(Package(), packageStart
                             + "<metadata><dc:title/><dc:identifier id=\"BookId\">urn:uuid:</dc:identifier></metadata></package>");
}

TEST_F(OpfWriterTest, SkeletonWithoutMetadataGetsItAtTheEnd)
{
    ASSERT_TRUE(WriteBytes(Path("oebps.opf"), "<package><guide/></package>"));
    BookFacts metaData;
    metaData.title = "T";
    metaData.author = "A";
    WriteOpfMetadata({{"##UUID##", "U"}}, metaData, folder.path());
    EXPECT_EQ(Package(), "<package><guide/><metadata><title>T</title>"
                         "<creator xmlns:opf=\"http://www.idpf.org/2007/opf\" opf:file-as=\"A\">A</creator><identifier>urn:uuid:U</identifier></metadata></package>");
}

} // namespace
