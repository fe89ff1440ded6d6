#include "html/VisualOrder.h"

#include <gtest/gtest.h>

TEST(VisualOrder, PutsPrintedRunsBackInReadingOrder)
{
    const struct
    {
        const char *printed;
        const char *read;
    } cases[] = {
        // Right-to-left words come mirrored, marks before their letters; spaces
        // and references between them belong to the run, markup ends it.
        {"رحبلا&#160;نع&#160;ةصق<br/>", "قصة&#160;عن&#160;البحر<br/>"},
        {"ِمْسِب", "بِسْمِ"},
        {"abc 123 باتك.", "abc 123 كتاب."},
        {"<b>םולש</b> abc", "<b>שלום</b> abc"},
        // A vowel sign written before its consonant cluster follows it again.
        {"िनकलने", "निकलने"},
        {"िस्थर", "स्थिर"},
        {"िक्ष", "क्षि"},
        {"ি কছু", "ি কছু"},
        // Everything else stays as it was.
        {"Plain &amp; simple <i>text</i>", "Plain &amp; simple <i>text</i>"},
        {"星の本 🌙", "星の本 🌙"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VisualOrder::ToLogical(QString::fromUtf8(c.printed)).toStdString(), c.read) << c.printed;
}
