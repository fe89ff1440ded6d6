/*
 * Checks that NewBookUuid gives a lowercase, hyphenated UUID in the version 4 layout and a new one
 * on each call, and that BookIdentifier prefixes it with urn:uuid:.
 */
#include "epub/BookId.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

TEST(BookIdTest, UuidIsLowerCaseHexInHyphenatedGroupsAndNewEachTime)
{
    const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const QString first = NewBookUuid();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(NewBookUuid(), first);
    EXPECT_EQ(BookIdentifier(first), "urn:uuid:" + first);
}

} // namespace
