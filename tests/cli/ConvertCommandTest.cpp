// End-to-end tests: real fixture books through quillfold-convert and the whole
// converter chain, each result checked the way a reader and epubcheck see it.

#include "EpubBook.h"
#include "base/PageStructure.h"
#include "Sandbox.h"
#include "SourceBook.h"
#include "TestFiles.h"
#include "TextCompare.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <thread>

namespace {

const QString kBooksDir = QStringLiteral(QUILLFOLD_TEST_DATA "/books");

// How far apart two consecutive words of the source may lie in the result:
// room for a picture's name or a page break, not for a lost sentence.
constexpr qsizetype kMaxWordGap = 200;
// The share of the book's paragraphs of twelve words or more that must come
// out whole, in one block of a chapter.
constexpr double kWholeShare = 0.97;

// The broken fixtures and the words their reason must hold.
const QHash<QString, QString> kBrokenBooks = {
    {QStringLiteral("encrypted.azw"), QStringLiteral("DRM")},
    {QStringLiteral("pdf.azw"), QStringLiteral("not a Kindle book")},
    {QStringLiteral("random.azw"), QStringLiteral("not a Kindle book")},
    {QStringLiteral("truncated.azw"), QStringLiteral("damaged")},
};

QStringList FixtureBooks(bool broken)
{
    QStringList books;
    for (const QString &name : QDir(kBooksDir).entryList({QStringLiteral("*.azw")}, QDir::Files, QDir::Name)) {
        if (kBrokenBooks.contains(name) == broken)
            books << name;
    }
    return books;
}

QString EpubCheckJar()
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("epubcheck")});
    dpkg.waitForFinished();
    for (const QString &line : QString::fromLocal8Bit(dpkg.readAllStandardOutput()).split(u'\n')) {
        if (line.endsWith(QStringLiteral("/epubcheck.jar")))
            return line;
    }
    return QString();
}

// epubcheck's warnings, errors and fatal errors on the file; empty when it is valid.
QString EpubCheckErrors(const QString &epub)
{
    static const QString jar = EpubCheckJar();
    if (jar.isEmpty())
        return QStringLiteral("epubcheck.jar not found (Debian package epubcheck)");
    QProcess check;
    check.start(QStringLiteral("java"), {QStringLiteral("-jar"), jar, QStringLiteral("-q"), epub});
    check.waitForFinished(300000);
    const QString output = QString::fromLocal8Bit(check.readAllStandardOutput() + check.readAllStandardError());
    QStringList errors;
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(QStringLiteral("ERROR")) || line.startsWith(QStringLiteral("FATAL"))
            || line.startsWith(QStringLiteral("WARNING")))
            errors << line;
    }
    if (errors.isEmpty() && check.exitCode() != 0)
        errors << output;
    return errors.join(u'\n');
}

// The chapters read as the book: its paragraphs whole, its headings headings,
// and nothing of the way the text came back from print.
void ExpectReadsAsTheSource(const SourceBook &source, const EpubBook &epub)
{
    const QString chapters = epub.ChapterMarkup();
    EXPECT_GE(TextCompare::WholeShare(TextCompare::Blocks(source.markup), TextCompare::Blocks(chapters)), kWholeShare);
    const QStringList headings = TextCompare::Headings(chapters);
    for (const QString &heading : TextCompare::Headings(source.markup) + TextCompare::FontHeadings(source.markup))
        EXPECT_TRUE(headings.contains(heading)) << qPrintable(heading);
    EXPECT_FALSE(chapters.contains(PageStructure::MarkerStart()));
    EXPECT_FALSE(chapters.contains(PageStructure::MarkerEnd()));
    // Runs of no-break spaces are the book's own or none at all.
    const QRegularExpression spaceRun(QStringLiteral("(&#160;|&nbsp;|\u00a0)\\s*(&#160;|&nbsp;|\u00a0)"));
    if (!source.markup.contains(spaceRun)) {
        EXPECT_FALSE(chapters.contains(spaceRun));
    }
}

