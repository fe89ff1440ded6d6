/*
 * Unit tests of PageFacts, which reads a page's head facts and hidden contents list. FromText is
 * checked on whole pages for unescaping, missing parts and odd levels and targets. FactsLength is
 * checked for where the facts end. Read is checked on a file whose contents list straddles the
 * edge of the pieces it reads, and for its error text on a missing file.
 */
#include "PageFacts.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

// The contents as text, one "level target|label" per entry, so a failure shows
// every entry at once.
std::string Describe(const std::vector<PageFacts::Entry> &contents)
{
    // For example, an entry of level 2 with target a and label B gives "2 a|B\n".
    std::string text;
    for (const PageFacts::Entry &entry : contents)
        text += std::to_string(entry.level) + ' ' + entry.target + '|' + entry.label + '\n';
    return text;
}

std::string Page(const std::string &head, const std::string &body)
{
    // Builds a whole page around the given head and body text, with the head text placed after the
    // charset meta.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n" + head + "</head>\n<body>\n" + body
           + "</body>\n</html>\n";
}

// Escaped head facts, which FromText must return unescaped; for example, the title becomes Tom &
// "Jerry" <3>.
const std::string bookHead = "<title>Tom &amp; &quot;Jerry&quot; &lt;3&gt;</title>\n"
                             "<meta name=\"author\" content=\"A &amp; B\"/>\n"
                             "<meta name=\"dcterms.created\" content=\"2018-04\"/>\n";

struct FactsCase
{
    const char *name;
    std::string page;
    std::string title;
    std::string author;
    std::string date;
    std::string contents;
};

TEST(PageFacts, HeadAndContentsAreReadUnescaped)
{
    // The rows also show that the first title and the first author win, and that dcterms.created,
    // not date, gives the date. A data-level that is missing, zero, negative or not a number reads
    // as 1, and an href that is not a fragment gives an empty target.
    const FactsCase cases[] = {
        {"every fact", Page(bookHead, "<nav id=\"quillfold-contents\" style=\"display:none\">\n"
                                      "<a href=\"#c1\" data-level=\"1\">One</a>\n"
                                      "<a href=\"#a&amp;b&quot; &lt;c&gt;#%41\" data-level=\"2\">Tom &amp; &lt;Jerry&gt;</a>\n"
                                      "<a href=\"#é\" data-level=\"3\">Příběh 🌙</a>\n"
                                      "</nav>\n<h1 id=\"c1\">One</h1>\n"),
         "Tom & \"Jerry\" <3>", "A & B", "2018-04",
         "1 c1|One\n2 a&b\" <c>#%41|Tom & <Jerry>\n3 é|Příběh 🌙\n"},
        {"no contents", Page(bookHead, "<p>Text</p>\n"), "Tom & \"Jerry\" <3>", "A & B", "2018-04", ""},
        {"empty contents", Page("<title>T</title>\n", "<nav id=\"quillfold-contents\" style=\"display:none\">\n</nav>\n"),
         "T", "", "", ""},
        {"no head facts", Page("", "<nav id=\"quillfold-contents\" style=\"display:none\">\n"
                                   "<a href=\"#x\" data-level=\"1\">X</a>\n</nav>\n"),
         "", "", "", "1 x|X\n"},
        // Only our own list counts, and only its links.
        {"other navigation", Page("<title>T</title>\n", "<nav id=\"quillfold-contents\" style=\"display:none\">\n"
                                                        "<a href=\"#x\" data-level=\"1\">X</a>\n</nav>\n"
                                                        "<nav><a href=\"#y\" data-level=\"1\">Y</a></nav>\n"),
         "T", "", "", "1 x|X\n"},
        {"levels that are no positive number sit at the top",
         Page("", "<nav id=\"quillfold-contents\" style=\"display:none\">\n"
                  "<a href=\"#a\">A</a>\n<a href=\"#b\" data-level=\"0\">B</a>\n<a href=\"#c\" data-level=\"-2\">C</a>\n"
                  "<a href=\"#d\" data-level=\"x\">D</a>\n<a href=\"#e\" data-level=\"12\">E</a>\n</nav>\n"),
         "", "", "", "1 a|A\n1 b|B\n1 c|C\n1 d|D\n12 e|E\n"},
        {"a link that is no fragment has no target",
         Page("", "<nav id=\"quillfold-contents\" style=\"display:none\">\n<a href=\"part1.html#a\" data-level=\"1\">A</a>\n"
                  "<a data-level=\"1\">B</a>\n</nav>\n"),
         "", "", "", "1 |A\n1 |B\n"},
        {"first title and meta win", Page("<title>First</title><title>Second</title>\n"
                                          "<meta name=\"author\" content=\"A1\"/><meta name=\"author\" content=\"A2\"/>\n"
                                          "<meta name=\"date\" content=\"1999\"/><meta name=\"dcterms.created\" content=\"2018\"/>\n",
                                          ""),
         "First", "A1", "2018", ""},
    };
    for (const FactsCase &c : cases) {
        // Labels every failure in this iteration with the row's name.
        SCOPED_TRACE(c.name);
        const PageFacts facts = PageFacts::FromText(c.page);
        EXPECT_EQ(facts.title, c.title);
        EXPECT_EQ(facts.author, c.author);
        EXPECT_EQ(facts.date, c.date);
        EXPECT_EQ(Describe(facts.contents), c.contents);
    }
}

