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
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <thread>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The fixtures live in the test data folder fixed at build time; only their *.azw files are used
// by FixtureBooks.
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

// Splits the fixtures by kBrokenBooks. With broken set it gives those of the four listed names
// that are present; otherwise it gives every other .azw file. Both lists are sorted by name, so
// the parameterised tests get the same names on every run. A fixture with another ending is never
// picked.
QStringList FixtureBooks(bool broken)
{
    QStringList books;
    for (const QString &name : QDir(kBooksDir).entryList({QStringLiteral("*.azw")}, QDir::Files, QDir::Name)) {
        if (kBrokenBooks.contains(name) == broken)
            books << name;
    }
    return books;
}

// Asks dpkg for the files of the epubcheck package and takes the first path ending in
// /epubcheck.jar. If dpkg is absent or the package is not installed, the output is empty and so is
// the result.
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
    // Static, so dpkg is asked once per test run and every book sees the same jar.
    static const QString jar = EpubCheckJar();
    // A missing jar comes back as a non-empty message, so every check against an empty string
    // fails and names the package to install.
    if (jar.isEmpty())
        return QStringLiteral("epubcheck.jar not found (Debian package epubcheck)");
    QProcess check;
    check.start(QStringLiteral("java"), {QStringLiteral("-jar"), jar, QStringLiteral("-q"), epub});
    // Waits up to 300000 ms, five minutes.
    check.waitForFinished(300000);
    // Both streams are joined because the lines looked for may come on either.
    const QString output = QString::fromLocal8Bit(check.readAllStandardOutput() + check.readAllStandardError());
    QStringList errors;
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(QStringLiteral("ERROR")) || line.startsWith(QStringLiteral("FATAL"))
            || line.startsWith(QStringLiteral("WARNING")))
            errors << line;
    }
    // A nonzero exit with no ERROR, FATAL or WARNING line still counts as a failure, and the whole
    // output is returned so the test shows it.
    if (errors.isEmpty() && check.exitCode() != 0)
        errors << output;
    return errors.join(u'\n');
}

// The chapters read as the book: its paragraphs whole, its headings headings,
// and nothing of the way the text came back from print.
void ExpectReadsAsTheSource(const SourceBook &source, const EpubBook &epub)
{
    const QString chapters = epub.ChapterMarkup();
    // Paragraphs are cut into blocks on both sides with the same function; the source comes first
    // and the chapters second.
    EXPECT_GE(TextCompare::WholeShare(TextCompare::Blocks(source.markup), TextCompare::Blocks(chapters)), kWholeShare);
    const QStringList headings = TextCompare::Headings(chapters);
    // Headings found in the source by either Headings or FontHeadings must all be among the
    // chapter headings; the result may have more.
    for (const QString &heading : TextCompare::Headings(source.markup) + TextCompare::FontHeadings(source.markup))
        EXPECT_TRUE(headings.contains(heading)) << qPrintable(heading);
    EXPECT_FALSE(chapters.contains(PageStructure::MarkerStart()));
    EXPECT_FALSE(chapters.contains(PageStructure::MarkerEnd()));
    // Runs of no-break spaces are the book's own or none at all.
    const QRegularExpression spaceRun(QStringLiteral("(&#160;|&nbsp;|\u00a0)\\s*(&#160;|&nbsp;|\u00a0)"));
    // A run is two no-break spaces, each written as an entity or as the character, with only
    // whitespace between them. The result is checked only when the source's own markup has no run,
    // so a book that has one may keep it.
    if (!source.markup.contains(spaceRun)) {
        EXPECT_FALSE(chapters.contains(spaceRun));
    }
}

