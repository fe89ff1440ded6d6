#include "engine/MobiEpubCore.h"

#include "base/Error.h"
#include "base/FileIO.h"
#include "base/PackageNames.h"
#include "base/PathHelpers.h"
#include "base/SourceFacts.h"
#include "base/Workspace.h"
#include "engine/JobControl.h"
#include "epub/BookId.h"
#include "epub/NcxCreator.h"
#include "epub/OpfWriter.h"
#include "epub/Placeholders.h"
#include "epub/TemplateFiles.h"
#include "html/ConversionOptions.h"
#include "html/HtmlSplitter.h"
#include "html/ImagePass.h"
#include "html/MetaData.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcPipeline, "quillfold.pipeline", QtInfoMsg)

namespace {

// Shown in an item's reason, as "<stage> failed: ..." or "stopped while <stage>".
const QString kCopyStage = QStringLiteral("copying the book");
const QString kExtractStage = QStringLiteral("extracting the book");
const QString kImageStage = QStringLiteral("converting the images");
const QString kRenderStage = QStringLiteral("rendering the pages");
const QString kPagesStage = QStringLiteral("reading the pages back");
const QString kPackageStage = QStringLiteral("assembling the EPUB");
const QString kArchiveStage = QStringLiteral("packing the EPUB");
const QString kWriteStage = QStringLiteral("writing the EPUB");

// Longest tool message kept as a reason; longer lines are cut.
constexpr qsizetype kReasonLineLimit = 200;
// How much of a tool's output is kept to find its last line.
constexpr qsizetype kToolTailLimit = 4096;

// Writes the wall time of one stage to the pipeline's debug channel, where the
// benchmark reads it ("QT_LOGGING_RULES=quillfold.pipeline.debug=true").
class StageTimer
{
public:
    explicit StageTimer(const char *name) : name(name) { timer.start(); }
    ~StageTimer() { qCDebug(lcPipeline, "stage %s %lld ms", name, timer.elapsed()); }

private:
    const char *name;
    QElapsedTimer timer;
};

// The name pdftohtml gives the pages it reads back and the pictures it writes
// ("Books.html", "Book-3_1.png"). It is fixed and short: a name taken from the
// book would make every picture's name longer than the book's, and a name near
// the longest a disk allows would cost the book its pictures.
const QString kPagesName = QStringLiteral("Book");

// How long one tool may take: a base and a part for every megabyte of the
// book, in minutes, each settable through the environment.
constexpr double kStageMinutes = 10;
constexpr double kStageMinutesPerMegabyte = 2;

double MinutesFromEnvironment(const char *name, double otherwise)
{
    bool valid = false;
    const double minutes = qEnvironmentVariable(name).toDouble(&valid);
    return valid && minutes >= 0 ? minutes : otherwise;
}

double StageMinutesFor(qint64 bookBytes)
{
    return MinutesFromEnvironment("QUILLFOLD_STAGE_MINUTES", kStageMinutes)
           + MinutesFromEnvironment("QUILLFOLD_STAGE_MINUTES_PER_MB", kStageMinutesPerMegabyte) * double(bookBytes)
                 / (1 << 20);
}

// pdftohtml says so when it cannot write a page or a picture ("I/O Error:
// Couldn't open image file ..."), goes on without it and still ends with 0.
constexpr QByteArrayView kLostOutput = "I/O Error: ";

// The facts the head page gives, completed by those the extraction wrote
// beside its page; without them the head page's author stands alone.
BookFacts MakeFacts(const MetaData &metaData, const SourceFacts &source)
{
    BookFacts facts;
    facts.title = metaData.title;
    facts.date = metaData.date;
    // The package document and its table of contents must carry the same
    // identifier, or readers reject the book.
    facts.uuid = NewBookUuid();
    facts.authors = source.authors;
    if (facts.authors.isEmpty() && !metaData.author.isEmpty())
        facts.authors = QStringList{metaData.author};
    facts.language = source.language;
    facts.description = source.description;
    facts.subjects = source.subjects;
    facts.publisher = source.publisher;
    facts.isbn = source.isbn;
    return facts;
}

} // namespace

struct MobiEpubCore::Names
{
    QString source;
    QString output;
    QString mobiStem;
    QString sourceCopy;
    QString htmlFolder;
    QString convertedPage;
    QString convertedFacts;
    QString facts;
    QString convertedStructure;
    QString structure;
    QString pdf;
    QString packageFolder;
    QString oebpsFolder;
    QString pageFile;
    QString archiveFolder;
    QString archive;
};

