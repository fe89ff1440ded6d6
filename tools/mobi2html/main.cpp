// mobi2html INPUT OUTPUT_FOLDER: writes the Kindle book INPUT as one HTML page
// named like INPUT with ".html" for its extension, with the book's images
// beside it and its other facts (language, authors, subjects...) in a file
// named like INPUT with ".facts" (SourceFacts). A book that cannot be converted gets one line on standard error
// saying why, a non-zero exit and no page.

#include "BookPage.h"
#include "MobiBook.h"

#include "base/SourceFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// libmobi reads hostile bytes. Should it crash on a broken file, the crash
// is left to end the program, so that the converter can tell it from a book
// it refused; no core file is left behind. Should it loop, the processor
// limit ends it the same way.
void GuardAgainstBrokenFiles()
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Five minutes of processor time is far more than any real book needs.
    rlimit limit{};
    if (getrlimit(RLIMIT_CPU, &limit) == 0) {
        const rlim_t wanted = 300;
        if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted) {
            limit.rlim_cur = wanted;
            setrlimit(RLIMIT_CPU, &limit);
        }
    }
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return 1;
}

// The page and pictures are read back at once by the next step of the
// conversion, so they are not synced to disk: a sync per picture costs a
// well-illustrated book seconds on a busy disk.
bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written)
        QFile::remove(path);
    return written;
}

QString OutputName(const QString &input, const QString &extension)
{
    const QFileInfo info(input);
    const QString stem = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    return stem + extension;
}

SourceFacts FactsOf(const MobiBook &book)
{
    SourceFacts facts;
    facts.language = book.Language();
    facts.authors = book.Authors();
    facts.description = book.Description();
    facts.subjects = book.Subjects();
    facts.publisher = book.Publisher();
    facts.isbn = book.Isbn();
    facts.damage = book.Damage();
    return facts;
}

} // namespace

int main(int argc, char **argv)
{
    GuardAgainstBrokenFiles();
    if (argc != 3) {
        std::fputs("usage: mobi2html INPUT OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QString input = QFile::decodeName(argv[1]);
    const QString folder = QFile::decodeName(argv[2]);

    MobiBook book;
    if (!book.Load(input))
        return Fail(MobiBook::Message(book.error()));
    std::vector<MobiBook::File> parts = book.HtmlParts();
    if (parts.empty())
        return Fail(MobiBook::Message(MobiBook::Error::Damaged));

    const std::vector<MobiBook::File> flows = book.Flows();
    const BookPage page({book.Title(), book.Authors(), book.PublishingDate(), book.Language()}, std::move(parts),
                        flows, book.Ncx(), book.CoverFile());
    PageStructure structure;
    const QByteArray html = page.Html(&structure).toUtf8();

    if (!QDir().mkpath(folder))
        return Fail(QStringLiteral("cannot create the folder ") + folder);
    const QDir out(folder);
    std::vector<MobiBook::File> files = book.Resources();
    for (const MobiBook::File &flow : flows) {
        if (!flow.name.endsWith(QStringLiteral(".css")))
            files.push_back(flow);
    }
    for (const MobiBook::File &file : files) {
        if (!WriteFile(out.filePath(file.name), file.data))
            return Fail(QStringLiteral("cannot write ") + out.filePath(file.name));
    }
    // Before the page: the page is what tells the conversion the tool succeeded.
    const QString factsPath = out.filePath(OutputName(input, QStringLiteral(".facts")));
    if (FactsOf(book).Write(factsPath).Failed())
        return Fail(QStringLiteral("cannot write ") + factsPath);
    const QString structurePath = out.filePath(OutputName(input, QStringLiteral(".structure")));
    if (structure.Write(structurePath).Failed())
        return Fail(QStringLiteral("cannot write ") + structurePath);
    const QString pagePath = out.filePath(OutputName(input, QStringLiteral(".html")));
    if (!WriteFile(pagePath, html))
        return Fail(QStringLiteral("cannot write ") + pagePath);
    return 0;
}
