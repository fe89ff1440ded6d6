#include "engine/MobiEpubCore.h"

#include "base/FileIO.h"
#include "engine/JobControl.h"
#include "html/ImagePass.h"
#include "html/MetaData.h"
#include "epub/Placeholders.h"
#include "base/PathHelpers.h"
#include "base/Workspace.h"
#include "epub/BookId.h"
#include "epub/NcxCreator.h"
#include "epub/OpfWriter.h"
#include "base/PackageNames.h"
#include "epub/TemplateFiles.h"
#include "html/ConversionOptions.h"
#include "html/HtmlSplitter.h"

#include <QDir>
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

} // namespace

struct MobiEpubCore::Names
{
    QString source;
    QString output;
    QString mobiStem;
    QString sourceCopy;
    QString htmlFolder;
    QString convertedPage;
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
        const QString copyError = FileIO::CopyFile(names.source, names.sourceCopy);
        if (!copyError.isEmpty())
            return Fail(QStringLiteral("%1 failed: %2").arg(kCopyStage, copyError));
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

    QString renderedPage;
    {
        StageTimer timer("images");
        renderedPage = ImagePass::NormaliseImages(names.convertedPage);
    }
    if (!FileExists(renderedPage))
        return Fail(QStringLiteral("%1 failed: the converted page cannot be read").arg(kImageStage));
    if (!StillRunning(kImageStage))
        return false;

    {
        StageTimer timer("render");
        if (!RunStageTool(kRenderStage, ToolPath(QStringLiteral("wkhtmltopdf")), QString(),
                          renderedPage, {names.pdf}))
            return false;
    }
    Advance();

    // The pages are in the PDF now; what they were made from can go.
    QFile::remove(names.sourceCopy);
    RemoveFolder(names.htmlFolder);
    RemoveFolder(names.mobiStem);
    QDir().mkdir(names.packageFolder);
    QDir().mkdir(names.oebpsFolder);
    if (!FileExists(names.pdf))
        return ToolFailed(kRenderStage, QStringLiteral("no PDF was written"));

    {
        StageTimer timer("pdftohtml");
        // A book name beginning with "-" would be read as an option: "./" keeps
        // it a file name, and the files written still carry the name alone.
        if (!RunStageTool(kPagesStage, ToolPath(QStringLiteral("pdftohtml")), QString(),
                          names.pdf, {QStringLiteral("./") + names.bookName}, names.oebpsFolder))
            return false;
    }
    Advance();
    if (!FileExists(names.pageFile))
        return ToolFailed(kPagesStage, QStringLiteral("no pages were written"));
    return true;
}

bool MobiEpubCore::AssemblePackage(const Names &names)
{
    options->splitInput = names.pageFile;
    const QString contentFolder = QFileInfo(options->splitInput).isDir()
                                      ? options->splitInput
                                      : DirectoryOf(options->splitInput);
    HtmlSplitter splitter;
    {
        StageTimer timer("split");
        splitter.Split(*options);
    }
    MetaData metaData;
    {
        StageTimer timer("metadata");
        metaData.ParseFrom(contentFolder + u'/' + names.bookName + QStringLiteral(".html"));
    }
    const BookFacts facts{metaData.title, metaData.author, metaData.date};
    // The package document and its table of contents must carry the same
    // identifier, or readers reject the book.
    const QString bookUuid = NewBookUuid();
    {
        StageTimer timer("contents");
        NcxCreator ncx(facts.title, facts.author, BookIdentifier(bookUuid));
        for (const ContentsEntry &entry : splitter.contents)
            ncx.AddNavPoint(entry.label, entry.target);
        ncx.Save(contentFolder + u'/' + PackageNames::tableOfContents);
    }
    const QString packageFolder = DirectoryOf(contentFolder);
    PlaceholderTable placeholders = MakePlaceholders(facts, bookUuid);
    MakeCoverEntry(placeholders, contentFolder);
    {
        StageTimer timer("templates");
        TemplateFiles templateFiles;
        templateFiles.CopyTemplates(placeholders, contentFolder, names.bookName);
    }
    {
        StageTimer timer("opf");
        WriteOpfMetadata(placeholders, facts, contentFolder);
    }
    QFile::remove(names.pageFile);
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
        return Fail(QStringLiteral("%1 failed: %2").arg(kWriteStage, archive.errorString()));

    // Written beside the output and renamed into place, so that a failure or a
    // stop never leaves a half-written book nor loses the one that was there.
    QSaveFile output(names.output);
    output.setDirectWriteFallback(false);
    if (!output.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("%1 failed: %2: %3").arg(kWriteStage, names.output, output.errorString()));
    constexpr qint64 kBlockSize = 1 << 20;
    while (!archive.atEnd()) {
        const QByteArray block = archive.read(kBlockSize);
        if (block.isEmpty() || output.write(block) != block.size()) {
            output.cancelWriting();
            return Fail(QStringLiteral("%1 failed: %2: %3").arg(kWriteStage, names.output, output.errorString()));
        }
    }
    if (!StillRunning(kWriteStage)) {
        output.cancelWriting();
        return false;
    }
    if (!output.commit())
        return Fail(QStringLiteral("%1 failed: %2: %3").arg(kWriteStage, names.output, output.errorString()));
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

bool MobiEpubCore::ToolFailed(const QString &stage, const QString &otherwise)
{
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
