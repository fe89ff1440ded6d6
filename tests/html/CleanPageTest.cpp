/*
 * Tests CleanPage, which turns one page of converter HTML into chapter XHTML, and tests each of
 * its passes alone. The fixture points an HtmlSplitter at ConversionOptions and a temporary output
 * folder and names the split input Books.html, so links to that file count as links within the
 * book. A page that opens with the outline marker yields table-of-contents entries, resolved
 * through the splitter's anchor map, instead of text. Other pages have their anchors turned into
 * ids, tags fixed, local links and the cover image dropped, bare ampersands escaped, alt
 * attributes added, lines rebuilt and open tags closed.
 */
#include "html/CleanPage.h"
#include "html/ConversionOptions.h"
#include "html/HtmlSplitter.h"
#include "html/LineRule.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

// A plain copy of ContentsEntry that gtest can compare and print. level defaults to 1, so cases
// name it only for nested entries.
struct Entry
{
    std::string label;
    std::string src;
    int level = 1;
    bool operator==(const Entry &) const = default;
};

// Lets a failed comparison print each entry as {label, src, level}.
std::ostream &operator<<(std::ostream &out, const Entry &entry)
{
    return out << '{' << entry.label << ", " << entry.src << ", " << entry.level << '}';
}

// The splitter's state as the passes see it in the middle of a split.
class CleanPageTest : public ::testing::Test
{
protected:
    CleanPageTest()
    {
        // The splitter keeps a pointer to options; options is declared before splitter and lives
        // as long as the fixture.
        splitter.options = &options;
        splitter.outputFolder = folder.path();
        options.splitInput = folder.filePath("Books.html");
    }

    static std::vector<Entry> TableOfContents(const CleanedPage &page)
    {
        std::vector<Entry> entries;
        for (const ContentsEntry &entry : page.contents)
            entries.push_back({entry.label.toStdString(), entry.target.toStdString(), entry.level});
        return entries;
    }

    QTemporaryDir folder;
    ConversionOptions options{"/books/book.azw", "/out/book.epub"};
    HtmlSplitter splitter;
};

TEST_F(CleanPageTest, WorkedExample)
{
    // Traced: name=3 becomes id page3 and is recorded, the CRLFs go, and the img gains alt="".
    const CleanedPage page = CleanPage(
        splitter, "<a name=3></a>One line<br/>\r\nTwo<br/>\r\n<img src=\"p3.jpg\"/><br/>\r\n");
    EXPECT_EQ(page.text, "<a id=\"page3\"></a>One line<br/>Two<br/><img src=\"p3.jpg\" alt=\"\" /><br/>");
    EXPECT_EQ(page.anchors, QStringList{"3"});
}