bool MobiEpubCore::Convert(const QString &sourcePath, const QString &outputPath, JobControl &control)
{
    job = &control;
    options = std::make_unique<ConversionOptions>(sourcePath, outputPath);
    for (LineRule *rule : {options->topRule.get(), options->bottomRule.get()}) {
        if (rule)
            rule->pattern = NormalisePattern(rule->pattern);
    }

    stageMinutes = StageMinutesFor(QFileInfo(sourcePath).size());
    Names names;
    names.source = sourcePath;
    names.output = outputPath;
    names.mobiStem = WorkspacePath(QStringLiteral("tmpmobi"));
    names.sourceCopy = names.mobiStem + QStringLiteral(".mobi");
    names.htmlFolder = WorkspacePath(QStringLiteral("html"));
    names.convertedPage = names.htmlFolder + u'/' + FileNameOf(names.mobiStem) + QStringLiteral(".html");
    names.convertedFacts = names.htmlFolder + u'/' + FileNameOf(names.mobiStem) + QStringLiteral(".facts");
    names.facts = names.mobiStem + QStringLiteral(".facts");
    names.convertedStructure = names.htmlFolder + u'/' + FileNameOf(names.mobiStem) + QStringLiteral(".structure");
    names.structure = names.mobiStem + QStringLiteral(".structure");
    names.pdf = names.mobiStem + QStringLiteral(".pdf");
    names.packageFolder = WorkspacePath(QStringLiteral("tmppdf"));
    names.oebpsFolder = names.packageFolder + QStringLiteral("/OEBPS");
    names.pageFile = names.oebpsFolder + u'/' + kPagesName + QStringLiteral("s.html");
    // The archiver writes a temporary file beside its archive; a folder of the
    // archive's own takes that with it when a stop kills the archiver.
    names.archiveFolder = WorkspacePath(QStringLiteral("tmpzip"));
    names.archive = names.archiveFolder + QStringLiteral("/book.epub");

    Advance();

    const bool converted = ExtractSource(names) && AssemblePackage(names) && PublishArchive(names);
    if (converted)
        Advance();
    CleanUp(names);
    return converted;
}

bool MobiEpubCore::ExtractSource(const Names &names)
{
    {
        StageTimer timer("copy");
        if (const Error copied = FileIO::CopyFile(names.source, names.sourceCopy); copied.Failed())
            return StageFailed(kCopyStage, copied);
    }
    Advance();

    RemoveFolder(names.htmlFolder);
    {
        StageTimer timer("mobi2html");
        if (!RunStageTool(kExtractStage, ToolPath(QStringLiteral("mobi2html")), QString(),
                          names.sourceCopy, {names.htmlFolder}))
            return false;
    }
    Advance();
    if (!FileExists(names.convertedPage))
        return ToolFailed(kExtractStage, QStringLiteral("no page was written"));

    const QString renderedPage = ImagePass::NormalisedPagePath(names.convertedPage);
    {
        StageTimer timer("images");
        if (const Error normalised = ImagePass::NormaliseImages(names.convertedPage); normalised.Failed())
            return StageFailed(kImageStage, normalised);
    }
    if (!StillRunning(kImageStage))
        return false;

    {
        StageTimer timer("render");
        if (!RunStageTool(kRenderStage, ToolPath(QStringLiteral("wkhtmltopdf")), QString(),
                          renderedPage, {names.pdf}))
            return false;
    }
    Advance();
    // Before anything is removed, or a disk the renderer filled looks roomy again.
    if (!FileExists(names.pdf))
        return ToolFailed(kRenderStage, QStringLiteral("no PDF was written"));

    // The pages are in the PDF now; what they were made from can go, all but
    // the facts and the block structure the PDF cannot carry.
    QFile::remove(names.facts);
    QFile::rename(names.convertedFacts, names.facts);
    QFile::remove(names.structure);
    QFile::rename(names.convertedStructure, names.structure);
    QFile::remove(names.sourceCopy);
    RemoveFolder(names.htmlFolder);
    RemoveFolder(names.mobiStem);
    if (const Error made = FileIO::MakeFolder(names.oebpsFolder); made.Failed())
        return StageFailed(kPagesStage, made);

    {
        StageTimer timer("pdftohtml");
        if (!RunStageTool(kPagesStage, ToolPath(QStringLiteral("pdftohtml")), QString(),
                          names.pdf, {kPagesName}, names.oebpsFolder))
            return false;
    }
    if (outputLost)
        return Fail(QStringLiteral("%1 failed: pdftohtml could not write every page and picture").arg(kPagesStage));
    Advance();
    // pdftohtml takes a full disk in silence and leaves its files empty.
    if (QFileInfo(names.pageFile).size() == 0)
        return ToolFailed(kPagesStage, QStringLiteral("no pages were written"));
    return true;
}

