#include "html/BlockText.h"

#include <gtest/gtest.h>

namespace {

using BlockText::Kind;

TEST(BlockTextTest, JoinsPrintedLinesAsTheBookWroteThem)
{
    const QString bookBreak(BlockText::kBookBreak);
    const struct
    {
        QString printed;
        Kind kind;
        QString text;
    } cases[] = {
        {QStringLiteral("A paragraph printed<br/>on three<br/>lines.<br/>"), Kind::Paragraph,
         QStringLiteral("A paragraph printed on three lines.")},
        // Nothing was hyphenated in print: a hyphen or dash at a line end is the word's own.
        {QStringLiteral("a well-<br/>known word<br/>"), Kind::Paragraph, QStringLiteral("a well-known word")},
        {QStringLiteral("one more—<br/>and then -<br/>more"), Kind::Paragraph, QStringLiteral("one more—and then - more")},
        {QStringLiteral("see /usr/<br/>share"), Kind::Paragraph, QStringLiteral("see /usr/share")},
        // Scripts written without spaces join without one.
        {QStringLiteral("日本語の文<br/>章です。"), Kind::Paragraph, QStringLiteral("日本語の文章です。")},
        {QStringLiteral("สวัสดี<br/>ครับ"), Kind::Paragraph, QStringLiteral("สวัสดีครับ")},
        {QStringLiteral("end of 文<br/>Latin"), Kind::Paragraph, QStringLiteral("end of 文Latin")},
        // The print's spaces become one; tags at a line end do not hide it.
        {QStringLiteral("est&#160;&#160;&#160;un<br/>&#160;mot"), Kind::Paragraph, QStringLiteral("est un mot")},
        {QStringLiteral("<i>it<br/></i>is"), Kind::Paragraph, QStringLiteral("<i>it </i>is")},
        {QStringLiteral("<a id=\"page2\"></a> Title"), Kind::Paragraph, QStringLiteral("<a id=\"page2\"></a>Title")},
        // The book's own line breaks stay; a break at the end goes.
        {QStringLiteral("La tomate") + bookBreak + QStringLiteral("<br/>Le poireau") + bookBreak + QStringLiteral("<br/>"),
         Kind::Paragraph, QStringLiteral("La tomate<br/>Le poireau")},
        // A heading loses the bold the print gave it.
        {QStringLiteral("<b>Part One:<br/>Maps</b><br/>"), Kind::Heading, QStringLiteral("Part One: Maps")},
        // Preformatted text keeps its lines and its indents.
        {QStringLiteral("def f():<br/>&#160; &#160;return 1<br/>"), Kind::Preformatted,
         QStringLiteral("def f():\n   return 1")},
        // Formatting left around nothing goes.
        {QStringLiteral("<b> </b>text<a href=\"x.html#3\"></a>"), Kind::Paragraph, QStringLiteral("text")},
        {QString(), Kind::Paragraph, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BlockText::FromPrintedLines(c.printed, c.kind), c.text) << qPrintable(c.printed);
}

} // namespace
