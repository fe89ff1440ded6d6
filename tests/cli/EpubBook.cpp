/*
 * Unpacks an EPUB with the external unzip tool and reads it with pugixml. Open finds the package
 * document through META-INF/container.xml, fills the metadata fields, the spine and the NCX
 * entries, and records the content folder and the guide's cover page. The other methods need a
 * successful Open first, because they resolve hrefs against contentFolder through PathOf. Element
 * names are matched without their namespace prefix, so "dc:title" and "title" match alike, and
 * every chapter method skips the spine href that equals the cover href.
 */
#include "EpubBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <pugixml.hpp>

#include <functional>

namespace {

// The element name without its namespace prefix.
bool IsNamed(const pugi::xml_node &node, const char *name)
{
    const char *full = node.name();
    // The last colon counts, so "dc:title" is compared as "title" and a name without a colon is
    // compared whole.
    const char *colon = std::strrchr(full, ':');
    return std::strcmp(colon ? colon + 1 : full, name) == 0;
}

pugi::xml_node Child(const pugi::xml_node &parent, const char *name)
{
    for (pugi::xml_node child : parent.children()) {
        if (IsNamed(child, name))
            return child;
    }
    // An empty pugixml node yields empty children and empty attribute values, so chained calls
    // such as Child(Child(...)) on a missing element give empty strings rather than failing.
    return {};
}

QString Text(const pugi::xml_node &node)
{
    // child_value gives the first text child only, so text split by a nested element is cut at
    // that element.
    return QString::fromUtf8(node.child_value()).trimmed();
}

bool Load(pugi::xml_document &document, const QString &path)
{
    // False both for a missing file and for XML that is not well-formed; callers cannot tell the
    // two apart.
    return bool(document.load_file(QFile::encodeName(path).constData()));
}

bool IsBlock(const pugi::xml_node &node)
{
    static const char *const blocks[] = {"p", "div", "br", "h1", "h2", "h3", "h4", "h5", "h6", "li", "tr", "hr"};
    for (const char *block : blocks) {
        if (IsNamed(node, block))
            return true;
    }
    return false;
}

void AppendText(const pugi::xml_node &node, QString &text)
{
    // Recursive; a newline follows each block element's text, so "<p>a</p><p>b</p>" gives
    // "a\nb\n", while inline elements add nothing, so "<b>x</b>y" gives "xy". Comments and
    // processing instructions are dropped.
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += QString::fromUtf8(child.value());
        } else if (child.type() == pugi::node_element) {
            AppendText(child, text);
            if (IsBlock(child))
                text += u'\n';
        }
    }
}

// Every element of the document in document order.
void ForEachElement(const pugi::xml_node &node, const std::function<void(const pugi::xml_node &)> &visit)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element) {
            // Preorder: a parent is visited before its descendants.
            visit(child);
            ForEachElement(child, visit);
        }
    }
}

pugi::xml_node FindId(const pugi::xml_node &root, const QString &id)
{
    const QByteArray wanted = id.toUtf8();
    // find_node searches depth-first and stops at the first hit, so with duplicate ids the first
    // in document order wins.
    return root.find_node([&](const pugi::xml_node &node) {
        return node.type() == pugi::node_element && wanted == node.attribute("id").value();
    });
}

} // namespace

