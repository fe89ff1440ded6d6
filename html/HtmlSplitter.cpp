/*
 * Split opens the page file, drops the text before the body tag, then cuts the input at each
 * horizontal rule, cleaning every page and putting it in logical order. A page goes either
 * straight into the writer's current part (WritePage) or, when the structure file lists events,
 * through a ReadingStage whose PartSink decides where parts begin. Both paths record in anchorMap
 * the part that holds each page anchor, and list the parts whose text holds an href. After the
 * last part is finished, RetargetPartLinks rereads those parts and points their links into the
 * part files.
 */
#include "html/HtmlSplitter.h"

#include "base/FileIO.h"
#include "base/PathHelpers.h"
#include "base/Utf8.h"
#include "html/ConversionOptions.h"
#include "html/PageText.h"
#include "html/PatternSearcher.h"
#include "html/ReadingStage.h"
#include "html/VisualOrder.h"

#include <QFile>

#include <new>
#include <optional>

const QString HtmlSplitter::outlineMarker = QStringLiteral("<a name=\"outline\"></a><h1>document outline</h1>");
const QString HtmlSplitter::bodyPattern = QStringLiteral("<body(.|\n)*?>");
const QString HtmlSplitter::pagePattern = QStringLiteral("<hr(.|\n)*?>");
// XHTML does not allow text and line breaks directly in the body, so the
// pages go into one div.
const QString HtmlSplitter::headerTemplate = QStringLiteral(
    "<html  xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
    "<head><meta http-equiv=\"Content-Type\" content=\"text/html;charset=UTF-8\"/><title></title>"
    "<link href=\"stylesheet.css\" type=\"text/css\" rel=\"stylesheet\"/>\n</head><body><div>\n");
const QString HtmlSplitter::footerTemplate = QStringLiteral("</div></body>\n</html>\n");

