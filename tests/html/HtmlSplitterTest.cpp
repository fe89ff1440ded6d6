/*
 * Tests HtmlSplitter end to end on page files. Most tests write a page file into a temporary
 * folder and run Split with the options' split input and part size limit. They then read back
 * part0.html, part1.html and so on until a number is missing, check that each part is framed by
 * the header and footer templates, and compare what lies between. The cases cover page cuts at hr
 * tags, dropped head and tail, limit boundaries, the outline page and its contents entries, link
 * rewriting, read and write errors, and large input. A real pdftohtml output is also checked for
 * well-formed parts with pugixml.
 */
#include "html/ConversionOptions.h"
#include "html/HtmlSplitter.h"

#include "ErrorPrinter.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <set>

namespace {

// Encodes as UTF-8 and turns every LF into CR LF, the form the templates take inside the part
// files. A template that already holds CR LF therefore comes out with CR CR LF.
QByteArray OnDisk(const QString &text)
{
    return text.toUtf8().replace("\n", "\r\n");
}

// The fixture shares one temporary folder between Split and Parts, so part files from an earlier
// split in the same test stay there unless a test removes them.
class HtmlSplitterTest : public ::testing::Test
{
protected:
    // Splits a page file of the given text and returns the pages of each
    // part, between header and footer.
    std::vector<QByteArray> Split(const QByteArray &input, int partSizeLimit = 102400)
    {
        // The page file sits in the same folder as the parts; Parts only looks at names of the
        // form partN.html, so it never counts it.
        options.splitInput = folder.filePath("Books.html");
        EXPECT_TRUE(WriteBytes(options.splitInput, input));
        options.partSizeLimit = partSizeLimit;
        HtmlSplitter splitter;
        // Error() is the no-error value, and the contents are copied after the split so tests can
        // check the table of contents.
        EXPECT_EQ(splitter.Split(options), Error());
        contents = splitter.contents;
        return Parts();
    }

    std::vector<QByteArray> Parts() const
    {
        const QByteArray header = OnDisk(HtmlSplitter::headerTemplate);
        const QByteArray footer = OnDisk(HtmlSplitter::footerTemplate);
        std::vector<QByteArray> parts;
        // Counting stops at the first missing number, so parts are read in order and a gap would
        // end the list.
        for (int n = 0; QFile::exists(folder.filePath(QStringLiteral("part%1.html").arg(n))); ++n) {
            const QByteArray part = ReadBytes(folder.filePath(QStringLiteral("part%1.html").arg(n)));
            EXPECT_TRUE(part.startsWith(header) && part.endsWith(footer)) << part.constData();
            // The body of a part is what lies after the header bytes and before the footer bytes.
            parts.push_back(part.mid(header.size(), part.size() - header.size() - footer.size()));
        }
        return parts;
    }

