#pragma once

#include <QString>
#include <QStringList>

// Path operations every file name of the conversion is built with. The folder
// separator is "/"; a backslash is an ordinary file-name character here.

// The text before the last separator, ignoring one in the last position; empty
// when there is none or it is the first character ("/a/b/" gives "/a").
QString DirectoryOf(const QString &path);
// The text after the last separator; empty when there is none or it is the first character.
QString FileNameOf(const QString &path);
// The text after the last separator; the whole path when it has none, so that
// a name in the root folder ("/b.txt") and a bare name ("b.txt") both give "b.txt".
QString LastPartOf(const QString &path);
// The extension of the path's last part with its dot (".html"); empty when
// that part has no dot. Chopping it off leaves the path without extension.
QString ExtensionOf(const QString &path);
// True when a file or folder matches the path; with "*" or "?" in its last part,
// when anything matches that pattern (brackets are taken literally).
bool FileExists(const QString &path);
// Deletes a folder tree silently: 0 when the path was a folder handed to the
// deletion, 1 when it is not an existing folder.
int RemoveFolder(const QString &path);
// The pieces between separators; an empty piece counts, a trailing separator adds none.
QStringList SplitList(const QString &text, QChar separator = u';');
