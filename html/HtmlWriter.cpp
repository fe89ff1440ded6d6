#include "html/HtmlWriter.h"

#include "base/Utf8.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWriter, "quillfold.writer")

HtmlWriter::HtmlWriter(const QString &folder, const QString &header, const QString &footer, qint64 sizeLimit)
    : folder(folder)
    , header(header)
    , footer(footer)
    , sizeLimit(sizeLimit)
{
    OpenNextPart();
}

HtmlWriter::~HtmlWriter() = default;

void HtmlWriter::OpenNextPart()
{
    if (file)
        FinishPart();
    partName = QStringLiteral("part%1.html").arg(partCounter);
    ++partCounter;
    file = std::make_unique<QFile>(folder + u'/' + partName);
    // A part that cannot be created is still counted, so that the size test
    // and the part numbers stay the same as if it had been written.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        qCWarning(lcWriter, "Cannot create chapter file %s: %s", qUtf8Printable(file->fileName()),
                  qUtf8Printable(file->errorString()));
    bytesWritten = Store(header);
}

void HtmlWriter::WriteText(const QString &text)
{
    bytesWritten += Store(text);
}

void HtmlWriter::FinishPart()
{
    if (!file)
        return;
    Store(footer);
    file.reset();
}

bool HtmlWriter::NeedsNewPart(qsizetype pageLength) const
{
    return !file || bytesWritten + pageLength >= sizeLimit;
}

qint64 HtmlWriter::Store(const QString &text)
{
    QByteArray bytes = WideToUtf8(text);
    const qint64 size = bytes.size();
    if (!file || !file->isOpen())
        return size;
    // Chapter files keep CR LF line ends: every LF is stored as CR LF.
    if (bytes.contains('\n'))
        bytes.replace("\n", "\r\n");
    file->write(bytes);
    return size;
}
