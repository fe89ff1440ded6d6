/*
 * Table tests for the helpers that split, search, trim, filter and decode page text. Each row
 * pairs an input with the exact expected output. The IndexOf and FirstDroppedCharacter tests sweep
 * every position up to about forty characters: those helpers work in blocks of eight, so a hit
 * must be found at any offset within a block and near the end.
 */
#include "html/PageText.h"

#include <gtest/gtest.h>

namespace {

TEST(PageText, SplitText)
{
    struct Case
    {
        QString text;
        QString separator;
        QStringList pieces;
    };
    // The rows show what SplitText does at the edges. A trailing empty piece is dropped, and a
    // leading one is kept, so "<br/>" alone gives one empty piece. Text without the separator
    // gives an empty list, not the whole text. A doubled separator leaves its second copy at the
    // start of the next piece, as "a##b" gives "a" and "#b".
    const Case cases[] = {
        {"A<br/>B<br/>", "<br/>", {"A", "B"}},
        {"A<br/>B", "<br/>", {"A", "B"}},
        {"A<br/><br/>B<br/>", "<br/>", {"A", "<br/>B"}},
        {"<br/>A", "<br/>", {"", "A"}},
        {"<br/>", "<br/>", {""}},
        {"A<br/>B<br/>C", "<br/>", {"A", "B", "C"}},
        {"no break", "<br/>", {}},
        {"", "<br/>", {}},
        {"x.html#12", "#", {"x.html", "12"}},
        {"#12", "#", {"", "12"}},
        {"book.html#", "#", {"book.html"}},
        {"a##b", "#", {"a", "#b"}},
        {"a#b#c", "#", {"a", "b", "c"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitText(c.text, c.separator), c.pieces) << c.text.toStdString();
}

TEST(PageText, IsReadableTitle)
{
    struct Case
    {
        QString label;
        bool readable;
    };
    // Digits, dots and markup alone are unreadable, and so is a digit at the start or after a
    // single letter ("a1" no, "ab1" yes). Letters of any script, with combining marks or outside
    // the basic plane, make a label readable, as do "..." and a quoted title with a year.
    const Case cases[] = {
        {"Chapter 1", true},
        {"12", false},
        {"...", true},
        {"", false},
        {"1a", false},
        {"12a", false},
        {"a1", false},
        {"ab1", true},
        {"Глава третья", true},
        {"第四章", true},
        {"第1章", true},
        {"1.2.3", false},
        {"<b>IV</b>", false},
        {"\"Quoted!\" (1999)", true},
        {QString::fromUcs4(U"\U00020000\U00020001"), true},
        {"हिन्दी", true},
        {"ที่นี่", true},
        {"שָׁלֹם", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsReadableTitle(c.label), c.readable) << c.label.toStdString();
}

TEST(PageText, SmallHelpers)
{
    // Replacement is case-sensitive and runs left to right without overlap: the middle "<A" is not
    // followed by a space, so it stays.
    EXPECT_EQ(ReplaceAll("<A <A<A ", "<A ", "<a "), "<a <A<a ");
    // A run of quotes at either end is stripped, a quote inside the text stays, and two quotes
    // alone give the empty string.
    EXPECT_EQ(TrimQuotes("\"\"book.html#5\""), "book.html#5");
    EXPECT_EQ(TrimQuotes("a\"b"), "a\"b");
    EXPECT_EQ(TrimQuotes("\"\""), "");
}

// The searches look at eight characters at a time; every place of the text
// relative to those blocks and to the end must be found like a plain search.
TEST(PageText, IndexOfAgreesWithPlainSearch)
{
    // The decoys hold partial tags, a lone "<", an é and a surrogate pair, so that near-misses of
    // every searched part land at each offset.
    const QString decoys = QStringLiteral("<b>x<br>y</i>\u00e9\U0001F600<br/");
    for (const QString &part : {QStringLiteral("<br/>"), QStringLiteral("<a name="), QStringLiteral("#"),
                               QStringLiteral("\u00e9\U0001F600")}) {
        for (int length = 0; length <= 40; ++length) {
            const QString filler = decoys.repeated(3).left(length);
            for (int at = 0; at <= length; ++at) {
                const QString text = filler.left(at) + part + filler.mid(at);
                // The start positions include a negative one and one past the end. The plain
                // search gets max(from, 0), so IndexOf must treat a negative start as 0.
                for (int from : {-3, 0, at, at + 1, int(text.size()), int(text.size()) + 5})
                    ASSERT_EQ(IndexOf(text, part, from), text.indexOf(part, std::max(from, 0)))
                        << text.toStdString() << " from " << from;
            }
        }
    }
    // Unlike QString::indexOf, an empty needle gives -1 here.
    EXPECT_EQ(IndexOf(u"abc", u""), -1);
    EXPECT_EQ(IndexOf(u"ab", u"abc"), -1);
}

TEST(PageText, FirstDroppedCharacter)
{
    // TAB stays; every other control character goes, and characters above
    // U+7FFF (negative as signed 16-bit numbers) stay.
    for (const char16_t dropped : {u'\n', u'\r', u'\0', u'\x1f'}) {
        for (int at = 0; at <= 20; ++at) {
            // 0xFFFD is above 0x7FFF, so it is negative as a signed 16-bit number and must not
            // count as a control character. The tail after the dropped character holds only kept
            // characters, so a search from at + 1 returns the full length.
            const QString text = QString(at, QChar(0xFFFD)) + QChar(dropped) + QStringLiteral("\t \u8000abcdefgh");
            ASSERT_EQ(FirstDroppedCharacter(text), at) << at;
            ASSERT_EQ(FirstDroppedCharacter(text, at + 1), text.size()) << at;
        }
    }
    // When nothing is dropped, the result is the text length: nine tabs, a space and x give 11.
    // The empty text gives 0.
    EXPECT_EQ(FirstDroppedCharacter(u"\t\t\t\t\t\t\t\t\t x"), 11);
    EXPECT_EQ(FirstDroppedCharacter(u""), 0);
}

TEST(PageText, DecodeEntities)
{
    struct Case
    {
        QString text;
        QString decoded;
    };
    // Only exact names are decoded, so "&NBSP;" stays. An unknown name, "&#0;" and an ampersand
    // without a semicolon stay as written. There is a single pass, so "&amp;amp;" gives "&amp;".
    const Case cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&lt;and&gt; &quot;x&quot; &apos;", "<and> \"x\" '"},
        {"a&#160;b&#x41;", QString("a") + QChar(0xA0) + "bA"},
        {"&#x20000;", QString::fromUcs4(U"\U00020000")},
        {"AT&T; &bogus; &#0; & alone &", "AT&T; &bogus; &#0; & alone &"},
        {"a&nbsp;b &NBSP;", QString("a") + QChar(0xA0) + "b &NBSP;"},
        {"&amp;amp;", "&amp;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeEntities(c.text), c.decoded) << c.text.toStdString();
}

}
