/*
 * Checks that MetaData gets the title, author and date out of an HTML head. The static finders are
 * run on literal heads, and ParseFrom is run on a missing file, on a file that writes one
 * character outside the basic plane as two separately encoded UTF-16 halves, and on a page made by
 * running the converter and then pdftohtml as child processes. A fact that is absent or cannot be
 * read is expected to come back as an empty string.
 */
#include "html/MetaData.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// One row of the head table: the raw head text and the three facts it should yield, all as UTF-8.
struct HeadCase
{
    const char *head;
    const char *title;
    const char *author;
    const char *date;
};

TEST(MetaDataTest, FactsAreReadFromTheHeadInEitherCaseAndEitherMetaForm)
{
    // The rows cover several cases. Tags may be upper- or lower-case, and metas may be
    // self-closing or followed by a frameset. A title's entities are decoded, but an unknown one
    // and a bare ampersand stay. A meta's content is decoded once, so "&amp;amp;" gives "&amp;".
    // The content attribute may come before name. Spaces and printf-like characters are kept.
    // Single-quoted attributes yield no author. An empty head yields nothing.
    const HeadCase cases[] = {
        {"<TITLE>Book</TITLE><META name=\"author\" content=\"A\"><META name=\"date\" content=\"D\">", "Book", "A", "D"},
        {"<title>book</title><meta name=\"author\" content=\"a\"/>\n<meta name=\"date\" content=\"d\"/>\n"
         "</head><frameset cols=\"100,*\">",
         "book", "a", "d"},
        {"<title lang=\"en\">Tom &amp; &#34;Jerry&#34; &lt;3&gt; O&#39;Neil &#x263A; &bogus; R&D</title>"
         "<meta name=\"author\" content=\"A &amp;amp; B\"/>",
         "Tom & \"Jerry\" <3> O'Neil \u263A &bogus; R&D", "A &amp; B", ""},
        {"<title> 100% %s </title><meta content=\"A\" name=\"author\"><meta name=\"date\" content=\"\">",
         " 100% %s ", "", ""},
        {"<title>Line\none</title><meta name='author' content='A'>", "Line\none", "", ""},
        {"", "", "", ""},
    };
    for (const HeadCase &c : cases) {
        // Without the trace, a failure inside the loop would not say which head caused it.
        SCOPED_TRACE(c.head);
        const QString text = QString::fromUtf8(c.head);
        // The tag is asked for as "Title" while the rows write TITLE or title, so the lookup has
        // to ignore case.
        EXPECT_EQ(MetaData::FindTagText("Title", text), QString::fromUtf8(c.title));
        EXPECT_EQ(MetaData::FindMetaContent("author", text), QString::fromUtf8(c.author));
        EXPECT_EQ(MetaData::FindMetaContent("date", text), QString::fromUtf8(c.date));
    }
}

TEST(MetaDataTest, MissingPageLeavesEveryFactEmpty)
{
    MetaData metaData;
    // ParseFrom returns nothing to check, so only the three empty fields show that the missing
    // page was handled.
    metaData.ParseFrom("/nonexistent/Book.html");
    EXPECT_TRUE(metaData.title.isEmpty() && metaData.author.isEmpty() && metaData.date.isEmpty());
}

TEST(MetaDataTest, HalvesOfACharacterBeyondTheBasicPlaneAreJoined)
{
    QTemporaryDir folder;
    const QString page = folder.filePath("Book.html");
    // U+1F319 as the halves D83C and DF19, each in three bytes; then a plain "é".
    ASSERT_TRUE(WriteBytes(page, "<title>Moon \xED\xA0\xBC\xED\xBC\x99 \xC3\xA9</title>"));

    MetaData metaData;
    metaData.ParseFrom(page);
    // The two three-byte halves must become one surrogate pair, so the moon comes out as one
    // character; the two-byte é that follows decodes as usual.
    EXPECT_EQ(metaData.title, QString::fromUtf8("Moon 🌙 é"));
}

// Runs program in folder and gives true only if it ends within 120 s with a normal exit and code
// 0; the merged output is stored in either case for the failure message.
bool RunTool(const QString &folder, const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With TZ fixed to UTC, the date written into the PDF carries the +00:00 offset that the last
    // test expects on any machine.
    environment.insert("TZ", "UTC");
    // HOME and the cache directory point into the temporary folder, so files the tools keep there
    // go away with it.
    environment.insert("HOME", folder);
    environment.insert("XDG_CACHE_HOME", folder + "/cache");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished gives false on a timeout or a failed start, and that alone makes ok false.
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    *output = QString::fromUtf8(process.readAll());
    return ok;
}

// The real converter chain: the renderer makes a PDF with title, author and
// date from an HTML fixture, and pdftohtml writes the head page the pipeline
// reads.
TEST(MetaDataTest, FactsAreReadFromARealConverterHeadPage)
{
    QTemporaryDir folder;
    QString output;
    ASSERT_TRUE(RunTool(folder.path(), QUILLFOLD_BUILD_DIR "/core/wkhtmltopdf",
                        {QUILLFOLD_TEST_DATA "/metadata/book.html", "book.pdf"}, &output))
        << output.toStdString();
    // Given the base name Book, pdftohtml writes Book.html in the working folder, and ParseFrom
    // reads that page below.
    ASSERT_TRUE(RunTool(folder.path(), "pdftohtml", {"book.pdf", "Book"}, &output)) << output.toStdString();

    MetaData metaData;
    metaData.ParseFrom(folder.filePath("Book.html"));
    // pdftohtml writes the moon and the Fraktur letter as two UTF-16 halves each.
    EXPECT_EQ(metaData.title, QString::fromUtf8("Café Noir — Été 🌙"));
    EXPECT_EQ(metaData.author, QString::fromUtf8("Tom & Jerry O'Neil 𝔄"));
    EXPECT_EQ(metaData.date, "2021-03-04T00:00:00+00:00");
}

} // namespace
