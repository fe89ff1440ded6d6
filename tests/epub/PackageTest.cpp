/*
 * Builds a whole EPUB package with the writers a conversion uses, zips it and has epubcheck
 * validate it. Each case supplies book facts and whether the book has an outline and a cover
 * image, and the test adds a fresh UUID. The steps run in a fixed order. Chapters, the cover image
 * and the NCX are on disk before MakeCoverEntry scans the folder and CopyTemplates lays out the
 * package, and the OPF is written last over that layout. The zip, unzip and java programs are run
 * through QProcess, and their merged output is printed when a step fails.
 */
#include "epub/BookId.h"
#include "epub/BookFacts.h"
#include "epub/Placeholders.h"
#include "epub/NcxCreator.h"
#include "epub/OpfWriter.h"
#include "epub/TemplateFiles.h"

#include "ErrorPrinter.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The test asserts that this jar exists and fails rather than skipping when it is absent.
const QString epubcheckJar = QStringLiteral("/usr/share/java/epubcheck.jar");

// Wraps a body in an XHTML 1.1 page with CRLF line ends and a link to stylesheet.css, which the
// template step copies into the same folder.
QByteArray Chapter(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>part</title>"
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"stylesheet.css\"/></head>\r\n<body>"
           + body + "</body></html>\r\n";
}

// Runs a program in a folder; its output when it failed.
QString RunProgram(const QString &folder, const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Merging the channels lets a failure message show stderr and stdout together, in order.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    *ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // ok, set just above, is false on a timeout after 120000 ms, a crash or a non-zero exit; the
    // output is returned in every case so the caller can print it.
    return QString::fromUtf8(process.readAll());
}

struct PackageCase
{
    const char *name;
    bool withOutlineAndCover;
    BookFacts facts; // the identifier is made by the test
};

class PackageTest : public testing::TestWithParam<PackageCase>
{
protected:
    // Each test instance gets its own temporary folder, which is deleted with the fixture.
    QTemporaryDir folder;
};

// Builds a book through the package writers the way a conversion does, packs it
// like an EPUB (mimetype first and stored) and has epubcheck validate it.
TEST_P(PackageTest, PackedBookPassesEpubcheck)
{
    const PackageCase &c = GetParam();
    ASSERT_TRUE(QFile::exists(epubcheckJar)) << "epubcheck is missing; run scripts/install-deps";
    const QString package = folder.filePath("tmppdfT2");
    const QString content = package + "/OEBPS";
    ASSERT_TRUE(QDir().mkpath(content));
    ASSERT_TRUE(WriteBytes(content + "/part0.html", Chapter("<p id=\"p1\">First line<br/>\r\nSecond line<br/></p>")));
    ASSERT_TRUE(WriteBytes(content + "/part1.html", Chapter("<div id=\"p2\"><p>Third &amp; last<br/></p></div>")));
    // These two files are expected to be gone once the package is written, as the checks after the
    // OPF step confirm.
    ASSERT_TRUE(WriteBytes(content + "/Books.html", "<html><body>unsplit</body></html>"));
    ASSERT_TRUE(WriteBytes(content + "/Book.html", "<html><head><title>head page</title></head></html>"));

    BookFacts metaData = c.facts;
    // A new UUID on every run, so the identifier check sees a freshly generated value rather than
    // a fixed one.
    metaData.uuid = NewBookUuid();
    NcxCreator ncx(metaData.title, metaData.JoinedAuthors(), BookIdentifier(metaData.uuid));
    if (c.withOutlineAndCover) {
        // The name Book-1_1.png is what MakeCoverEntry takes as the first image of the first page,
        // so this case gets a cover img on the title page.
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        ASSERT_TRUE(image.save(content + "/Book-1_1.png"));
        // The ampersand in the label checks that the NCX escapes its text; epubcheck would reject
        // a bare one.
        ncx.AddNavPoint("Chapter & One", "part0.html#p1");
        ncx.AddNavPoint("Chapter Two", "part1.html#p2");
    }
    ASSERT_EQ(ncx.Save(content + "/oebps.ncx"), Error());

    PlaceholderTable placeholders = MakePlaceholders(metaData);
    // Must run after the image is saved, because the cover entry is chosen from the files present
    // in the folder.
    MakeCoverEntry(placeholders, content);
    ASSERT_EQ(TemplateFiles().CopyTemplates(placeholders, content), Error());
    ASSERT_EQ(OpfWriter(content).Write(metaData, OpfWriter::ListContentFiles(content, "Book")), Error());

    EXPECT_FALSE(QFile::exists(content + "/Books.html"));
    EXPECT_FALSE(QFile::exists(content + "/Book.html"));
    EXPECT_EQ(ReadBytes(content + "/titlepage.html").contains("<img src=\"Book-1_1.png\""), c.withOutlineAndCover);

    bool ok = false;
    // -0 stores mimetype without compression and -X leaves out extra file attributes, and it is
    // added alone so it is the archive's first entry, as EPUB requires.
    QString output = RunProgram(package, "zip", {"-X0q", "../book.epub", "mimetype"}, &ok);
    ASSERT_TRUE(ok) << output.toStdString();
    // The second call appends the remaining folders recursively to the same archive at compression
    // level 9.
    output = RunProgram(package, "zip", {"-Xrq9", "../book.epub", "META-INF", "OEBPS"}, &ok);
    ASSERT_TRUE(ok) << output.toStdString();
    output = RunProgram(folder.path(), "unzip", {"-v", "book.epub"}, &ok);
    ASSERT_TRUE(ok) << output.toStdString();
    const QStringList lines = output.split('\n');
    ASSERT_GT(lines.size(), 3);
    // In unzip -v output the first three lines are the archive name and the column headers, so
    // index 3 is the first entry; its method column must read Stored.
    EXPECT_TRUE(lines[3].contains("Stored") && lines[3].endsWith("mimetype")) << output.toStdString();

    output = RunProgram(folder.path(), "java", {"-jar", epubcheckJar, "book.epub"}, &ok);
    EXPECT_TRUE(ok) << output.toStdString();
    // Besides the exit code, the report text is searched because a non-zero exit alone does not
    // say which check failed.
    EXPECT_FALSE(output.contains("ERROR") || output.contains("FATAL")) << output.toStdString();
    // The book's identifier is a well-formed UUID name.
    EXPECT_FALSE(output.contains("OPF-085")) << output.toStdString();
}

// Three cases: a title and author full of characters that need escaping plus an outline and cover,
// empty facts, and every fact filled. The lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Books, PackageTest,
    testing::Values(PackageCase{"OutlineAndCover", true,
                                {QString::fromUtf8("Caf\u00e9 <Noir> \u2014 \u00c9t\u00e9"), {"Tom & Jerry O'Neil"},
                                 "2021-03-04T00:00:00+00:00"}},
                    PackageCase{"NoOutlineNoCoverNoFacts", false, {}},
                    PackageCase{"EveryFact", false,
                                {"T", {"A & B", QString::fromUtf8("\u00c9mile <C>")}, "2020", {}, "cs",
                                 "<p>A \"blurb\"</p>\nsecond line", {"x & y", "z"}, "P & Q", "9780000000002"}}),
    [](const testing::TestParamInfo<PackageCase> &info) { return std::string(info.param.name); });

} // namespace