// Checks one converted book against its source, item by item of the quality list.
void ExpectFaithfulConversion(const QString &sourcePath, const QString &epubPath, const QString &scratch)
{
    EXPECT_EQ(EpubCheckErrors(epubPath), QString());

    SourceBook source;
    ASSERT_EQ(source.Open(sourcePath), QString());
    EpubBook epub;
    ASSERT_EQ(epub.Open(epubPath, scratch), QString());

    EXPECT_EQ(epub.title, source.title);
    // One creator per author record; libmobi's own reading names them all in one line.
    EXPECT_EQ(epub.creators, source.authors);
    for (const QString &creator : epub.creators)
        EXPECT_TRUE(source.author.contains(creator)) << qPrintable(creator);
    EXPECT_EQ(epub.language, source.language.isEmpty() ? QStringLiteral("und") : source.language);
    EXPECT_EQ(epub.description, source.description.trimmed());
    EXPECT_EQ(epub.subjects, source.subjects);
    EXPECT_EQ(epub.publisher, source.publisher);
    EXPECT_EQ(epub.isbn, source.isbn);
    EXPECT_TRUE(epub.identifier.startsWith(QStringLiteral("urn:uuid:"))) << qPrintable(epub.identifier);
    EXPECT_EQ(epub.date.left(10), source.date.left(10));

    // A book without a table of contents gets one of the converter's own; its
    // targets are checked with the other links.
    if (!source.tocLabels.isEmpty()) {
        QStringList tocLabels;
        for (const EpubBook::TocEntry &entry : epub.toc) {
            tocLabels << entry.label;
            const QString target = TextCompare::Squeeze(epub.TextAtTarget(entry.target, 2000));
            EXPECT_TRUE(target.contains(TextCompare::Squeeze(entry.label)))
                << qPrintable(entry.label) << " -> " << qPrintable(entry.target);
        }
        EXPECT_EQ(tocLabels, source.tocLabels);
        QList<int> tocLevels;
        for (const EpubBook::TocEntry &entry : epub.toc)
            tocLevels << entry.level;
        EXPECT_EQ(tocLevels, source.tocLevels);
    }

    if (source.hasCover) {
        const QString cover = epub.TitlePageImage();
        EXPECT_FALSE(QImage(cover).isNull()) << "title page cover " << qPrintable(cover);
        // The cover shows once, on the title page.
        EXPECT_FALSE(epub.ChapterImages().contains(cover)) << qPrintable(cover);
    } else {
        EXPECT_TRUE(TextCompare::Squeeze(epub.TitlePageText()).contains(TextCompare::Squeeze(source.title)));
    }

    const QStringList images = epub.ChapterImages();
    EXPECT_GE(images.size(), source.imageCount);
    for (const QString &image : images)
        EXPECT_FALSE(QImage(image).isNull()) << qPrintable(image);

    EXPECT_EQ(epub.BrokenLinks(), QStringList());
    // Nothing leads out of the book into the machine that made it.
    for (const QString &link : epub.Links())
        EXPECT_FALSE(link.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) << qPrintable(link);
    // A script of the book never ran while the pages were printed.
    EXPECT_FALSE(epub.ChapterText().contains(QStringLiteral("SCRIPT RAN")));
    EXPECT_EQ(TextCompare::FindMissingWord(TextCompare::Words(source.text), epub.ChapterText(), kMaxWordGap),
              QString());
    ExpectReadsAsTheSource(source, epub);
}

class GoodBookTest : public testing::TestWithParam<QString>
{
};

