#include "base/AsciiCase.h"

#include <gtest/gtest.h>

namespace {

// The neighbours of A and Z in ASCII, and letters of other scripts, stay as they are.
TEST(AsciiCase, FoldsOnlyAToZ)
{
    EXPECT_EQ(AsciiCase::Folded(u"<A HREF=Ä x@[Z]>"), "<a href=Ä x@[z]>");
    std::u16string text = u"ÀBÇd`{";
    AsciiCase::FoldInPlace(text);
    EXPECT_TRUE(text == u"ÀbÇd`{");
}

} // namespace