// Checks one converted book against its source, item by item of the quality list.
void ExpectFaithfulConversion(const QString &sourcePath, const QString &epubPath, const QString &scratch)
{
    // An empty string means epubcheck found nothing; otherwise its lines appear in the failure.
    EXPECT_EQ(EpubCheckErrors(epubPath), QString());

    SourceBook source;
    // A failed ASSERT returns from this helper only, because gtest assertions return from the
    // current function; the calling test goes on to its later checks.
    ASSERT_EQ(source.Open(sourcePath), QString());
    EpubBook epub;
    ASSERT_EQ(epub.Open(epubPath, scratch), QString());

    EXPECT_EQ(epub.title, source.title);
    // One creator per author record; libmobi's own reading names them all in one line.
    EXPECT_EQ(epub.creators, source.authors);
    for (const QString &creator : epub.creators)
        EXPECT_TRUE(source.author.contains(creator)) << qPrintable(creator);
    // A source with no language must come out as "und", the code for an undetermined language.
    EXPECT_EQ(epub.language, source.language.isEmpty() ? QStringLiteral("und") : source.language);
    // Surrounding whitespace of the source description is not expected in the result.
    EXPECT_EQ(epub.description, source.description.trimmed());
    EXPECT_EQ(epub.subjects, source.subjects);
    EXPECT_EQ(epub.publisher, source.publisher);
    EXPECT_EQ(epub.isbn, source.isbn);
    // Only the form is checked, since each conversion makes a new uuid.
    EXPECT_TRUE(epub.identifier.startsWith(QStringLiteral("urn:uuid:"))) << qPrintable(epub.identifier);
    // Only the first ten characters are compared, so a time or zone added to the same day does not
    // matter.
    EXPECT_EQ(epub.date.left(10), source.date.left(10));

    // A book without a table of contents gets one of the converter's own; its
    // targets are checked with the other links.
    if (!source.tocLabels.isEmpty()) {
        // Each entry's target must lead to text holding its label within the first 2000
        // characters; both sides go through Squeeze before the comparison.
        QStringList tocLabels;
        for (const EpubBook::TocEntry &entry : epub.toc) {
            tocLabels << entry.label;
            const QString target = TextCompare::Squeeze(epub.TextAtTarget(entry.target, 2000));
            EXPECT_TRUE(target.contains(TextCompare::Squeeze(entry.label)))
                << qPrintable(entry.label) << " -> " << qPrintable(entry.target);
        }
        // Labels and then levels are compared in order, so the result must keep the source's
        // entries, their sequence and their nesting, and add none.
        EXPECT_EQ(tocLabels, source.tocLabels);
        QList<int> tocLevels;
        for (const EpubBook::TocEntry &entry : epub.toc)
            tocLevels << entry.level;
        EXPECT_EQ(tocLevels, source.tocLevels);
    }

    if (source.hasCover) {
        const QString cover = epub.TitlePageImage();
        // QImage is null both when the file is missing and when it cannot be read as a picture, so
        // this check catches both.
        EXPECT_FALSE(QImage(cover).isNull()) << "title page cover " << qPrintable(cover);
        // The cover shows once, on the title page.
        EXPECT_FALSE(epub.ChapterImages().contains(cover)) << qPrintable(cover);
    } else {
        // Without a cover, the title page must show the title as text.
        EXPECT_TRUE(TextCompare::Squeeze(epub.TitlePageText()).contains(TextCompare::Squeeze(source.title)));
    }

    const QStringList images = epub.ChapterImages();
    // The chapters may hold more pictures than the source counts, but not fewer.
    EXPECT_GE(images.size(), source.imageCount);
    for (const QString &image : images)
        EXPECT_FALSE(QImage(image).isNull()) << qPrintable(image);

    EXPECT_EQ(epub.BrokenLinks(), QStringList());
    // Nothing leads out of the book into the machine that made it.
    for (const QString &link : epub.Links())
        EXPECT_FALSE(link.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) << qPrintable(link);
    // A script of the book never ran while the pages were printed.
    EXPECT_FALSE(epub.ChapterText().contains(QStringLiteral("SCRIPT RAN")));
    // An empty result means no source word went missing; kMaxWordGap bounds how far apart
    // consecutive words may be found.
    EXPECT_EQ(TextCompare::FindMissingWord(TextCompare::Words(source.text), epub.ChapterText(), kMaxWordGap),
              QString());
    ExpectReadsAsTheSource(source, epub);
}

// The parameter is a fixture file name; FixtureBooks(false) supplies the good ones.
class GoodBookTest : public testing::TestWithParam<QString>
{
};

