#pragma once

#include "base/Error.h"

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
    // The page NormaliseImages writes: "new_" plus the page's name, beside it.
    static QString NormalisedPagePath(const QString &pagePath);
    // Writes the JPEG copies and the normalised page; on failure the new page
    // does not exist.
    static Error NormaliseImages(const QString &pagePath);
    // Points every double-quoted lower-case src value naming a ".gif" (or
    // ".GIF") file at its JPEG copy, and lists the GIF values in page order.
    static void RewriteGifSources(QByteArray &text, QList<QByteArray> &sources);
    // The src value with "__" before its file name ("images/pic.gif" gives
    // "images/__pic.gif"); a value that is not UTF-8 comes back unchanged.
    static QByteArray JpegNameFor(QByteArrayView value);
    // Writes the JPEG copy of each listed GIF below the folder; a GIF that
    // cannot be read or decoded is skipped, a copy that cannot be written
    // ends the pass.
    static Error ConvertGifFiles(const QString &folder, const QList<QByteArray> &sources);
};
