/*
 * Tests the path helpers. It first covers splitting paths into folder, name, last part and
 * extension, and splitting semicolon lists. It then checks FileExists and RemoveFolder in a
 * temporary folder that a fixture fills with a file and a nested tree.
 */
#include "base/PathHelpers.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A backslash is not a separator, and a path with no slash or only a leading one, such as "b.txt"
// or "/b.txt", gives an empty folder and an empty name. "/a/b/" gives "/a" and an empty name, and
// "/a//b" keeps one slash on the folder, "/a/".
TEST(PathHelpers, DirectoryAndFileNameOf)
{
    // path, DirectoryOf, FileNameOf
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"/a/b.txt", "/a", "b.txt"},
        {"/a/b/", "/a", ""},
        {"/b.txt", "", ""},
        {"c/b.txt", "c", "b.txt"},
        {"b.txt", "", ""},
        {"C:\\A\\B.txt", "", ""},
        {"", "", ""},
        {"/", "", ""},
        {"a\\b.txt", "", ""},
        {"/in/back\\slash.azw", "/in", "back\\slash.azw"},
        {"/a//b", "/a/", "b"},
    };
    for (const auto &[path, directory, name] : cases) {
        EXPECT_EQ(DirectoryOf(QString::fromUtf8(path)), QString::fromUtf8(directory)) << path;
        EXPECT_EQ(FileNameOf(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
    }
}

TEST(PathHelpers, LastPartAndExtensionOf)
{
    // path, LastPartOf, ExtensionOf
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"/a/b.txt", "b.txt", ".txt"},
        {"/b.txt", "b.txt", ".txt"},
        {"b.txt", "b.txt", ".txt"},
        {"/my.dir/book", "book", ""},
        {"/a/x.tar.gz", "x.tar.gz", ".gz"},
        {"/a/Novel.AZW", "Novel.AZW", ".AZW"},
        {"/a/.hidden", ".hidden", ".hidden"},
        {"/a/b.", "b.", "."},
        {"/a/b/", "", ""},
        {"", "", ""},
        {"/in/back\\slash.azw", "back\\slash.azw", ".azw"},
    };
    for (const auto &[path, lastPart, extension] : cases) {
        EXPECT_EQ(LastPartOf(QString::fromUtf8(path)), QString::fromUtf8(lastPart)) << path;
        EXPECT_EQ(ExtensionOf(QString::fromUtf8(path)), QString::fromUtf8(extension)) << path;
    }
}

TEST(PathHelpers, SplitList)
{
    // One trailing ; adds no empty piece, but a doubled ; keeps one. So "a;;" gives "a" and "",
    // ";" gives one empty piece, and "" gives none.
    const std::pair<const char *, QStringList> cases[] = {
        {"", {}},
        {"azw", {"azw"}},
        {"azw;mobi", {"azw", "mobi"}},
        {"a;;b", {"a", "", "b"}},
        {"azw;", {"azw"}},
        {"a;;", {"a", ""}},
        {";", {""}},
    };
    for (const auto &[text, pieces] : cases)
        EXPECT_EQ(SplitList(QString::fromUtf8(text)), pieces) << text;
}

class PathHelpersOnDisk : public ::testing::Test
{
protected:
    // A failed ASSERT here stops the test before its body; a failed ASSERT inside Touch only
    // leaves Touch, though the failure is still recorded.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Touch(QStringLiteral("book.azw"));
        QDir(folder.path()).mkpath(QStringLiteral("tree/inner"));
        Touch(QStringLiteral("tree/inner/page.html"));
    }

    QString Path(const char *name) const { return folder.filePath(QString::fromUtf8(name)); }

    // Creates an empty file by writing no bytes.
    void Touch(const QString &name) const { ASSERT_TRUE(WriteBytes(folder.filePath(name), "")); }

    QTemporaryDir folder;
};

TEST_F(PathHelpersOnDisk, FileExistsForFilesFoldersAndPatterns)
{
    // * and ? work as wildcards, but brackets are not a set, so "[b]ook.azw" finds nothing even
    // though book.azw exists. A pattern inside a missing folder is false, and a folder counts with
    // or without a trailing slash.
    const std::pair<const char *, bool> cases[] = {
        {"book.azw", true},
        {"tree", true},
        {"tree/", true},
        {"missing.azw", false},
        {"*.azw", true},
        {"b??k.azw", true},
        {"*.epub", false},
        {"[b]ook.azw", false},
        {"missing/*.azw", false},
    };
    for (const auto &[name, exists] : cases)
        EXPECT_EQ(FileExists(Path(name)), exists) << name;
}

TEST_F(PathHelpersOnDisk, FileExistsTakesBracketsLiterally)
{
    // With a file literally named "[1] book.azw", its brackets match themselves, even in a pattern
    // that also uses *.
    Touch(QStringLiteral("[1] book.azw"));
    EXPECT_TRUE(FileExists(Path("[1] book.azw")));
    EXPECT_TRUE(FileExists(Path("[1]*.azw")));
    EXPECT_FALSE(FileExists(Path("[2]*.azw")));
}

TEST_F(PathHelpersOnDisk, RemoveFolderDeletesOnlyFolders)
{
    // RemoveFolder returns 1 and leaves a regular file in place, returns 1 for a missing path, and
    // returns 0 after deleting the whole tree with its file.
    EXPECT_EQ(RemoveFolder(Path("book.azw")), 1);
    EXPECT_TRUE(QFile::exists(Path("book.azw")));
    EXPECT_EQ(RemoveFolder(Path("missing")), 1);
    EXPECT_EQ(RemoveFolder(Path("tree")), 0);
    EXPECT_FALSE(QFile::exists(Path("tree")));
}

TEST_F(PathHelpersOnDisk, RemoveFolderLeavesTheTargetOfALinkAlone)
{
    // A symbolic link to the tree is refused with 1, and the files behind the link stay.
    ASSERT_TRUE(QFile::link(Path("tree"), Path("link")));
    EXPECT_EQ(RemoveFolder(Path("link")), 1);
    EXPECT_TRUE(QFile::exists(Path("tree/inner/page.html")));
}

} // namespace
