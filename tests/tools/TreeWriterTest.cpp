#include "TreeWriter.h"

#include <gtest/gtest.h>

TEST(TreeWriter, GivesTheRendererAWellFormedTreeWithNothingThatRuns)
{
    const struct
    {
        const char *markup;
        const char *written;
    } cases[] = {
        // A bold element the book never closed ends where its first block starts.
        {"<b>Title<div>one</div><div>two</div>", "<b>Title</b><div>one</div><div>two</div>"},
        {"<p><i>open</p><p>next</p>", "<p><i>open</i></p><p>next</p>"},
        {"<span id=\"s\"><font><div>x</div></font>tail</span>", "<span id=\"s\"></span><font></font><div>x</div>tail"},
        {"<b>a <i>b</i> c</b>", "<b>a <i>b</i> c</b>"},
        // Scripts, handlers and "javascript:" links go; web links and links inside the page stay.
        {"<p onclick=\"x()\" class=\"c\">t<script>document.write('x')</script></p>", "<p class=\"c\">t</p>"},
        {"<a href=\"javascript:alert(1)\">j</a><a href=\" JavaScript:x\">k</a>", "<a>j</a><a>k</a>"},
        {"<a href=\"#n\">i</a><a href=\"https://example.com/?a=1&amp;b=2\">w</a>",
         "<a href=\"#n\">i</a><a href=\"https://example.com/?a=1&amp;b=2\">w</a>"},
        {"<img src=\"a.jpg\" onerror=\"x()\"><img src=\"http://x/a.png\" srcset=\"b.png 2x\">", "<img src=\"a.jpg\"><img>"},
        {"<div style=\"background: url(http://x/a.png)\">s</div>", "<div style=\"background: none\">s</div>"},
        {"<iframe src=\"a.html\">f</iframe><object data=\"a.swf\">o</object><noscript>n</noscript>t", "t"},
        // What the parser keeps as text is text on the page, escaped.
        {"<textarea><b>&lt;x&gt;</b></textarea>", "<pre>&lt;b&gt;&lt;x&gt;&lt;/b&gt;</pre>"},
        {"<p>a &amp; b &lt; c<!-- note --></p>", "<p>a &amp; b &lt; c</p>"},
        {"<style>p{}</style ><p>x</p>", "<style>p{}</style><p>x</p>"},
        {"<svg viewBox=\"0 0 1 1\"><image xlink:href=\"c.jpg\"/><style>x{}</style></svg>",
         "<svg viewBox=\"0 0 1 1\"><image xlink:href=\"c.jpg\"></image><style>x{}</style></svg>"},
        {"<svg><image xlink:href=\"file:///etc/secret.png\"/></svg>", "<svg><image></image></svg>"},
        // Style sheets wherever the parser finds them, to where it ends them.
        {"<style>p{}</stylex>p{background:url(http://x/a.png)}</style>", "<style>p{}<\\/stylex>p{background:none}</style>"},
        // A comment that "</" opens stays one: escaped, its "/*" would no longer hide the rule.
        {"<style></* {} a{background:url(http://x/a.png)} */</style>",
         "<style></* {} a{background:url(http://x/a.png)} */</style>"},
        {"<svg><style>@import 'http://x/a.css';</style></svg>", "<svg><style></style></svg>"},
        {"<math><style>p{background:url(//x/a.png)}</style></math>", "<math><style>p{background:none}</style></math>"},
        // Inside SVG a style element holds markup: its text stays text when read again.
        {"<svg><style>&lt;img src=\"http://x/a.png\"&gt;</style></svg>",
         "<svg><style>&lt;img src=\"http://x/a.png\"&gt;</style></svg>"},
        // Names that end SVG in the renderer's parser are not written inside it.
        {"<svg><s>x</s><rect/><font size=\"1\">y</font><font>z</font></svg>",
         "<svg>x<rect></rect>y<font>z</font></svg>"},
        {"<svg><a>x</p>y<a href=\"r.html\">z</a></svg><svg><foreignObject><p>t</p></foreignObject></svg>",
         "<svg><a>xy<a href=\"r.html\">z</a></a></svg><svg><foreignObject><p>t</p></foreignObject></svg>"},
        // An SVG element named like an HTML one is not written as the HTML one.
        {"<svg><textarea><a href=\"r.html\">t</a></textarea></svg>",
         "<svg><textarea><a href=\"r.html\">t</a></textarea></svg>"},
        // SVG presentation attributes are CSS values and load what a url() names.
        {"<svg><rect fill=\"url(http://x/p.svg#g)\" mask=\"url(#m)\"/></svg>",
         "<svg><rect fill=\"none\" mask=\"url(#m)\"></rect></svg>"},
        {"<p style=\"background:\\75 rl(http://x/a.png)\">t</p>", "<p style=\"background:none\">t</p>"},
        {"<!-- --!><img src=\"http://x/a.png\">", "<img>"},
        // A misnested element copied by the parser keeps its id once.
        {"<b id=\"b\">x<p>y</b>z</p>", "<b id=\"b\">x</b><p><b>y</b>z</p>"},
    };
    const TreeWriter writer({});
    for (const auto &c : cases)
        EXPECT_EQ(writer.Write(QString::fromUtf8(c.markup)).toStdString(), c.written) << c.markup;
}

TEST(TreeWriter, BreaksBeforeTopLevelChaptersButNotAtThePartStart)
{
    const QString br = TreeWriter::ChapterBreak();
    const struct
    {
        const char *markup;
        QString written;
    } cases[] = {
        // The break goes before the outermost element the target starts, never inside a paragraph.
        {"<div><a id=\"c1\"></a><h1>One</h1><p>t</p><a id=\"c2\"></a><h1>Two</h1></div>",
         "<div><a id=\"c1\"></a><h1>One</h1><p>t</p>" + br + "<a id=\"c2\"></a><h1>Two</h1></div>"},
        {"<p>t</p><p><span id=\"c2\">Two</span> words</p>", "<p>t</p>" + br + "<p><span id=\"c2\">Two</span> words</p>"},
        {"<p>t</p><h2 id=\"c3\">Not top level</h2>", "<p>t</p><h2 id=\"c3\">Not top level</h2>"},
        // An empty element before the start still counts as the part's start.
        {"<div><a id=\"x\"></a><h1 id=\"c1\">One</h1></div>", "<div><a id=\"x\"></a><h1 id=\"c1\">One</h1></div>"},
        // Never inside SVG, which a break would end in the renderer.
        {"<p>t</p><svg><section><text>a</text><text id=\"c2\">b</text></section></svg>",
         "<p>t</p>" + br + "<svg><section><text>a</text><text id=\"c2\">b</text></section></svg>"},
    };
    const TreeWriter writer({QStringLiteral("c1"), QStringLiteral("c2")});
    for (const auto &c : cases)
        EXPECT_EQ(writer.Write(QString::fromUtf8(c.markup)), c.written) << c.markup;
}
