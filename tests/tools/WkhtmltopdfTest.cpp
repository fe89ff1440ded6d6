// core/wkhtmltopdf as the conversion calls it: Chromium prints a small
// hand-written book page, pdfoutline adds the outline and the book's facts,
// and pdftohtml reads them back the way the later steps do.

#include "CoreTool.h"
#include "TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Three chapters on pages 2 to 4 after a page of front matter. The ids hold
// what a URL escapes or drops; one entry points at a target that is never
// laid out, and the front matter links to the last chapter.
const char bookPage[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8"/>
<title>Tom &amp; Jerry — Été</title>
<meta name="author" content="Zoë Brontë &amp; Søn"/>
%1<style>@page { size: A5; margin: 15mm } h1 { break-before: page }</style>
</head>
<body>
<nav id="quillfold-contents" style="display:none">
<a href="#first" data-level="1">The First Chapter</a>
<a href="#a b/é" data-level="2">Příběh druhý</a>
<a href="#hidden" data-level="3">Hidden Note</a>
<a href="#x#41&amp;&quot;%" data-level="1">Third &amp; Last</a>
</nav>
<p>Front matter, <a href="#x#41&amp;&quot;%">to the third</a>.</p>
<h1 id="first">Alpha Heading</h1><p>Text one.</p>
<h1 id="a b/é">Beta Heading</h1><p>Text two.</p><div id="hidden" style="display:none">Secret</div>
<h1 id="x#41&amp;&quot;%">Gamma Heading</h1><p>Text three.</p>
</body>
</html>
)";

// One item of pdftohtml's outline page: its depth, label and page.
struct OutlineItem
{
    int depth;
    QString label;
    int page;

    bool operator==(const OutlineItem &) const = default;
};

void PrintTo(const OutlineItem &item, std::ostream *os)
{
    *os << item.depth << ' ' << item.label.toStdString() << " @" << item.page;
}

// pdftohtml nests the outline as lists of links to page anchors.
std::vector<OutlineItem> OutlineItems(const QString &pages)
{
    const QString outline = pages.section(QStringLiteral("<h1>Document Outline</h1>"), 1);
    const QRegularExpression token(QStringLiteral("<ul>|</ul>|<a href=\"Books\\.html#(\\d+)\">([^<]*)</a>"));
    std::vector<OutlineItem> items;
    int depth = 0;
    for (auto it = token.globalMatch(outline); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(0) == u"<ul>")
            ++depth;
        else if (match.captured(0) == u"</ul>")
            --depth;
        else
            items.push_back({depth, match.captured(2), match.captured(1).toInt()});
    }
    return items;
}

// The text of one page of pdftohtml's pages file.
QString PageText(const QString &pages, int page)
{
    const QString start = QStringLiteral("<a name=%1></a>").arg(page);
    QString text = pages.section(start, 1).section(QStringLiteral("<hr/>"), 0, 0);
    return text.replace(QStringLiteral("&#160;"), QStringLiteral(" "));
}

struct RenderCase
{
    const char *output;
    const char *dateMeta;
    const char *date; // as pdftohtml writes it; null for none
};

} // namespace

