#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The files a batch works on, from the paths of the command line: a file as
// given (made absolute), a folder as the Kindle books in it (and in its
// subfolders when recursive). The list is sorted and holds each path once, so
// that every copy of the program given the same paths sees the same list and
// a share of it (Share) is the same on every machine.
class BookInputs
{
public:
    // Tells a Kindle book by its name.
    using Accepts = std::function<bool(const QString &path)>;

    BookInputs(const QStringList &paths, bool recursive, const Accepts &accepts);

    // Every file named or found, absolute, sorted, each once.
    QStringList Files() const;
    // The folders given that hold no Kindle book (where a search looked).
    QStringList EmptyFolders() const;

    // The share `index` (from 0) of `count` shares of the list: the files
    // whose position in it, modulo count, is index. Every file is in exactly
    // one share, and the shares differ in size by one at most.
    static QStringList Share(const QStringList &files, int index, int count);

private:
    void AddFolder(const QString &folder, bool recursive, const Accepts &accepts);

    QStringList files;
    QStringList emptyFolders;
};
