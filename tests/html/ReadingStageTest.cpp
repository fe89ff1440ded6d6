/*
 * Tests ReadingStage. It takes a PageStructure, a list of open, close, void, slot and
 * chapter-break events, together with printed pages in which slot markers show where each block's
 * text starts. From these it writes rebuilt HTML parts to a Sink. FakeSink keeps each part as a
 * string and records the part in which every page anchor and id was placed. Each test feeds its
 * pages to AddPage in order and calls Finish before reading the parts.
 */
#include "html/ReadingStage.h"

#include "ErrorPrinter.h"

#include <gtest/gtest.h>

namespace {

using Kind = PageStructure::Event::Kind;

// Collects the chapter files the stage writes.
class FakeSink : public ReadingStage::Sink
{
public:
    explicit FakeSink(qsizetype sizeLimit) : sizeLimit(sizeLimit) {}

    // A new part starts only when the current one already holds text and either a chapter begins
    // or the added size would pass the limit. An empty part never splits, so a block larger than
    // the limit still lands somewhere.
    bool StartsNewPart(qsizetype size, bool chapterStart) const override
    {
        return !parts.last().isEmpty() && (chapterStart || parts.last().size() + size > sizeLimit);
    }
    // parts starts out holding one empty string, so writing can begin without a call here; each
    // call appends one more.
    Error OpenNextPart() override
    {
        parts.append(QString());
        return {};
    }
    Error Write(const QString &markup) override
    {
        parts.last() += markup;
        return {};
    }
    // Every name gets the index of the part being written. A name placed again is overwritten with
    // the later part.
    void Placed(const QStringList &pageAnchors, const QStringList &ids) override
    {
        for (const QString &name : pageAnchors + ids)
            placed.insert(name, int(parts.size()) - 1);
    }

