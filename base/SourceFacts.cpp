/*
 * Stores SourceFacts as a flat XML document. Write builds it in memory with QXmlStreamWriter, one
 * child element per non-empty value and per list item, then hands the bytes to FileIO::WriteFile.
 * Read checks the root element and sends each child to TakeValue by its name. The caller's facts
 * are replaced only when parsing ends without an error.
 */
#include "base/SourceFacts.h"

#include "base/FileIO.h"
#include "base/XmlText.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Write and Read share these names, so renaming one changes the file format in both directions.
const QString rootName = QStringLiteral("facts");
const QString languageName = QStringLiteral("language");
const QString authorName = QStringLiteral("author");
const QString descriptionName = QStringLiteral("description");
const QString subjectName = QStringLiteral("subject");
const QString publisherName = QStringLiteral("publisher");
const QString isbnName = QStringLiteral("isbn");
const QString damageName = QStringLiteral("damage");

// A value the book does not have is left out, so that reading gives it back
// empty. A reader turns every line end into "\n"; writing them so already
// makes what is read back the same as what was written.
void WriteValue(QXmlStreamWriter &writer, const QString &name, const QString &value)
{
    if (!value.isEmpty())
        writer.writeTextElement(name, XmlAllowedText(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'));
}

void TakeValue(SourceFacts &facts, const QStringView name, const QString &value)
{
    // A name matching no branch is dropped. A repeated single value keeps its last occurrence,
    // while list values are appended in file order.
    if (name == languageName)
        facts.language = value;
    else if (name == authorName)
        facts.authors.append(value);
    else if (name == descriptionName)
        facts.description = value;
    else if (name == subjectName)
        facts.subjects.append(value);
    else if (name == publisherName)
        facts.publisher = value;
    else if (name == isbnName)
        facts.isbn = value;
    else if (name == damageName)
        facts.damage.append(value);
}

} // namespace

Error SourceFacts::Write(const QString &path) const
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(rootName);
    WriteValue(writer, languageName, language);
    for (const QString &author : authors)
        WriteValue(writer, authorName, author);
    WriteValue(writer, descriptionName, description);
    for (const QString &subject : subjects)
        WriteValue(writer, subjectName, subject);
    WriteValue(writer, publisherName, publisher);
    WriteValue(writer, isbnName, isbn);
    // Items are written in list order, and Read appends them in the same order.
    for (const QString &part : damage)
        WriteValue(writer, damageName, part);
    writer.writeEndElement();
    writer.writeEndDocument();
    return FileIO::WriteFile(path, bytes);
}

Error SourceFacts::Read(const QString &path, SourceFacts &facts)
{
    QByteArray bytes;
    if (const Error read = FileIO::ReadFile(path, bytes); read.Failed())
        return read;
    SourceFacts found;
    QXmlStreamReader reader(bytes);
    // The first element must be the root; anything else, or no element at all, is BadXml.
    if (!reader.readNextStartElement() || reader.name() != rootName)
        return Error(ErrorCode::BadXml, path);
    // readNextStartElement returns false both at the root's end and on a parse error; hasError
    // below tells the two apart.
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        // SkipChildElements keeps only a child's own text and leaves out the text of any element
        // nested inside it.
        TakeValue(found, name, reader.readElementText(QXmlStreamReader::SkipChildElements));
    }
    if (reader.hasError())
        return Error(ErrorCode::BadXml, path);
    // Assigned only after the error check, so a file that breaks part way leaves the caller's
    // facts untouched.
    facts = found;
    return Error();
}
