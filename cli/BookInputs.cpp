#include "cli/BookInputs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

BookInputs::BookInputs(const QStringList &paths, bool recursive, const Accepts &accepts)
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // A folder given as a symbolic link is still searched; links inside it
        // are not, so that a link to a parent cannot make the search endless.
        if (info.isDir())
            AddFolder(QDir::cleanPath(info.absoluteFilePath()), recursive, accepts);
        else
            files << QDir::cleanPath(info.absoluteFilePath());
    }
    // Plain code-unit order: the same on every machine whatever its locale.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
}

QStringList BookInputs::Files() const
{
    return files;
}

QStringList BookInputs::EmptyFolders() const
{
    return emptyFolders;
}

QStringList BookInputs::Share(const QStringList &list, int index, int count)
{
    QStringList share;
    for (qsizetype i = index; i < list.size(); i += count)
        share << list[i];
    return share;
}

void BookInputs::AddFolder(const QString &folder, bool recursive, const Accepts &accepts)
{
    const qsizetype before = files.size();
    QDirIterator entries(folder, QDir::Files,
                         recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (entries.hasNext()) {
        const QString file = entries.next();
        if (accepts(file))
            files << file;
    }
    if (files.size() == before)
        emptyFolders << folder;
}
