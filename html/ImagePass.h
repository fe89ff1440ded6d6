#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The step between mobi2html and the renderer: every GIF the converted page
// shows is replaced by a JPEG copy named "__" plus the GIF's name, and the
// page is written anew with its references pointing at the copies. The page
// is handled as bytes, without parsing HTML.
class ImagePass
{
public:
    // Writes "new_" plus the page's name beside the page and the JPEG copies;
    // returns the new page's path, which does not exist when the page could
    // not be read or written.
    static QString NormaliseImages(const QString &pagePath);
    // Points every double-quoted lower-case src value naming a ".gif" (or
    // ".GIF") file at its JPEG copy, and lists the GIF values in page order.
    static void RewriteGifSources(QByteArray &text, QList<QByteArray> &sources);
    // The src value with "__" before its file name ("images/pic.gif" gives
    // "images/__pic.gif"); a value that is not UTF-8 comes back unchanged.
    static QByteArray JpegNameFor(QByteArrayView value);
    // Writes the JPEG copy of each listed GIF below the folder; a GIF that
    // cannot be read or a copy that cannot be written is skipped.
    static void ConvertGifFiles(const QString &folder, const QList<QByteArray> &sources);
};