    QTemporaryDir folder;
    ConversionOptions options{"/books/Book.azw", "/out/Book.epub"};
    QList<ContentsEntry> contents;
};

TEST_F(HtmlSplitterTest, CutsPagesAtRulesAndDropsHeadAndTail)
{
    struct Case
    {
        QByteArray input;
        std::vector<QByteArray> parts;
    };
    // Pages end at each hr tag, in any case and with or without attributes or line breaks. Text
    // before the body and after the last hr is dropped. A b tag open at a cut is closed at the end
    // of its page, and the unmatched closing tag on the next page is dropped. Empty pages add
    // nothing, and input with no hr, or no input at all, still gives one empty part.
    const Case cases[] = {
        {"<html><head>H</head><body class=x>P1<br/><hr>P2<br/><hr/></body></html>", {"P1<br/>P2<br/>"}},
        {"<html><HEAD>H</HEAD><BODY>\nP1<br/>\n<HR>\nP2<br/>\n<hr\nclass=y>\n</BODY></html>", {"P1<br/>P2<br/>"}},
        {"<html><head>H</head><body>no page ends here<br/></body></html>", {""}},
        {"P1<br/><hr/>P2<br/><hr/>", {"P1<br/>P2<br/>"}},
        {"<body><b>P1<br/><hr/>P2</b><br/><hr/>", {"<b>P1<br/></b>P2<br/>"}},
        {"<body><hr/>\n<hr/>P<br/><hr/>", {"P<br/>"}},
        {"", {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Split(c.input), c.parts) << c.input.constData();
}

TEST_F(HtmlSplitterTest, StartsANewPartWhenThePageWouldReachTheLimit)
{
    const int header = HtmlSplitter::headerTemplate.toUtf8().size();
    const QByteArray first = QByteArray(95, 'a') + "<br/>";
    // The limit is header + 500 and the first page is 100 bytes. A 399-byte second page brings the
    // count to header + 499 and fits, while 400 bytes would reach the limit and starts part1.
    for (const int length : {399, 400}) {
        const QByteArray page = QByteArray(length - 5, 'b') + "<br/>";
        const auto parts = Split("<body>" + first + "<hr/>" + page + "<hr/>", header + 100 + 400);
        const std::vector<QByteArray> expected =
            length == 399 ? std::vector<QByteArray>{first + page} : std::vector<QByteArray>{first, page};
        EXPECT_EQ(parts, expected) << length;
        // Removing part1.html keeps a part left by one pass from being counted by Parts in the
        // next.
        QDir(folder.path()).remove("part1.html");
    }
}

TEST_F(HtmlSplitterTest, FirstPageAtTheLimitLeavesTheFirstPartEmpty)
{
    const QByteArray page = QByteArray(95, 'a') + "<br/>";
    const int header = HtmlSplitter::headerTemplate.toUtf8().size();
    // With the limit at header + 100, even the first 100-byte page reaches it. part0 is therefore
    // opened with only its frame, and each page gets a part of its own.
    EXPECT_EQ(Split("<body>" + page + "<hr/>" + page + "<hr/>", header + 100), (std::vector<QByteArray>{"", page, page}));
}

TEST_F(HtmlSplitterTest, OutlinePageIsNotWrittenAndCannotStartAPart)
{
    const int header = HtmlSplitter::headerTemplate.toUtf8().size();
    // The anchor named outline and everything up to its hr form the outline page. It is not
    // written, and its list becomes the contents entries. The limit of header + 30 leaves room for
    // the 26-byte first page only, so a written outline page would have opened part1.
    const auto parts = Split("<body><a name=1></a>One<br/>\n<hr/>\n"
                             "<a name=\"outline\"></a><h1>Document Outline</h1>\n<ul><li><a href=\"Books.html#1\">One</a></li></ul>\n"
                             "<hr/>\n</body></html>",
                             header + 30);
    EXPECT_EQ(parts, std::vector<QByteArray>{"<a id=\"page1\"></a>One<br/>"});
    ASSERT_EQ(contents.size(), 1);
    EXPECT_EQ(contents.first().label, "One");
    // The entry's Books.html#1 target is rewritten to the part holding page 1 and to its page
    // anchor, the same form as the anchor name=1 that became id page1.
    EXPECT_EQ(contents.first().target, "part0.html#page1");
}

TEST_F(HtmlSplitterTest, NoOutlineNoTableOfContents)
{
    // Without an outline page the contents list stays empty, even though the page carries an
    // anchor.
    Split("<body><a name=1></a>One<br/><hr/></body>");
    EXPECT_TRUE(contents.isEmpty());
}

TEST_F(HtmlSplitterTest, LinksIntoThePageFileFollowTheirPages)
{
    const int header = HtmlSplitter::headerTemplate.toUtf8().size();
    // At a limit of header + 100, pages 1 and 2 share part0 and page 3 goes to part1. The forward
    // link from page 1 already names part1.html, though that part is written later. A link to page
    // 9, which does not exist, loses its anchor and points at part0.html.
    const auto parts = Split("<body><a name=1></a><a href=\"Books.html#3\">on</a><br/><hr/>"
                             "<a name=2></a>two<br/><hr/>"
                             "<a name=3></a><a href=\"Books.html#1\">back</a> <a href=\"Books.html#9\">nowhere</a><br/><hr/>",
                             header + 100);
    const std::vector<QByteArray> expected = {
        "<a id=\"page1\"></a><a href=\"part1.html#page3\">on</a><br/><a id=\"page2\"></a>two<br/>",
        "<a id=\"page3\"></a><a href=\"part0.html#page1\">back</a> <a href=\"part0.html\">nowhere</a><br/>",
    };
    EXPECT_EQ(parts, expected);
}

TEST_F(HtmlSplitterTest, UnreadableInputIsReportedAndWritesNothing)
{
    // A folder as input fails to open, and a path that does not exist is reported as missing. In
    // both cases no part is written.
    options.splitInput = folder.path();
    EXPECT_EQ(HtmlSplitter().Split(options), Error(ErrorCode::OpenFailed, folder.path()));
    options.splitInput = folder.filePath("missing.html");
    EXPECT_EQ(HtmlSplitter().Split(options), Error(ErrorCode::FileMissing, options.splitInput));
    EXPECT_TRUE(Parts().empty());
}

// A chapter file that is a link to /dev/full takes its opening and refuses
// its bytes, as a disk that fills while the chapters are written.
TEST_F(HtmlSplitterTest, ChapterThatCannotBeWrittenEndsTheSplitWithItsError)
{
    const QByteArray page = "<a name=1></a>" + QByteArray(300, 'x') + "<br/>";
    // Pages of over 300 bytes against a limit of header + 400 put each page in its own part. The
    // /dev/full link is placed at part0 in one pass and at part1 in the next, and the error names
    // that file.
    for (const char *full : {"part0.html", "part1.html"}) {
        // QFile::link does not replace an existing file, so parts left by the previous pass are
        // removed first.
        QFile::remove(folder.filePath("part0.html"));
        QFile::remove(folder.filePath("part1.html"));
        ASSERT_TRUE(QFile::link("/dev/full", folder.filePath(full)));
        options.splitInput = folder.filePath("Books.html");
        ASSERT_TRUE(WriteBytes(options.splitInput, "<body>" + page + "<hr/>" + page + "<hr/>" + page + "<hr/></body>"));
        options.partSizeLimit = HtmlSplitter::headerTemplate.size() + 400;
        EXPECT_EQ(HtmlSplitter().Split(options), Error(ErrorCode::DiskFull, folder.filePath(full))) << full;
        // No part after the failing one is created, so the split stops at the first write error.
        EXPECT_FALSE(QFile::exists(folder.filePath("part2.html"))) << full;
    }
}

TEST_F(HtmlSplitterTest, PageFileLargerThanItsReadChunks)
{
    QByteArray input = "<html><body>\n";
    QByteArray expected;
    // Each page's anchor name N becomes id pageN and the hr lines disappear. The Cyrillic word
    // adds multi-byte UTF-8 to the 400 pages.
    for (int n = 1; n <= 400; ++n) {
        const QByteArray page = "<a name=" + QByteArray::number(n) + "></a>Строка " + QByteArray::number(n) + "<br/>";
        input += page + "\n<hr/>\n";
        expected += "<a id=\"page" + QByteArray::number(n) + "\"></a>Строка " + QByteArray::number(n) + "<br/>";
    }
    const auto parts = Split(input + "</body></html>");
    // At the default limit all 400 pages stay in one part, which must equal the rewritten pages in
    // order.
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], expected);
}

// The converter's own output: the sample book rendered to PDF and turned
// back into pages by pdftohtml (see tests/data/split/make-sample).
class RealPageFile : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // The page file and its image are copied side by side into the temporary folder, so image
        // sources in the parts can be checked against files there.
        const QDir data(QStringLiteral(QUILLFOLD_TEST_DATA "/split"));
        for (const char *name : {"Samples.html", "Sample-1_1.png"}) {
            ASSERT_TRUE(QFile::copy(data.filePath(name), folder.filePath(name))) << name;
        }
        ConversionOptions options(folder.filePath("Sample.azw"), folder.filePath("Sample.epub"));
        options.splitInput = folder.filePath("Samples.html");
        options.partSizeLimit = GetParam();
        ASSERT_EQ(splitter.Split(options), Error());
        // The expected headings come from the sample's source HTML, not from the page file that is
        // split.
        sourceHeadings = Headings(QString::fromUtf8(ReadBytes(data.filePath("sample.html"))));
    }

    static std::vector<std::string> Headings(const QString &source)
    {
        // The non-greedy pattern takes the inner markup of each h1 to h6 element. pugixml parses
        // that markup inside a wrapper element, and the wrapper's first text child gives the
        // heading with entities such as &amp; turned into characters.
        static const QRegularExpression heading(QStringLiteral("<h[1-6][^>]*>(.*?)</h[1-6]>"));
        std::vector<std::string> headings;
        for (const QRegularExpressionMatch &match : heading.globalMatch(source)) {
            pugi::xml_document text;
            text.load_string(("<t>" + match.captured(1) + "</t>").toStdString().c_str());
            headings.push_back(text.child("t").text().get());
        }
        return headings;
    }

    QStringList PartNames() const
    {
        QStringList names;
        for (int n = 0; QFile::exists(folder.filePath(QStringLiteral("part%1.html").arg(n))); ++n)
            names.append(QStringLiteral("part%1.html").arg(n));
        return names;
    }

    // Whether a link of the book leads to an existing file and, when it has
    // an anchor, to an element with that id.
    void ExpectResolves(const std::string &link, const std::map<std::string, std::set<std::string>> &ids) const
    {
        // A link without # names only a file that must exist. With #, the text after it must be an
        // id collected from that same file.
        const auto hash = link.find('#');
        const std::string file = link.substr(0, hash);
        EXPECT_TRUE(QFile::exists(folder.filePath(QString::fromStdString(file)))) << link;
        if (hash == std::string::npos)
            return;
        const auto part = ids.find(file);
        EXPECT_TRUE(part != ids.end() && part->second.count(link.substr(hash + 1))) << link;
    }

    QTemporaryDir folder;
    HtmlSplitter splitter;
    std::vector<std::string> sourceHeadings;
};

