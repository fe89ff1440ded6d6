#pragma once

#include <mobi.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <vector>

// A Kindle book (MOBI 6/7, KF8 or hybrid) read through libmobi, with the
// parts the page is built from. The library's structures are freed with it.
class MobiBook
{
public:
    // Why a book could not be read; each has the one line the tool prints.
    enum class Error { None, NotKindle, Encrypted, Damaged, Unreadable, Empty };

    // One file of the book as libmobi rebuilds it ("part00001.html", "resource00003.jpg").
    struct File
    {
        QString name;
        QByteArray data;
    };

    MobiBook();
    ~MobiBook();
    MobiBook(const MobiBook &) = delete;
    MobiBook &operator=(const MobiBook &) = delete;

    // Reads and parses the book; on failure `error` says why.
    bool Load(const QString &path);
    // The same from an open stream, read from its start (the fuzzer hands it bytes in memory).
    bool Load(std::FILE *file);
    Error error() const { return loadError; }
    // What of a damaged book was left out to read the rest, one line each.
    QStringList Damage() const { return damage; }
    // The line printed for an error.
    static QString Message(Error error);

    QString Title() const;
    // Every author of the book, in the order the book lists them.
    QStringList Authors() const;
    // The publishing date as the book stores it, when it has one.
    QString PublishingDate() const;
    // A BCP 47 tag, from the language record or else the header's locale; empty when the book has neither.
    QString Language() const;
    // The blurb, often HTML markup the book keeps as text.
    QString Description() const;
    QStringList Subjects() const;
    QString Publisher() const;
    QString Isbn() const;

    // The HTML parts in reading order.
    std::vector<File> HtmlParts() const;
    // Style sheets and other text flows besides the HTML (KF8 only).
    std::vector<File> Flows() const;
    // Images and fonts, ready to be written beside the page.
    std::vector<File> Resources() const;
    // The book's table of contents as NCX, empty when it has none.
    QByteArray Ncx() const;
    // The file name of the cover image, when the book names one that exists.
    std::optional<QString> CoverFile() const;

private:
    // Loads the file afresh, the KF8 part of a hybrid or its MOBI 6 part.
    bool LoadFile(std::FILE *file, bool kf8);
    // Parses the loaded part, without its contents index when only that is damaged.
    bool ParseWithOrWithoutContents();
    bool Parse(bool withContents);
    void FreeBook();
    QString ExthString(int tag) const;
    QStringList ExthStrings(int tag) const;

    MOBIData *data = nullptr;
    MOBIRawml *rawml = nullptr;
    Error loadError = Error::None;
    QStringList damage;
};
