#include "StructureWriter.h"
#include "TreeWriter.h"

#include <gtest/gtest.h>

namespace {

using Kind = PageStructure::Event::Kind;

// The structure in short: "h1#id[{1}]" for an element holding slot 1, "|" for
// a chapter break.
QString Outline(const PageStructure &structure)
{
    QString text;
    for (const PageStructure::Event &event : structure.events) {
        switch (event.kind) {
        case Kind::Open:
        case Kind::Void:
            text += event.tag + (event.id.isEmpty() ? QString() : u'#' + event.id) + event.attributes;
            if (event.kind == Kind::Open)
                text += u'[';
            break;
        case Kind::Close: text += u']'; break;
        case Kind::ChapterBreak: text += u'|'; break;
        case Kind::Slot:
            text += u'{' + QString::number(event.slot) + (event.ids.isEmpty() ? QString() : u' ' + event.ids.join(u' ')) + u'}';
            break;
        }
    }
    return text;
}

PageStructure StructureOf(const QString &markup, const QHash<QString, int> &levels = {}, QString *page = nullptr)
{
    StructureWriter structure(levels);
    const QString written = TreeWriter({}, &structure).Write(markup);
    if (page)
        *page = written;
    return structure.Take();
}

TEST(StructureWriterTest, RecordsTheBlocksAChapterKeeps)
{
    const struct
    {
        const char *markup;
        const char *outline;
    } cases[] = {
        {"<p>text</p>", "p[{1}]"},
        // A box of text alone is a paragraph; text beside blocks gets one.
        {"<div>text</div>", "p[{1}]"},
        {"<div><p>a</p>b</div>", "div[p[{1}]p[{2}]]"},
        {"<blockquote>quoted</blockquote>", "blockquote[p[{1}]]"},
        // Lists nest; a list's stray text becomes an item.
        {"<ul><li>a<ol><li>b</li></ol></li></ul>", "ul[li[{1}ol[li[{2}]]]]"},
        {"<ul>stray<li>a</li></ul>", "ul[li[{1}]li[{2}]]"},
        {"<dl><dt>term</dt><dd>meaning</dd></dl>", "dl[dt[{1}]dd[{2}]]"},
        // Tables keep their cells, spans and empty cells too.
        {"<table><tr><td colspan=\"2\">a</td><td></td></tr></table>", "table[tbody[tr[td colspan=\"2\"[{1}]td[]]]]"},
        {"<pre>code\n  indented</pre><hr/>", "pre[{1}]hr"},
        // Blocks inside a heading run on in it.
        {"<h2>Title <div>sub</div></h2>", "h2[{1}]"},
        // Ids become XML ids; an empty anchor's id goes to the block it stands before.
        {"<p id=\"9 x\">a</p>", "p#id-9_x[{1}]"},
        {"<a id=\"n1\"></a><p>a <a id=\"n2\">b</a></p>", "p#n1[{1 n2}]"},
        {"<p lang=\"fr\" dir=\"rtl\" class=\"x\">a</p>", "p xml:lang=\"fr\" dir=\"rtl\"[{1}]"},
        // An old book's heading: large and bold, and short.
        {"<p><font size=\"6\"><b>Old Heading</b></font></p>", "h2[{1}]"},
        {"<p><font size=\"+1\"><b>Small</b></font></p>", "h4[{1}]"},
        {"<p><b>Note:</b> a paragraph that starts in bold is no heading.</p>", "p[{1}]"},
        {"<p><font size=\"5\">Large but not bold</font></p>", "p[{1}]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Outline(StructureOf(QString::fromUtf8(c.markup))), QString::fromUtf8(c.outline)) << c.markup;
}

TEST(StructureWriterTest, HeadingsTakeTheLevelOfTheirContentsEntry)
{
    const QHash<QString, int> levels{{QStringLiteral("part"), 1}, {QStringLiteral("sec"), 3}, {QStringLiteral("ch"), 2}};
    // A heading the contents leads to takes the entry's level; so does a short
    // paragraph, or the first block of a box the contents leads to.
    EXPECT_EQ(Outline(StructureOf(QStringLiteral("<h1 id=\"sec\">A</h1><p id=\"ch\">Chapter two</p>"), levels)),
              QStringLiteral("h3#sec[{1}]h2#ch[{2}]"));
    EXPECT_EQ(Outline(StructureOf(QStringLiteral("<div id=\"part\"><p>Part One</p><p>Text.</p></div>"), levels)),
              QStringLiteral("div#part[h1[{1}]p[{2}]]"));
    const QString longText = QStringLiteral("word ").repeated(40);
    EXPECT_EQ(Outline(StructureOf(QStringLiteral("<p id=\"ch\">") + longText + QStringLiteral("</p>"), levels)),
              QStringLiteral("p#ch[{1}]"));
}

TEST(StructureWriterTest, ThePageCarriesAMarkerWhereEachRunOfTextStarts)
{
    QString page;
    const PageStructure structure = StructureOf(QStringLiteral("<p>one<br/>two<img src=\"a.jpg\"/></p><p>soft\u00adhyphen</p>"), {}, &page);
    EXPECT_EQ(Outline(structure), QStringLiteral("p[{1}]p[{2}]"));
    const qsizetype first = page.indexOf(PageStructure::SlotMarker(1));
    EXPECT_LT(first, page.indexOf(QStringLiteral("one")));
    EXPECT_LT(page.indexOf(QStringLiteral("one")), page.indexOf(PageStructure::BreakMarker()));
    EXPECT_LT(page.indexOf(QStringLiteral("<img")), page.indexOf(PageStructure::PictureMarker()));
    EXPECT_LT(page.indexOf(PageStructure::SlotMarker(2)), page.indexOf(QStringLiteral("softhyphen")));
}

} // namespace
