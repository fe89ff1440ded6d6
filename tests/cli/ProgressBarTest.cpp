#include "cli/ProgressBar.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// The bar never takes the terminal's last column, whatever the names being
// converted (long, or of characters two columns wide), so it never wraps.
TEST(ProgressBar, FitsEveryWidth)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    const QStringList names = {QStringLiteral("A rather long book title that goes on and on.azw3"),
                               QStringLiteral("\u6e90\u6c0f\u7269\u8a9e \u7b2c\u4e00\u5dfb \u6850\u58fa.azw"),
                               QStringLiteral("Zoe\u0301.mobi")};
    for (const int columns : {1, 10, 20, 30, 50, 80, 200}) {
        for (const int percent : {0, 45, 100}) {
            const QString line = ProgressBar::Render(columns, percent, 3, 120, names);
            EXPECT_LT(ProgressBar::ColumnsOf(line), std::max(columns, 1)) << columns << ": " << line.toStdString();
            if (columns >= 20) {
                EXPECT_TRUE(line.contains(QStringLiteral("%1%").arg(percent))) << line.toStdString();
            }
        }
    }
}

TEST(ProgressBar, ShowsTheBarTheFiguresAndTheBooksWhereThereIsRoom)
{
    EXPECT_EQ(ProgressBar::Render(80, 50, 1, 4, {QStringLiteral("a.azw"), QStringLiteral("b.azw")}),
              QStringLiteral("[###############...............]  50% 1/4  a.azw, b.azw"));
    // Too narrow for a bar: the figures alone.
    EXPECT_EQ(ProgressBar::Render(20, 50, 1, 4, {QStringLiteral("a.azw")}), QStringLiteral(" 50% 1/4  a.azw"));
}

} // namespace