QString EpubBook::Open(const QString &epubPath, const QString &folder)
{
    QProcess unzip;
    // -o overwrites files already in the folder, so a reused folder is refreshed. A timeout of 60
    // s or a non-zero exit returns unzip's stderr as the error.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), epubPath,
                                          QStringLiteral("-d"), folder});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return QStringLiteral("unzip failed: ") + QString::fromLocal8Bit(unzip.readAllStandardError());

    pugi::xml_document container;
    if (!Load(container, folder + QStringLiteral("/META-INF/container.xml")))
        return QStringLiteral("no META-INF/container.xml");
    // The first rootfile's full-path is relative to the unpacked root; when it is missing the path
    // ends in "/" and the load below fails.
    const QString opfPath = folder + u'/' +
        QString::fromUtf8(Child(Child(container.document_element(), "rootfiles"), "rootfile")
                              .attribute("full-path").value());
    // Set before any PathOf call, which every later lookup depends on.
    contentFolder = QFileInfo(opfPath).absolutePath();

    pugi::xml_document opf;
    if (!Load(opf, opfPath))
        return QStringLiteral("the package document %1 does not load").arg(opfPath);
    const pugi::xml_node package = opf.document_element();
    const pugi::xml_node metadata = Child(package, "metadata");
    title = Text(Child(metadata, "title"));
    creator = Text(Child(metadata, "creator"));
    date = Text(Child(metadata, "date"));
    identifier = Text(Child(metadata, "identifier"));
    language = Text(Child(metadata, "language"));
    description = Text(Child(metadata, "description"));
    publisher = Text(Child(metadata, "publisher"));
    for (pugi::xml_node element : metadata.children()) {
        if (IsNamed(element, "creator"))
            creators << Text(element);
        else if (IsNamed(element, "subject"))
            subjects << Text(element);
        else if (IsNamed(element, "identifier") && std::strcmp(element.attribute("opf:scheme").value(), "ISBN") == 0)
            isbn = Text(element);
    }

    QHash<QString, QString> hrefOfId;
    QString ncxHref;
    for (pugi::xml_node item : Child(package, "manifest").children()) {
        const QString href = QString::fromUtf8(item.attribute("href").value());
        // QHash::insert replaces, so a duplicate manifest id keeps its last href; likewise the
        // last NCX item sets ncxHref.
        hrefOfId.insert(QString::fromUtf8(item.attribute("id").value()), href);
        if (QString::fromUtf8(item.attribute("media-type").value()) == u"application/x-dtbncx+xml")
            ncxHref = href;
    }
    const pugi::xml_node spineNode = Child(package, "spine");
    for (pugi::xml_node itemref : spineNode.children())
        spine << hrefOfId.value(QString::fromUtf8(itemref.attribute("idref").value()));
    for (pugi::xml_node reference : Child(package, "guide").children()) {
        // The href is kept as written and later compared to spine hrefs by exact text; the last
        // cover reference wins.
        if (QString::fromUtf8(reference.attribute("type").value()) == u"cover")
            titlePage = QString::fromUtf8(reference.attribute("href").value());
    }

    // A book without an NCX still opens with an empty toc, but a listed NCX that fails to load
    // fails Open even though metadata is already filled.
    if (!ncxHref.isEmpty()) {
        pugi::xml_document ncx;
        if (!Load(ncx, PathOf(ncxHref)))
            return QStringLiteral("the NCX does not load");
        ForEachElement(Child(ncx.document_element(), "navMap"), [this](const pugi::xml_node &node) {
            if (!IsNamed(node, "navPoint"))
                return;
            int level = 1;
            // Counts the enclosing navPoints: an entry nested in two navPoints gets level 3. The
            // walk stops at navMap.
            for (pugi::xml_node parent = node.parent(); IsNamed(parent, "navPoint"); parent = parent.parent())
                ++level;
            toc.push_back({Text(Child(Child(node, "navLabel"), "text")),
                           QString::fromUtf8(Child(node, "content").attribute("src").value()), level});
        });
    }
    return QString();
}

QString EpubBook::PathOf(const QString &href) const
{
    // Drops the fragment and percent-decodes, so "text/part%200.html#c1" becomes
    // contentFolder/text/part 0.html; cleanPath resolves any "..".
    return QDir::cleanPath(contentFolder + u'/' + QUrl::fromPercentEncoding(href.section(u'#', 0, 0).toUtf8()));
}

QString EpubBook::ChapterText() const
{
    QString text;
    for (const QString &href : spine) {
        if (href == titlePage)
            continue;
        pugi::xml_document page;
        if (Load(page, PathOf(href)))
            AppendText(page.document_element(), text);
        // Added even when the page fails to load, so every spine page still ends in a newline.
        text += u'\n';
    }
    return text;
}

QString EpubBook::ChapterMarkup() const
{
    QString markup;
    for (const QString &href : spine) {
        if (href == titlePage)
            continue;
        QFile page(PathOf(href));
        // Pages that cannot be opened are skipped without a separator.
        if (page.open(QIODevice::ReadOnly))
            markup += QString::fromUtf8(page.readAll()) + u'\n';
    }
    return markup;
}

QStringList EpubBook::ChapterImages() const
{
    QStringList images;
    for (const QString &href : spine) {
        if (href == titlePage)
            continue;
        pugi::xml_document page;
        if (!Load(page, PathOf(href)))
            continue;
        // The img src is resolved against the page's own folder.
        const QString folder = QFileInfo(PathOf(href)).absolutePath();
        ForEachElement(page.document_element(), [&](const pugi::xml_node &node) {
            if (IsNamed(node, "img"))
                images << QDir::cleanPath(folder + u'/' +
                                          QUrl::fromPercentEncoding(node.attribute("src").value()));
        });
    }
    return images;
}