TEST_P(RealPageFile, ChaptersAreWellFormedAndEveryLinkResolves)
{
    const QStringList parts = PartNames();
    ASSERT_FALSE(parts.isEmpty());
    // The 1200-byte run must give more than three parts; the count is not checked at the default
    // limit.
    if (GetParam() < 102400) {
        EXPECT_GT(parts.size(), 3);
    }
    std::map<std::string, std::set<std::string>> ids;
    std::vector<std::string> links;
    std::string text;
    for (const QString &name : parts) {
        pugi::xml_document chapter;
        const pugi::xml_parse_result parsed = chapter.load_file(folder.filePath(name).toStdString().c_str());
        ASSERT_TRUE(parsed) << name.toStdString() << ": " << parsed.description() << " at " << parsed.offset;
        // Ids, links and image sources are gathered over all parts, so a link in one part can
        // resolve into another.
        for (const pugi::xpath_node &node : chapter.select_nodes("//*[@id]"))
            ids[name.toStdString()].insert(node.node().attribute("id").value());
        for (const pugi::xpath_node &node : chapter.select_nodes("//a[@href]"))
            links.push_back(node.node().attribute("href").value());
        for (const pugi::xpath_node &node : chapter.select_nodes("//img"))
            links.push_back(node.node().attribute("src").value());
        for (const pugi::xpath_node &node : chapter.select_nodes("//body//text()"))
            text += node.node().value();
    }
    // The three links counted here include image sources.
    EXPECT_EQ(links.size(), 3u);
    for (const std::string &link : links)
        ExpectResolves(link, ids);
    // The text is checked after parsing, so & and <here> appear as decoded characters, and the
    // Cyrillic phrase shows that UTF-8 text comes through.
    for (const char *words : {"Chapter Two &", "Глава третья", "ampersand <here>.", "Epilogue"})
        EXPECT_NE(text.find(words), std::string::npos) << words;

    std::vector<std::string> labels;
    for (const ContentsEntry &entry : splitter.contents) {
        labels.push_back(entry.label.toStdString());
        ExpectResolves(entry.target.toStdString(), ids);
    }
    // Every contents entry must resolve, and the labels must equal the source headings in order,
    // at both limits.
    EXPECT_EQ(labels, sourceHeadings);
}

// Runs every check once at the default limit of 102400 and once at 1200, which splits the book
// into many parts.
INSTANTIATE_TEST_SUITE_P(PartSizes, RealPageFile, ::testing::Values(102400, 1200));

}
