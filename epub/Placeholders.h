#pragma once

#include "epub/BookFacts.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The values filled into the title page, keyed by "##Author##", "##Title##",
// "##Date##", "##UUID##" and "##Cover##". Every value is ready-made XHTML text.
using PlaceholderTable = QHash<QString, QString>;

// A table holding the book's author, title, date and UUID, escaped for XHTML.
PlaceholderTable MakePlaceholders(const BookFacts &facts);
// Adds "##Cover##": the first image of the first page when the content folder
// holds exactly one and the page shows no text, otherwise a block with the
// title and the author.
void MakeCoverEntry(PlaceholderTable &placeholders, const QString &contentFolder);
// Appends the path of every file or folder below the folder whose path contains the fragment.
void CollectFiles(const QString &folder, const QString &fragment, QStringList &list);
