#include "LocalReferences.h"
#include "MarkupRewriter.h"

#include <gtest/gtest.h>

namespace {

// Links to "part00002.html..." resolve as the page does for a part of that name.
QString ResolveForTest(const QString &href)
{
    if (href == u"part00002.html")
        return QStringLiteral("#part00002");
    if (href.startsWith(QStringLiteral("part00002.html#")))
        return u'#' + href.section(u'#', 1);
    return href;
}

} // namespace

TEST(LocalReferences, OnlyRelativePathsInsideTheFolderAndInlineDataAreLocal)
{
    const struct
    {
        const char *reference;
        bool local;
    } cases[] = {
        {"resource00001.jpg", true},
        {"images/a.gif", true},
        {"#note", true},
        {"data:image/png;base64,AAAA", true},
        {"http://example.com/a.png", false},
        {"HTTPS://example.com/a.png", false},
        {"//example.com/a.png", false},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"../outside.jpg", false},
        {"a/../../outside.jpg", false},
        {"\\\\host\\share\\a.png", false},
        {" \thttp://example.com/a.png", false},
        {"ht\ntp://example.com/a.png", false},
        {"http&#58;//example.com/a.png", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalReferences::IsLocal(QString::fromUtf8(c.reference)), c.local) << c.reference;
}

TEST(MarkupRewriter, RewritesLinksIdsAndDropsWhatWouldLoadFromOutside)
{
    const struct
    {
        const char *markup;
        const char *rewritten;
    } cases[] = {
        // Links between parts point inside the page; remote links stay links.
        {"<a href=\"part00002.html\">x</a>", "<a href=\"#part00002\">x</a>"},
        {"<a href=\"part00002.html#n1\">x</a>", "<a href=\"#n1\">x</a>"},
        {"<p id=\"old\">y</p><p id=\"kept\">z</p>", "<p id=\"new\">y</p><p id=\"kept\">z</p>"},
        {"<a href=\"http://example.com/\">x</a>", "<a href=\"http://example.com/\">x</a>"},
        // Remote images go whole; local ones stay, written with double quotes.
        {"<p><img src=\"http://x/a.png\" alt=\"a\"></img></p>", "<p></img></p>"},
        {"<img src='resource00001.gif' alt=\"a\">", "<img src=\"resource00001.gif\" alt=\"a\">"},
        {"<IMG SRC=resource00001.gif>", "<IMG src=\"resource00001.gif\">"},
        {"<img src=\"http&#x3a;//x/a.png\">", ""},
        {"<table background=\"http://x/bg.png\"><tr></tr></table>", "<table><tr></tr></table>"},
        {"<p style=\"background: url(&quot;http://x/a.png&quot;)\">t</p>", "<p style=\"background: none\">t</p>"},
        {"<style>@import url(http://x/a.css); p{}</style>", "<style> p{}</style>"},
        {"<script src=\"http://x/a.js\"></script><p>t</p>", "<p>t</p>"},
        {"<link rel=\"stylesheet\" href=\"http://x/a.css\"/><p>t</p>", "<p>t</p>"},
        {"<svg><image xlink:href=\"http://x/a.png\"/></svg>", "<svg></svg>"},
        // XHTML empty elements are closed for an HTML parser; void ones stay.
        {"<a id=\"n2\"/>text<br/>", "<a id=\"n2\"></a>text<br/>"},
        {"<p>a</p><mbp:pagebreak/><p>b</p>", "<p>a</p><p>b</p>"},
        // What an HTML parser reads as a comment or an unfinished tag hides nothing.
        {"<!--><img src=\"http://x/a.png\">-->", "<!-->-->"},
        {"<p>t</p><img src=\"http://x/a.png\"", "<p>t</p>"},
        {"a < b and <3", "a < b and <3"},
    };
    const MarkupRewriter rewriter({{QStringLiteral("old"), QStringLiteral("new")}}, ResolveForTest);
    for (const auto &c : cases)
        EXPECT_EQ(rewriter.Rewrite(QString::fromUtf8(c.markup)).toStdString(), c.rewritten) << c.markup;
}