bool MobiEpubCore::AssemblePackage(const Names &names)
{
    options->splitInput = names.pageFile;
    if (FileExists(names.structure))
        options->structurePath = names.structure;
    const QString contentFolder = QFileInfo(options->splitInput).isDir()
                                      ? options->splitInput
                                      : DirectoryOf(options->splitInput);
    HtmlSplitter splitter;
    {
        StageTimer timer("split");
        if (const Error split = splitter.Split(*options); split.Failed())
            return StageFailed(kPackageStage, split);
    }
    MetaData metaData;
    {
        StageTimer timer("metadata");
        metaData.ParseFrom(contentFolder + u'/' + kPagesName + QStringLiteral(".html"));
    }
    SourceFacts source;
    if (SourceFacts::Read(names.facts, source).Failed())
        qCInfo(lcPipeline, "no facts file, the head page alone describes the book");
    if (!source.damage.isEmpty())
        job->SetRemark(source.damage.join(QStringLiteral("; ")));
    const BookFacts facts = MakeFacts(metaData, source);
    {
        StageTimer timer("contents");
        NcxCreator ncx(facts.title, facts.JoinedAuthors(), BookIdentifier(facts.uuid));
        for (const ContentsEntry &entry : splitter.contents)
            ncx.AddNavPoint(entry.label, entry.target, entry.level);
        if (const Error saved = ncx.Save(contentFolder + u'/' + PackageNames::tableOfContents); saved.Failed())
            return StageFailed(kPackageStage, saved);
    }
    const QString packageFolder = DirectoryOf(contentFolder);
    PlaceholderTable placeholders = MakePlaceholders(facts);
    MakeCoverEntry(placeholders, contentFolder);
    {
        StageTimer timer("templates");
        if (const Error copied = TemplateFiles().CopyTemplates(placeholders, contentFolder); copied.Failed())
            return StageFailed(kPackageStage, copied);
    }
    {
        StageTimer timer("opf");
        // The listing also deletes the converter's pages, the split input among them.
        const QStringList contentList = OpfWriter::ListContentFiles(contentFolder, kPagesName);
        if (const Error written = OpfWriter(contentFolder).Write(facts, contentList); written.Failed())
            return StageFailed(kPackageStage, written);
    }
    if (!StillRunning(kPackageStage))
        return false;

    const QStringList members = {packageFolder + QStringLiteral("/OEBPS"),
                                 packageFolder + QStringLiteral("/META-INF"),
                                 packageFolder + QStringLiteral("/mimetype")};
    if (const Error made = FileIO::MakeFolder(names.archiveFolder); made.Failed())
        return StageFailed(kArchiveStage, made);
    {
        StageTimer timer("archive");
        if (!RunStageTool(kArchiveStage, ToolPath(QStringLiteral("7z")), QStringLiteral("a \"-tzip\" "),
                          names.archive, members))
            return false;
    }
    if (!FileExists(names.archive))
        return ToolFailed(kArchiveStage, QStringLiteral("no archive was written"));
    return true;
}

// The book is written beside the output under a short name of its own and
// then moved into place, so that a failure or a stop never leaves a
// half-written book nor loses the one that was there. The move never replaces
// a result that appeared while the book was converted (another copy of the
// program may have written it) unless the owner allows it.
bool MobiEpubCore::PublishArchive(const Names &names)
{
    StageTimer timer("write");
    static std::atomic<unsigned> counter{0};
    const QString partial = QStringLiteral("%1/.quillfold-%2-%3.part")
                                .arg(DirectoryOf(names.output))
                                .arg(qint64(getpid()))
                                .arg(++counter);
    if (const Error written = WritePartial(names.archive, partial); written.Failed()) {
        QFile::remove(partial);
        return StageFailed(kWriteStage, written);
    }
    if (!StillRunning(kWriteStage)) {
        QFile::remove(partial);
        return false;
    }
    Error placed = FileIO::MoveFile(partial, names.output, false);
    if (placed.code == ErrorCode::Exists && job->MayReplaceResult())
        placed = FileIO::MoveFile(partial, names.output, true);
    if (placed.Failed())
        QFile::remove(partial);
    if (placed.code == ErrorCode::Exists)
        return false;
    return !placed.Failed() || StageFailed(kWriteStage, placed);
}

