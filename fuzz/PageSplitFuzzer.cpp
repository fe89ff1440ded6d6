// The clean-up and split of the page file the PDF converter writes: the input
// is the page file, cut into chapter files of a few kilobytes in a scratch folder.
#include "html/ConversionOptions.h"
#include "html/HtmlSplitter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    static QTemporaryDir scratch;
    QDir folder(scratch.path());
    ConversionOptions options(folder.filePath(QStringLiteral("Book.azw")), folder.filePath(QStringLiteral("Book.epub")));
    options.splitInput = folder.filePath(QStringLiteral("Books.html"));
    options.partSizeLimit = 2048;
    QFile input(options.splitInput);
    if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || input.write(reinterpret_cast<const char *>(bytes), qint64(size)) != qint64(size))
        std::abort();
    input.close();
    HtmlSplitter().Split(options);
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
    return 0;
}
