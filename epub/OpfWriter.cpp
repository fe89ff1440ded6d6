#include "epub/OpfWriter.h"

#include "base/AsciiCase.h"
#include "base/PackageNames.h"
#include "base/PathHelpers.h"
#include "epub/BookId.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <vector>

using Orvex::XmlNodePtr;

namespace {

const QString opfNamespace = QStringLiteral("http://www.idpf.org/2007/opf");

const QHash<QString, QString> mediaTypes = {
    {QStringLiteral(".html"), QStringLiteral("application/xhtml+xml")},
    {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")},
    {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
    {QStringLiteral(".png"), QStringLiteral("image/png")},
    {QStringLiteral(".css"), QStringLiteral("text/css")},
    {QStringLiteral(".ncx"), QStringLiteral("application/x-dtbncx+xml")},
};

// The number of a chapter file, "part12.html" giving 12.
qulonglong ChapterNumber(const QString &entry)
{
    return QStringView(entry).sliced(4, entry.size() - 9).toULongLong();
}

// The converter names its pages after the book. The package's own pages are
// never taken for them, so a book called "part" or "titlepage" keeps its chapters.
bool IsConverterPage(const QString &entry, const QString &bookBaseName)
{
    return !bookBaseName.isEmpty() && ExtensionOf(entry) == u".html" && entry.startsWith(bookBaseName)
           && entry != PackageNames::titlePage && !PackageNames::IsChapterFile(entry);
}

void CollectContentFiles(const QString &folder, const QString &prefix, const QString &bookBaseName, QStringList &list)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : entries) {
        const QString entry = prefix + info.fileName();
        if (info.isDir()) {
            // A linked folder could lead back up the tree; the converters make none.
            if (!info.isSymLink())
                CollectContentFiles(info.filePath(), entry + u'/', bookBaseName, list);
        } else if (IsConverterPage(entry, bookBaseName)) {
            QFile::remove(info.filePath());
        } else {
            list.append(entry);
        }
    }
}

// Manifest ids are XML names: a file named after a book with blanks or a leading
// digit ("1984 Novel-1_1.jpg") must still give a valid id.
QString AsXmlId(QString id)
{
    for (QChar &c : id) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    }
    if (id.isEmpty() || !(id.front().isLetter() || id.front() == u'_'))
        id.prepend(u'_');
    return id;
}

// Fills an optional element, or takes it out when there is no value: the
// package format forbids an empty creator or date.
XmlNodePtr FillOptional(const XmlNodePtr &metadata, const QString &name, const QString &value)
{
    if (value.isEmpty()) {
        metadata->GetChild(name, false)->Detach();
        return std::make_shared<Orvex::CXmlNode>();
    }
    const XmlNodePtr element = metadata->GetChild(name, true);
    element->SetText(value);
    return element;
}

// A new element after the previous one, or the previous one itself when there
// is no value: an empty subject or publisher is not allowed.
XmlNodePtr InsertText(const XmlNodePtr &previous, const QString &name, const QString &value)
{
    if (value.isEmpty())
        return previous;
    const XmlNodePtr element = previous->InsertSiblingAfter(name);
    element->SetText(value);
    return element;
}

// The skeleton's element, or else a new one after the anchor, so that it gets
// the anchor's namespace prefix.
XmlNodePtr ChildOrSibling(const XmlNodePtr &metadata, const QString &name, const XmlNodePtr &anchor)
{
    const XmlNodePtr element = metadata->GetChild(name, false);
    return element->IsEmpty() ? anchor->InsertSiblingAfter(name) : element;
}

// A bare file-as or role attribute is not allowed in the package format; they live in the package namespace.
void FillCreator(const XmlNodePtr &creator, const QString &author)
{
    creator->SetText(author);
    creator->SetAttribute(QStringLiteral("role"), QStringLiteral("aut"), QStringLiteral("opf"), opfNamespace);
    creator->SetAttribute(QStringLiteral("file-as"), author, QStringLiteral("opf"), opfNamespace);
}

// One creator per author where the skeleton has its creator; the last one, or
// an empty node when the book names no author.
XmlNodePtr WriteCreators(const XmlNodePtr &metadata, const QStringList &authors)
{
    XmlNodePtr creator = FillOptional(metadata, QStringLiteral("creator"), authors.value(0));
    if (authors.isEmpty())
        return creator;
    FillCreator(creator, authors.front());
    for (qsizetype i = 1; i < authors.size(); ++i) {
        creator = creator->InsertSiblingAfter(QStringLiteral("creator"));
        FillCreator(creator, authors[i]);
    }
    return creator;
}

} // namespace

OpfWriter::OpfWriter(const QString &contentFolder)
    : path(contentFolder + u'/' + PackageNames::packageDocument)
{
}

Error OpfWriter::Write(const BookFacts &facts, const QStringList &contentList)
{
    if (const Error loaded = document.Load(path); loaded.Failed())
        return loaded;
    WriteManifest(contentList);
    WriteSpine(ListSpineFiles(contentList));
    WriteGuide();
    // Last, so that a skeleton without metadata gets it at the end.
    WriteMetadata(facts);
    const Error saved = document.Save();
    document.Close();
    return saved;
}

QStringList OpfWriter::ListContentFiles(const QString &contentFolder, const QString &bookBaseName)
{
    QStringList list;
    CollectContentFiles(contentFolder, {}, bookBaseName, list);
    return list;
}

