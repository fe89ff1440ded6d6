/*
 * Makes a fresh random UUID for each book and its "urn:uuid:" identifier.
 */
#include "epub/BookId.h"

#include <QUuid>

QString NewBookUuid()
{
    // Braces dropped, hex digits lower-cased: 8-4-4-4-12 groups joined by hyphens.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString BookIdentifier(const QString &uuid)
{
    return QStringLiteral("urn:uuid:") + uuid;
}
