// Splitting speed and peak memory over generated page files shaped like the
// converter's output: an anchor on every page, an image on every tenth, and
// the outline page at the end. The pages stream, so memory stays flat
// whatever the size of the book; only the table of contents is held whole,
// which BM_Split shows with a chapter every ten pages and BM_SplitShortOutline
// leaves out with a hundred chapters at any size.

#include "html/ConversionOptions.h"
#include "html/HtmlSplitter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

const QByteArray line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do<br/>\n";

QByteArray Page(int number)
{
    QByteArray page = "<a name=" + QByteArray::number(number) + "></a>";
    if (number % 10 == 1)
        page += "<img src=\"Book-" + QByteArray::number(number) + "_1.jpg\"/><br/>\n";
    page += "<b>" + QByteArray::number(number) + "</b><br/>\n";
    for (int n = 0; n < 30; ++n)
        page += n % 7 == 3 ? "<i>" + line.chopped(7) + "</i><br/>\n" : line;
    return page + "<hr/>\n";
}

// Writes a page file of about the given size without holding it in memory;
// its outline has the given number of chapters, or one every ten pages for 0.
void WritePageFile(const QString &path, qint64 size, int chapters)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    qint64 written = file.write("<!DOCTYPE html><html>\n<head>\n<title></title>\n</head>\n<body>\n");
    int pages = 0;
    while (written < size)
        written += file.write(Page(++pages));
    file.write("<a name=\"outline\"></a><h1>Document Outline</h1>\n<ul>\n");
    const int pagesPerChapter = chapters > 0 ? std::max(pages / chapters, 1) : 10;
    for (int n = 1; n <= pages; n += pagesPerChapter)
        file.write("<li><a href=\"Books.html#" + QByteArray::number(n) + "\">Chapter " + QByteArray::number(n) + "</a></li>\n");
    file.write("</ul>\n<hr/>\n</body>\n</html>\n");
}

// The most memory the process has held since the last reset, in bytes.
int64_t PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            int64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

void ResetPeakResidentBytes()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Removes the split's output and returns how many chapter files it had.
// Listing the folder would take more memory than the split itself.
int RemoveParts(const QString &folder)
{
    QFile::remove(folder + "/oebps.ncx");
    int parts = 0;
    while (QFile::remove(folder + "/part" + QString::number(parts) + ".html"))
        ++parts;
    return parts;
}

void Split(benchmark::State &state, int chapters)
{
    QTemporaryDir folder;
    const QString input = folder.filePath("Books.html");
    WritePageFile(input, state.range(0) << 20, chapters);
    ConversionOptions options(folder.filePath("Book.azw"), folder.filePath("Book.epub"));
    options.splitInput = input;
    ResetPeakResidentBytes();
    const int64_t before = PeakResidentBytes();
    int parts = 0;
    for (auto _ : state) {
        if (const Error error = HtmlSplitter().Split(options); error.Failed()) {
            state.SkipWithError(qPrintable(error.Message()));
            return;
        }
        // The converter always splits into a fresh folder; overwriting the
        // parts of the previous round would time the file system's handling
        // of truncated files instead.
        state.PauseTiming();
        parts = RemoveParts(folder.path());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFile(input).size());
    state.counters["peak_MB"] = double(PeakResidentBytes()) / (1 << 20);
    state.counters["growth_MB"] = double(PeakResidentBytes() - before) / (1 << 20);
    state.counters["parts"] = parts;
}

void BM_Split(benchmark::State &state)
{
    Split(state, 0);
}

void BM_SplitShortOutline(benchmark::State &state)
{
    Split(state, 100);
}

}

BENCHMARK(BM_Split)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SplitShortOutline)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

BENCHMARK_MAIN();
