/*
 * Checks OpfWriter, which fills the package document oebps.opf already in a book folder with
 * metadata, manifest, spine and guide. It also checks the static helpers for item ids, media
 * types, the content file list and the spine order. Tests lay out the folder with AddFiles, then
 * call Write with BookFacts and a content list, often one produced by ListContentFiles. Write
 * reads oebps.opf from disk, so each call starts from whatever the folder holds. Results are read
 * back whole after compaction, or one element at a time printed raw through pugixml, and failures
 * come back as Error values with a code and the package path.
 */
#include "epub/OpfWriter.h"

#include "base/PathHelpers.h"

#include "ErrorPrinter.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sstream>

namespace {

// The skeleton holds a creator with both an opf:file-as and an unprefixed file-as, a date, and an
// identifier whose text is only the urn:uuid: prefix. It has no dc:language, so each expected
// metadata below shows one added after the title.
const QByteArray skeleton =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<package xmlns=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:opf=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"BookId\">\n"
    "  <metadata>\n    <dc:title>Untitled</dc:title>\n    <dc:creator opf:file-as=\"x\" file-as=\"y\">Unknown</dc:creator>\n"
    "    <dc:date>2000-01-01</dc:date>\n    <dc:identifier id=\"BookId\">urn:uuid:</dc:identifier>\n  </metadata>\n"
    "</package>\n";
// The root start tag as it reads after compaction, shared by tests that compare the whole package.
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
            // The entry's folder is made first, so names such as images/z.png can be written.
            QDir().mkpath(DirectoryOfEntry(name));
            // oebps.opf gets the skeleton, and every other name a one-byte placeholder.
            ASSERT_TRUE(WriteBytes(Path(name), name == "oebps.opf" ? skeleton : QByteArray("x")));
        }
    }

    QString DirectoryOfEntry(const QString &name) const { return QFileInfo(Path(name)).absolutePath(); }

    std::string Package() const { return CompactXml(Path("oebps.opf")); }

    // One element of the package document, without layout whitespace.
    std::string Element(const char *name) const
    {
        const QByteArray bytes = ReadBytes(Path("oebps.opf"));
        pugi::xml_document document;
        // An unparsable file yields a marker string, so the comparison fails with a readable
        // message.
        if (!document.load_buffer(bytes.constData(), bytes.size()))
            return "<unparsable file>";
        std::ostringstream out;
        // format_raw prints without indentation or newlines, so the layout the writer adds takes
        // no part in the comparison.
        document.document_element().child(name).print(out, "", pugi::format_raw);
        return out.str();
    }

    Error Write(const BookFacts &facts, const QStringList &contentList = {}) const
    {
        // A new OpfWriter rooted at the test folder is made for each call.
        return OpfWriter(folder.path()).Write(facts, contentList);
    }

    QTemporaryDir folder;
};

// An entry name, the extension ExtensionOf should find in it, and the id MakeItemId should build
// from both.
struct ItemIdCase
{
    const char *entry;
    const char *extension;
    const char *id;
};

TEST_F(OpfWriterTest, ItemIdsFollowTheExtensionAndAreValidXmlNames)
{
    // For an html extension in any case, the id is the name without it, and .ncx gives just ncx.
    // Otherwise the extension, without its dot, is joined to the name by a hyphen. Slashes and
    // spaces become underscores, dots left in the name become hyphens, and a leading digit gets an
    // underscore in front: images/a.b.png gives images_a-b-png, and 1984-1_1.jpg gives
    // _1984-1_1-jpg.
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
        EXPECT_EQ(OpfWriter::MakeItemId(c.entry, c.extension), c.id) << c.entry;
    }
    // Only a dot in the last path component counts, and only the last such dot.
    EXPECT_EQ(ExtensionOf("dir.d/file"), "");
    EXPECT_EQ(ExtensionOf("x.tar.gz"), ".gz");
}

TEST_F(OpfWriterTest, MediaTypesAreLookedUpExactly)
{
    // Matching is exact and case-sensitive, so .JPG, .opf and the empty extension all fall back to
    // text/plain.
    const std::pair<const char *, const char *> cases[] = {
        {".html", "application/xhtml+xml"}, {".jpeg", "image/jpeg"}, {".jpg", "image/jpeg"},
        {".png", "image/png"}, {".css", "text/css"}, {".ncx", "application/x-dtbncx+xml"},
        {".JPG", "text/plain"}, {".opf", "text/plain"}, {"", "text/plain"},
    };
    for (const auto &[extension, mediaType] : cases)
        EXPECT_EQ(OpfWriter::LookupMediaType(extension), mediaType) << extension;
}

