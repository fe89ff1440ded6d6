#include "epub/BookId.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

TEST(BookIdTest, UuidIsUpperCaseHexInGroupsJoinedByUnderscoresAndNewEachTime)
{
    const QRegularExpression form("^[0-9A-F]{8}_[0-9A-F]{4}_4[0-9A-F]{3}_[89AB][0-9A-F]{3}_[0-9A-F]{12}$");
    const QString first = NewBookUuid();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(NewBookUuid(), first);
    EXPECT_EQ(BookIdentifier(first), "urn:uuid:" + first);
}

} // namespace