TEST_P(GoodBookTest, ConvertsFaithfully)
{
    Sandbox sandbox;
    const QString source = kBooksDir + u'/' + GetParam();
    // completeBaseName drops only the last ending, so text.azw becomes text.epub in the output
    // folder.
    const QString epub = sandbox.OutFolder() + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".epub");

    const CommandResult result = sandbox.Run({QStringLiteral("--output-dir"), sandbox.OutFolder(), source});

    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.out) << qPrintable(result.err);
    // Standard output must be exactly one Finished line, with the source as it was given and the
    // path of the result.
    EXPECT_EQ(result.out, QStringLiteral("Finished: %1 -> %2\n").arg(source, epub));
    // None of the conversion's work files may stay in the sandbox's workspace.
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
    ExpectFaithfulConversion(source, epub, sandbox.Path(QStringLiteral("unpacked")));
}

// Each case is named after its fixture without ".azw", for example
// Fixtures/GoodBookTest.ConvertsFaithfully/text.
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

    // Exit status 1 marks a book that failed; usage errors give 2, as
    // ReportsSkippedFilesAndUsageErrors checks.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QString());
    // One line on standard error, and only one.
    const QString failures = result.Failures();
    // The line starts with the source as given, and the reason after it must hold the words
    // kBrokenBooks lists for this file.
    EXPECT_TRUE(failures.startsWith(QStringLiteral("Failed: %1: ").arg(source))) << qPrintable(result.err);
    EXPECT_EQ(failures.count(u'\n'), 1) << qPrintable(result.err);
    EXPECT_TRUE(failures.contains(kBrokenBooks.value(GetParam()))) << qPrintable(result.err);
    // Hidden entries are counted too, so even a dot-file left in the output folder fails the test.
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
    // Spaces, quotes, a percent sign, shell syntax, a leading dash and letters outside ASCII all
    // appear in the names; each must reach the tools unchanged.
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
        // Every copy is the same text fixture, so each result's title must equal the one read from
        // the original.
        ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), sources.last()));
    }

    // With no --output-dir, each result goes beside its source.
    const CommandResult result = sandbox.Run(sources);

    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.out) << qPrintable(result.err);
    for (const QString &source : sources) {
        // "page.html.azw" must give "page.html.epub", since only the last ending is replaced.
        const QString epub = QFileInfo(source).path() + u'/' + QFileInfo(source).completeBaseName() +
                             QStringLiteral(".epub");
        // The check is containment because books converted at once may finish in any order.
        EXPECT_TRUE(result.out.contains(QStringLiteral("Finished: %1 -> %2\n").arg(source, epub)))
            << qPrintable(result.out);
        EXPECT_EQ(EpubCheckErrors(epub), QString()) << qPrintable(epub);
        EpubBook book;
        // Each result is unpacked into its own folder named after its book, so the checks share no
        // files.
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
    // The first run makes book.epub beside the source; its bytes are kept to show the second run
    // leaves it alone.
    ASSERT_EQ(sandbox.Run({source}).exitCode, 0);
    const QByteArray first = ReadBytes(epub);

    const CommandResult kept = sandbox.Run({source});
    // Without --overwrite, an existing result stops the book with exit 1 and a Stopped line, not a
    // Failed one.
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_TRUE(kept.Failures().startsWith(QStringLiteral("Stopped: %1: ").arg(source))) << qPrintable(kept.err);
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
    const QString notes = sandbox.Path(QStringLiteral("notes.txt"));
    ASSERT_TRUE(WriteBytes(notes, "a note"));
    // The text file is skipped rather than failed, and the run still ends with exit 1.
    const CommandResult skipped = sandbox.Run({notes});
    EXPECT_EQ(skipped.exitCode, 1);
    EXPECT_EQ(skipped.err, QStringLiteral("Skipped: %1: not a Kindle book\n").arg(notes));

    // A missing file is told before any work: the book beside it is not even started.
    const QString missing = sandbox.Path(QStringLiteral("missing.azw"));
    const QString book = sandbox.Path(QStringLiteral("book.azw"));
    ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), book));
    // The missing file is named second yet reported first.
    const CommandResult gone = sandbox.Run({book, missing});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.err.startsWith(QStringLiteral("Skipped: %1: file not found\n").arg(missing))) << qPrintable(gone.err);
    EXPECT_EQ(gone.Failures(), QStringLiteral("Skipped: %1: file not found\n").arg(missing));
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());

    // Exit 2 marks a usage error: no path, an unknown option, a shard index not below its count,
    // or an output folder that does not exist. The file a.azw never exists, so these errors win
    // over "file not found".
    EXPECT_EQ(sandbox.Run({}).exitCode, 2);
    EXPECT_EQ(sandbox.Run({QStringLiteral("--bogus"), QStringLiteral("a.azw")}).exitCode, 2);
    const CommandResult badShard = sandbox.Run({QStringLiteral("--shard"), QStringLiteral("3/3"), QStringLiteral("a.azw")});
    EXPECT_EQ(badShard.exitCode, 2);
    // Usage messages start with the program's name, unlike the per-book lines.
    EXPECT_TRUE(badShard.err.startsWith(QStringLiteral("quillfold-convert: --shard needs K/N"))) << qPrintable(badShard.err);
    EXPECT_EQ(sandbox.Run({QStringLiteral("--output-dir"), sandbox.Path(QStringLiteral("nowhere")),
                           QStringLiteral("a.azw")})
                  .exitCode,
              2);
    const CommandResult help = sandbox.Run({QStringLiteral("--help")});
    // --help ends with exit 0 and prints the usage on standard output.
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--overwrite")));
}

