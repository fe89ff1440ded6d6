#include "Outline.h"

#include <QXmlStreamReader>

QList<Outline::Entry> Outline::FromNcx(const QByteArray &ncx)
{
    QList<Entry> entries;
    QXmlStreamReader reader(ncx);
    int depth = 0;
    // Index of the entry of each open navPoint, so that its label and target
    // land in the right entry even when they come after nested points.
    QList<qsizetype> open;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (name == u"navPoint") {
                ++depth;
                entries.append({depth, QString(), QString()});
                open.append(entries.size() - 1);
            } else if (name == u"text" && !open.isEmpty() && entries[open.last()].label.isEmpty()) {
                entries[open.last()].label = reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            } else if (name == u"content" && !open.isEmpty()) {
                entries[open.last()].target = reader.attributes().value(QStringLiteral("src")).toString();
            }
        } else if (reader.isEndElement() && reader.name() == u"navPoint") {
            --depth;
            open.removeLast();
        }
    }
    if (reader.hasError())
        return {};
    QList<Entry> usable;
    for (const Entry &entry : entries) {
        if (!entry.target.isEmpty())
            usable.append(entry);
    }
    return usable;
}
