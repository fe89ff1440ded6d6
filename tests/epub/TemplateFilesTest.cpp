#include "epub/TemplateFiles.h"

#include "epub/BookId.h"
#include "epub/NcxCreator.h"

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

    QString Template(const QString &name) const { return TemplateFiles().TemplatePath(name); }

    QTemporaryDir folder;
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
    EXPECT_EQ(TemplateFiles::TemplateFolder(), QString(QUILLFOLD_BUILD_DIR "/core/Template"));
    EXPECT_EQ(TemplateFiles().TemplatePath("mimetype"), QString(QUILLFOLD_BUILD_DIR "/core/Template/mimetype"));
}

TEST_F(TemplateFilesTest, FillTemplateReplacesEveryKeyAndWritesAsciiWithReferences)
{
    const TemplateFiles templates(templateFolder);
    const PlaceholderTable placeholders = {{"##Title##", QString::fromUtf8("Caf\u00e9 \U0001F600 100%s")}, {"##Author##", "A"}};
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"<h1>##Title##</h1><p>##Title## by ##Author##</p>",
         "<h1>Caf&#233; &#128512; 100%s</h1><p>Caf&#233; &#128512; 100%s by A</p>"},
        {"no keys here, ##title## stays\r\n", "no keys here, ##title## stays\r\n"},
        {"", ""},
    };
    for (const auto &[templateText, written] : cases) {
        ASSERT_TRUE(WriteBytes(templates.TemplatePath("page.html"), templateText));
        templates.FillTemplate(placeholders, "page.html", content + "/page.html");
        EXPECT_EQ(ReadBytes(content + "/page.html"), written);
    }
    templates.FillTemplate(placeholders, "missing.html", content + "/page.html");
    EXPECT_TRUE(QFile::exists(content + "/page.html"));
    EXPECT_EQ(ReadBytes(content + "/page.html"), "");
}

TEST_F(TemplateFilesTest, CopyTemplatesLaysOutThePackage)
{
    ASSERT_TRUE(QDir().mkpath(folder.filePath("book/META-INF")));
    ASSERT_TRUE(WriteBytes(folder.filePath("book/META-INF/container.xml"), "old"));
    ASSERT_TRUE(WriteBytes(content + "/part0.html", "x"));
    ASSERT_TRUE(WriteBytes(content + "/Books.html", "unsplit"));
    NcxCreator("T", "A", BookIdentifier("ID")).Save(content + "/oebps.ncx");

    TemplateFiles templates;
    PlaceholderTable placeholders = {{"##Title##", "T &amp; U"}, {"##Author##", "A"}, {"##Date##", ""}, {"##UUID##", "ID"}};
    placeholders.insert("##Cover##", "<p>cover</p>");
    templates.CopyTemplates(placeholders, content, "Book");

    EXPECT_EQ(ReadBytes(folder.filePath("book/mimetype")), "application/epub+zip");
    EXPECT_EQ(ReadBytes(folder.filePath("book/META-INF/container.xml")), ReadBytes(Template("container.xml")));
    for (const char *name : {"stylesheet.css", "titlepage.css"})
        EXPECT_EQ(ReadBytes(content + "/" + name), ReadBytes(Template(name))) << name;
    EXPECT_FALSE(QFile::exists(content + "/Books.html"));

    const QByteArray titlePage = ReadBytes(content + "/titlepage.html");
    EXPECT_TRUE(titlePage.contains("<title>T &amp; U</title>")) << titlePage.constData();
    EXPECT_TRUE(titlePage.contains("<p>cover</p>"));
    EXPECT_FALSE(titlePage.contains("##"));

    const std::string package = CompactXml(content + "/oebps.opf");
    EXPECT_NE(package.find("<item href=\"oebps.ncx\" id=\"ncx\""), std::string::npos) << package;
    EXPECT_NE(package.find("<item href=\"part0.html\" id=\"part0\""), std::string::npos);
    EXPECT_NE(package.find("<spine toc=\"ncx\"><itemref idref=\"titlepage\"/><itemref idref=\"part0\"/></spine>"),
              std::string::npos);
}

TEST_F(TemplateFilesTest, ExistingTableOfContentsIsKept)
{
    NcxCreator ncx("title", "author", BookIdentifier("ID"));
    ncx.AddNavPoint("One", "part0.html");
    ncx.Save(content + "/oebps.ncx");
    const QByteArray written = ReadBytes(content + "/oebps.ncx");
    TemplateFiles().CopyTemplates({{"##UUID##", "ID"}}, content, "Book");
    EXPECT_EQ(ReadBytes(content + "/oebps.ncx"), written);
}

} // namespace