namespace {

// Whether a text holds an href attribute. Attributes are the only place
// where "=" appears on a page, so looking at each "=" is quicker than a
// case-insensitive search for the whole word.
bool HasLink(const QString &text)
{
    // Starting at 4 keeps equals - 4 from going negative; in "<a href=" the '=' sits at 7 and
    // mid(3, 4) is "href", matched ignoring case.
    for (qsizetype equals = text.indexOf(u'=', 4); equals >= 0; equals = text.indexOf(u'=', equals + 1)) {
        if (QStringView(text).mid(equals - 4, 4).compare(u"href", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}

// The reading stage's blocks go into the chapter files: a new file where a
// top-level chapter starts or the current one is full.
class HtmlSplitter::PartSink : public ReadingStage::Sink
{
public:
    // SplitPages builds the sink only after the writer has opened its first part and written the
    // header, so partStart begins at the header's size.
    explicit PartSink(HtmlSplitter &splitter)
        : splitter(splitter)
        , partStart(splitter.writer->BytesWritten())
    {
    }

    bool StartsNewPart(qsizetype size, bool chapterStart) const override
    {
        HtmlWriter &writer = *splitter.writer;
        // A chapter start opens a part only when the current one holds more than its header, so a
        // chapter at the top of a fresh part leaves no empty part behind; otherwise the size limit
        // decides.
        return (chapterStart && writer.BytesWritten() > partStart) || writer.NeedsNewPart(size);
    }

    Error OpenNextPart() override
    {
        const Error opened = splitter.writer->OpenNextPart();
        partStart = splitter.writer->BytesWritten();
        return opened;
    }

    Error Write(const QString &markup) override
    {
        // Placed reads this flag for the block written last, so it reflects a block only when
        // Placed follows that block's Write.
        lastMarkupLinks = HasLink(markup);
        return splitter.writer->WriteText(markup);
    }

    void Placed(const QStringList &pageAnchors, const QStringList &ids) override
    {
        const QString partName = splitter.writer->PartName();
        for (const QString &anchor : pageAnchors)
            splitter.anchorMap.Insert(anchor, partName);
        for (const QString &id : ids)
            splitter.idParts.insert(id, partName);
        // Parts are opened in counter order and never reopened, so checking only the last entry
        // keeps each part listed once.
        if (lastMarkupLinks && (splitter.linkedParts.isEmpty() || splitter.linkedParts.last() != partName))
            splitter.linkedParts.append(partName);
    }

private:
    HtmlSplitter &splitter;
    // What the current part held before its first block: its header.
    qint64 partStart;
    bool lastMarkupLinks = false;
};

HtmlSplitter::HtmlSplitter() = default;

HtmlSplitter::~HtmlSplitter() = default;

Error HtmlSplitter::Split(const ConversionOptions &conversion)
{
    // Only a pointer is kept: the options must outlive any later PageFileName or CoverImagePrefix
    // call.
    options = &conversion;
    QFile input(conversion.splitInput);
    if (!input.open(QIODevice::ReadOnly))
        return Error::FromFile(input);
    outputFolder = DirectoryOf(conversion.splitInput);
    pageHeader = headerTemplate;
    pageFooter = footerTemplate;
    Error error;
    try {
        error = SplitPages(input);
    } catch (const std::bad_alloc &) {
        error = Error(ErrorCode::OutOfMemory, conversion.splitInput);
    }
    // On failure this closes the open part without its footer; on success FinishPart has already
    // closed it.
    writer.reset();
    return error;
}

QString HtmlSplitter::PageFileName() const
{
    return options ? FileNameOf(options->splitInput) : QString();
}

QString HtmlSplitter::CoverImagePrefix() const
{
    const QString pageFileName = PageFileName();
    const QString pageFileEnd = QStringLiteral("s.html");
    if (!pageFileName.endsWith(pageFileEnd))
        return QString();
    return pageFileName.chopped(pageFileEnd.size()) + QStringLiteral("-1_1.");
}

Error HtmlSplitter::SplitPages(QFile &input)
{
    PatternSearcher searcher(&input);
    // The text before the body tag is skipped, so the head never becomes a page.
    searcher.Find(bodyPattern);
    writer = std::make_unique<HtmlWriter>(outputFolder, pageHeader, pageFooter, options->partSizeLimit);
    if (const Error opened = writer->OpenNextPart(); opened.Failed())
        return opened;
    PageStructure structure;
    if (!options->structurePath.isEmpty()) {
        if (const Error read = PageStructure::Read(options->structurePath, structure); read.Failed())
            return read;
    }
    PartSink sink(*this);
    std::optional<ReadingStage> reading;
    if (!structure.events.isEmpty())
        reading.emplace(structure, sink);
    // Each step's skipped text is one page ending at a rule; text after the last rule is never
    // cleaned or written.
    for (SearchStep step = searcher.Find(pagePattern); !step.atEnd; step = searcher.Find(pagePattern)) {
        CleanedPage page = CleanPage(*this, step.skipped);
        page.text = VisualOrder::ToLogical(page.text);
        const Error written = reading ? ReadPage(*reading, page) : WritePage(page);
        if (written.Failed())
            return written;
    }
    if (reading) {
        if (const Error finished = reading->Finish(); finished.Failed())
            return finished;
        // In this mode page contents went to outlineContents, which ContentsOf falls back on only
        // when none of the structure's own entries were placed.
        contents = ContentsOf(structure);
    }
    // The searcher takes a read that fails for the end of the input; only the
    // file knows whether it was.
    if (input.error() != QFileDevice::NoError)
        return Error::FromFile(input);
    // The footer must be on disk before RetargetPartLinks rereads the parts from their files.
    if (const Error finished = writer->FinishPart(); finished.Failed())
        return finished;
    return RetargetPartLinks();
}

Error HtmlSplitter::ReadPage(ReadingStage &reading, const CleanedPage &page)
{
    outlineContents += page.contents;
    return reading.AddPage(page.text, page.anchors);
}

// The book's own table of contents, each entry leading to the element it
// named, in the chapter file that holds it; an entry whose element the
// chapters lost is left out.
QList<ContentsEntry> HtmlSplitter::ContentsOf(const PageStructure &structure) const
{
    QList<ContentsEntry> entries;
    for (const PageStructure::Entry &entry : structure.contents) {
        const auto part = idParts.constFind(entry.id);
        if (part != idParts.cend())
            entries.append({DecodeEntities(entry.label), *part + u'#' + entry.id, entry.level});
    }
    return entries.isEmpty() ? outlineContents : entries;
}

Error HtmlSplitter::WritePage(const CleanedPage &page)
{
    contents += page.contents;
    if (page.text.isEmpty())
        return {};
    // A page is never split: one that would reach the limit starts a new part first.
    if (writer->NeedsNewPart(page.text.size())) {
        if (const Error opened = writer->OpenNextPart(); opened.Failed())
            return opened;
    }
    if (const Error written = writer->WriteText(page.text); written.Failed())
        return written;
    const QString partName = writer->PartName();
    for (const QString &anchor : page.anchors)
        anchorMap.Insert(anchor, partName);
    if (HasLink(page.text) && (linkedParts.isEmpty() || linkedParts.last() != partName))
        linkedParts.append(partName);
    return {};
}

Error HtmlSplitter::RetargetPartLinks() const
{
    const QString pageFileName = PageFileName();
    for (const QString &partName : linkedParts) {
        const QString path = outputFolder + u'/' + partName;
        QByteArray bytes;
        if (const Error read = FileIO::ReadFile(path, bytes); read.Failed())
            return read;
        const QString text = QString::fromUtf8(bytes);
        const QString retargeted = RetargetLinks(text, pageFileName, anchorMap);
        if (retargeted == text)
            continue;
        // The text read back keeps the line ends Store wrote, so it goes back as UTF-8 without
        // another LF pass.
        if (const Error written = FileIO::WriteFile(path, WideToUtf8(retargeted)); written.Failed())
            return written;
    }
    return {};
}
