// The three converters one after the other, as a conversion calls them:
// mobi2html, the renderer (core/wkhtmltopdf) and pdftohtml in the package's
// folder. What later steps read from pdftohtml's files must be there.

#include "CoreTool.h"
#include "TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using ::testing::HasSubstr;

namespace {

struct ChainBook
{
    const char *file;
    const char *title;
    const char *author;
    QStringList outline;
    bool cover;
};

class ConverterChain : public ::testing::TestWithParam<ChainBook>
{
};

// Runs the three converters on a fixture book in the workspace, as a
// conversion does; the folder pdftohtml wrote its files in, or empty on failure.
QString RunChain(const char *file, const QTemporaryDir &workspace)
{
    const QString copy = workspace.filePath(QStringLiteral("tmpmobi7.mobi"));
    const QString html = workspace.filePath(QStringLiteral("html"));
    const QString pdf = workspace.filePath(QStringLiteral("tmpmobi7.pdf"));
    const QString oebps = workspace.filePath(QStringLiteral("tmppdf9/OEBPS"));
    if (!QDir().mkpath(oebps) || !QFile::copy(BookFixture(QString::fromUtf8(file)), copy))
        return {};
    const CoreToolRun extract = RunCoreTool(QStringLiteral("mobi2html"), {copy, html});
    EXPECT_EQ(extract.exitCode, 0) << extract.err.constData();
    const CoreToolRun render = RunCoreTool(QStringLiteral("wkhtmltopdf"), {html + QStringLiteral("/tmpmobi7.html"), pdf});
    EXPECT_EQ(render.exitCode, 0) << render.err.constData();
    const CoreToolRun split = RunCoreTool(QStringLiteral("pdftohtml"), {pdf, QStringLiteral("./Book")}, oebps);
    EXPECT_EQ(split.exitCode, 0) << split.err.constData();
    return extract.exitCode == 0 && render.exitCode == 0 && split.exitCode == 0 ? oebps : QString();
}

// pdftohtml's page file of the fixture book run through the chain, or empty on failure.
QString ChainPages(const char *file, const QTemporaryDir &workspace)
{
    const QString oebps = RunChain(file, workspace);
    return oebps.isEmpty() ? QString() : ReadUtf8(oebps + QStringLiteral("/Books.html"));
}

// The text of page `number` of pdftohtml's page file, tags and all.
// The words printed on one page, its lines joined.
QString PageText(const QString &pages, const QString &number)
{
    const qsizetype start = pages.indexOf(QStringLiteral("<a name=%1></a>").arg(number));
    if (start < 0)
        return {};
    QString text = pages.mid(start, pages.indexOf(QStringLiteral("<hr"), start) - start);
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>|&#160;")), QStringLiteral(" "));
    return text.simplified();
}

} // namespace

TEST_P(ConverterChain, GivesTheHeadPageOutlineAndCoverTheLaterStepsRead)
{
    const ChainBook book = GetParam();
    QTemporaryDir workspace;
    const QString oebps = RunChain(book.file, workspace);
    ASSERT_FALSE(oebps.isEmpty());

    const QString headPage = ReadUtf8(oebps + QStringLiteral("/Book.html"));
    EXPECT_THAT(headPage.toStdString(), HasSubstr(QStringLiteral("<title>%1</title>").arg(QString::fromUtf8(book.title)).toStdString()));
    EXPECT_THAT(headPage.toStdString(), HasSubstr(QStringLiteral("<meta name=\"author\" content=\"%1\"/>").arg(QString::fromUtf8(book.author)).toStdString()));
    EXPECT_THAT(headPage.toStdString(), HasSubstr("<meta name=\"date\" content=\""));

    const QString pages = ReadUtf8(oebps + QStringLiteral("/Books.html"));
    const qsizetype outlineAt = pages.indexOf(QStringLiteral("<a name=\"outline\"></a><h1>Document Outline</h1>"), 0, Qt::CaseInsensitive);
    if (book.outline.isEmpty()) {
        EXPECT_LT(outlineAt, 0);
    } else {
        ASSERT_GE(outlineAt, 0);
    }
    // Each entry leads to the page its heading is printed on.
    QStringList labels;
    const QRegularExpression link(QStringLiteral("<a href=\"Books\\.html#(\\d+)\">([^<]*)</a>"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = link.globalMatch(pages, qMax(outlineAt, qsizetype(0))); outlineAt >= 0 && it.hasNext();) {
        const QRegularExpressionMatch entry = it.next();
        labels.append(entry.captured(2));
        EXPECT_THAT(PageText(pages, entry.captured(1)).toStdString(), HasSubstr(entry.captured(2).toStdString()));
    }
    EXPECT_EQ(labels, book.outline);

    if (book.cover) {
        // The cover is the only thing on the first page, as the image with "-1_1." in its name.
        const QStringList first = QDir(oebps).entryList({QStringLiteral("Book-1_*")});
        ASSERT_EQ(first.size(), 1);
        EXPECT_TRUE(first.first().startsWith(QStringLiteral("Book-1_1.")));
        const QString firstPage = pages.section(QStringLiteral("<hr/>"), 0, 0);
        EXPECT_EQ(firstPage.count(QStringLiteral("<img ")), 1);
        EXPECT_THAT(firstPage.toStdString(), HasSubstr(QStringLiteral("%1\"/>").arg(first.first()).toStdString()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ConverterChain,
    ::testing::Values(
        ChainBook{"toc.azw", "The Guide to Maps", "Mira Holm",
                  {"Part One: Reading Maps", "Scales", "Contours", "Part Two: Drawing Maps", "Instruments",
                   "Part Three: Keeping Maps"},
                  false},
        ChainBook{"images.azw", "Pictures of the Coast", "Jon Aalto", {}, true},
        ChainBook{"unicode.azw", "Čtení ve Zürichu — Ångström", "Zoë Brontë &amp; Søn", {"Příběh první", "Příběh druhý"}, false},
        ChainBook{"hybrid.azw", "Three Rooms", "Ada Lindqvist", {"The Kitchen", "The Stove", "The Library", "The Garden Room"}, true}),
    [](const auto &info) { return QString::fromUtf8(info.param.file).section(u'.', 0, 0).toStdString(); });

// Letters set apart in the book are read back as the words they make, not as
// words of one letter each.
TEST(ConverterChainLayout, LetterSpacedWordsStayWhole)
{
    QTemporaryDir workspace;
    const QString pages = ChainPages("layout.azw", workspace);
    ASSERT_FALSE(pages.isEmpty());
    const QRegularExpression spacedWords(QStringLiteral("Widely(&#160;| )spaced(&#160;| )letters"));
    EXPECT_TRUE(spacedWords.match(pages).hasMatch());
}

// Links between the parts of a book are still links in the printed pages, to
// the page their target is on.
TEST(ConverterChainLayout, LinksInsideTheBookSurvive)
{
    QTemporaryDir workspace;
    const QString pages = ChainPages("kf8.azw", workspace);
    ASSERT_FALSE(pages.isEmpty());
    const QRegularExpression link(QStringLiteral("<a href=\"Books\\.html#(\\d+)\">[^<]*the library[^<]*</a>"));
    const QRegularExpressionMatch match = link.match(pages);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_THAT(PageText(pages, match.captured(1)).toStdString(), HasSubstr("The Library"));
}
