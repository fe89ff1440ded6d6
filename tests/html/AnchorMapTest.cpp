#include "html/AnchorMap.h"

#include <gtest/gtest.h>

namespace {

std::string ValueOf(const AnchorMap &anchors, const QString &name)
{
    return anchors.Value(name).value_or("<none>").toStdString();
}

TEST(AnchorMap, FindsEveryRecordedName)
{
    AnchorMap anchors;
    for (int page = 1; page <= 9; ++page)
        anchors.Insert(QString::number(page), page <= 5 ? "part0.html" : "part1.html");
    // A quoted name resolves to an id without the quotes, while "007" keeps its zeros and stays
    // distinct from 7.
    for (const QString name : {"intro", "\"7\"", "007", "0", "12", "11"})
        anchors.Insert(name, "part2.html");

    struct Case
    {
        QString name;
        std::string value;
    };
    // "10" is absent although 9 and 11 are recorded, and a trailing space or an empty name finds
    // nothing.
    const Case cases[] = {
        {"1", "part0.html#page1"},   {"5", "part0.html#page5"},     {"6", "part1.html#page6"},
        {"9", "part1.html#page9"},   {"12", "part2.html#page12"},   {"11", "part2.html#page11"},
        {"intro", "part2.html#pageintro"}, {"\"7\"", "part2.html#page7"}, {"007", "part2.html#page007"},
        {"0", "part2.html#page0"},   {"10", "<none>"},              {"7 ", "<none>"},
        {"", "<none>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValueOf(anchors, c.name), c.value) << c.name.toStdString();
}

TEST(AnchorMap, LaterPageReplacesAnEarlierOne)
{
    AnchorMap anchors;
    for (const QString name : {"1", "2", "3"})
        anchors.Insert(name, "part0.html");
    // Moving page 2 to another file leaves page 3, inserted in the same run, in part0.
    anchors.Insert("2", "part4.html");
    anchors.Insert("intro", "part0.html");
    anchors.Insert("intro", "part5.html");
    EXPECT_EQ(ValueOf(anchors, "2"), "part4.html#page2");
    EXPECT_EQ(ValueOf(anchors, "3"), "part0.html#page3");
    EXPECT_EQ(ValueOf(anchors, "intro"), "part5.html#pageintro");
    anchors.Insert("2", "part6.html");
    EXPECT_EQ(ValueOf(anchors, "2"), "part6.html#page2");
}

TEST(AnchorMap, StaysSmallForAConverterBookOfAnySize)
{
    AnchorMap anchors;
    // page / 1000 puts pages 1 to 999 in part0, each further thousand in the next file, and page
    // 100000 in part100: 101 files and 101 entries.
    for (int page = 1; page <= 100000; ++page)
        anchors.Insert(QString::number(page), QStringLiteral("part%1.html").arg(page / 1000));
    EXPECT_EQ(anchors.EntryCount(), 101);
    EXPECT_EQ(ValueOf(anchors, "99999"), "part99.html#page99999");
    EXPECT_EQ(ValueOf(anchors, "100000"), "part100.html#page100000");
}

TEST(AnchorMap, AnyNameContains)
{
    AnchorMap anchors;
    for (int page = 1; page <= 25; ++page)
        anchors.Insert(QString::number(page), "part0.html");
    anchors.Insert("xabcx", "part1.html");
    AnchorMap large;
    for (int page = 1; page <= 100000; ++page)
        large.Insert(QString::number(page), "part0.html");

    struct Case
    {
        const AnchorMap &anchors;
        QString text;
        bool contained;
    };
    // For 1 to 25, "0" is found in 10 and 20, but "00" is in no name. For 1 to 100000, "000" is
    // found in 1000 and "0000" in 10000.
    const Case cases[] = {
        {anchors, "2", true},      {anchors, "25", true},     {anchors, "0", true},   {anchors, "26", false},
        {anchors, "00", false},    {anchors, "abc", true},    {anchors, "b", true},   {anchors, "abd", false},
        {large, "99999", true},    {large, "000", true},      {large, "100001", false}, {large, "0000", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.anchors.AnyNameContains(c.text), c.contained) << c.text.toStdString();
}

}