TEST_P(GoodBookTest, ConvertsFaithfully)
{
    Sandbox sandbox;
    const QString source = kBooksDir + u'/' + GetParam();
    const QString epub = sandbox.OutFolder() + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".epub");

    const CommandResult result = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), source});

    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.out) << qPrintable(result.err);
    EXPECT_EQ(result.out, QStringLiteral("Finished: %1 -> %2\n").arg(source, epub));
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
    ExpectFaithfulConversion(source, epub, sandbox.Path(QStringLiteral("unpacked")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoodBookTest, testing::ValuesIn(FixtureBooks(false)),
                         [](const testing::TestParamInfo<QString> &info) {
                             return QFileInfo(info.param).completeBaseName().toStdString();
                         });

class BrokenBookTest : public testing::TestWithParam<QString>
{
};

TEST_P(BrokenBookTest, FailsWithItsReasonAndLeavesNothing)
{
    Sandbox sandbox;
    const QString source = kBooksDir + u'/' + GetParam();

    const CommandResult result = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), source});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Failed: %1: ").arg(source))) << qPrintable(result.out);
    EXPECT_TRUE(result.out.contains(kBrokenBooks.value(GetParam()))) << qPrintable(result.out);
    EXPECT_EQ(QDir(sandbox.OutFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BrokenBookTest, testing::ValuesIn(FixtureBooks(true)),
                         [](const testing::TestParamInfo<QString> &info) {
                             return QFileInfo(info.param).completeBaseName().toStdString();
                         });

TEST(ConvertCommandTest, OddFileNamesConvertBesideTheirSource)
{
    Sandbox sandbox;
    const QStringList names = {QStringLiteral("with space.azw"), QStringLiteral("it's \"quoted\".azw"),
                               QStringLiteral("100%read.azw"),   QStringLiteral("$HOME and $(true).azw"),
                               QStringLiteral("-leading dash.azw"), QStringLiteral("Čtení Zoë.azw"),
                               // Named like the chapter files of the package.
                               QStringLiteral("part0.azw"), QStringLiteral("part1.azw"),
                               // Endings the page converter would cut off its file names.
                               QStringLiteral("page.html.azw"), QStringLiteral("PAGE.HTML.azw")};
    SourceBook original;
    ASSERT_EQ(original.Open(kBooksDir + QStringLiteral("/text.azw")), QString());
    QStringList sources;
    for (const QString &name : names) {
        sources << sandbox.Path(name);
        ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), sources.last()));
    }

    const CommandResult result = sandbox.Run(sources);

    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.out) << qPrintable(result.err);
    for (const QString &source : sources) {
        const QString epub = QFileInfo(source).path() + u'/' + QFileInfo(source).completeBaseName() +
                             QStringLiteral(".epub");
        EXPECT_TRUE(result.out.contains(QStringLiteral("Finished: %1 -> %2\n").arg(source, epub)))
            << qPrintable(result.out);
        EXPECT_EQ(EpubCheckErrors(epub), QString()) << qPrintable(epub);
        EpubBook book;
        ASSERT_EQ(book.Open(epub, sandbox.Path(QFileInfo(source).completeBaseName() + QStringLiteral(".unpacked"))),
                  QString());
        EXPECT_EQ(book.title, original.title) << qPrintable(epub);
    }
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

TEST(ConvertCommandTest, KeepsAnExistingResultUnlessTold)
{
    Sandbox sandbox;
    const QString source = sandbox.Path(QStringLiteral("book.azw"));
    const QString epub = sandbox.Path(QStringLiteral("book.epub"));
    ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), source));
    ASSERT_EQ(sandbox.Run({source}).exitCode, 0);
    const QByteArray first = ReadBytes(epub);

    const CommandResult kept = sandbox.Run({source});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_TRUE(kept.out.startsWith(QStringLiteral("Stopped: %1: ").arg(source))) << qPrintable(kept.out);
    EXPECT_EQ(ReadBytes(epub), first);

    const CommandResult replaced = sandbox.Run({QStringLiteral("--overwrite"), source});
    EXPECT_EQ(replaced.exitCode, 0) << qPrintable(replaced.out);
    // Each conversion gives the book a new identifier, so a replaced result differs.
    EXPECT_NE(ReadBytes(epub), first);
    EXPECT_EQ(EpubCheckErrors(epub), QString());
}

