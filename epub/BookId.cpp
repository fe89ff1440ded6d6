#include "epub/BookId.h"

#include <QUuid>

QString NewBookUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().replace(u'-', u'_');
}

QString BookIdentifier(const QString &uuid)
{
    return QStringLiteral("urn:uuid:") + uuid;
}
