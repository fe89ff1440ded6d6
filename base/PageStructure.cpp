/*
 * Saves a PageStructure as UTF-8 text and reads it back. Write puts down the header line, then one
 * tab-separated "T" line per contents entry, then one line per event from EventLine. Read checks
 * the header, splits the text into lines and fields, takes "T" lines as contents and hands every
 * other line to ParseEvent. One bad line rejects the whole file. Each marker is MarkerStart, then
 * a payload, then MarkerEnd.
 */
#include "base/PageStructure.h"

#include "base/FileIO.h"

namespace {

// The first line of the file, so that a stray file is never read as a page's structure.
const QByteArray kHeader = "quillfold-structure 1";

// Values are XML-escaped already; tabs and line ends inside them would split
// the fields, so they are written as character references.
QString FieldText(const QString &value)
{
    // replace works in place, so the const value is copied first; "a\tb" becomes "a&#9;b".
    QString text = value;
    return text.replace(u'\t', QStringLiteral("&#9;")).replace(u'\n', QStringLiteral("&#10;")).replace(u'\r', QStringLiteral("&#13;"));
}

QString EventLine(const PageStructure::Event &event)
{
    using Kind = PageStructure::Event::Kind;
    // Open and Void share one four-field layout: kind letter, tag, id, attributes. Slot writes its
    // number and then one field per inline id, so slot 3 holding "x" and "y" gives "S\t3\tx\ty".
    switch (event.kind) {
    case Kind::Open:
    case Kind::Void:
        return QStringList{event.kind == Kind::Open ? QStringLiteral("O") : QStringLiteral("V"), event.tag,
                           FieldText(event.id), FieldText(event.attributes)}
            .join(u'\t');
    case Kind::Close:
        return QStringLiteral("C");
    case Kind::ChapterBreak:
        return QStringLiteral("B");
    case Kind::Slot: {
        QStringList fields{QStringLiteral("S"), QString::number(event.slot)};
        for (const QString &id : event.ids)
            fields.append(FieldText(id));
        return fields.join(u'\t');
    }
    }
    // Reached only by a kind value outside the enum.
    return QString();
}

bool ParseEvent(const QStringList &fields, PageStructure::Event &event)
{
    using Kind = PageStructure::Event::Kind;
    const QString &kind = fields.front();
    // Open and Void lines need exactly four fields, and a line with an empty tag is rejected.
    // Fields come back exactly as written, character references included.
    if ((kind == u"O" || kind == u"V") && fields.size() == 4) {
        event = {kind == u"O" ? Kind::Open : Kind::Void, fields[1], fields[2], fields[3], 0, {}};
        return !event.tag.isEmpty();
    }
    // Any fields after the letter are ignored.
    if (kind == u"C" || kind == u"B") {
        event = {kind == u"C" ? Kind::Close : Kind::ChapterBreak, {}, {}, {}, 0, {}};
        return true;
    }
    // toInt reports whether the slot number parsed, and every field after it becomes an id.
    if (kind == u"S" && fields.size() >= 2) {
        bool number = false;
        event = {Kind::Slot, {}, {}, {}, fields[1].toInt(&number), fields.mid(2)};
        return number;
    }
    return false;
}

} // namespace

QString PageStructure::MarkerStart()
{
    return QStringLiteral("QZX");
}

QString PageStructure::MarkerEnd()
{
    return QStringLiteral("XZQ");
}

QString PageStructure::SlotMarker(int number)
{
    // SlotMarker(12) gives "QZX12XZQ".
    return MarkerStart() + QString::number(number) + MarkerEnd();
}

QString PageStructure::PictureMarker()
{
    // Picture and break markers put a letter where a slot marker has a number, so they differ from
    // every slot marker.
    return MarkerStart() + u'p' + MarkerEnd();
}

QString PageStructure::BreakMarker()
{
    return MarkerStart() + u'b' + MarkerEnd();
}

Error PageStructure::Write(const QString &path) const
{
    // Contents lines go before events, but Read accepts a "T" line anywhere.
    QStringList lines{QString::fromLatin1(kHeader)};
    lines.reserve(events.size() + contents.size() + 1);
    for (const Entry &entry : contents)
        lines.append(QStringList{QStringLiteral("T"), QString::number(entry.level), FieldText(entry.id), FieldText(entry.label)}.join(u'\t'));
    for (const Event &event : events)
        lines.append(EventLine(event));
    // The closing newline is what Read's header check needs: an empty structure is written as the
    // header plus "\n".
    return FileIO::WriteFile(path, (lines.join(u'\n') + u'\n').toUtf8());
}

Error PageStructure::Read(const QString &path, PageStructure &structure)
{
    QByteArray bytes;
    if (const Error read = FileIO::ReadFile(path, bytes); read.Failed())
        return read;
    // The header must be followed by a newline, so a file holding the header alone with no line
    // end is rejected.
    if (!bytes.startsWith(kHeader + '\n'))
        return Error(ErrorCode::BadStructure, path);
    PageStructure found;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
    found.events.reserve(lines.size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u'\t');
        // A "T" line with any field count other than four falls through to ParseEvent, which
        // rejects it. A level that is not a number becomes 0.
        if (fields.front() == u"T" && fields.size() == 4) {
            found.contents.append({fields[1].toInt(), fields[2], fields[3]});
            continue;
        }
        Event event;
        if (!ParseEvent(fields, event))
            return Error(ErrorCode::BadStructure, path);
        found.events.append(std::move(event));
    }
    // The caller's structure is replaced only when every line parsed; on any failure it is left as
    // it was.
    structure = std::move(found);
    return {};
}
