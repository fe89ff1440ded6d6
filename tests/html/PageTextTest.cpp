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
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsReadableTitle(c.label), c.readable) << c.label.toStdString();
}

TEST(PageText, SmallHelpers)
{
    EXPECT_EQ(ToLower(u"<A HREF=Ä x>"), "<a href=Ä x>");
    EXPECT_EQ(ReplaceAll("<A <A<A ", "<A ", "<a "), "<a <A<a ");
    EXPECT_EQ(TrimQuotes("\"\"book.html#5\""), "book.html#5");
    EXPECT_EQ(TrimQuotes("a\"b"), "a\"b");
    EXPECT_EQ(TrimQuotes("\"\""), "");
}

TEST(PageText, DecodeEntities)
{
    struct Case
    {
        QString text;
        QString decoded;
    };
    const Case cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&lt;and&gt; &quot;x&quot; &apos;", "<and> \"x\" '"},
        {"a&#160;b&#x41;", QString("a") + QChar(0xA0) + "bA"},
        {"&#x20000;", QString::fromUcs4(U"\U00020000")},
        {"AT&T; &nbsp; &#0; & alone &", "AT&T; &nbsp; &#0; & alone &"},
        {"&amp;amp;", "&amp;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeEntities(c.text), c.decoded) << c.text.toStdString();
}

}
