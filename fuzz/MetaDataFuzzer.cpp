// The reader of the head page the PDF converter writes: title, author and date.
#include "html/MetaData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    static QTemporaryDir scratch;
    const QString path = QDir(scratch.path()).filePath(QStringLiteral("Book.html"));
    QFile page(path);
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || page.write(reinterpret_cast<const char *>(bytes), qint64(size)) != qint64(size))
        std::abort();
    page.close();
    MetaData().ParseFrom(path);
    return 0;
}