TEST(Wkhtmltopdf, PrintsThePageWithItsOutlineAndFacts)
{
    const RenderCase cases[] = {
        {"-book #1 %41.pdf", "<meta name=\"dcterms.created\" content=\"2018-04-02\"/>\n", "2018-04-02T00:00:00+00:00"},
        {"book", "<meta name=\"dcterms.created\" content=\"2018\"/>\n", "2018-01-01T00:00:00+00:00"},
        {"b.pdf", "", nullptr},
    };
    for (const RenderCase &c : cases) {
        SCOPED_TRACE(c.output);
        QTemporaryDir workspace;
        // A folder name a file URL must escape, and one that reads like an option.
        const QString folder = workspace.filePath(QStringLiteral("-a b#c%d é'\""));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/oebps")));
        const QString page = folder + QStringLiteral("/-page #1.html");
        const QString pdf = folder + u'/' + QString::fromUtf8(c.output);
        ASSERT_TRUE(WriteBytes(page, QString::fromUtf8(bookPage).arg(QString::fromUtf8(c.dateMeta)).toUtf8()));

        const CoreToolRun render = RunCoreTool(QStringLiteral("wkhtmltopdf"), {page, pdf});
        ASSERT_EQ(render.exitCode, 0) << render.err.constData();
        EXPECT_TRUE(render.err.isEmpty()) << render.err.constData();
        // The scratch folder is gone.
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        left.sort();
        QStringList written = {QString::fromUtf8(c.output), QStringLiteral("-page #1.html"), QStringLiteral("oebps")};
        written.sort();
        EXPECT_EQ(left, written);

        // The page's own size, which mobi2html sets.
        QPDF printed;
        printed.processFile(pdf.toLocal8Bit().constData());
        const QPDFObjectHandle::Rectangle box =
            QPDFPageObjectHelper(printed.getAllPages().front()).getMediaBox().getArrayAsRectangle();
        EXPECT_NEAR(box.urx - box.llx, 420, 1);
        EXPECT_NEAR(box.ury - box.lly, 595, 1);

        const CoreToolRun split = RunCoreTool(QStringLiteral("pdftohtml"), {pdf, QStringLiteral("./Book")}, folder + QStringLiteral("/oebps"));
        ASSERT_EQ(split.exitCode, 0) << split.err.constData();
        const QString pages = ReadUtf8(folder + QStringLiteral("/oebps/Books.html"));
        const std::vector<OutlineItem> items = OutlineItems(pages);
        const std::vector<OutlineItem> expected = {
            {1, QStringLiteral("The First Chapter"), 2},
            {2, QStringLiteral("Příběh druhý"), 3},
            {3, QStringLiteral("Hidden Note"), 3},
            {1, QStringLiteral("Third &amp; Last"), 4},
        };
        EXPECT_EQ(items, expected);
        const char *headings[] = {"Alpha Heading", "Beta Heading", "Beta Heading", "Gamma Heading"};
        for (std::size_t i = 0; i < items.size() && i < std::size(headings); ++i)
            EXPECT_THAT(PageText(pages, items[i].page).toStdString(), HasSubstr(headings[i])) << items[i].label.toStdString();
        // The link of the front matter still leads to the last chapter.
        EXPECT_THAT(PageText(pages, 1).toStdString(), HasSubstr("<a href=\"Books.html#4\">"));

        const QString head = ReadUtf8(folder + QStringLiteral("/oebps/Book.html"));
        EXPECT_THAT(head.toStdString(), HasSubstr("<title>Tom &amp; Jerry — Été</title>"));
        EXPECT_THAT(head.toStdString(), HasSubstr("<meta name=\"author\" content=\"Zoë Brontë &amp; Søn\"/>"));
        if (c.date)
            EXPECT_THAT(head.toStdString(), HasSubstr(std::string("<meta name=\"date\" content=\"") + c.date + "\"/>"));
        else
            EXPECT_THAT(head.toStdString(), Not(HasSubstr("<meta name=\"date\"")));
    }
}

TEST(Wkhtmltopdf, AWrongCallSaysWhatWentWrongAndWritesNothing)
{
    QTemporaryDir workspace;
    const QString page = workspace.filePath(QStringLiteral("page.html"));
    ASSERT_TRUE(WriteBytes(page, "<html><head><title>T</title></head><body>Text</body></html>"));
    const struct
    {
        QStringList arguments;
        int exitCode;
        const char *message;
    } cases[] = {
        {{page}, 2, "usage: wkhtmltopdf INPUT OUTPUT\n"},
        {{page, workspace.filePath(QStringLiteral("book.pdf")), QStringLiteral("more")}, 2, "usage: wkhtmltopdf INPUT OUTPUT\n"},
        {{workspace.filePath(QStringLiteral("missing.html")), workspace.filePath(QStringLiteral("book.pdf"))}, 1,
         "wkhtmltopdf: cannot read "},
        {{page, workspace.filePath(QStringLiteral("no/folder/book.pdf"))}, 1, "wkhtmltopdf: cannot create the folder "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CoreToolRun run = RunCoreTool(QStringLiteral("wkhtmltopdf"), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_THAT(run.err.toStdString(), ::testing::StartsWith(c.message));
        EXPECT_EQ(QDir(workspace.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({QStringLiteral("page.html")}));
    }
}

// The scratch folder is named like the output; a folder of that name that was
// there before keeps what it held.
TEST(Wkhtmltopdf, AFolderNamedLikeTheOutputKeepsWhatItHeld)
{
    QTemporaryDir workspace;
    const QString page = workspace.filePath(QStringLiteral("page.html"));
    ASSERT_TRUE(WriteBytes(page, "<html><head><title>T</title></head><body>Text</body></html>"));
    ASSERT_TRUE(QDir().mkpath(workspace.filePath(QStringLiteral("book"))));
    ASSERT_TRUE(WriteBytes(workspace.filePath(QStringLiteral("book/notes.txt")), "mine"));

    const CoreToolRun run = RunCoreTool(QStringLiteral("wkhtmltopdf"), {page, workspace.filePath(QStringLiteral("book.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(QDir(workspace.filePath(QStringLiteral("book"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("notes.txt")}));
    EXPECT_EQ(ReadUtf8(workspace.filePath(QStringLiteral("book/notes.txt"))), QStringLiteral("mine"));
}