TEST(PageFacts, FactsEndWithTheContentsOrTheBodysFirstOtherElement)
{
    // npos: the text ends before the facts do.
    constexpr std::size_t more = std::string::npos;
    const std::string head = "<html><head><title>T</title></head>\n<body class=\"b\">\n";
    const std::string nav = "<nav id=\"quillfold-contents\" style=\"display:none\">\n<a href=\"#x\" data-level=\"1\">X</a>\n</nav>";
    const struct
    {
        std::string text;
        std::size_t length;
    } cases[] = {
        {head + nav + "\n<p>Text", head.size() + nav.size()},
        {head + nav.substr(0, nav.size() - 1), more},
        {head + nav.substr(0, 10), more},
        {head + "<p>Text</p>" + nav, head.size()},
        {head, more},
        {"<html><head><title>T</title></head>\n<body", more},
        {"<html><head><title>T</title>", more},
    };
    // With the nav right after the body's start tag, the facts end just after </nav>, at
    // head.size() + nav.size(). With a paragraph first, they end at head.size(), right after the
    // body's start-tag line. A nav cut short, or text that stops before the body tag is complete,
    // gives npos.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PageFacts::FactsLength(c.text), c.length);
    }
}

// The page is read in pieces of 64 KiB; the body's start tag and the contents'
// start and end may fall across two of them.
TEST(PageFacts, ReadFindsTheContentsWhereverAPieceOfTheFileEnds)
{
    constexpr std::size_t piece = 65536;
    const std::string nav = "<nav id=\"quillfold-contents\" style=\"display:none\">\n"
                            "<a href=\"#x\" data-level=\"1\">X</a>\n</nav>\n";
    // Padding inside a CSS comment in the head shifts everything after it by that many bytes
    // without changing the facts. The 200000-byte body makes the page span several pieces.
    const auto pageWithPadding = [&nav](std::size_t padding) {
        return Page("<title>T</title>\n<style>/*" + std::string(padding, ' ') + "*/</style>\n",
                    nav + std::string(200000, 'w'));
    };
    const std::string unpadded = pageWithPadding(0);
    const std::size_t navAt = unpadded.find("<nav");
    const std::size_t navEndAt = unpadded.find("</nav>");
    const std::size_t bodyAt = unpadded.find("<body");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.html"));
    // Each boundary is an offset in the unpadded page, and padding by piece - boundary moves that
    // offset to exactly 65536, the end of the first piece. For example, navAt + 1 splits "<nav"
    // right after its '<'.
    for (const std::size_t boundary : {bodyAt + 2, navAt + 1, navAt + 20, navAt + 40, navEndAt + 3, navEndAt + 6}) {
        SCOPED_TRACE(boundary);
        const std::string page = pageWithPadding(piece - boundary);
        ASSERT_TRUE(WriteBytes(path, QByteArrayView(page.data(), qsizetype(page.size()))));

        PageFacts facts;
        // An empty string means Read succeeded.
        EXPECT_EQ(PageFacts::Read(path.toStdString(), facts), "");
        EXPECT_EQ(facts.title, "T");
        EXPECT_EQ(Describe(facts.contents), "1 x|X\n");
    }
}

TEST(PageFacts, AMissingPageIsAnError)
{
    PageFacts facts;
    // On failure Read returns a message instead of an empty string; for a missing path it is the
    // system's no-such-file text.
    EXPECT_EQ(PageFacts::Read("/nonexistent/page.html", facts), "No such file or directory");
}

} // namespace