TEST_F(OpfWriterTest, ContentFilesAreListedInNameOrderWithSubfoldersInPlace)
{
    AddFiles({"part2.html", "part10.html", "B.png", "images/z.png", "images/A.png", "a.css"});
    // Names sort by character without regard to case and with no numeric order, so a.css precedes
    // B.png and part10.html precedes part2.html. Files in subfolders appear as relative paths
    // among the rest.
    EXPECT_EQ(OpfWriter::ListContentFiles(folder.path(), "Book"),
              QStringList({"a.css", "B.png", "images/A.png", "images/z.png", "part10.html", "part2.html"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(OpfWriter::ListContentFiles(Path("missing"), "Book").isEmpty());
}

TEST_F(OpfWriterTest, ConverterPagesOfTheBookAreDeletedAndLeftOut)
{
    AddFiles({"MyBooks.html", "MyBook.html", "MyBook_ind.html", "mybook.html", "MyBook-1_1.png", "MyBook.htm"});
    // The .html pages carrying the book name as written, MyBooks.html, MyBook.html and
    // MyBook_ind.html, are left out, and the checks below find two of them gone from disk.
    // mybook.html differs in case and MyBook.htm in extension, so they stay, as does the image.
    EXPECT_EQ(OpfWriter::ListContentFiles(folder.path(), "MyBook"), QStringList({"MyBook-1_1.png", "MyBook.htm", "mybook.html"}));
    EXPECT_FALSE(QFile::exists(Path("MyBooks.html")));
    EXPECT_FALSE(QFile::exists(Path("MyBook_ind.html")));
    EXPECT_TRUE(QFile::exists(Path("mybook.html")));
}

TEST_F(OpfWriterTest, BookNamedLikeThePackagePagesKeepsThem)
{
    AddFiles({"part.html", "parts.html", "part0.html", "part12.html", "titlepage.html", "titlepages.html"});
    // For a book named part, part followed only by digits is kept, while part.html and parts.html
    // are removed. For titlepage, titlepage.html itself is kept and titlepages.html is removed;
    // this second call runs on the folder the first already pruned.
    EXPECT_EQ(OpfWriter::ListContentFiles(folder.path(), "part"), QStringList({"part0.html", "part12.html", "titlepage.html", "titlepages.html"}));
    EXPECT_EQ(OpfWriter::ListContentFiles(folder.path(), "titlepage"), QStringList({"part0.html", "part12.html", "titlepage.html"}));
}

TEST_F(OpfWriterTest, SpinePutsTheTitlePageFirstAndTheChaptersInReadingOrder)
{
    // Only .html files enter the spine, matched without regard to case, so a bare .html counts
    // while a file named html does not. The title page, found in any case, moves to the front.
    EXPECT_EQ(OpfWriter::ListSpineFiles({"a.css", "part0.html", "TitlePage.html", "part1.HTML", ".html", "html"}),
              QStringList({"TitlePage.html", "part0.html", "part1.HTML", ".html"}));
    // Chapters read in the order of their numbers; other pages keep their places.
    EXPECT_EQ(OpfWriter::ListSpineFiles({"a.html", "part10.html", "part100.html", "part2.html", "part9.html", "titlepage.html", "x.png"}),
              QStringList({"titlepage.html", "a.html", "part2.html", "part9.html", "part10.html", "part100.html"}));
}

TEST_F(OpfWriterTest, ManifestSpineGuideAndMetadataOfATypicalBook)
{
    AddFiles({"titlepage.html", "part0.html", "part1.html", "stylesheet.css", "titlepage.css", "oebps.opf", "oebps.ncx"});
    // Aggregate order is title, authors, date, uuid; no language is given, so und is written.
    const BookFacts facts{"T", {"A"}, "2000-01-02", "U"};
    // The skeleton's creator takes the first author in opf:file-as and as text, keeps file-as="y",
    // and gains opf:role="aut". Manifest items follow the content list, oebps.opf itself included,
    // with ids from MakeItemId and types from LookupMediaType. The spine holds only the html
    // pages, title page first, under toc="ncx".
    EXPECT_EQ(Write(facts, OpfWriter::ListContentFiles(folder.path(), "Book")), Error());
    const std::string expected =
        packageStart
        + "<metadata><dc:title>T</dc:title><dc:language>und</dc:language>"
          "<dc:creator opf:file-as=\"A\" file-as=\"y\" opf:role=\"aut\">A</dc:creator>"
          "<dc:date>2000-01-02</dc:date><dc:identifier id=\"BookId\">urn:uuid:U</dc:identifier></metadata>"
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

// The file is written as one piece: layout the way the reader of the file sees it.
TEST_F(OpfWriterTest, DocumentIsWrittenIndentedWithItsDeclaration)
{
    AddFiles({"oebps.opf", "part0.html"});
    // With no authors and no date, the skeleton's creator and date are removed. The folder has no
    // title page, yet the guide still points at titlepage.html.
    ASSERT_EQ(Write({"T", {}, "", "U"}, {"oebps.opf", "part0.html"}), Error());
    EXPECT_EQ(ReadBytes(Path("oebps.opf")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<package xmlns=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
              "xmlns:opf=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"BookId\">\n"
              "  <metadata>\n    <dc:title>T</dc:title>\n    <dc:language>und</dc:language>\n"
              "    <dc:identifier id=\"BookId\">urn:uuid:U</dc:identifier>\n  </metadata>\n"
              "  <manifest>\n"
              "    <item href=\"oebps.opf\" id=\"oebps-opf\" media-type=\"text/plain\" />\n"
              "    <item href=\"part0.html\" id=\"part0\" media-type=\"application/xhtml+xml\" />\n"
              "  </manifest>\n"
              "  <spine toc=\"ncx\">\n    <itemref idref=\"part0\" />\n  </spine>\n"
              "  <guide>\n    <reference href=\"titlepage.html\" type=\"cover\" title=\"Cover\" />\n  </guide>\n"
              "</package>\n");
}

TEST_F(OpfWriterTest, MissingPackageDocumentIsReportedAndNothingIsWritten)
{
    // The error names the package path, and no file is created there.
    EXPECT_EQ(Write(BookFacts(), {"part0.html"}), Error(ErrorCode::FileMissing, Path("oebps.opf")));
    EXPECT_FALSE(QFile::exists(Path("oebps.opf")));
}

TEST_F(OpfWriterTest, PackageDocumentThatDoesNotParseIsReportedAndLeftAlone)
{
    const QByteArray broken = "<package><metadata></package>";
    ASSERT_TRUE(WriteBytes(Path("oebps.opf"), broken));
    BookFacts metaData;
    metaData.title = "T";
    // A parse failure gives BadXml, and the file keeps its original bytes.
    EXPECT_EQ(Write(metaData, {"part0.html"}), Error(ErrorCode::BadXml, Path("oebps.opf")));
    EXPECT_EQ(ReadBytes(Path("oebps.opf")), broken);
}

TEST_F(OpfWriterTest, MetadataFillsTheSkeletonsDublinCoreElements)
{
    AddFiles({"oebps.opf"});
    BookFacts metaData;
    metaData.title = QString::fromUtf8("Café & <Noir>");
    metaData.authors = {"Tom & Jerry"};
    metaData.date = "2021-03-04T00:00:00+00:00";
    metaData.uuid = "AAAAAAAA_BBBB_4CCC_8DDD_EEEEEEEEEEEE";
    ASSERT_EQ(Write(metaData), Error());
    // Text escapes &, < and > in the title and the creator, and the opf:file-as attribute escapes
    // the &. Date and uuid are written as given, underscores in the uuid included.
    EXPECT_EQ(Element("metadata"), "<metadata><dc:title>Caf\xC3\xA9 &amp; &lt;Noir&gt;</dc:title>"
                                   "<dc:language>und</dc:language>"
                                   "<dc:creator opf:file-as=\"Tom &amp; Jerry\" file-as=\"y\" opf:role=\"aut\">Tom &amp; Jerry</dc:creator>"
                                   "<dc:date>2021-03-04T00:00:00+00:00</dc:date>"
                                   "<dc:identifier id=\"BookId\">urn:uuid:AAAAAAAA_BBBB_4CCC_8DDD_EEEEEEEEEEEE</dc:identifier>"
                                   "</metadata>");
}

TEST_F(OpfWriterTest, MetadataLeavesOutEmptyCreatorAndDate)
{
    AddFiles({"oebps.opf"});
    // With default facts the title is emptied, the creator and date elements are removed, and the
    // identifier holds only its prefix.
    ASSERT_EQ(Write(BookFacts()), Error());
    EXPECT_EQ(Element("metadata"), "<metadata><dc:title/><dc:language>und</dc:language><dc:identifier id=\"BookId\">urn:uuid:</dc:identifier></metadata>");
}

TEST_F(OpfWriterTest, SkeletonWithoutMetadataGetsItAtTheEnd)
{
    ASSERT_TRUE(WriteBytes(Path("oebps.opf"), "<package><guide/></package>"));
    // Manifest, spine, a further guide and metadata are appended after the skeleton's guide. The
    // metadata elements come out unprefixed, and the new creator declares the opf namespace
    // itself, putting opf:role before opf:file-as.
    ASSERT_EQ(Write({"T", {"A"}, "", "U"}), Error());
    // The reference goes into the first guide, the skeleton's own.
    EXPECT_EQ(Package(), "<package><guide><reference href=\"titlepage.html\" type=\"cover\" title=\"Cover\"/></guide>"
                         "<manifest/><spine toc=\"ncx\"/><guide/>"
                         "<metadata><title>T</title><language>und</language>"
                         "<creator xmlns:opf=\"http://www.idpf.org/2007/opf\" opf:role=\"aut\" opf:file-as=\"A\">A</creator><identifier>urn:uuid:U</identifier></metadata></package>");
}

struct MetadataCase
{
    const char *name;
    BookFacts facts;
    const char *metadata; // between the title and the date
};

// Every fact the book gives has its element; one it does not give has none.
TEST_F(OpfWriterTest, MetadataCarriesEveryFactOfTheBook)
{
    // A second author gets a new dc:creator right after the first, with opf:role before
    // opf:file-as; in that attribute < is escaped but > is not. Subjects each get their own
    // element after the creators, then the description with its newline kept, then the publisher.
    // With no authors, the skeleton's creator goes, and the first subject follows the language
    // directly.
    const MetadataCase cases[] = {
        {"two authors", {"T", {"A & B", QString::fromUtf8("Zo\u00eb <C>")}, "2020", "U"},
         "<dc:language>und</dc:language>"
         "<dc:creator opf:file-as=\"A &amp; B\" file-as=\"y\" opf:role=\"aut\">A &amp; B</dc:creator>"
         "<dc:creator opf:role=\"aut\" opf:file-as=\"Zo\xC3\xAB &lt;C>\">Zo\xC3\xAB &lt;C&gt;</dc:creator>"},
        {"language", {"T", {"A"}, "2020", "U", "zh-TW"},
         "<dc:language>zh-TW</dc:language>"
         "<dc:creator opf:file-as=\"A\" file-as=\"y\" opf:role=\"aut\">A</dc:creator>"},
        {"subjects, description and publisher",
         {"T", {"A"}, "2020", "U", "en", "<p>Said \"hi\"</p>\nand more", {"x & y", "z"}, "P & Q"},
         "<dc:language>en</dc:language>"
         "<dc:creator opf:file-as=\"A\" file-as=\"y\" opf:role=\"aut\">A</dc:creator>"
         "<dc:subject>x &amp; y</dc:subject><dc:subject>z</dc:subject>"
         "<dc:description>&lt;p&gt;Said \"hi\"&lt;/p&gt;\nand more</dc:description><dc:publisher>P &amp; Q</dc:publisher>"},
        {"no author", {"T", {}, "2020", "U", "cs", "D", {"s"}, "P"},
         "<dc:language>cs</dc:language><dc:subject>s</dc:subject><dc:description>D</dc:description>"
         "<dc:publisher>P</dc:publisher>"},
    };
    for (const MetadataCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Writing the skeleton again each round starts every case from the same file.
        AddFiles({"oebps.opf"});
        ASSERT_EQ(Write(c.facts), Error());
        EXPECT_EQ(Element("metadata"), std::string("<metadata><dc:title>T</dc:title>") + c.metadata
                                           + "<dc:date>2020</dc:date>"
                                             "<dc:identifier id=\"BookId\">urn:uuid:U</dc:identifier></metadata>");
    }
}

TEST_F(OpfWriterTest, IsbnIsASecondIdentifierAfterTheBooksOwn)
{
    AddFiles({"oebps.opf"});
    BookFacts facts;
    facts.uuid = "0a1b2c3d-0000-4000-8000-000000000000";
    // The ISBN becomes a second identifier after the BookId one, marked by opf:scheme and written
    // without the urn prefix.
    facts.isbn = "978-0-00-000000-2";
    ASSERT_EQ(Write(facts), Error());
    EXPECT_EQ(Element("metadata"), "<metadata><dc:title/><dc:language>und</dc:language>"
                                   "<dc:identifier id=\"BookId\">urn:uuid:0a1b2c3d-0000-4000-8000-000000000000</dc:identifier>"
                                   "<dc:identifier opf:scheme=\"ISBN\">978-0-00-000000-2</dc:identifier></metadata>");
}

TEST_F(OpfWriterTest, SkeletonsLanguageIsReplacedInPlace)
{
    ASSERT_TRUE(WriteBytes(Path("oebps.opf"),
                           "<package xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><metadata><dc:title/>"
                           "<dc:language>en</dc:language><dc:identifier/></metadata></package>"));
    // The skeleton is written once, so the second Write reads the first one's output. ar replaces
    // en in place, then an empty language replaces ar with und, and one language element remains
    // each time. The identifier without an id gets only its text.
    const std::pair<const char *, const char *> cases[] = {{"ar", "ar"}, {"", "und"}};
    for (const auto &[language, written] : cases) {
        BookFacts facts;
        facts.language = language;
        ASSERT_EQ(Write(facts), Error());
        EXPECT_EQ(Element("metadata"), std::string("<metadata><dc:title/><dc:language>") + written
                                           + "</dc:language><dc:identifier>urn:uuid:</dc:identifier></metadata>");
    }
}

} // namespace
