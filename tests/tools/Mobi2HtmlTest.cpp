/*
 * End-to-end tests of the mobi2html program, run through RunCoreTool on book fixtures. A
 * parameterized suite converts each good fixture and checks the page against a GoodBook row: the
 * head facts, the images on disk, the cover block and the hidden contents list. Further tests
 * check how KF8 parts are joined and links rewritten, that bad books give one error line and no
 * page, that cut or scrambled books never crash the program, and the usage error for a wrong
 * argument count.
 */
#include "CoreTool.h"
#include "TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Every value of the attribute in the page, in order.
QStringList AttributeValues(const QString &page, const QString &attribute)
{
    QStringList values;
    // Needing whitespace before the name keeps data-id from matching id, and only double-quoted
    // values are found. For example, in <img src="a.png" alt=""> the attribute src yields
    // ["a.png"].
    const QRegularExpression pattern(QStringLiteral("\\s%1=\"([^\"]*)\"").arg(attribute));
    for (auto it = pattern.globalMatch(page); it.hasNext();)
        values.append(it.next().captured(1));
    return values;
}

// Expected facts of one good fixture. Each row below becomes one instance of the parameterized
// test.
struct GoodBook
{
    const char *file;
    const char *title;
    const char *author; // as written in the head, escaped
    const char *date;
    const char *language;
    // When true, the body must open with the cover block, and one extra src value is expected.
    bool cover;
    int images; // besides the cover
    QStringList outline; // labels of the contents, in order
};

// Each test instance gets its own temporary folder, removed with the fixture.
class Mobi2HtmlGoodBook : public ::testing::TestWithParam<GoodBook>
{
protected:
    QTemporaryDir folder;
};

} // namespace

TEST_P(Mobi2HtmlGoodBook, WritesThePageWithItsFactsImagesAndOutline)
{
    const GoodBook book = GetParam();
    // The conversion hands the tool a copy named *.mobi and expects *.html back.
    const QString copy = folder.filePath(QStringLiteral("tmpmobi-12.mobi"));
    // The test stops here if the fixture cannot be copied, so the checks below never run on a
    // missing book.
    ASSERT_TRUE(QFile::copy(BookFixture(QString::fromUtf8(book.file)), copy));
    // This folder does not exist before the run, so the tool itself must create it.
    const QString html = folder.filePath(QStringLiteral("html"));

    const CoreToolRun run = RunCoreTool(QStringLiteral("mobi2html"), {copy, html});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // The page takes the input's base name: tmpmobi-12.mobi gives tmpmobi-12.html.
    const QString page = ReadUtf8(html + QStringLiteral("/tmpmobi-12.html"));
    ASSERT_FALSE(page.isEmpty());

    // Only the text before the first </head> is searched, so the facts must sit in the head.
    const QString head = page.section(QStringLiteral("</head>"), 0, 0);
    EXPECT_THAT(head.toStdString(), HasSubstr("<meta charset=\"utf-8\"/>"));
    EXPECT_THAT(head.toStdString(), HasSubstr(QStringLiteral("<title>%1</title>").arg(QString::fromUtf8(book.title)).toStdString()));
    // The author is compared in its escaped form, as the row stores it; for example, &amp; stands
    // for &.
    EXPECT_THAT(head.toStdString(), HasSubstr(QStringLiteral("<meta name=\"author\" content=\"%1\"/>").arg(QString::fromUtf8(book.author)).toStdString()));
    EXPECT_THAT(head.toStdString(), HasSubstr(QStringLiteral("<meta name=\"dcterms.created\" content=\"%1\"/>").arg(QString::fromUtf8(book.date)).toStdString()));
    EXPECT_THAT(page.toStdString(), HasSubstr(QStringLiteral("<html lang=\"%1\">").arg(QString::fromUtf8(book.language)).toStdString()));

    // Every image the page names lies beside it; nothing points outside the folder.
    const QStringList sources = AttributeValues(page, QStringLiteral("src"));
    for (const QString &source : sources) {
        // Each src is a file name relative to the output folder, and that file must exist after
        // the run.
        EXPECT_TRUE(QFileInfo::exists(html + u'/' + source)) << source.toStdString();
        // Having no slash rules out subfolders, absolute paths and remote addresses alike.
        EXPECT_FALSE(source.contains(u'/')) << source.toStdString();
    }
    // For example, images.azw expects 3 + 1 = 4 src values, and text.azw expects 0.
    EXPECT_EQ(sources.size(), book.images + (book.cover ? 1 : 0));

    // The cover comes first, alone on its page.
    const QString body = page.section(QStringLiteral("<body>"), 1);
    if (book.cover) {
        // An optional hidden nav comes first, then the cover div with one img, optionally framed
        // by quillfold-mark spans. Capture 3 is the img's src, and it must be the first src of the
        // whole page.
        const QRegularExpression coverBlock(QStringLiteral(
            "^\\s*(<nav [\\s\\S]*?</nav>\\s*)?<div id=\"quillfold-cover\">(<span class=\"quillfold-mark\">[^<]*</span>)?"
            "<img src=\"([^\"]+)\" alt=\"\"/>(<span class=\"quillfold-mark\">[^<]*</span>)?</div>"));
        const QRegularExpressionMatch match = coverBlock.match(body);
        ASSERT_TRUE(match.hasMatch()) << body.left(200).toStdString();
        EXPECT_EQ(match.captured(3), sources.first());
        // The cover must also be followed by a forced page break in the head's style rules.
        EXPECT_THAT(head.toStdString(), HasSubstr("#quillfold-cover { break-after: page !important;"));
    } else {
        EXPECT_THAT(body.toStdString(), Not(HasSubstr("quillfold-cover")));
    }

    // The table of contents as hidden links at the start of the body, each
    // to an element of the page.
    QStringList labels;
    // Capture 1 is the target id and capture 2 the raw label text, compared without unescaping.
    const QRegularExpression entry(QStringLiteral("<a href=\"#([^\"]+)\" data-level=\"\\d+\">([^<]*)</a>"));
    // Only text before the first </nav> is searched, so links later in the body do not count as
    // entries.
    const QString contents = body.section(QStringLiteral("</nav>"), 0, 0);
    for (auto it = entry.globalMatch(contents); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        labels.append(match.captured(2));
        // Every entry's target must be an id somewhere in the body.
        EXPECT_TRUE(AttributeValues(body, QStringLiteral("id")).contains(match.captured(1))) << match.captured(1).toStdString();
    }
    EXPECT_EQ(labels, book.outline);
    // The body starts with the hidden nav exactly when the row expects an outline, so a book
    // without one gets no empty nav.
    EXPECT_EQ(body.trimmed().startsWith(QStringLiteral("<nav id=\"quillfold-contents\" style=\"display:none\">")),
              !book.outline.isEmpty());
}