// A stop while one of the tools runs. The tool is made slow by a copy of the
// program whose core/ folder holds the real tools and, for the tool under
// test, a script that sleeps before running it.
struct StopCase
{
    // The file in core/ that the wrapper script replaces.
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
    // The wrapper sleeps 60 seconds and then hands over to "$tool" with the same arguments, which
    // gives the test a wide window to signal while this tool runs.
    const QString converter = sandbox.ConverterWithWrappedTool(QString::fromLatin1(GetParam().tool),
                                                               "sleep 60\nexec \"$tool\" \"$@\"\n");
    // An empty path means the sandbox could not build the program with the wrapped tool.
    ASSERT_FALSE(converter.isEmpty());

    const QString source = sandbox.Path(QStringLiteral("book.azw"));
    const QString epub = sandbox.Path(QStringLiteral("book.epub"));
    ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/images.azw"), source));
    // An older result with known bytes; even with --overwrite, the stopped run must leave it
    // untouched.
    ASSERT_TRUE(WriteBytes(epub, "the result of an earlier run"));

    std::unique_ptr<QProcess> process(
        sandbox.Start({QStringLiteral("--overwrite"), source}, converter));
    // Progress is written to standard error, so that is the stream read line by line.
    process->setReadChannel(QProcess::StandardError);
    int progressLines = 0;
    // Counts lines holding ": step " up to the number given for the tool; for pdftohtml that is
    // the fourth. If 60 seconds pass with nothing to read, the loop ends early and the assert
    // below fails.
    while (progressLines < GetParam().progressLines && process->waitForReadyRead(60000)) {
        while (process->canReadLine()) {
            if (process->readLine().contains(": step "))
                ++progressLines;
        }
    }
    ASSERT_EQ(progressLines, GetParam().progressLines);
    // A half-second pause gives the converter time to start the wrapped tool before the signal is
    // sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid_t(process->processId()), GetParam().signal);
    ASSERT_TRUE(process->waitForFinished(10000));
    const CommandResult result = Sandbox::Finish(*process);

    // 128 plus the signal number, as shells report a death by signal: SIGINT gives 130, SIGTERM
    // 143 and SIGHUP 129.
    EXPECT_EQ(result.exitCode, 128 + GetParam().signal);
    EXPECT_TRUE(result.Failures().contains(QStringLiteral("Stopped: %1: stopped while ").arg(source)))
        << qPrintable(result.err);
    EXPECT_EQ(ReadBytes(epub), QByteArray("the result of an earlier run"));
    // No process of the sandbox may outlive the converter, so the sleeping wrapper must have been
    // ended as well.
    EXPECT_EQ(sandbox.ProcessesLeft(), QStringList());
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

// The progress counts rise with the tool's place in the conversion, from mobi2html after two lines
// to 7z after five; SIGINT, SIGTERM and SIGHUP are each used.
INSTANTIATE_TEST_SUITE_P(Tools, StopDuringToolTest,
                         testing::Values(StopCase{"mobi2html", 2, SIGINT}, StopCase{"wkhtmltopdf", 3, SIGTERM},
                                         StopCase{"pdftohtml", 4, SIGHUP}, StopCase{"7z", 5, SIGINT}),
                         [](const testing::TestParamInfo<StopCase> &info) {
                             return std::string(info.param.tool == std::string("7z") ? "archiver" : info.param.tool);
                         });

} // namespace