// Every block is written unbuffered and the file synced before it is closed,
// so that the write that meets a full disk is the one that reports it.
Error MobiEpubCore::WritePartial(const QString &archivePath, const QString &partialPath)
{
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return Error::FromFile(archive);
    QFile partial(partialPath);
    if (!partial.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return Error::FromFile(partial);
    constexpr qint64 kBlockSize = 1 << 20;
    while (!archive.atEnd()) {
        const QByteArray block = archive.read(kBlockSize);
        if (archive.error() != QFileDevice::NoError)
            return Error::FromFile(archive);
        if (const Error written = FileIO::WriteAll(partial, block); written.Failed())
            return written;
    }
    if (fsync(partial.handle()) != 0)
        return Error::FromErrno(errno, partialPath, ErrorCode::WriteFailed);
    return FileIO::Close(partial);
}

bool MobiEpubCore::RunStageTool(const QString &stage, const QString &tool, const QString &extra,
                                const QString &input, const QStringList &outputs,
                                const QString &workingFolder)
{
    if (!StillRunning(stage))
        return false;
    toolOutputTail.clear();
    outputLost = false;
    const auto limit = std::chrono::milliseconds(qint64(stageMinutes * 60'000));
    const ToolEnd end = job->RunTool(tool, extra, input, outputs, workingFolder, limit);
    if (!StillRunning(stage))
        return false;
    switch (end.kind) {
    case ToolEnd::Kind::Exited:
        return end.status == 0 || ToolFailed(stage, QStringLiteral("%1 ended with status %2").arg(FileNameOf(tool)).arg(end.status));
    case ToolEnd::Kind::Crashed:
        // mobi2html limits its own processor time against a book that makes libmobi loop.
        if (end.status == SIGXCPU)
            return Fail(QStringLiteral("%1 failed: %2 ran out of processor time").arg(stage, FileNameOf(tool)));
        return Fail(QStringLiteral("%1 failed: %2 crashed (signal %3)").arg(stage, FileNameOf(tool)).arg(end.status));
    case ToolEnd::Kind::TimedOut:
        return Fail(QStringLiteral("%1 took longer than %2 minutes").arg(stage, QString::number(stageMinutes, 'g', 3)));
    case ToolEnd::Kind::Stopped:
    case ToolEnd::Kind::NotStarted:
        // A tool that cannot be started has given its reason already.
        return false;
    }
    return false;
}

bool MobiEpubCore::StillRunning(const QString &stage)
{
    if (job->StillRunning())
        return true;
    job->SetFailureReason(QStringLiteral("stopped while %1").arg(stage));
    return false;
}

bool MobiEpubCore::Fail(const QString &reason)
{
    job->SetFailureReason(reason);
    qCInfo(lcPipeline, "%s", qUtf8Printable(reason));
    return false;
}

bool MobiEpubCore::StageFailed(const QString &stage, const Error &error)
{
    return Fail(QStringLiteral("%1 failed: %2").arg(stage, error.Message()));
}

// A tool that runs out of room says so in words of its own, if at all, and may
// already have deleted what filled the disk; a disk still nearly full is the
// likelier reason than the tool's last words.
bool MobiEpubCore::ToolFailed(const QString &stage, const QString &otherwise)
{
    if (WorkspaceNearlyFull())
        return StageFailed(stage, Error(ErrorCode::DiskFull, WorkspaceFolder()));
    const QString toolSaid = LastToolLine();
    return Fail(QStringLiteral("%1 failed: %2").arg(stage, toolSaid.isEmpty() ? otherwise : toolSaid));
}

void MobiEpubCore::Advance()
{
    job->AdvanceStage();
}

void MobiEpubCore::CleanUp(const Names &names)
{
    QFile::remove(names.sourceCopy);
    RemoveFolder(names.htmlFolder);
    RemoveFolder(names.mobiStem);
    QFile::remove(names.facts);
    QFile::remove(names.structure);
    QFile::remove(names.pdf);
    RemoveFolder(names.archiveFolder);
    RemoveFolder(names.packageFolder);
}

void MobiEpubCore::OnToolOutput(QByteArrayView chunk)
{
    // The words may come cut between two chunks.
    const qsizetype searchFrom = std::max<qsizetype>(0, toolOutputTail.size() - kLostOutput.size());
    toolOutputTail.append(chunk);
    if (toolOutputTail.indexOf(kLostOutput, searchFrom) >= 0)
        outputLost = true;
    if (toolOutputTail.size() > kToolTailLimit)
        toolOutputTail.remove(0, toolOutputTail.size() - kToolTailLimit);
}

QString MobiEpubCore::LastToolLine() const
{
    const QList<QByteArray> lines = toolOutputTail.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = QString::fromUtf8(line->trimmed());
        if (!text.isEmpty())
            return text.left(kReasonLineLimit);
    }
    return QString();
}

QString MobiEpubCore::NormalisePattern(const QString &text)
{
    QString pattern = text;
    pattern.remove(u'\n').remove(u'\r').remove(u'\t');
    pattern.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    pattern.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    pattern.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    return pattern;
}