QStringList OpfWriter::ListSpineFiles(const QStringList &contentList)
{
    QStringList spine;
    std::vector<qsizetype> chapterSlots;
    QStringList chapters;
    for (const QString &entry : contentList) {
        if (entry.size() < 5 || !entry.endsWith(u".html", Qt::CaseInsensitive))
            continue;
        if (PackageNames::IsChapterFile(entry)) {
            chapterSlots.push_back(spine.size());
            chapters.append(entry);
        }
        spine.append(entry);
    }
    // Name order would read part10 before part2: the chapters take the places
    // they hold in the list in the order of their numbers.
    std::stable_sort(chapters.begin(), chapters.end(), [](const QString &a, const QString &b) {
        return ChapterNumber(a) < ChapterNumber(b);
    });
    for (std::size_t i = 0; i < chapterSlots.size(); ++i)
        spine[chapterSlots[i]] = chapters[qsizetype(i)];
    const auto titlePage = std::find_if(spine.begin(), spine.end(), [](const QString &entry) {
        return entry.compare(PackageNames::titlePage, Qt::CaseInsensitive) == 0;
    });
    if (titlePage != spine.end())
        std::rotate(spine.begin(), titlePage, titlePage + 1);
    return spine;
}

QString OpfWriter::MakeItemId(const QString &entry, const QString &extension)
{
    const QString lowerExtension = AsciiCase::Folded(extension);
    if (lowerExtension == u".ncx")
        return QStringLiteral("ncx");
    if (lowerExtension == u".html")
        return AsXmlId(entry.chopped(extension.size()));
    return AsXmlId(QString(entry).replace(u'.', u'-'));
}

QString OpfWriter::LookupMediaType(const QString &extension)
{
    return mediaTypes.value(extension, QStringLiteral("text/plain"));
}

void OpfWriter::WriteManifest(const QStringList &contentList)
{
    const XmlNodePtr root = document.GetRoot();
    root->AppendChild(document.CreateElement(QStringLiteral("manifest"), {}));
    for (const QString &entry : contentList) {
        const QString extension = ExtensionOf(entry);
        const XmlNodePtr item = document.CreateElement(QStringLiteral("item"), {});
        item->SetAttribute(QStringLiteral("href"), entry);
        item->SetAttribute(QStringLiteral("id"), MakeItemId(entry, extension));
        item->SetAttribute(QStringLiteral("media-type"), LookupMediaType(extension));
        root->GetChild(QStringLiteral("manifest"), true)->AppendChild(item);
    }
}

void OpfWriter::WriteSpine(const QStringList &spineList)
{
    const XmlNodePtr root = document.GetRoot();
    const XmlNodePtr spine = document.CreateElement(QStringLiteral("spine"), {});
    spine->SetAttribute(QStringLiteral("toc"), QStringLiteral("ncx"));
    root->AppendChild(spine);
    for (const QString &entry : spineList) {
        const XmlNodePtr itemref = document.CreateElement(QStringLiteral("itemref"), {});
        itemref->SetAttribute(QStringLiteral("idref"), MakeItemId(entry, ExtensionOf(entry)));
        root->GetChild(QStringLiteral("spine"), true)->AppendChild(itemref);
    }
}

void OpfWriter::WriteGuide()
{
    const XmlNodePtr root = document.GetRoot();
    root->AppendChild(document.CreateElement(QStringLiteral("guide"), {}));
    const XmlNodePtr reference = document.CreateElement(QStringLiteral("reference"), {});
    reference->SetAttribute(QStringLiteral("href"), PackageNames::titlePage);
    reference->SetAttribute(QStringLiteral("type"), QStringLiteral("cover"));
    reference->SetAttribute(QStringLiteral("title"), QStringLiteral("Cover"));
    root->GetChild(QStringLiteral("guide"), true)->AppendChild(reference);
}

void OpfWriter::WriteMetadata(const BookFacts &facts)
{
    const XmlNodePtr metadata = document.GetRoot()->GetChild(QStringLiteral("metadata"), true);
    const XmlNodePtr title = metadata->GetChild(QStringLiteral("title"), true);
    title->SetText(facts.title);
    const XmlNodePtr lastCreator = WriteCreators(metadata, facts.authors);
    XmlNodePtr previous = lastCreator->IsEmpty() ? title : lastCreator;
    // After the authors, in the order the package format lists these elements.
    for (const QString &subject : facts.subjects)
        previous = InsertText(previous, QStringLiteral("subject"), subject);
    previous = InsertText(previous, QStringLiteral("description"), facts.description);
    InsertText(previous, QStringLiteral("publisher"), facts.publisher);
    FillOptional(metadata, QStringLiteral("date"), facts.date);
    // The format requires a language; "und" says the book does not tell.
    ChildOrSibling(metadata, QStringLiteral("language"), title)
        ->SetText(facts.language.isEmpty() ? QStringLiteral("und") : facts.language);
    const XmlNodePtr identifier = metadata->GetChild(QStringLiteral("identifier"), true);
    identifier->SetText(BookIdentifier(facts.uuid));
    if (!facts.isbn.isEmpty()) {
        InsertText(identifier, QStringLiteral("identifier"), facts.isbn)
            ->SetAttribute(QStringLiteral("scheme"), QStringLiteral("ISBN"), QStringLiteral("opf"), opfNamespace);
    }
}