TEST(ConvertCommandTest, ReportsSkippedFilesAndUsageErrors)
{
    Sandbox sandbox;
    const CommandResult skipped = sandbox.Run({sandbox.Path(QStringLiteral("notes.txt"))});
    EXPECT_EQ(skipped.exitCode, 1);
    EXPECT_EQ(skipped.out, QStringLiteral("Skipped: %1: not a Kindle book\n").arg(sandbox.Path(QStringLiteral("notes.txt"))));

    const CommandResult missing = sandbox.Run({sandbox.Path(QStringLiteral("missing.azw"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.startsWith(QStringLiteral("Failed: "))) << qPrintable(missing.out);
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());

    EXPECT_EQ(sandbox.Run({}).exitCode, 2);
    EXPECT_EQ(sandbox.Run({QStringLiteral("--bogus"), QStringLiteral("a.azw")}).exitCode, 2);
    EXPECT_EQ(sandbox.Run({QStringLiteral("--output-dir"), sandbox.Path(QStringLiteral("nowhere")),
                           QStringLiteral("a.azw")})
                  .exitCode,
              2);
    const CommandResult help = sandbox.Run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--overwrite")));
}

// A stop while one of the tools runs. The tool is made slow by a copy of the
// program whose core/ folder holds the real tools and, for the tool under
// test, a script that sleeps before running it.
struct StopCase
{
    const char *tool;
    int progressLines; // progress lines printed before that tool starts
    int signal;        // what stops the batch: Ctrl-C, a closed terminal or a polite kill
};

class StopDuringToolTest : public testing::TestWithParam<StopCase>
{
};

TEST_P(StopDuringToolTest, EndsStoppedAndLeavesEverythingAsItWas)
{
    Sandbox sandbox;
    const QString converter = sandbox.ConverterWithWrappedTool(QString::fromLatin1(GetParam().tool),
                                                               "sleep 60\nexec \"$tool\" \"$@\"\n");
    ASSERT_FALSE(converter.isEmpty());

    const QString source = sandbox.Path(QStringLiteral("book.azw"));
    const QString epub = sandbox.Path(QStringLiteral("book.epub"));
    ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/images.azw"), source));
    ASSERT_TRUE(WriteBytes(epub, "the result of an earlier run"));

    std::unique_ptr<QProcess> process(
        sandbox.Start({QStringLiteral("--overwrite"), source}, converter));
    process->setReadChannel(QProcess::StandardError);
    int progressLines = 0;
    while (progressLines < GetParam().progressLines && process->waitForReadyRead(60000)) {
        while (process->canReadLine()) {
            if (process->readLine().contains('%'))
                ++progressLines;
        }
    }
    ASSERT_EQ(progressLines, GetParam().progressLines);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid_t(process->processId()), GetParam().signal);
    ASSERT_TRUE(process->waitForFinished(10000));
    const CommandResult result = Sandbox::Finish(*process);

    EXPECT_EQ(result.exitCode, 128 + GetParam().signal);
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Stopped: %1: stopped while ").arg(source)))
        << qPrintable(result.out);
    EXPECT_EQ(ReadBytes(epub), QByteArray("the result of an earlier run"));
    EXPECT_EQ(sandbox.ProcessesLeft(), QStringList());
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Tools, StopDuringToolTest,
                         testing::Values(StopCase{"mobi2html", 2, SIGINT}, StopCase{"wkhtmltopdf", 3, SIGTERM},
                                         StopCase{"pdftohtml", 4, SIGHUP}, StopCase{"7z", 5, SIGINT}),
                         [](const testing::TestParamInfo<StopCase> &info) {
                             return std::string(info.param.tool == std::string("7z") ? "archiver" : info.param.tool);
                         });

} // namespace

TEST(ConvertCommandTest, EveryKindleFileTypeConvertsToNameDotEpub)
{
    Sandbox sandbox;
    for (const char *name : {"Voyage.azw3", "Voyage2.MOBI", "Voyage3.prc"}) {
        const QString source = sandbox.Path(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), source));
        const QString epub = sandbox.OutFolder() + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".epub");
        const CommandResult result = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), source});
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.out) << qPrintable(result.err);
        EXPECT_EQ(result.out, QStringLiteral("Finished: %1 -> %2\n").arg(source, epub));
    }
}
