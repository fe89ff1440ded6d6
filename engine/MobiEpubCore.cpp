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
#include <QSaveFile>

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

// The name the converter gives the book's pages and pictures inside the
// package: the source's file name without its extension (the whole name when
// it has no dot). Characters that a package may not hold in a file name or
// that would have to be escaped in its links ('"', '%', '?', ':' ...) become
// "_"; letters of every script, digits, blanks, "-", "_" and "." stay.
// A book called like a chapter file ("part1") gets a "_" at its end: the
// chapter would take the place of the converter's page of that name, which
// holds the book's title and author. A name ending in ".html" or ".HTML" has
// that dot made "_": the converter would cut the ending off the names it
// writes.
QString BookNameOf(const QString &sourcePath)
{
    const QString name = FileNameOf(sourcePath);
    QString bookName = name.chopped(ExtensionOf(name).size());
    for (QChar &c : bookName) {
        if (!c.isLetterOrNumber() && !c.isMark() && c != u' ' && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    }
    if (bookName.endsWith(QStringLiteral(".html")) || bookName.endsWith(QStringLiteral(".HTML")))
        bookName[bookName.size() - 5] = u'_';
    if (bookName.isEmpty())
        return QStringLiteral("book");
    return PackageNames::IsChapterFile(bookName + QStringLiteral(".html")) ? bookName + u'_' : bookName;
}

// The facts the head page gives, completed by those the extraction wrote
// beside its page; without that file the head page's author stands alone.
BookFacts MakeFacts(const MetaData &metaData, const QString &factsPath)
{
    BookFacts facts;
    facts.title = metaData.title;
    facts.date = metaData.date;
    // The package document and its table of contents must carry the same
    // identifier, or readers reject the book.
    facts.uuid = NewBookUuid();
    SourceFacts source;
    if (SourceFacts::Read(factsPath, source).Failed())
        qCInfo(lcPipeline, "no facts file, the head page alone describes the book");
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
    QString bookName;
    QString pageFile;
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
    names.bookName = BookNameOf(sourcePath);
    names.pageFile = names.oebpsFolder + u'/' + names.bookName + QStringLiteral("s.html");
    names.archive = names.packageFolder + QStringLiteral(".epub");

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
        // A book name beginning with "-" would be read as an option: "./" keeps
        // it a file name, and the files written still carry the name alone.
        if (!RunStageTool(kPagesStage, ToolPath(QStringLiteral("pdftohtml")), QString(),
                          names.pdf, {QStringLiteral("./") + names.bookName}, names.oebpsFolder))
            return false;
    }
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
        metaData.ParseFrom(contentFolder + u'/' + names.bookName + QStringLiteral(".html"));
    }
    const BookFacts facts = MakeFacts(metaData, names.facts);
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
        const QStringList contentList = OpfWriter::ListContentFiles(contentFolder, names.bookName);
        if (const Error written = OpfWriter(contentFolder).Write(facts, contentList); written.Failed())
            return StageFailed(kPackageStage, written);
    }
    if (!StillRunning(kPackageStage))
        return false;

    const QStringList members = {packageFolder + QStringLiteral("/OEBPS"),
                                 packageFolder + QStringLiteral("/META-INF"),
                                 packageFolder + QStringLiteral("/mimetype")};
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

bool MobiEpubCore::PublishArchive(const Names &names)
{
    StageTimer timer("write");
    QFile archive(names.archive);
    if (!archive.open(QIODevice::ReadOnly))
        return StageFailed(kWriteStage, Error::FromFile(archive));

    // Written beside the output and renamed into place, so that a failure or a
    // stop never leaves a half-written book nor loses the one that was there.
    QSaveFile output(names.output);
    output.setDirectWriteFallback(false);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return StageFailed(kWriteStage, Error::FromFile(output));
    constexpr qint64 kBlockSize = 1 << 20;
    while (!archive.atEnd()) {
        const QByteArray block = archive.read(kBlockSize);
        const Error error = archive.error() != QFileDevice::NoError ? Error::FromFile(archive)
                                                                     : FileIO::WriteAll(output, block);
        if (error.Failed()) {
            output.cancelWriting();
            return StageFailed(kWriteStage, error);
        }
    }
    if (!StillRunning(kWriteStage)) {
        output.cancelWriting();
        return false;
    }
    if (!output.commit())
        return StageFailed(kWriteStage, Error::FromFile(output));
    return true;
}

bool MobiEpubCore::RunStageTool(const QString &stage, const QString &tool, const QString &extra,
                                const QString &input, const QStringList &outputs,
                                const QString &workingFolder)
{
    if (!StillRunning(stage))
        return false;
    toolOutputTail.clear();
    const bool ran = job->RunTool(tool, extra, input, outputs, workingFolder);
    if (!StillRunning(stage))
        return false;
    // A tool that cannot be started has given its reason already.
    return ran;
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
    QFile::remove(names.archive);
    RemoveFolder(names.packageFolder);
}

void MobiEpubCore::OnToolOutput(QByteArrayView chunk)
{
    toolOutputTail.append(chunk);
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