// Three endings, one in capitals, are all taken as Kindle books. Each copy of text.azw must become
// its base name plus ".epub" in the output folder.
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

namespace {

// Every file of an unpacked package with what differs from one conversion
// to the next (the identifier's uuid, the dates of the conversion) made
// alike; pictures and other binary files as they are.
QMap<QString, QByteArray> PackageContents(const QString &epub, const QString &folder)
{
    // Any uuid in the 8-4-4-4-12 hex form, in upper or lower case.
    static const QRegularExpression uuid(QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    // A date, optionally followed by a time, seconds, fractions and either "Z" or an offset; every
    // match becomes DATE.
    static const QRegularExpression date(QStringLiteral("\\d{4}-\\d\\d-\\d\\d(T\\d\\d:\\d\\d(:\\d\\d(\\.\\d+)?)?(Z|[+-]\\d\\d:\\d\\d)?)?"));
    QMap<QString, QByteArray> contents;
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), epub, QStringLiteral("-d"), folder});
    // If unzip fails or takes more than a minute, the map comes back empty; the batch test treats
    // an empty map as no package at all.
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return contents;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QByteArray bytes = ReadBytes(file);
        // A file holding a zero byte is kept byte for byte; any other file is read as UTF-8 and
        // masked.
        if (!bytes.contains('\0'))
            bytes = QString::fromUtf8(bytes).replace(uuid, QStringLiteral("UUID")).replace(date, QStringLiteral("DATE")).toUtf8();
        // Files are keyed by their path inside the folder, so packages unpacked into different
        // folders can compare equal.
        contents.insert(QDir(folder).relativeFilePath(file), bytes);
    }
    return contents;
}

