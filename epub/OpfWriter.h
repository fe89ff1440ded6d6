#pragma once

#include "epub/BookFacts.h"
#include "epub/Placeholders.h"

#include <QString>
#include <QStringList>

// The file walk behind the package document's manifest and spine, and its metadata pass.

// Every file under the content folder, relative to it with "/" between levels,
// in name order ignoring case. Deletes the converter's own pages of the book,
// the ".html" files whose names begin with the book's base name.
QStringList ListContentFiles(const QString &contentFolder, const QString &bookBaseName);
// The HTML entries of a content list in reading order: the title page first,
// the chapter files by their numbers.
QStringList ListSpineFiles(const QStringList &contentList);
// The manifest id of a content-list entry, also used by the spine.
QString MakeItemId(const QString &entry, const QString &extension);
// Fills title, creator, date and identifier of the package document in the content folder.
void WriteOpfMetadata(const PlaceholderTable &placeholders, const BookFacts &facts, const QString &contentFolder);
