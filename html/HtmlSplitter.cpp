#include "html/HtmlSplitter.h"

#include "base/PathHelpers.h"
#include "base/Utf8.h"
#include "html/ConversionOptions.h"
#include "html/PatternSearcher.h"
#include "html/VisualOrder.h"

#include <QFile>
#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcSplit, "quillfold.split")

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
    for (qsizetype equals = text.indexOf(u'=', 4); equals >= 0; equals = text.indexOf(u'=', equals + 1)) {
        if (QStringView(text).mid(equals - 4, 4).compare(u"href", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}

HtmlSplitter::HtmlSplitter() = default;

HtmlSplitter::~HtmlSplitter() = default;

void HtmlSplitter::Split(const ConversionOptions &conversion)
{
    options = &conversion;
    QFile input(conversion.splitInput);
    const bool readable = input.open(QIODevice::ReadOnly);
    if (!readable)
        qCWarning(lcSplit, "Cannot read page file %s: %s", qUtf8Printable(conversion.splitInput),
                  qUtf8Printable(input.errorString()));
    outputFolder = readable ? DirectoryOf(conversion.splitInput) : conversion.splitInput;
    pageFooter = footerTemplate;
    try {
        PatternSearcher searcher(&input);
        searcher.Find(bodyPattern);
        pageHeader = headerTemplate;
        writer = std::make_unique<HtmlWriter>(outputFolder, pageHeader, pageFooter, conversion.partSizeLimit);
        for (SearchStep step = searcher.Find(pagePattern); !step.atEnd; step = searcher.Find(pagePattern))
        {
            CleanedPage page = CleanPage(*this, step.skipped);
            page.text = VisualOrder::ToLogical(page.text);
            WritePage(page);
        }
        writer->FinishPart();
        RetargetPartLinks();
    } catch (const std::exception &failure) {
        qCWarning(lcSplit, "Splitting %s stopped: %s", qUtf8Printable(conversion.splitInput), failure.what());
        if (writer)
            writer->FinishPart();
    }
    writer.reset();
}

QString HtmlSplitter::PageFileName() const
{
    return options ? FileNameOf(options->splitInput) : QString();
}

void HtmlSplitter::WritePage(const CleanedPage &page)
{
    contents += page.contents;
    if (page.text.isEmpty())
        return;
    if (writer->NeedsNewPart(page.text.size()))
        writer->OpenNextPart();
    writer->WriteText(page.text);
    const QString partName = writer->PartName();
    for (const QString &anchor : page.anchors)
        anchorMap.Insert(anchor, partName);
    if (HasLink(page.text) && (linkedParts.isEmpty() || linkedParts.last() != partName))
        linkedParts.append(partName);
}

void HtmlSplitter::RetargetPartLinks() const
{
    const QString pageFileName = PageFileName();
    for (const QString &partName : linkedParts) {
        QFile part(outputFolder + u'/' + partName);
        const auto warn = [&part] {
            qCWarning(lcSplit, "Cannot update the links of %s: %s", qUtf8Printable(part.fileName()),
                      qUtf8Printable(part.errorString()));
        };
        if (!part.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
            warn();
            continue;
        }
        const QString text = QString::fromUtf8(part.readAll());
        const QString retargeted = RetargetLinks(text, pageFileName, anchorMap);
        if (retargeted == text)
            continue;
        const QByteArray bytes = WideToUtf8(retargeted);
        if (!part.resize(0) || !part.seek(0) || part.write(bytes) != bytes.size())
            warn();
    }
}