// The lines of a text, sorted: books converted at once end in any order.
QStringList SortedLines(const QString &text)
{
    // Empty parts are dropped, so the final newline adds no empty line.
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// truncated.azw is broken, so every batch has exactly one failure among four good books.
const QStringList kBatchBooks = {QStringLiteral("images.azw"), QStringLiteral("text.azw"), QStringLiteral("toc.azw"),
                                 QStringLiteral("truncated.azw"), QStringLiteral("unicode.azw")};

// Books converted two at a time give the packages, lines and exit status of
// one at a time; piped, each book's steps come in its own lines, in order.
TEST(BatchCommandTest, TwoAtATimeGivesWhatOneAtATimeGives)
{
    Sandbox sandbox;
    QStringList sources;
    for (const QString &book : kBatchBooks)
        sources << kBooksDir + u'/' + book;
    QMap<QString, CommandResult> results;
    // The same books run once with -j 1 and once with -j 2, each run writing into its own output
    // folder.
    for (const QString &jobs : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString out = sandbox.Path(QStringLiteral("out-j") + jobs);
        ASSERT_TRUE(QDir().mkpath(out));
        results[jobs] = sandbox.Run(QStringList{QStringLiteral("-j"), jobs, QStringLiteral("-o"), out} + sources);
    }

    const CommandResult &one = results[QStringLiteral("1")];
    const CommandResult &two = results[QStringLiteral("2")];
    EXPECT_EQ(one.exitCode, 1) << qPrintable(one.err);
    EXPECT_EQ(two.exitCode, one.exitCode);
    // Finished lines name the output folder, so out-j2 is rewritten as out-j1 before the sorted
    // lines are compared.
    EXPECT_EQ(SortedLines(QString(two.out).replace(QStringLiteral("out-j2"), QStringLiteral("out-j1"))), SortedLines(one.out));
    EXPECT_EQ(SortedLines(two.Failures()), SortedLines(one.Failures()));
    // The one failure line is the truncated book's.
    EXPECT_EQ(one.Failures().count(u'\n'), 1) << qPrintable(one.err);
    for (const QString &book : kBatchBooks) {
        const QString epub = QFileInfo(book).completeBaseName() + QStringLiteral(".epub");
        // Each run's package of each book is unpacked into its own scratch folder.
        const auto contents = PackageContents(sandbox.Path(QStringLiteral("out-j1/") + epub), sandbox.Path(QStringLiteral("j1-") + book));
        EXPECT_EQ(PackageContents(sandbox.Path(QStringLiteral("out-j2/") + epub), sandbox.Path(QStringLiteral("j2-") + book)),
                  contents) << qPrintable(book);
        // Only the truncated book has no package; for every other book, both runs must give the
        // same files with the same contents once uuids and dates are masked.
        EXPECT_EQ(contents.isEmpty(), book == QStringLiteral("truncated.azw")) << qPrintable(book);

        // No percent of the batch beside a book's name: its own steps, in order.
        QStringList steps;
        // For each line of this book other than its failure, the last colon-separated part is the
        // step text.
        for (const QString &line : two.err.split(u'\n')) {
            if (line.startsWith(kBooksDir + u'/' + book + u':') && !line.contains(QStringLiteral("failed")))
                steps << line.section(u':', -1).trimmed();
        }
        // The truncated book fails, so its steps are not checked.
        if (book != QStringLiteral("truncated.azw")) {
            EXPECT_EQ(steps, QStringList({QStringLiteral("step 1 of 6"), QStringLiteral("step 2 of 6"), QStringLiteral("step 3 of 6"),
                                          QStringLiteral("step 4 of 6"), QStringLiteral("step 5 of 6"), QStringLiteral("step 6 of 6")}));
        }
    }
    // Standard error is a pipe here, not a terminal, and no line may carry a percentage, unlike
    // the bar drawn in TheBarFitsANarrowTerminal.
    EXPECT_FALSE(two.err.contains(u'%')) << qPrintable(two.err);
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

// A Ctrl-C stops every book being converted and kills every tool.
TEST(BatchCommandTest, CtrlCStopsEveryBookAndEveryTool)
{
    Sandbox sandbox;
    // Every renderer run sleeps 60 seconds before starting.
    const QString converter = sandbox.ConverterWithWrappedTool(QStringLiteral("wkhtmltopdf"),
                                                               "sleep 60\nexec \"$tool\" \"$@\"\n");
    ASSERT_FALSE(converter.isEmpty());
    // Three books run two at a time, so the third can only start after one of the first two ends.
    const QStringList sources = {sandbox.Path(QStringLiteral("a.azw")), sandbox.Path(QStringLiteral("b.azw")),
                                 sandbox.Path(QStringLiteral("c.azw"))};
    for (const QString &source : sources)
        ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), source));

    std::unique_ptr<QProcess> process(sandbox.Start(QStringList{QStringLiteral("-j2")} + sources, converter));
    process->setReadChannel(QProcess::StandardError);
    // Step 3 of a book is told just before its renderer starts.
    int rendering = 0;
    // Waits until two books have reached step 3, which puts both running books inside the sleeping
    // renderer while the third has not begun.
    while (rendering < 2 && process->waitForReadyRead(60000)) {
        while (process->canReadLine()) {
            if (process->readLine().contains(": step 3 of 6"))
                ++rendering;
        }
    }
    ASSERT_EQ(rendering, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid_t(process->processId()), SIGINT);
    ASSERT_TRUE(process->waitForFinished(10000));
    const CommandResult result = Sandbox::Finish(*process);

    // 130 is 128 plus SIGINT.
    EXPECT_EQ(result.exitCode, 130);
    const QString failures = result.Failures();
    EXPECT_TRUE(failures.contains(QStringLiteral("Stopped: %1: stopped while ").arg(sources[0]))) << qPrintable(failures);
    EXPECT_TRUE(failures.contains(QStringLiteral("Stopped: %1: stopped while ").arg(sources[1]))) << qPrintable(failures);
    // The third book never began, so it is stopped by the user rather than while a tool ran.
    EXPECT_TRUE(failures.contains(QStringLiteral("Stopped: %1: stopped by the user").arg(sources[2]))) << qPrintable(failures);
    // No book finished, so standard output stays empty.
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(sandbox.ProcessesLeft(), QStringList());
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

