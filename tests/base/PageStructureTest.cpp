/*
 * Tests PageStructure: that its file reads back as written, that it refuses files in other shapes,
 * and the form of its marker words.
 */
#include "base/PageStructure.h"

#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = PageStructure::Event::Kind;

TEST(PageStructureTest, ComesBackAsWrittenWithTabsAndLineEndsInItsValues)
{
    PageStructure structure;
    // The labels contain a tab and a newline. The expected values below show these are stored as
    // &#9; and &#10; and come back in that escaped form.
    structure.contents = {{1, QStringLiteral("c1"), QStringLiteral("One &amp; two\tthree")},
                          {3, QStringLiteral("id-9"), QStringLiteral("Line\nend")}};
    // Events of five kinds, including two slots: one with two names and one with none. Fields a
    // kind does not use are left empty or zero, and equality still compares them.
    structure.events = {
        {Kind::ChapterBreak, {}, {}, {}, 0, {}},
        {Kind::Open, QStringLiteral("div"), QStringLiteral("part0"), QStringLiteral(" xml:lang=\"fr\""), 0, {}},
        {Kind::Slot, {}, {}, {}, 7, {QStringLiteral("a"), QStringLiteral("b")}},
        {Kind::Void, QStringLiteral("hr"), {}, {}, 0, {}},
        {Kind::Slot, {}, {}, {}, 8, {}},
        {Kind::Close, {}, {}, {}, 0, {}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.structure"));
    ASSERT_FALSE(structure.Write(path).Failed());

    PageStructure read;
    ASSERT_FALSE(PageStructure::Read(path, read).Failed());
    // The expected labels are switched to their escaped form before the whole structure is
    // compared.
    structure.contents[0].label = QStringLiteral("One &amp; two&#9;three");
    structure.contents[1].label = QStringLiteral("Line&#10;end");
    EXPECT_EQ(read, structure);
}

TEST(PageStructureTest, RefusesWhatItDidNotWrite)
{
    QTemporaryDir dir;
    // Each of these must be refused with BadStructure. The first is XML rather than the header
    // line; the other two have the header, followed by an X line with p and an S line with seven.
    for (const char *text : {"<facts/>", "quillfold-structure 1\nX\tp\n", "quillfold-structure 1\nS\tseven\n"}) {
        const QString path = dir.filePath(QStringLiteral("bad.structure"));
        ASSERT_TRUE(WriteBytes(path, text));
        PageStructure read;
        EXPECT_EQ(PageStructure::Read(path, read).code, ErrorCode::BadStructure) << text;
    }
    PageStructure read;
    // A missing file gives FileMissing rather than BadStructure.
    EXPECT_EQ(PageStructure::Read(dir.filePath(QStringLiteral("none")), read).code, ErrorCode::FileMissing);
}

TEST(PageStructureTest, MarkersAreWordsOfLettersAndDigitsOnly)
{
    // Markers for slot 0, a six-digit slot, a picture and a break must start and end with the
    // shared delimiters and contain only letters and digits, so MarkerStart and MarkerEnd must
    // themselves be alphanumeric.
    for (const QString &marker : {PageStructure::SlotMarker(0), PageStructure::SlotMarker(123456),
                                  PageStructure::PictureMarker(), PageStructure::BreakMarker()}) {
        EXPECT_TRUE(marker.startsWith(PageStructure::MarkerStart()));
        EXPECT_TRUE(marker.endsWith(PageStructure::MarkerEnd()));
        for (const QChar c : marker)
            EXPECT_TRUE(c.isLetterOrNumber()) << qPrintable(marker);
    }
}

} // namespace
