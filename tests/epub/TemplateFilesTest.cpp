/*
 * Tests how TemplateFiles combines paths, finds its template folder, fills placeholders into a
 * template and lays out a package with CopyTemplates. CopyTemplates writes mimetype and
 * META-INF/container.xml above the OEBPS folder and the stylesheets, OPF and title page inside it,
 * and it leaves an existing NCX alone. It stops at the first file it cannot copy and returns that
 * file's Error. The fixture makes book/OEBPS and an empty templates folder in a temporary
 * directory. A TemplateFiles built on that folder reads templates from it, while a default one
 * reads the build's Template folder.
 */
#include "epub/TemplateFiles.h"

#include "epub/BookId.h"
#include "epub/NcxCreator.h"
#include "epub/OpfWriter.h"

#include "ErrorPrinter.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

class TemplateFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(content));
        ASSERT_TRUE(QDir().mkpath(templateFolder));
    }

    // The path of a template in the default folder, used to compare copied files byte for byte.
    QString Template(const QString &name) const { return TemplateFiles().TemplatePath(name); }

    QTemporaryDir folder;
    // Members are initialised in declaration order, so folder exists before these paths are taken
    // from it.
    QString content = folder.filePath("book/OEBPS");
    QString templateFolder = folder.filePath("templates");
};

struct CombineCase
{
    const char *base;
    const char *relative;
    const char *combined;
};

TEST_F(TemplateFilesTest, CombinePathClimbsOneFolderAtTheFirstParentReference)
{
    // Traced results: only the first parent reference climbs, so "../../mimetype" keeps its second
    // ".."; "skip/../mimetype" lands one folder above the base; a trailing slash on the base makes
    // no difference.
    const CombineCase cases[] = {
        {"/w/OEBPS", "titlepage.html", "/w/OEBPS/titlepage.html"},
        {"/w/OEBPS", "../META-INF", "/w/META-INF"},
        {"/w/OEBPS", "../META-INF/container.xml", "/w/META-INF/container.xml"},
        {"/w/OEBPS", "../../mimetype", "/w/../mimetype"},
        {"/w/OEBPS", "skip/../mimetype", "/w/mimetype"},
        {"/w/OEBPS/", "../mimetype", "/w/mimetype"},
    };
    for (const CombineCase &c : cases)
        EXPECT_EQ(TemplateFiles::CombinePath(c.base, c.relative), c.combined) << c.base << " + " << c.relative;
}

TEST_F(TemplateFilesTest, TemplateFolderLiesBesideTheExecutable)
{
    // QUILLFOLD_BUILD_DIR comes from the build, so the expected folder is core/Template under the
    // build tree.
    EXPECT_EQ(TemplateFiles::TemplateFolder(), QString(QUILLFOLD_BUILD_DIR "/core/Template"));
    EXPECT_EQ(TemplateFiles().TemplatePath("mimetype"), QString(QUILLFOLD_BUILD_DIR "/core/Template/mimetype"));
}

TEST_F(TemplateFilesTest, FillTemplateReplacesEveryKeyAndWritesAsciiWithReferences)
{
    const TemplateFiles templates(templateFolder);
    // é is written as &#233;, and the emoji as one reference to its code point, &#128512;, not two
    // surrogate halves. The "100%s" is copied as it is.
    const PlaceholderTable placeholders = {{"##Title##", QString::fromUtf8("Caf\u00e9 \U0001F600 100%s")}, {"##Author##", "A"}};
    // Keys are matched case-sensitively, so ##title## stays. CRLF is kept, and an empty template
    // gives an empty file.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"<h1>##Title##</h1><p>##Title## by ##Author##</p>",
         "<h1>Caf&#233; &#128512; 100%s</h1><p>Caf&#233; &#128512; 100%s by A</p>"},
        {"no keys here, ##title## stays\r\n", "no keys here, ##title## stays\r\n"},
        {"", ""},
    };
    for (const auto &[templateText, written] : cases) {
        ASSERT_TRUE(WriteBytes(templates.TemplatePath("page.html"), templateText));
        EXPECT_EQ(templates.FillTemplate(placeholders, "page.html", content + "/page.html"), Error());
        EXPECT_EQ(ReadBytes(content + "/page.html"), written);
    }
    // A missing template yields FileMissing with the template's path and creates no destination
    // file.
    EXPECT_EQ(templates.FillTemplate(placeholders, "missing.html", content + "/other.html"),
              Error(ErrorCode::FileMissing, templates.TemplatePath("missing.html")));
    EXPECT_FALSE(QFile::exists(content + "/other.html"));
}

