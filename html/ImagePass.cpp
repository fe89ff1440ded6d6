#include "html/ImagePass.h"

#include "base/FileIO.h"
#include "base/PathHelpers.h"
#include "base/Utf8.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

const QByteArray srcOpening = "src=\"";

// The path on disk of a GIF named with ".gif" where the file may say ".GIF":
// the references were lower-cased, the files were not.
QString FindOnDisk(const QString &folder, const QString &relative)
{
    QString path = folder;
    for (const QString &segment : relative.split(u'/')) {
        QString found = segment;
        if (!segment.isEmpty() && !QFileInfo::exists(path + u'/' + segment)) {
            const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString &entry : entries) {
                if (QString(entry).replace(QStringLiteral(".GIF"), QStringLiteral(".gif")) == segment) {
                    found = entry;
                    break;
                }
            }
        }
        path += u'/' + found;
    }
    return path;
}

// The first frame of the GIF, laid on white so that transparent parts do not
// turn black in a format without transparency.
QImage ReadOnWhite(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage frame = reader.read();
    if (frame.isNull())
        return {};
    QImage flat(frame.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, frame);
    painter.end();
    return flat;
}

// Encoded in memory first: the image writer tells only that it failed, the
// file tells why.
Error WriteJpeg(const QImage &image, const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG"))
        return Error(ErrorCode::WriteFailed, path);
    return FileIO::WriteFile(path, bytes);
}

QByteArray WithLineEnds(const QByteArray &text, QByteArrayView from, QByteArrayView to)
{
    QByteArray result = text;
    return result.replace(from, to);
}

} // namespace

QString ImagePass::NormalisedPagePath(const QString &pagePath)
{
    return DirectoryOf(pagePath) + QStringLiteral("/new_") + FileNameOf(pagePath);
}

Error ImagePass::NormaliseImages(const QString &pagePath)
{
    const QString newPage = NormalisedPagePath(pagePath);
    QFile::remove(newPage);
    QByteArray bytes;
    if (const Error read = FileIO::ReadFile(pagePath, bytes); read.Failed())
        return read;
    QByteArray text = WithLineEnds(bytes, "\r\n", "\n");

    QList<QByteArray> sources;
    RewriteGifSources(text, sources);
    if (const Error converted = ConvertGifFiles(DirectoryOf(pagePath), sources); converted.Failed())
        return converted;
    return FileIO::WriteFile(newPage, WithLineEnds(text, "\n", "\r\n"));
}

void ImagePass::RewriteGifSources(QByteArray &text, QList<QByteArray> &sources)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype opening = text.indexOf(srcOpening, from);
        if (opening < 0)
            return;
        const qsizetype start = opening + srcOpening.size();
        const qsizetype end = text.indexOf('"', start);
        if (end < 0)
            return;
        QByteArray value = text.mid(start, end - start);
        // A value that is not UTF-8 names no file this program can find: it
        // stays as it is, and so does its image.
        if (value.contains('\0') || !Utf8ToWide(value)) {
            from = end + 1;
            continue;
        }
        value.replace(".GIF", ".gif");
        if (!value.contains(".gif")) {
            from = start;
            continue;
        }
        sources.append(value);
        const QByteArray jpeg = JpegNameFor(value).replace(".gif", ".jpg");
        text.replace(start, end - start, jpeg);
        from = start + jpeg.size() + 1;
    }
}

QByteArray ImagePass::JpegNameFor(QByteArrayView value)
{
    const std::optional<QString> text = Utf8ToWide(value);
    if (!text)
        return value.toByteArray();
    const QString name = LastPartOf(*text);
    return WideToUtf8(text->chopped(name.size()) + QStringLiteral("__") + name);
}

Error ImagePass::ConvertGifFiles(const QString &folder, const QList<QByteArray> &sources)
{
    for (const QByteArray &source : sources) {
        const std::optional<QString> gifName = Utf8ToWide(source);
        const std::optional<QString> jpegName = Utf8ToWide(JpegNameFor(QByteArray(source).replace(".gif", ".jpg")));
        // Copies are only ever written inside the page's folder.
        if (!gifName || !jpegName || gifName->startsWith(u'/') || gifName->split(u'/').contains(QStringLiteral("..")))
            continue;
        const QImage image = ReadOnWhite(FindOnDisk(folder, *gifName));
        if (image.isNull())
            continue;
        const QString jpegPath = folder + u'/' + *jpegName;
        // The new reference turns every ".gif" into ".jpg", folders included,
        // so the copy's folder may not exist yet.
        if (const Error made = FileIO::MakeFolder(DirectoryOf(jpegPath)); made.Failed())
            return made;
        if (const Error written = WriteJpeg(image, jpegPath); written.Failed())
            return written;
    }
    return {};
}