// --quiet tells the failures alone; folders add their books, those of
// subfolders only with --recursive.
TEST(BatchCommandTest, QuietFoldersAndRecursive)
{
    Sandbox sandbox;
    const QString library = sandbox.Path(QStringLiteral("library"));
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/shelf")));
    ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), library + QStringLiteral("/shelf/Novel.azw3")));
    ASSERT_TRUE(WriteBytes(library + QStringLiteral("/notes.txt"), "not a book"));

    // The folder's top level holds only notes.txt, and the book sits in shelf, which is not
    // searched without --recursive. The folder is skipped with a hint, and the run ends with exit
    // 1.
    const CommandResult flat = sandbox.Run({QStringLiteral("-q"), library});
    EXPECT_EQ(flat.exitCode, 1);
    EXPECT_EQ(flat.out, QString());
    EXPECT_EQ(flat.err, QStringLiteral("Skipped: %1: no Kindle book in this folder (--recursive takes its subfolders too)\n")
                            .arg(library));

    // A broken book is added with the .mobi ending, next to the good one.
    ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/truncated.azw"), library + QStringLiteral("/shelf/Broken.mobi")));
    const CommandResult deep = sandbox.Run({QStringLiteral("--quiet"), QStringLiteral("--recursive"), library});
    EXPECT_EQ(deep.exitCode, 1);
    EXPECT_EQ(deep.out, QString());
    EXPECT_TRUE(deep.err.startsWith(QStringLiteral("Failed: %1/shelf/Broken.mobi: ").arg(library))) << qPrintable(deep.err);
    // Quiet hides Novel's Finished line, so the one line on standard error is the broken book's
    // failure, yet Novel.epub is still written beside its source.
    EXPECT_EQ(deep.err.count(u'\n'), 1) << qPrintable(deep.err);
    EXPECT_TRUE(QFileInfo::exists(library + QStringLiteral("/shelf/Novel.epub")));
}

// The tools' own chatter reaches the terminal only with their debug category on.
TEST(BatchCommandTest, ToolChatterOnlyWithTheDebugCategory)
{
    Sandbox sandbox;
    // Before running the real tool, the wrapper writes one line to standard output and one to
    // standard error.
    const QString converter = sandbox.ConverterWithWrappedTool(
        QStringLiteral("mobi2html"), "echo 'Page-1 chatter'\necho 'ERROR: chatter' >&2\nexec \"$tool\" \"$@\"\n");
    ASSERT_FALSE(converter.isEmpty());
    const QString source = sandbox.Path(QStringLiteral("book.azw"));
    ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), source));

    const CommandResult quiet = sandbox.Run({source}, converter);
    // With no logging rule, neither of the tool's lines reaches either stream of the converter.
    EXPECT_EQ(quiet.exitCode, 0) << qPrintable(quiet.err);
    EXPECT_FALSE(quiet.out.contains(QStringLiteral("chatter")) || quiet.err.contains(QStringLiteral("chatter")))
        << qPrintable(quiet.out) << qPrintable(quiet.err);

    // QT_LOGGING_RULES turns on debug messages of the quillfold.tools category. Both of the tool's
    // lines must then appear on the converter's standard error, and none on its standard output.
    sandbox.environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillfold.tools.debug=true"));
    // --overwrite is needed because the first run already wrote book.epub.
    const CommandResult told = sandbox.Run({QStringLiteral("--overwrite"), source}, converter);
    EXPECT_EQ(told.exitCode, 0) << qPrintable(told.err);
    EXPECT_TRUE(told.err.contains(QStringLiteral("Page-1 chatter")) && told.err.contains(QStringLiteral("ERROR: chatter")))
        << qPrintable(told.err);
    EXPECT_FALSE(told.out.contains(QStringLiteral("chatter")));
}

