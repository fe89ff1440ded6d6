/*
 * Parts are opened unbuffered in one folder and named from a counter; OpenNextPart finishes the
 * previous part with its footer before writing the next one's header. Every write passes through
 * Store, which turns LF into CR LF and drops the file when a write fails, so later writes report
 * WriteFailed. bytesWritten counts the UTF-8 bytes of header and pages before that expansion, and
 * NeedsNewPart compares it with the limit.
 */
#include "html/HtmlWriter.h"

#include "base/FileIO.h"
#include "base/Utf8.h"

HtmlWriter::HtmlWriter(const QString &folder, const QString &header, const QString &footer, qint64 sizeLimit)
    : folder(folder)
    , header(header)
    , footer(footer)
    , sizeLimit(sizeLimit)
{
}

HtmlWriter::~HtmlWriter() = default;

Error HtmlWriter::OpenNextPart()
{
    if (const Error finished = FinishPart(); finished.Failed())
        return finished;
    partName = QStringLiteral("part%1.html").arg(partCounter);
    ++partCounter;
    bytesWritten = 0;
    file = std::make_unique<QFile>(folder + u'/' + partName);
    // Unbuffered, so that the write that meets a full disk is the one that
    // says so, and says why.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const Error error = Error::FromFile(*file);
        file.reset();
        return error;
    }
    return WriteText(header);
}

Error HtmlWriter::WriteText(const QString &text)
{
    const QByteArray bytes = WideToUtf8(text);
    const Error error = Store(bytes);
    if (!error.Failed())
        bytesWritten += bytes.size();
    return error;
}

Error HtmlWriter::FinishPart()
{
    if (!file)
        return {};
    if (const Error error = Store(WideToUtf8(footer)); error.Failed())
        return error;
    const Error closed = FileIO::Close(*file);
    file.reset();
    return closed;
}

bool HtmlWriter::NeedsNewPart(qsizetype pageLength) const
{
    // With a limit of 1000 and 900 bytes written, a 100-character page gives 1000, which already
    // needs a new part.
    return !file || bytesWritten + pageLength >= sizeLimit;
}

Error HtmlWriter::Store(QByteArray bytes)
{
    if (!file)
        return Error(ErrorCode::WriteFailed, folder + u'/' + partName);
    // Chapter files keep CR LF line ends: every LF is stored as CR LF.
    if (bytes.contains('\n'))
        bytes.replace("\n", "\r\n");
    const Error error = FileIO::WriteAll(*file, bytes);
    if (error.Failed())
        file.reset();
    return error;
}
