/*
 * Checks BookInputs, which turns the paths it is given into a list of book files and can split
 * that list into shares. Each test passes paths, a recursive flag and the IsBook predicate, then
 * compares Files(), EmptyFolders() or Share() with the expected lists. Share must place every path
 * in exactly one share, and no two shares may differ in size by more than one. Files() must come
 * out sorted, with each book once, whatever order or spelling the paths were given in.
 */
#include "cli/BookInputs.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

namespace {

// Books are told apart only by how the name ends, with case counting: ".azw" and ".mobi" pass,
// while notes.txt and readme.txt in the folder tests are left out.
bool IsBook(const QString &path)
{
    return path.endsWith(QStringLiteral(".azw")) || path.endsWith(QStringLiteral(".mobi"));
}

// The shares of every count up to a few more than the files, for lists short and long.
TEST(BookInputs, SharesCoverEveryFileExactlyOnce)
{
    // Zero and one file cover the empty and single cases; 7 and 100 give many share counts that do
    // not divide them evenly.
    for (const int files : {0, 1, 2, 7, 100}) {
        QStringList list;
        // Numbers are padded to three digits, so 7 becomes "/books/007.azw" and sorting the names
        // gives the order they were made in; the sorted union can then be compared with list
        // directly.
        for (int i = 0; i < files; ++i)
            list << QStringLiteral("/books/%1.azw").arg(i, 3, 10, QChar(u'0'));
        // The counts run past the number of files, so some shares must be empty: with 2 files in 5
        // shares, three shares hold nothing and the sizes still differ by at most 1.
        for (int count = 1; count <= files + 3; ++count) {
            QStringList seen;
            // Both start at the far end, so the first share sets them; with 0 files, smallest
            // starts at 0 and stays there.
            qsizetype smallest = files;
            qsizetype largest = 0;
            for (int index = 0; index < count; ++index) {
                const QStringList share = BookInputs::Share(list, index, count);
                seen += share;
                smallest = std::min(smallest, share.size());
                largest = std::max(largest, share.size());
            }
            // Sorting the union makes the check blind to how paths are spread over the shares, yet
            // a path given twice or lost still makes it differ from list.
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(seen, list) << files << " files in " << count << " shares";
            // With 7 files in 3 shares the sizes must be 3, 2 and 2 in some order; 5, 1 and 1
            // would fail.
            EXPECT_LE(largest - smallest, 1) << files << " files in " << count << " shares";
        }
    }
}

// Two machines given the same books in another order, or once through a
// folder and once by name, split them alike.
TEST(BookInputs, TheListIsTheSameHoweverTheBooksAreGiven)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("library"));
    // Mixed case, a letter outside ASCII and numbers of different lengths, so the result can only
    // match if Files() fixes one order itself instead of keeping the folder listing's order.
    const QStringList names = {QStringLiteral("b.azw"), QStringLiteral("a.mobi"), QStringLiteral("C.azw"),
                               QStringLiteral("ä.azw"), QStringLiteral("10.azw"), QStringLiteral("9.azw")};
    QStringList byName;
    for (const QString &name : names) {
        // No folder is made beforehand, so the test relies on WriteBytes to make the library
        // folder along with the first book.
        ASSERT_TRUE(WriteBytes(folder + u'/' + name, "book"));
        byName << folder + u'/' + name;
    }

    // The books are found by scanning the folder, without recursion.
    const QStringList fromFolder = BookInputs({folder}, false, IsBook).Files();
    QStringList reversed = byName;
    std::reverse(reversed.begin(), reversed.end());
    // The same books reversed, then in order, then one of them again through a "/./" path: the
    // result must equal the folder scan, so repeats and the dotted spelling fold into one path
    // each.
    const QStringList twice = BookInputs(reversed + byName + QStringList{folder + QStringLiteral("/./b.azw")}, false,
                                         IsBook).Files();

    EXPECT_EQ(fromFolder.size(), names.size());
    EXPECT_EQ(twice, fromFolder);
    // std::is_sorted uses QString's operator<, which compares UTF-16 code units, so "10.azw" comes
    // before "9.azw" and "C.azw" before "a.mobi".
    EXPECT_TRUE(std::is_sorted(fromFolder.begin(), fromFolder.end()));
}

TEST(BookInputs, FoldersGiveTheirKindleBooksAndSubfoldersOnlyWhenRecursive)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("library"));
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/top.azw"), "book"));
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/notes.txt"), "not a book"));
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/shelf/deep.mobi"), "book"));
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/shelf/inner/deeper.azw"), "book"));
    ASSERT_TRUE(WriteBytes(root.filePath(QStringLiteral("nothing here/readme.txt")), "not a book"));
    // This file is never written, and its ending fails IsBook.
    const QString named = root.filePath(QStringLiteral("given.txt"));

    // One folder with a book, one file named directly and one folder with no book in it.
    const BookInputs flat({folder, named, root.filePath(QStringLiteral("nothing here"))}, false, IsBook);
    // The named file is kept even though IsBook would refuse it and it does not exist, so named
    // files bypass the filter. It comes first because root/given.txt sorts before
    // root/library/top.azw.
    EXPECT_EQ(flat.Files(), QStringList({named, folder + QStringLiteral("/top.azw")}));
    // This folder holds only readme.txt, so it counts as having no book.
    EXPECT_EQ(flat.EmptyFolders(), QStringList{root.filePath(QStringLiteral("nothing here"))});

    const BookInputs deep({folder}, true, IsBook);
    // With recursion the subfolders' books join the list, and "shelf/…" sorts before "top.azw"
    // because 's' comes before 't'.
    EXPECT_EQ(deep.Files(), QStringList({folder + QStringLiteral("/shelf/deep.mobi"),
                                         folder + QStringLiteral("/shelf/inner/deeper.azw"),
                                         folder + QStringLiteral("/top.azw")}));
    EXPECT_TRUE(deep.EmptyFolders().isEmpty());
}

} // namespace