// An output folder that cannot be written into ends the program before any
// work, naming the folder. Root may write anywhere the permissions forbid,
// so root gets a folder mounted read-only in a namespace of its own.
TEST(BatchCommandTest, AnOutputFolderThatCannotBeWrittenEndsTheProgramAtOnce)
{
    Sandbox sandbox;
    const QString source = sandbox.Path(QStringLiteral("book.azw"));
    ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), source));
    const QString converter = QStringLiteral(QUILLFOLD_BUILD_DIR "/quillfold-convert");
    const QStringList conversion = {QStringLiteral("-o"), sandbox.OutFolder(), source};
    CommandResult result;
    if (geteuid() != 0) {
        // Read and enter only, with no write permission, so a user other than root cannot write
        // into the folder.
        QFile::setPermissions(sandbox.OutFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        result = sandbox.Run(conversion);
    } else {
        // The script bind-mounts the folder onto itself, remounts it read-only, drops its first
        // argument and runs the rest; exit 125 means the mounts failed.
        const QString readOnly = QStringLiteral(
            "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 125\nshift\nexec \"$@\"\n");
        // unshare --mount gives the script a mount namespace of its own, so the read-only mount is
        // not seen outside this run.
        result = sandbox.Run(QStringList{QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"), readOnly,
                                         QStringLiteral("sh"), sandbox.OutFolder(), converter} + conversion,
                             QStringLiteral("unshare"));
        // Exit 125 or a message from unshare means no namespace could be made here, so the test is
        // skipped instead of failed.
        if (result.exitCode == 125 || result.err.contains(QStringLiteral("unshare:")))
            GTEST_SKIP() << "no mount namespace here: " << qPrintable(result.err);
    }

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("quillfold-convert: cannot write into the output folder %1: ")
                                          .arg(sandbox.OutFolder())))
        << qPrintable(result.err);
    EXPECT_EQ(result.err.count(u'\n'), 1) << qPrintable(result.err);
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(sandbox.WorkspaceLeftovers(), QStringList());
}

// The bar of a 50-column terminal: every drawing goes back to the start of
// the line and clears it, and none reaches the last column.
TEST(BatchCommandTest, TheBarFitsANarrowTerminal)
{
    Sandbox sandbox;
    const QString source = sandbox.Path(QStringLiteral("A book with a long name that would never fit in fifty columns.azw"));
    ASSERT_TRUE(QFile::copy(kBooksDir + QStringLiteral("/text.azw"), source));
    const QByteArray program = QByteArrayLiteral(QUILLFOLD_BUILD_DIR "/quillfold-convert");
    const QByteArray sourceBytes = QFile::encodeName(source);
    // The child gets the sandbox's environment plus a UTF-8 locale. envp points into these
    // QByteArrays, so they must stay alive until execve.
    QByteArrayList environment;
    for (const QString &entry : sandbox.environment.toStringList())
        environment << entry.toLocal8Bit();
    environment << "LANG=C.UTF-8";
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    // execve needs a null pointer to end the environment list.
    envp.push_back(nullptr);

    winsize size{};
    // The program's terminal is 50 columns by 20 rows.
    size.ws_col = 50;
    size.ws_row = 20;
    int terminal = -1;
    // forkpty gives the child a pseudo-terminal for its standard streams, so the program draws its
    // bar as on a real terminal; terminal is the parent's end.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    ASSERT_GE(child, 0);
    if (child == 0) {
        char *const argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(sourceBytes.constData()), nullptr};
        execve(argv[0], argv, envp.data());
        // If execve fails, _exit ends the child without running destructors or atexit handlers
        // copied from the test process, and 127 shows the program did not run.
        _exit(127);
    }
    QByteArray shown;
    char buffer[4096];
    // Reads until end of file or an error, retrying on EINTR. On Linux, reading the parent's end
    // fails with EIO once the child's side is closed, which ends the loop.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);) {
        if (got > 0)
            shown.append(buffer, got);
    }
    close(terminal);
    int status = 0;
    // Reaps the child to learn its exit status.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown.toStdString();

    const QString text = QString::fromUtf8(shown);
    // Each drawing starts with a return and an erase-to-end-of-line sequence. Splitting on it
    // gives one part per drawing, and the first part holds what came before any drawing.
    const QStringList drawings = text.split(QStringLiteral("\r\033[K"));
    int bars = 0;
    // Only the text up to the next return or newline is the drawn line; Finished lines are exempt
    // from the width check.
    for (const QString &drawing : drawings.mid(1)) {
        const QString line = drawing.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
        if (line.startsWith(QStringLiteral("Finished: ")))
            continue;
        bars += line.contains(u'%') ? 1 : 0;
        // A 49-character line passes and a 50-character one fails, so no drawing reaches the last
        // column.
        EXPECT_LT(line.size(), 50) << qPrintable(line);
    }
    // At least six drawings carry a percentage, as many as the six steps a book shows in the batch
    // test.
    EXPECT_GE(bars, 6);
    // Nothing is drawn but through a return and a clearing: no trail of bars.
    EXPECT_FALSE(drawings.first().contains(u'%')) << qPrintable(drawings.first());
}

} // namespace