QString EpubBook::TitlePageImage() const
{
    pugi::xml_document page;
    if (titlePage.isEmpty() || !Load(page, PathOf(titlePage)))
        return QString();
    QString image;
    ForEachElement(page.document_element(), [&](const pugi::xml_node &node) {
        // Only the first img in document order is taken, resolved through PathOf against the
        // content folder.
        if (IsNamed(node, "img") && image.isEmpty())
            image = PathOf(QString::fromUtf8(node.attribute("src").value()));
    });
    return image;
}

QString EpubBook::TitlePageText() const
{
    pugi::xml_document page;
    QString text;
    if (!titlePage.isEmpty() && Load(page, PathOf(titlePage)))
        AppendText(Child(page.document_element(), "body"), text);
    return text;
}

QStringList EpubBook::Links() const
{
    QStringList links;
    QDir content(contentFolder);
    // Only files directly in the content folder are read, not its subfolders.
    for (const QFileInfo &info : content.entryInfoList({QStringLiteral("*.html"), QStringLiteral("*.ncx"),
                                                        QStringLiteral("*.opf")},
                                                       QDir::Files)) {
        pugi::xml_document document;
        if (!Load(document, info.filePath()))
            continue;
        ForEachElement(document.document_element(), [&](const pugi::xml_node &node) {
            for (const char *attribute : {"href", "src"}) {
                if (node.attribute(attribute))
                    links << QString::fromUtf8(node.attribute(attribute).value());
            }
        });
    }
    return links;
}

QStringList EpubBook::BrokenLinks() const
{
    QStringList broken;
    const auto check = [&](const QString &from, const QString &folder, const QString &link) {
        // External and mailto links are not checked.
        if (link.isEmpty() || link.contains(QStringLiteral("://")) || link.startsWith(QStringLiteral("mailto:")))
            return;
        // "#c2" checks the linking file itself; "part0.html#c2" checks contentFolder/part0.html
        // for id "c2". Every link resolves against the content folder, which suits the top-level
        // files scanned here.
        const QString file = link.startsWith(u'#')
            ? from
            : QDir::cleanPath(folder + u'/' + QUrl::fromPercentEncoding(link.section(u'#', 0, 0).toUtf8()));
        // Everything after the first '#'.
        const QString fragment = link.section(u'#', 1);
        if (!QFileInfo(file).isFile()) {
            broken << QStringLiteral("%1: %2 (no file)").arg(QFileInfo(from).fileName(), link);
            return;
        }
        if (fragment.isEmpty())
            return;
        pugi::xml_document target;
        // A target that fails to load and a missing id both count as "no such id".
        if (!Load(target, file) || !FindId(target, fragment))
            broken << QStringLiteral("%1: %2 (no such id)").arg(QFileInfo(from).fileName(), link);
    };

    QDir content(contentFolder);
    for (const QFileInfo &info : content.entryInfoList({QStringLiteral("*.html"), QStringLiteral("*.ncx"),
                                                        QStringLiteral("*.opf")},
                                                       QDir::Files)) {
        pugi::xml_document document;
        if (!Load(document, info.filePath())) {
            // Its links are not checked.
            broken << QStringLiteral("%1 is not well-formed").arg(info.fileName());
            continue;
        }
        ForEachElement(document.document_element(), [&](const pugi::xml_node &node) {
            for (const char *attribute : {"href", "src"}) {
                if (node.attribute(attribute))
                    check(info.filePath(), contentFolder, QString::fromUtf8(node.attribute(attribute).value()));
            }
        });
    }
    return broken;
}

QString EpubBook::TextAtTarget(const QString &target, qsizetype length) const
{
    pugi::xml_document page;
    if (!Load(page, PathOf(target)))
        return QString();
    const QString fragment = target.section(u'#', 1);
    // Without a fragment the walk starts at the root element.
    pugi::xml_node node = fragment.isEmpty() ? page.document_element() : FindId(page, fragment);
    if (!node)
        return QString();
    // Everything after the target in document order, its own text included.
    QString text;
    // A preorder walk that goes past the target's own subtree into the nodes that follow, until
    // the length is reached. A block element adds its newline before its text, unlike AppendText.
    for (pugi::xml_node current = node; current && text.size() < length;) {
        if (current.type() == pugi::node_pcdata)
            text += QString::fromUtf8(current.value());
        else if (IsBlock(current))
            text += u'\n';
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        // Climb until an ancestor has a next sibling; past the document node this is null and the
        // walk ends.
        while (current && !current.next_sibling())
            current = current.parent();
        if (current)
            current = current.next_sibling();
    }
    // The last text node may overshoot the length, so the text is cut back to it.
    return text.left(length);
}