    qsizetype sizeLimit;
    QStringList parts{QString()};
    QHash<QString, int> placed;
};

// An open event with a tag and an optional id; the other fields stay empty or zero.
PageStructure::Event Open(const char *tag, const char *id = "")
{
    return {Kind::Open, QString::fromLatin1(tag), QString::fromLatin1(id), {}, 0, {}};
}

// A slot event. Its number matches a marker in the printed text, and its ids come out as empty
// anchors at the start of that block's text: "n" gives <a id="n"></a>.
PageStructure::Event Slot(int number, QStringList ids = {})
{
    return {Kind::Slot, {}, {}, {}, number, std::move(ids)};
}

const PageStructure::Event kClose{Kind::Close, {}, {}, {}, 0, {}};
const PageStructure::Event kChapter{Kind::ChapterBreak, {}, {}, {}, 0, {}};

// A heading and a paragraph, then a chapter with a list, an empty table cell
// and a rule.
PageStructure Book()
{
    PageStructure structure;
    // Slots run from 1 to 6 in reading order. Slot 6 gets no text, yet its td is still written,
    // empty.
    structure.events = {Open("div", "part0"), Open("h1", "c1"), Slot(1), kClose, Open("p"), Slot(2), kClose, kChapter,
                        Open("ul"), Open("li"), Slot(3, {QStringLiteral("n")}), kClose, Open("li"), Slot(4), kClose, kClose,
                        Open("table"), Open("tr"), Open("td"), Slot(5), kClose, Open("td"), Slot(6), kClose, kClose, kClose,
                        {Kind::Void, QStringLiteral("hr"), {}, {}, 0, {}}, kClose};
    return structure;
}

QString Mark(int slot)
{
    // Each block start in the printed pages takes the form of a marker followed by a non-breaking
    // space reference. The expected output shows neither of them.
    return PageStructure::SlotMarker(slot) + QStringLiteral("&#160;");
}

TEST(ReadingStageTest, RebuildsTheBooksBlocksFromItsPrintedLines)
{
    const PageStructure structure = Book();
    FakeSink sink(100000);
    ReadingStage reading(structure, sink);
    // The cover's run (0) belongs to no block: its picture goes with it.
    const QString page1 = QStringLiteral("<a id=\"page1\"></a><img src=\"./B-1_1.jpg\"/><br/>") + Mark(0)
        + PageStructure::PictureMarker() + QStringLiteral("<br/>") + Mark(1) + QStringLiteral("<b>The First<br/>Chapter</b><br/>")
        + Mark(2) + QStringLiteral("A paragraph that runs on to the next<br/>page, where it goes on-");
    const QString page2 = QStringLiteral("<a id=\"page2\"></a>and ends.<br/>") + Mark(3) + QStringLiteral("<b>one</b><br/>")
        + Mark(4) + QStringLiteral("two<br/>") + Mark(5) + QStringLiteral("cell<br/>") + Mark(6) + QStringLiteral("<br/>");
    // Each page is passed with its page anchor names. "1" and "2" are expected in part 0, because
    // both page anchors fall within the first chapter's text.
    ASSERT_FALSE(reading.AddPage(page1, {QStringLiteral("1")}).Failed());
    ASSERT_FALSE(reading.AddPage(page2, {QStringLiteral("2")}).Failed());
    ASSERT_FALSE(reading.Finish().Failed());

    // With a limit of 100000, the chapter break is the only reason for a second part.
    ASSERT_EQ(sink.parts.size(), 2);
    // A printed line break inside a block becomes a space, so "The First<br/>Chapter" reads "The
    // First Chapter". The paragraph's text joins across the two pages with the page2 anchor
    // between the halves.
    EXPECT_EQ(sink.parts[0], QStringLiteral("<div id=\"part0\"><h1 id=\"c1\"><a id=\"page1\"></a>The First Chapter</h1>"
                                            "<p>A paragraph that runs on to the next page, where it goes on-<a id=\"page2\"></a>and ends.</p></div>"));
    // The chapter break cut the part's box in two: it opens again without its id.
    EXPECT_EQ(sink.parts[1], QStringLiteral("<div><ul><li><a id=\"n\"></a><b>one</b></li><li>two</li></ul>"
                                            "<table><tr><td>cell</td><td></td></tr></table><hr/></div>"));
    EXPECT_EQ(sink.placed.value(QStringLiteral("1")), 0);
    EXPECT_EQ(sink.placed.value(QStringLiteral("2")), 0);
    EXPECT_EQ(sink.placed.value(QStringLiteral("c1")), 0);
    EXPECT_EQ(sink.placed.value(QStringLiteral("n")), 1);
}

TEST(ReadingStageTest, PicturesGoWhereTheirMarkersStandAndAPageStartingABlockAnchorsIt)
{
    PageStructure structure;
    structure.events = {Open("p"), Slot(1), kClose, Open("p"), Slot(2), kClose};
    FakeSink sink(100000);
    ReadingStage reading(structure, sink);
    const QString page1 = QStringLiteral("<a id=\"page1\"></a>") + Mark(1) + QStringLiteral("Text.<br/>");
    // The page holds two images but only one picture marker, which claims B-2_1.
    const QString page2 = QStringLiteral("<a id=\"page2\"></a><img src=\"./B-2_1.jpg\"/><br/><img src=\"./B-2_2.jpg\"/><br/>")
        + Mark(2) + QStringLiteral("Before ") + PageStructure::PictureMarker() + QStringLiteral(" after.<br/>");
    ASSERT_FALSE(reading.AddPage(page1, {QStringLiteral("1")}).Failed());
    ASSERT_FALSE(reading.AddPage(page2, {QStringLiteral("2")}).Failed());
    ASSERT_FALSE(reading.Finish().Failed());
    // The second picture no marker claimed stays on its page, after the text.
    EXPECT_EQ(sink.parts.join(u'|'), QStringLiteral("<p><a id=\"page1\"></a>Text.</p><p><a id=\"page2\"></a>Before "
                                                    "<img src=\"./B-2_1.jpg\"/> after.<img src=\"./B-2_2.jpg\"/></p>"));
}

TEST(ReadingStageTest, AFullPartEndsBetweenBlocksAndTheNextOpensTheirBoxesAgain)
{
    PageStructure structure;
    structure.events = {Open("ul", "list"), Open("li"), Slot(1), kClose, Open("li"), Slot(2), kClose, kClose};
    // A limit of 30 is smaller than the two items together, so the cut falls between the list
    // items. The list then opens again in the next part without its id.
    FakeSink sink(30);
    ReadingStage reading(structure, sink);
    ASSERT_FALSE(reading.AddPage(Mark(1) + QStringLiteral("first item<br/>") + Mark(2) + QStringLiteral("second item<br/>"), {})
                     .Failed());
    ASSERT_FALSE(reading.Finish().Failed());
    EXPECT_EQ(sink.parts, QStringList({QStringLiteral("<ul id=\"list\"><li>first item</li></ul>"),
                                       QStringLiteral("<ul><li>second item</li></ul>")}));
}

TEST(ReadingStageTest, TextOfNoBlockAndMissingMarkersLoseNothingButThatText)
{
    PageStructure structure;
    // The three paragraphs' events are written in order whether or not their slots get text.
    structure.events = {Open("p", "a"), Slot(1), kClose, Open("p", "b"), Slot(2), kClose, Open("p"), Slot(3), kClose};
    FakeSink sink(100000);
    ReadingStage reading(structure, sink);
    // Slot 2 was never printed (hidden in the book); a marker the structure
    // does not know, or one already passed, starts text of no block.
    const QString page = Mark(1) + QStringLiteral("one<br/>") + Mark(3) + QStringLiteral("three<br/>") + Mark(99)
        + QStringLiteral("stray<br/>") + Mark(1) + QStringLiteral("again<br/>");
    ASSERT_FALSE(reading.AddPage(page, {}).Failed());
    ASSERT_FALSE(reading.Finish().Failed());
    // Only "stray" and "again" are lost. Slot 2, never printed, still leaves its paragraph, empty,
    // with id b.
    EXPECT_EQ(sink.parts.join(u'|'), QStringLiteral("<p id=\"a\">one</p><p id=\"b\"></p><p>three</p>"));
}

} // namespace
