/*
 * Reads a Kindle book through libmobi to get what the tests compare converted books against:
 * metadata, plain text, markup, a picture count and table-of-contents labels with their depths.
 * Open loads the file, takes the metadata, parses the raw markup, decodes each markup part in the
 * header's encoding and adds it up, then reads the labels from NCX resources. It returns an empty
 * string on success and a message otherwise. Text, markup, the count and the labels are appended
 * to, so a second Open on one object adds to the first book's values.
 */
#include "SourceBook.h"

#include "TextCompare.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <mobi.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Takes ownership of a string libmobi allocated and frees it; a null value gives an empty string.
QString TakeString(char *value)
{
    const QString text = QString::fromUtf8(value ? value : "");
    std::free(value);
    return text;
}

// Top-level navPoints get level 1 and their children one more. Labels and levels grow together in
// document order and stay parallel.
void CollectLabels(const pugi::xml_node &node, int level, QStringList &labels, QList<int> &levels)
{
    for (pugi::xml_node child : node.children("navPoint")) {
        labels << QString::fromUtf8(child.child("navLabel").child_value("text")).trimmed();
        levels << level;
        CollectLabels(child, level + 1, labels, levels);
    }
}

// Every record of a tag that may repeat, decoded.
QStringList ExthStrings(MOBIData *book, MOBIExthTag tag)
{
    QStringList values;
    MOBIExthHeader *start = nullptr;
    for (MOBIExthHeader *record = mobi_next_exthrecord_by_tag(book, tag, &start); record;
         record = start ? mobi_next_exthrecord_by_tag(book, tag, &start) : nullptr) {
        values << TakeString(mobi_decode_exthstring(book, static_cast<unsigned char *>(record->data), record->size));
    }
    return values;
}

} // namespace

QString SourceBook::Open(const QString &path)
{
    // The deleter frees the book on every return path, failures included.
    const std::unique_ptr<MOBIData, decltype(&mobi_free)> book(mobi_init(), &mobi_free);
    if (!book || mobi_load_filename(book.get(), QFile::encodeName(path).constData()) != MOBI_SUCCESS)
        return QStringLiteral("libmobi cannot load %1").arg(path);
    title = TakeString(mobi_meta_get_title(book.get()));
    author = TakeString(mobi_meta_get_author(book.get()));
    authors = ExthStrings(book.get(), EXTH_AUTHOR);
    language = TakeString(mobi_meta_get_language(book.get()));
    description = TakeString(mobi_meta_get_description(book.get()));
    subjects = ExthStrings(book.get(), EXTH_SUBJECT);
    publisher = TakeString(mobi_meta_get_publisher(book.get()));
    isbn = TakeString(mobi_meta_get_isbn(book.get()));
    date = TakeString(mobi_meta_get_publishdate(book.get()));
    // Only checks that a cover offset record exists, not that the picture loads.
    hasCover = mobi_get_exthrecord_by_tag(book.get(), EXTH_COVEROFFSET) != nullptr;

    const std::unique_ptr<MOBIRawml, decltype(&mobi_free_rawml)> rawml(mobi_init_rawml(book.get()), &mobi_free_rawml);
    if (!rawml || mobi_parse_rawml(rawml.get(), book.get()) != MOBI_SUCCESS)
        return QStringLiteral("libmobi cannot parse %1").arg(path);
    // A missing header, or any encoding other than CP1252, is decoded as UTF-8.
    const bool cp1252 = book->mh && book->mh->text_encoding && *book->mh->text_encoding == MOBI_CP1252;
    QStringDecoder decoder(cp1252 ? "windows-1252" : "UTF-8");
    static const QRegularExpression image(QStringLiteral("<img[\\s>]"), QRegularExpression::CaseInsensitiveOption);
    // A picture on the web is not part of the book, and no converter brings it in.
    static const QRegularExpression webImage(QStringLiteral("<img\\s[^>]*src\\s*=\\s*[\"']?https?:"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (MOBIPart *part = rawml->markup; part; part = part->next) {
        // One decoder serves all parts, keeping its state between calls.
        const QString markup = decoder(QByteArrayView(part->data, qsizetype(part->size)));
        text += TextCompare::HtmlText(markup) + u'\n';
        this->markup += markup + u'\n';
        imageCount += int(markup.count(image) - markup.count(webImage));
    }
    for (MOBIPart *part = rawml->resources; part; part = part->next) {
        if (part->type != T_NCX)
            continue;
        pugi::xml_document ncx;
        // An NCX that fails to parse is skipped, adding no labels.
        if (ncx.load_buffer(part->data, part->size))
            CollectLabels(ncx.document_element().child("navMap"), 1, tocLabels, tocLevels);
    }
    return QString();
}
