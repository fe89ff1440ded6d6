/*
 * Handles "/"-separated paths with plain string searches. Existence is checked with QFileInfo and,
 * for a wildcard name, a QDir listing. Also removes folder trees and splits lists.
 */
#include "base/PathHelpers.h"

#include <QDir>
#include <QFileInfo>

QString DirectoryOf(const QString &path)
{
    if (path.size() < 2)
        return {};
    // Searching from the second-to-last character skips a trailing slash: "/a/b/" is searched from
    // index 3, finds the slash at 2 and gives "/a".
    const qsizetype slash = path.lastIndexOf(u'/', path.size() - 2);
    return slash > 0 ? path.left(slash) : QString();
}

QString FileNameOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // slash > 0 excludes both a path with no slash and one whose only slash is at index 0.
    return slash > 0 ? path.mid(slash + 1) : QString();
}

QString LastPartOf(const QString &path)
{
    // With no slash, lastIndexOf gives -1, so the slice starts at 0.
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

QString ExtensionOf(const QString &path)
{
    const QString name = LastPartOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.sliced(dot);
}

bool FileExists(const QString &path)
{
    const QFileInfo info(path);
    // isSymLink also counts a dangling link, which exists() reports as absent.
    if (info.exists() || info.isSymLink())
        return true;
    QString pattern = info.fileName();
    if (!pattern.contains(u'*') && !pattern.contains(u'?'))
        return false;
    // Only "*" and "?" are wildcards; a bracket is part of the name ("[1] Book.azw").
    pattern.replace(u'[', QStringLiteral("[[]"));
    const QDir folder = info.dir();
    return !folder.entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

int RemoveFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return 1;
    QDir(path).removeRecursively();
    return 0;
}

QStringList SplitList(const QString &text, QChar separator)
{
    QStringList pieces = text.split(separator);
    // Splitting "" gives one empty piece, which is dropped; "a;b;" gives "a", "b" and "", and the
    // last is dropped.
    if (text.isEmpty() || text.endsWith(separator))
        pieces.removeLast();
    return pieces;
}