TEST_F(CleanPageTest, WholePages)
{
    struct Case
    {
        QString page;
        QString cleaned;
    };
    // Among these cases, a lone CRLF cleans to nothing, and the control bytes 0x01, 0x0c and 0x1f
    // are removed while the tab stays.
    const Case cases[] = {
        // Without any line break the page is kept, not dropped.
        {"<a name=4></a>", "<a id=\"page4\"></a>"},
        {"<a name=4></a><b>Only a title</b>", "<a id=\"page4\"></a><b>Only a title</b>"},
        {"\r\n", ""},
        // Control characters a PDF can leave behind are not allowed in XML.
        {"A\x01\x0c\tB\x1f<br/>", "A\tB<br/>"},
        {"", ""},
        // Last line without its break gets one.
        {"<a name=3></a>One<br/>\r\nTwo", "<a id=\"page3\"></a>One<br/>Two<br/>"},
        // A tag the converter leaves open is closed on the same page.
        {"<a name=5></a><b>Bold that runs<br/>\r\non", "<a id=\"page5\"></a><b>Bold that runs<br/>on<br/></b>"},
        {"<a name=6></a>on</b> and on<br/>", "<a id=\"page6\"></a>on and on<br/>"},
        {"<A HREF=\"Books.html#2\">Link</A><br/>", "<a HREF=\"Books.html#2\">Link</a><br/>"},
        // The title page shows the cover; the page file's first page does not again.
        {"<a name=1></a><img src=\"./Book-1_1.jpg\"/><br/>\r\n", "<a id=\"page1\"></a><br/>"},
        {"<a href=\"file:///tmp/Leafbind/html/x.html\">Elsewhere</a><br/>", "Elsewhere<br/>"},
        // The rules look for lines, which are gone by the time they run.
        {"<a name=7></a><b>IV</b><br>\r\nRunning head<br>\r\nText<br/>",
         "<a id=\"page7\"></a><b>IV</b><br/>Running head<br/>Text<br/>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CleanPage(splitter, c.page).text, c.cleaned) << c.page.toStdString();
}

TEST_F(CleanPageTest, OutlinePageBecomesTheTableOfContents)
{
    splitter.anchorMap.Insert("1", "part0.html");
    splitter.anchorMap.Insert("2", "part0.html");
    splitter.anchorMap.Insert("12", "part3.html");
    // Dropped entries: one whose label is only a number, one whose page 99 is not in the map, and
    // a repeat of Chapter One. A link to #2 in the same file resolves like Books.html#2, and a web
    // link is kept as written.
    const CleanedPage page = CleanPage(splitter,
                                       "<A name=\"outline\"></A>\r\n<H1>Document Outline</H1>\r\n<ul>\r\n"
                                       "<li><A href=\"Books.html#1\">Chapter One</A>\r\n<ul>\r\n"
                                       "<li><a href=\"Books.html#2\">Tom &amp; Jerry</a></li>\r\n</ul>\r\n"
                                       "<li><a href=Books.html#12>Глава</a></li>\r\n"
                                       "<li><a href=\"Books.html#12\">12</a></li>\r\n"
                                       "<li><a href=\"Books.html#99\">Missing page</a></li>\r\n"
                                       "<li><a href=\"#2\">Same file</a></li>\r\n"
                                       "<li><a href=\"Books.html#1\">Chapter One</a></li>\r\n"
                                       "<li><a href=\"http://example.com/\">Elsewhere</a></li>\r\n</ul>\r\n");
    EXPECT_TRUE(page.text.isEmpty());
    EXPECT_TRUE(page.anchors.isEmpty());
    // Tom & Jerry sits in a nested list, so it gets level 2, and Глава returns to level 1.
    const std::vector<Entry> expected = {
        {"Chapter One", "part0.html#page1"}, {"Tom & Jerry", "part0.html#page2", 2}, {"Глава", "part3.html#page12"},
        {"Same file", "part0.html#page2"},   {"Elsewhere", "http://example.com/"},
    };
    EXPECT_EQ(TableOfContents(page), expected);
}

// Levels follow the nesting of the outline's lists; the children of an entry
// that is dropped go to the nearest kept entry above them.
TEST_F(CleanPageTest, OutlineEntriesTakeTheLevelsOfTheirLists)
{
    for (const char *anchor : {"1", "2", "3", "4"})
        splitter.anchorMap.Insert(anchor, "part0.html");
    struct Case
    {
        QString lists;
        std::vector<int> levels;
    };
    const Case cases[] = {
        {"<ul><li><a href=\"#1\">A</a></li><li><a href=\"#2\">B</a></li></ul>", {1, 1}},
        {"<ul><li><a href=\"#1\">A</a><ul><li><a href=\"#2\">B</a><ul><li><a href=\"#3\">C</a></li></ul>"
         "</li></ul></li><li><a href=\"#4\">D</a></li></ul>",
         {1, 2, 3, 1}},
        // A list that opens straight inside another still nests only one step.
        {"<UL><li><a href=\"#1\">A</a><UL>\r\n<ul class=\"x\"><li><a href=\"#2\">B</a></li></ul></UL>"
         "<li><a href=\"#3\">C</a></li></UL>",
         {1, 2, 1}},
        // Unreadable parent: its child moves up to the top.
        {"<ul><li><a href=\"#1\">A</a><ul><li><a href=\"#2\">B</a></li></ul></li>"
         "<li><a href=\"#3\">42</a><ul><li><a href=\"#4\">D</a></li></ul></li></ul>",
         {1, 2, 1}},
        // Dangling parent inside a kept one: its child stays below the kept one.
        {"<ul><li><a href=\"#1\">A</a><ul><li><a href=\"Books.html#99\">Gone</a><ul><li><a href=\"#2\">B</a></li></ul>"
         "</li><li><a href=\"#3\">C</a></li></ul></li></ul>",
         {1, 2, 2}},
    };
    for (const Case &c : cases) {
        // Each case is appended to the marker so that the page counts as an outline.
        const CleanedPage page = CleanPage(splitter, "<a name=\"outline\"></a><h1>Document Outline</h1>" + c.lists);
        std::vector<int> levels;
        for (const ContentsEntry &entry : page.contents)
            levels.push_back(entry.level);
        EXPECT_EQ(levels, c.levels) << c.lists.toStdString();
    }
}

TEST_F(CleanPageTest, OutlineWithoutLinksGivesNoEntries)
{
    const CleanedPage page = CleanPage(splitter, "<a name=\"outline\"></a><h1>Document Outline</h1>");
    EXPECT_TRUE(page.text.isEmpty());
    EXPECT_TRUE(page.contents.isEmpty());
}

TEST_F(CleanPageTest, OutlineMarkerMustOpenThePage)
{
    // The marker must start the page and is compared case-insensitively; a leading space or a
    // shortened marker fails.
    const QString marker = "<a name=\"outline\"></a><h1>document outline</h1>";
    EXPECT_TRUE(IsOutlinePage(marker, marker));
    EXPECT_TRUE(IsOutlinePage("<A NAME=\"OUTLINE\"></A><H1>Document Outline</H1><ul>", marker));
    EXPECT_FALSE(IsOutlinePage(marker.chopped(1), marker));
    EXPECT_FALSE(IsOutlinePage(" " + marker, marker));
    // With text before the marker the page is cleaned as ordinary text, and its outline anchor
    // becomes the id pageoutline.
    EXPECT_EQ(CleanPage(splitter, "x<a name=\"outline\"></a><h1>Document Outline</h1><br/>").text,
              "x<a id=\"pageoutline\"></a><h1>Document Outline</h1><br/>");
    EXPECT_TRUE(CleanPage(splitter, marker.chopped(1)).contents.isEmpty());
}

TEST(CleanPagePasses, LeadingAnchorLength)
{
    struct Case
    {
        QString text;
        int length;
    };
    // "<a name=7></a>" is 14 characters long. Text before the first anchor gives 0, and so does a
    // lone link.
    const Case cases[] = {
        {"<a name=7></a>Text", 14},
        {"<A NAME=7></A>Text", 14},
        {"<a name=7>\n</a>", 14},
        {"Text<a name=7></a>", 0},
        {"<a href=x>y</a>", 0},
        {"<a href=x>y</a><a name=2></a>", 29},
        {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LeadingAnchorLength(c.text), c.length) << c.text.toStdString();
}

TEST(CleanPagePasses, LineRules)
{
    // A page's running head is the number and a text line in either order, each ending in
    // <br>\r\n.
    const LineRule top{true, 2, "(<b>[IVX0-9]*?</b><br>\r\n[^<]*?<br>\r\n)|([^<]*?<br>\r\n<b>[IVX0-9]*?</b><br>\r\n)"};
    const LineRule bottom{true, 1, "<b>[IVX0-9]*?</b><br>"};
    const QString anchor = "<a name=1></a>";
    const QString head = "<b>IV</b><br>\r\nRunning head<br>\r\n";
    // The head is found after a leading anchor, and also after a leading image line.
    EXPECT_EQ(RemoveTopLines(anchor + head + "Text<br>\r\n", top), anchor + "Text<br>\r\n");
    EXPECT_EQ(RemoveTopLines("Running head<br>\r\n<b>12</b><br>\r\nText", top), "Text");
    EXPECT_EQ(RemoveTopLines(anchor + "Text<br>\r\nMore<br>\r\nEnd", top), anchor + "Text<br>\r\nMore<br>\r\nEnd");
    EXPECT_EQ(RemoveTopLines(anchor + "<img src=a/><br>\r\n" + head + "Text", top),
              anchor + "<img src=a/><br>\r\nText");
    // With the second field set to 0, nothing is removed.
    EXPECT_EQ(RemoveTopLines(anchor + head, LineRule{true, 0, top.pattern}), anchor + head);
    // The head pattern needs the trailing CRLF, so a bare number line does not match.
    EXPECT_EQ(RemoveTopLines("<b>IV</b><br>", top), "<b>IV</b><br>");

    EXPECT_EQ(RemoveBottomLines("Text<br>\r\n<b>12</b><br>", bottom), "Text<br>\r\n");
    EXPECT_EQ(RemoveBottomLines("Text<br>\r\n<b>12</b><br>\r\n", bottom), "Text<br>\r\n");
    EXPECT_EQ(RemoveBottomLines("Text<br>\r\nMore text<br>", bottom), "Text<br>\r\nMore text<br>");
    // A page holding nothing but the page number keeps it.
    EXPECT_EQ(RemoveBottomLines("<b>12</b><br>", bottom), "<b>12</b><br>");
}

TEST(CleanPagePasses, FixTags)
{
    // Only uppercase A and IMG opening tags are lowercased; closing tags and mixed-case Img stay.
    EXPECT_EQ(FixTags("<A HREF=x>y</A><IMG src=x><Img src=y><AREA x>"), "<a HREF=x>y</A><img src=x><Img src=y><AREA x>");
}

TEST(CleanPagePasses, DropLocalLinks)
{
    // Links using the file: scheme (in any case) or an absolute path are unwrapped and their inner
    // text kept; an unclosed one is unwrapped to the end of the page.
    const std::pair<QString, QString> cases[] = {
        {"<a href=\"file:///tmp/Leafbind/html/other.html#x\">See <b>this</b></a> now",
         "See <b>this</b> now"},
        {"<a class=\"c\" HREF='FILE:x.html'>One</A><a href=/home/u/Leafbind/x.html>Two</a>", "OneTwo"},
        // Web links and links between chapters stay.
        {"<a href=\"http://example.com/\">Web</a><a href=\"https://x/\">S</a><a href=\"mailto:a@b\">M</a>",
         "<a href=\"http://example.com/\">Web</a><a href=\"https://x/\">S</a><a href=\"mailto:a@b\">M</a>"},
        {"<a href=\"Books.html#5\">Next</a><a id=\"page3\"></a>",
         "<a href=\"Books.html#5\">Next</a><a id=\"page3\"></a>"},
        {"<a href=\"file:///x\">open to the end", "open to the end"},
    };
    for (const auto &[page, dropped] : cases)
        EXPECT_EQ(DropLocalLinks(page), dropped) << page.toStdString();
}

TEST(CleanPagePasses, DropCoverImage)
{
    // Only an img whose file starts with the prefix and stands alone on page 1 is removed, with or
    // without ./ and in any tag case.
    const std::pair<QString, QString> cases[] = {
        {"<a name=1></a><img src=\"Book-1_1.jpg\"/><br/>", "<a name=1></a><br/>"},
        {"<a name=1></a><img src=\"./Book-1_1.jpg\" alt=\"\" /><br/>", "<a name=1></a><br/>"},
        {"<a name=1></a>&#160;<IMG width=\"3\" src=\"Book-1_1.png\"><br/>", "<a name=1></a>&#160;<br/>"},
        // A picture that shares its page with text belongs to the chapter.
        {"<a name=1></a><img src=\"Book-1_1.jpg\"/><br/>Chapter One<br/>",
         "<a name=1></a><img src=\"Book-1_1.jpg\"/><br/>Chapter One<br/>"},
        {"<a name=2></a><img src=\"Book-2_1.jpg\"/><br/>", "<a name=2></a><img src=\"Book-2_1.jpg\"/><br/>"},
        {"<a name=1></a><img src=\"Other-1_1.jpg\"/><br/>", "<a name=1></a><img src=\"Other-1_1.jpg\"/><br/>"},
    };
    for (const auto &[page, dropped] : cases)
        EXPECT_EQ(DropCoverImage(page, "Book-1_1."), dropped) << page.toStdString();
    // An empty prefix removes nothing.
    EXPECT_EQ(DropCoverImage("<img src=\"-1_1.jpg\"/>", QString()), "<img src=\"-1_1.jpg\"/>");
}

TEST(CleanPagePasses, EscapeBareAmpersands)
{
    // Decimal and hex references and the five XML entities stay. HTML names such as nbsp and copy
    // are not predefined in XML, so their ampersands are escaped, as are malformed references.
    const std::pair<QString, QString> cases[] = {
        {"<a href=\"http://x/p?a=1&b=2\">Fish &amp; chips</a>", "<a href=\"http://x/p?a=1&amp;b=2\">Fish &amp; chips</a>"},
        {"&#160;&#xA0;&#Xa0;&lt;&gt;&quot;&apos;", "&#160;&#xA0;&#Xa0;&lt;&gt;&quot;&apos;"},
        {"&nbsp; &copy=1 &#; &#x; &#12a; & &", "&amp;nbsp; &amp;copy=1 &amp;#; &amp;#x; &amp;#12a; &amp; &amp;"},
        {"a&", "a&amp;"},
        {"no ampersand", "no ampersand"},
    };
    for (const auto &[page, escaped] : cases)
        EXPECT_EQ(EscapeBareAmpersands(page), escaped) << page.toStdString();
}

TEST(CleanPagePasses, ConvertAnchors)
{
    struct Case
    {
        QString page;
        QString converted;
        QStringList anchors;
    };
    // Only the first of two equal names is converted. A quoted name is recorded with its quotes,
    // and an uppercase A tag is left as it is.
    const Case cases[] = {
        {"<a name=12></a>Text", "<a id=\"page12\"></a>Text", {"12"}},
        {"<a name=1></a>x<a name=2></a>", "<a id=\"page1\"></a>x<a id=\"page2\"></a>", {"1", "2"}},
        {"<a name=5></a>x<a name=5></a>", "<a id=\"page5\"></a>x<a name=5></a>", {"5"}},
        {"<a name=\"7\"></a>", "<a id=\"page7\"></a>", {"\"7\""}},
        {"<A name=7></A><a href=\"#7\">x</a>", "<A name=7></A><a href=\"#7\">x</a>", {}},
        {"no anchor", "no anchor", {}},
    };
    for (const Case &c : cases) {
        const CleanedPage page = ConvertAnchors(c.page);
        EXPECT_EQ(page.text, c.converted) << c.page.toStdString();
        EXPECT_EQ(page.anchors, c.anchors) << c.page.toStdString();
    }
    EXPECT_EQ(AnchorId("12"), "page12");
    // Spaces and colons in a name become underscores in the id.
    EXPECT_EQ(AnchorId("a b:c"), "pagea_b_c");
}

TEST(CleanPagePasses, AddImageAlt)
{
    struct Case
    {
        QString page;
        QString withAlt;
    };
    // The alt attribute is added before the tag's end, and a self-closing slash is rewritten as "
    // />". Uppercase IMG, a tag that already has alt and an unterminated tag are left unchanged.
    const Case cases[] = {
        {"<img src=p1.jpg/>", "<img src=p1.jpg alt=\"\" />"},
        {"<img src=\"Book-1_1.jpg\"/>", "<img src=\"Book-1_1.jpg\" alt=\"\" />"},
        {"<img src=a.jpg>", "<img src=a.jpg alt=\"\" />"},
        {"<img src=\"a.jpg\" alt=\"A\"/>", "<img src=\"a.jpg\" alt=\"A\"/>"},
        {"<img src=a.jpg/><br/><img src=b.jpg>", "<img src=a.jpg alt=\"\" /><br/><img src=b.jpg alt=\"\" />"},
        {"<IMG src=a.jpg/>", "<IMG src=a.jpg/>"},
        {"text <img src=a.jpg", "text <img src=a.jpg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddImageAlt(c.page), c.withAlt) << c.page.toStdString();
}

TEST(CleanPagePasses, RebuildLines)
{
    struct Case
    {
        QString page;
        QString rebuilt;
    };
    // Traced: "A<br/><br/>" counts its second break as a line of text, so a third break is added;
    // "A<br/><br/>B" only needs one after B.
    const Case cases[] = {
        {"<a name=3></a>One<br/>Two", "<a name=3></a>One<br/>Two<br/>"},
        {"<a name=3></a>One<br/>Two<br/>", "<a name=3></a>One<br/>Two<br/>"},
        {"A<br/><br/>B<br/>", "A<br/><br/>B<br/>"},
        // In a run of breaks every second one is text of the next line.
        {"A<br/><br/>", "A<br/><br/><br/>"},
        {"<br/><br/><br/>", "<br/><br/><br/>"},
        {"A<br/><br/>B", "A<br/><br/>B<br/>"},
        {"<br/>A", "<br/>A<br/>"},
        {"No break", "No break"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RebuildLines(c.page), c.rebuilt) << c.page.toStdString();
}

TEST(CleanPagePasses, CloseOpenTags)
{
    struct Case
    {
        QString page;
        QString closed;
    };
    // Stray closing tags are dropped, misnested ones are closed in reverse order of opening, <br>
    // becomes <br/>, and escaped text, "<" followed by a space and comments are left alone.
    const Case cases[] = {
        {"<b>x</b><br/><img src=\"a\" alt=\"\" />", "<b>x</b><br/><img src=\"a\" alt=\"\" />"},
        {"<b>open", "<b>open</b>"},
        {"<a href=\"x\"><i>open", "<a href=\"x\"><i>open</i></a>"},
        {"close</i> here", "close here"},
        {"<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"<a href=\"x\">y</A>", "<a href=\"x\">y</a>"},
        {"line<br>next", "line<br/>next"},
        {"&lt;b&gt; 1 < 2 <!-- c -->", "&lt;b&gt; 1 < 2 <!-- c -->"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CloseOpenTags(c.page), c.closed) << c.page.toStdString();
}

TEST(CleanPagePasses, ResolveLink)
{
    AnchorMap anchors;
    anchors.Insert("12", "part3.html");
    anchors.Insert("123", "part4.html");
    struct Case
    {
        QString link;
        QString target;
    };
    // Traced: a fragment that no recorded name equals but that one contains ("2" in "12") gives an
    // empty string. A fragment that no name contains is returned unchanged, as is a link with two
    // '#'.
    const Case cases[] = {
        {"book.html#12", "part3.html#page12"},
        {"#12", "part3.html#page12"},
        {"book.html#123", "part4.html#page123"},
        {"book.html", "book.html"},
        {"book.html#", "book.html#"},
        {"book.html#2", ""},
        {"book.html#99", "book.html#99"},
        {"a#12#b", "a#12#b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResolveLink(anchors, c.link), c.target) << c.link.toStdString();
}

TEST(CleanPagePasses, RetargetLinks)
{
    AnchorMap anchors;
    anchors.Insert("2", "part0.html");
    anchors.Insert("12", "part3.html");
    struct Case
    {
        QString text;
        QString retargeted;
    };
    // Links to the split input are rewritten. An unknown page or a bare file name goes to
    // part0.html, and web links, other fragments and href text outside a tag are left unchanged.
    const Case cases[] = {
        {"<a href=\"Books.html#12\">x</a>", "<a href=\"part3.html#page12\">x</a>"},
        {"<a HREF='Books.html#2'>x</a> <a href=\"#12\">y</a>",
         "<a HREF='part0.html#page2'>x</a> <a href=\"part3.html#page12\">y</a>"},
        {"<a href=\"Books.html#99\">gone</a>", "<a href=\"part0.html\">gone</a>"},
        {"<a href=\"Books.html\">top</a>", "<a href=\"part0.html\">top</a>"},
        {"<a href=\"http://example.com/#2\">web</a>", "<a href=\"http://example.com/#2\">web</a>"},
        {"<a href=\"#note\">note</a>", "<a href=\"#note\">note</a>"},
        {"<a id=\"page2\"></a>href=\"Books.html#2\"", "<a id=\"page2\"></a>href=\"Books.html#2\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RetargetLinks(c.text, "Books.html", anchors), c.retargeted) << c.text.toStdString();
}

}