TEST_F(TemplateFilesTest, CopyTemplatesLaysOutThePackage)
{
    ASSERT_TRUE(QDir().mkpath(folder.filePath("book/META-INF")));
    // A stale container.xml is replaced with the template's copy.
    ASSERT_TRUE(WriteBytes(folder.filePath("book/META-INF/container.xml"), "old"));
    ASSERT_TRUE(WriteBytes(content + "/part0.html", "x"));
    ASSERT_TRUE(WriteBytes(content + "/Books.html", "unsplit"));
    ASSERT_EQ(NcxCreator("T", "A", BookIdentifier("ID")).Save(content + "/oebps.ncx"), Error());

    TemplateFiles templates;
    // Values are inserted verbatim, so the already escaped title appears once escaped in the page.
    PlaceholderTable placeholders = {{"##Title##", "T &amp; U"}, {"##Author##", "A"}, {"##Date##", ""}, {"##UUID##", "ID"}};
    placeholders.insert("##Cover##", "<p>cover</p>");
    ASSERT_EQ(templates.CopyTemplates(placeholders, content), Error());

    EXPECT_EQ(ReadBytes(folder.filePath("book/mimetype")), "application/epub+zip");
    EXPECT_EQ(ReadBytes(folder.filePath("book/META-INF/container.xml")), ReadBytes(Template("container.xml")));
    for (const char *name : {"stylesheet.css", "titlepage.css", "oebps.opf"})
        EXPECT_EQ(ReadBytes(content + "/" + name), ReadBytes(Template(name))) << name;

    const QByteArray titlePage = ReadBytes(content + "/titlepage.html");
    EXPECT_TRUE(titlePage.contains("<title>T &amp; U</title>")) << titlePage.constData();
    EXPECT_TRUE(titlePage.contains("<p>cover</p>"));
    EXPECT_FALSE(titlePage.contains("##"));

    // The package document is then written over the files the step laid out.
    ASSERT_EQ(OpfWriter(content).Write({"T", {"A"}, "", "ID"}, OpfWriter::ListContentFiles(content, "Book")), Error());
    EXPECT_FALSE(QFile::exists(content + "/Books.html"));
    const std::string package = CompactXml(content + "/oebps.opf");
    EXPECT_NE(package.find("<item href=\"oebps.ncx\" id=\"ncx\""), std::string::npos) << package;
    EXPECT_NE(package.find("<item href=\"part0.html\" id=\"part0\""), std::string::npos);
    // The spine puts the title page before the first chapter.
    EXPECT_NE(package.find("<spine toc=\"ncx\"><itemref idref=\"titlepage\"/><itemref idref=\"part0\"/></spine>"),
              std::string::npos);
}

TEST_F(TemplateFilesTest, ExistingTableOfContentsIsKept)
{
    NcxCreator ncx("title", "author", BookIdentifier("ID"));
    ncx.AddNavPoint("One", "part0.html");
    ASSERT_EQ(ncx.Save(content + "/oebps.ncx"), Error());
    const QByteArray written = ReadBytes(content + "/oebps.ncx");
    // The table written just before comes back byte for byte unchanged.
    ASSERT_EQ(TemplateFiles().CopyTemplates({{"##UUID##", "ID"}}, content), Error());
    EXPECT_EQ(ReadBytes(content + "/oebps.ncx"), written);
}

// The first file that cannot be copied ends the step with its error: a
// missing template, or a destination that is a link to /dev/full, which takes
// its opening and refuses its bytes as a full disk does.
TEST_F(TemplateFilesTest, CopyTemplatesReportsTheFirstFileItCannotCopy)
{
    // With an empty template folder the first file attempted is container.xml, so the error names
    // that template.
    const TemplateFiles empty(templateFolder);
    EXPECT_EQ(empty.CopyTemplates({}, content), Error(ErrorCode::FileMissing, empty.TemplatePath("container.xml")));

    const TemplateFiles templates;
    for (const char *name : {"stylesheet.css", "oebps.opf", "titlepage.html"}) {
        const QString destination = content + "/" + name;
        // Each pass links one more destination to /dev/full. The files copied before it succeed,
        // and the error is DiskFull naming that destination, which is no longer there afterwards.
        ASSERT_TRUE(QFile::link("/dev/full", destination)) << name;
        EXPECT_EQ(templates.CopyTemplates({}, content), Error(ErrorCode::DiskFull, destination)) << name;
        EXPECT_FALSE(QFile::exists(destination)) << name;
    }
}

} // namespace