// One instance per row, named after the fixture's base name; for example, toc.azw gives toc. The
// kf8 and hybrid rows expect the same facts.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, Mobi2HtmlGoodBook,
    ::testing::Values(
        GoodBook{"text.azw", "A Plain Voyage", "Tomas Reed", "2017-05-20", "en", false, 0, {}},
        GoodBook{"toc.azw", "The Guide to Maps", "Mira Holm", "2018-04-02", "en", false, 0,
                 {"Part One: Reading Maps", "Scales", "Contours", "Part Two: Drawing Maps", "Instruments",
                  "Part Three: Keeping Maps"}},
        GoodBook{"images.azw", "Pictures of the Coast", "Jon Aalto", "2020-09-01", "en", true, 3, {}},
        GoodBook{"unicode.azw", "Čtení ve Zürichu — Ångström", "Zoë Brontë &amp; Søn", "2019-03-14", "cs", false, 0,
                 {"Příběh první", "Příběh druhý"}},
        GoodBook{"kf8.azw", "Three Rooms", "Ada Lindqvist", "2021-06-30", "en", true, 3,
                 {"The Kitchen", "The Stove", "The Library", "The Garden Room"}},
        GoodBook{"hybrid.azw", "Three Rooms", "Ada Lindqvist", "2021-06-30", "en", true, 3,
                 {"The Kitchen", "The Stove", "The Library", "The Garden Room"}}),
    [](const auto &info) { return QFileInfo(QString::fromUtf8(info.param.file)).baseName().toStdString(); });

// Converts kf8.azw straight from the fixture folder, so the page is named kf8.html.
TEST(Mobi2Html, JoinsKf8PartsWithTheirStylesAndLinksInsideThePage)
{
    QTemporaryDir folder;
    const CoreToolRun run = RunCoreTool(QStringLiteral("mobi2html"), {BookFixture(QStringLiteral("kf8.azw")), folder.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QString page = ReadUtf8(folder.filePath(QStringLiteral("kf8.html")));

    // Parts in spine order, each once.
    const qsizetype kitchen = page.indexOf(QStringLiteral(">The Kitchen</h1>"));
    const qsizetype library = page.indexOf(QStringLiteral(">The Library</h1>"));
    const qsizetype garden = page.indexOf(QStringLiteral(">The Garden Room</h1>"));
    // indexOf gives -1 for a missing heading, so kitchen > 0 also proves that the first heading
    // exists.
    EXPECT_TRUE(kitchen > 0 && kitchen < library && library < garden);
    // The book's style sheet is kept.
    EXPECT_THAT(page.toStdString(), HasSubstr("font-style: italic"));
    // Links between parts point inside the page, at elements that exist there.
    const QStringList ids = AttributeValues(page, QStringLiteral("id"));
    for (const QString &href : AttributeValues(page, QStringLiteral("href"))) {
        // Remote links are skipped; every other href must be a fragment that names an id on the
        // page.
        if (href.startsWith(QStringLiteral("http")))
            continue;
        ASSERT_TRUE(href.startsWith(u'#')) << href.toStdString();
        EXPECT_TRUE(ids.contains(href.mid(1))) << href.toStdString();
    }
    // A set drops duplicates, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(ids.size(), QSet<QString>(ids.cbegin(), ids.cend()).size()) << "ids are unique";
    // A remote link stays a link; a remote image and a remote background go.
    EXPECT_THAT(page.toStdString(), HasSubstr("<a href=\"http://example.com/catalogue\">online catalogue</a>"));
    EXPECT_THAT(page.toStdString(), Not(HasSubstr("remote.png")));
    EXPECT_THAT(page.toStdString(), Not(HasSubstr("paper.png")));
}

// Each bad fixture must give exit code 1 with its own single stderr line, and the output folder,
// which already exists, must stay empty.
TEST(Mobi2Html, TurnsBrokenBooksIntoOneLineAndNoPage)
{
    const struct
    {
        const char *file;
        const char *message;
    } cases[] = {
        {"encrypted.azw", "the book is protected by DRM\n"},
        {"pdf.azw", "not a Kindle book\n"},
        {"random.azw", "not a Kindle book\n"},
        {"truncated.azw", "the file is damaged\n"},
        {"missing.azw", "the file cannot be read\n"},
    };
    for (const auto &c : cases) {
        QTemporaryDir folder;
        const CoreToolRun run = RunCoreTool(QStringLiteral("mobi2html"), {BookFixture(QString::fromUtf8(c.file)), folder.path()});
        EXPECT_FALSE(run.crashed) << c.file;
        EXPECT_EQ(run.exitCode, 1) << c.file;
        EXPECT_EQ(run.err.toStdString(), c.message) << c.file;
        EXPECT_TRUE(QDir(folder.path()).isEmpty()) << c.file;
    }
    // A zero-byte input has its own message, and the output folder is not even created.
    QTemporaryDir folder;
    const QString empty = folder.filePath(QStringLiteral("empty.azw"));
    ASSERT_TRUE(WriteBytes(empty, QByteArray()));
    const CoreToolRun run = RunCoreTool(QStringLiteral("mobi2html"), {empty, folder.filePath(QStringLiteral("out"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(), "empty file\n");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("out"))));
}

// Each multi-image fixture is cut and scrambled at many lengths. Every run may succeed or fail
// cleanly, but it must not crash.
TEST(Mobi2Html, NeverCrashesOnACutOrScrambledBook)
{
    QTemporaryDir folder;
    for (const char *name : {"images.azw", "kf8.azw", "hybrid.azw"}) {
        const QByteArray book = ReadBytes(BookFixture(QString::fromUtf8(name)));
        ASSERT_FALSE(book.isEmpty());
        // Cuts start at 64 bytes and step by a twelfth of the size; for a 12000-byte book the cuts
        // are 64, 1064, 2064 and so on up to 11064.
        for (qsizetype cut = 64; cut < book.size(); cut += book.size() / 12) {
            QByteArray broken = book.left(cut);
            // Scramble a few bytes after the header as well.
            for (qsizetype at = 80; at < broken.size(); at += 997)
                broken[at] = char(broken[at] ^ 0x5a);
            const QString path = folder.filePath(QStringLiteral("broken.azw"));
            ASSERT_TRUE(WriteBytes(path, broken));
            // A shorter 30 s timeout. A hang comes back as exitCode -1, which fails the exit-code
            // check below.
            const CoreToolRun run = RunCoreTool(QStringLiteral("mobi2html"), {path, folder.filePath(QStringLiteral("html"))}, {}, 30000);
            EXPECT_FALSE(run.crashed) << name << " cut at " << cut;
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << name << " cut at " << cut;
        }
    }
}

TEST(Mobi2Html, RefusesAWrongCommandLine)
{
    const CoreToolRun run = RunCoreTool(QStringLiteral("mobi2html"), {BookFixture(QStringLiteral("text.azw"))});
    // Exit code 2 tells a wrong command line apart from a bad book, which gives 1.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("usage: mobi2html INPUT OUTPUT_FOLDER"));
}
