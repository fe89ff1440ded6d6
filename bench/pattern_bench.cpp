// The program's own searches over a generated page file shaped like the
// converter's output, run by this engine, by PCRE2's interpreter (16-bit code
// units, no JIT) and by std::regex. Sizes of 1, 20 and 64 MB show whether the
// time per megabyte stays flat.
//
// Own/Separator reads the file through PatternSearcher, decoding included; the
// other engines get the text already in memory. The body start, the anchors
// and the running head are searched on each page, split beforehand, as the
// pages are searched when the body start is missing from a book. std::regex has no 16-bit
// character type on this platform, so it searches the UTF-8 text.
#define PCRE2_CODE_UNIT_WIDTH 16

#include "html/PatternSearcher.h"
#include "html/SearchPattern.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// (.|\n) lets a tag broken over lines still match, and the lazy *? stops at the first '>' after
// the tag name.
const QString SeparatorPattern = QStringLiteral("<hr(.|\n)*?>");
const QString BodyPattern = QStringLiteral("<body(.|\n)*?>");
const QString AnchorPattern = QStringLiteral("<a name=(?<href>.*?)>");
// A bold page number in digits or Roman numerals, either before or after one line of text, with
// CRLF line ends.
const QString RunningHeadPattern = QStringLiteral(
    "(<b>[IVX0-9]*?</b><br>\r\n[^<]*?<br>\r\n)|([^<]*?<br>\r\n<b>[IVX0-9]*?</b><br>\r\n)");
// The same searches in the usual syntax, named groups written as plain groups.
const char *const StdAnchorPattern = "<a name=((.|\n)*?)>";

// One unit serves both to size the generated file and to turn bytes into the s_per_MB counter.
constexpr std::int64_t MB = 1024 * 1024;

// A page file: head, then pages of text lines, each page opened by an anchor and closed by a rule.
QByteArray MakePages(std::int64_t size)
{
    // Two of the words are multi-byte UTF-8, so the decoding of non-ASCII text is part of the
    // measured work.
    static const char *const words[] = {"the", "river", "night", "of", "and", "lantern", "quietly", "a",
                                        "stone", "Margaret", "window", "under", "towards", "said", "house",
                                        "\xC3\xA9t\xC3\xA9", "\xE2\x80\x94", "garden", "letters", "in"};
    // The fixed seed makes every run generate the same file, so match counts and times can be
    // compared between runs.
    std::mt19937 random(7);
    QByteArray out = "<!DOCTYPE html><html>\n<head>\n<title>Book</title>\n</head>\n<body bgcolor=\"#A0A0A0\">\n";
    // Pages are added until the size is reached, so the file overshoots by at most one page plus
    // the closing tags.
    for (int page = 1; out.size() < size; ++page) {
        out += "<a name=" + QByteArray::number(page) + "></a>";
        if (page % 2)
            out += "<b>" + QByteArray::number(page) + "</b><br/>\n";
        const int lines = 30 + int(random() % 15);
        for (int line = 0; line < lines; ++line) {
            // Words are added until the line reaches this length, so a line holds at least 40
            // characters and usually a few more.
            const int length = 40 + int(random() % 50);
            QByteArray text;
            while (text.size() < length) {
                const char *word = words[random() % std::size(words)];
                // About one word in 23 is set in italics, which puts extra tags inside the lines.
                text += random() % 23 == 0 ? "<i>" + QByteArray(word) + "</i>" : QByteArray(word);
                text += ' ';
            }
            out += text + "<br/>\n";
        }
        if (page % 10 == 0)
            out += "<img src=\"Book-" + QByteArray::number(page) + "_1.jpg\"/><br/>\n";
        out += "<hr/>\n";
    }
    return out + "</body>\n</html>\n";
}

// One generated file per size, with its text as UTF-16, UTF-8 and page by page.
struct Corpus
{
    QString path;
    QString text;
    std::string utf8;
    QStringList pages;
    std::vector<std::u16string> pages16;
    std::vector<std::string> pages8;
};

// Each size is generated once and cached for the whole process, so all benchmarks of one size
// share one file. The map keeps each Corpus behind a unique_ptr, so returned references stay valid
// as more sizes are added. The static QTemporaryDir removes the files at exit.
const Corpus &CorpusOf(std::int64_t megabytes)
{
    static QTemporaryDir folder;
    static std::map<std::int64_t, std::unique_ptr<Corpus>> corpora;
    auto &corpus = corpora[megabytes];
    if (corpus)
        return *corpus;
    corpus = std::make_unique<Corpus>();
    const QByteArray bytes = MakePages(megabytes * MB);
    corpus->path = folder.filePath(QStringLiteral("pages%1.html").arg(megabytes));
    QFile file(corpus->path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    corpus->text = QString::fromUtf8(bytes);
    corpus->utf8 = bytes.toStdString();
    // Splitting on "<hr/>" drops the rules themselves, so there is one more piece than there are
    // rules, and the last piece holds only the closing tags.
    corpus->pages = corpus->text.split(QStringLiteral("<hr/>"));
    for (const QString &page : std::as_const(corpus->pages)) {
        corpus->pages16.push_back(page.toStdU16String());
        corpus->pages8.push_back(page.toStdString());
    }
    return *corpus;
}

void Report(benchmark::State &state, std::int64_t bytes, std::int64_t matches)
{
    // Matches hold the count from the last round only, which every round reproduces. kIsRate
    // divides the counter by the total time, and kInvert flips that result. For 20 MB at 0.1 s per
    // round, 20 × iterations over 0.1 × iterations seconds gives 200 MB/s, reported as 0.005
    // s_per_MB.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
    state.counters["matches"] = double(matches);
    state.counters["s_per_MB"] = benchmark::Counter(double(bytes) / MB * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// --- this engine ---

void OwnFileSearch(benchmark::State &state, const QString &pattern)
{
    // range(0) is the size in megabytes, as set by Sizes.
    const Corpus &corpus = CorpusOf(state.range(0));
    std::int64_t matches = 0;
    for (auto _ : state) {
        // The file is reopened each round, so reading and decoding are timed every round, not just
        // once.
        QFile file(corpus.path);
        file.open(QIODevice::ReadOnly);
        PatternSearcher searcher(&file);
        matches = 0;
        // Each Find call gives the next match from where the last one ended, until the end of the
        // file.
        while (!searcher.Find(pattern).atEnd)
            ++matches;
    }
    Report(state, std::int64_t(corpus.utf8.size()), matches);
}

void OwnAnchors(benchmark::State &state)
{
    const Corpus &corpus = CorpusOf(state.range(0));
    const SearchPattern pattern(AnchorPattern, 2);
    std::int64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const QString &page : corpus.pages)
            matches += pattern.Matches(page).size();
    }
    Report(state, std::int64_t(corpus.utf8.size()), matches);
}

void OwnFirstOnPages(benchmark::State &state, const QString &patternText)
{
    const Corpus &corpus = CorpusOf(state.range(0));
    const SearchPattern pattern(patternText, SearchPattern::IgnoreCase);
    std::int64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const QString &page : corpus.pages)
            matches += pattern.Match(page).success;
    }
    Report(state, std::int64_t(corpus.utf8.size()), matches);
}

// --- PCRE2, 16-bit interpreter ---

struct Pcre2Pattern
{
    Pcre2Pattern(const QString &pattern, bool ignoreCase)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // The QString's UTF-16 buffer is handed over directly, which is why the code unit width is
        // 16.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                             ignoreCase ? PCRE2_CASELESS : 0, &error, &offset, nullptr);
        // The match data is sized from the compiled pattern's group count, once, and is reused by
        // every match.
        data = pcre2_match_data_create_from_pattern(code, nullptr);
    }
    ~Pcre2Pattern()
    {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }

    // Every match from the start of the text, as FindAll walks them.
    std::int64_t CountMatches(const char16_t *text, std::size_t length, bool firstOnly) const
    {
        std::int64_t count = 0;
        PCRE2_SIZE from = 0;
        // A match starting exactly at the end of the text is never tried.
        while (from < length) {
            if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text), length, from, 0, data, nullptr) < 0)
                break;
            const PCRE2_SIZE *span = pcre2_get_ovector_pointer(data);
            ++count;
            if (firstOnly)
                break;
            // After an empty match the search moves on by one unit. Starting again at span[1]
            // would find the same empty match forever.
            from = span[1] > span[0] ? span[1] : span[1] + 1;
        }
        return count;
    }

    pcre2_code *code = nullptr;
    pcre2_match_data *data = nullptr;
};

void Pcre2WholeText(benchmark::State &state, const QString &pattern)
{
    const Corpus &corpus = CorpusOf(state.range(0));
    const Pcre2Pattern compiled(pattern, true);
    // The benchmark reads the text in place, so the QString must outlive the loop; the cached
    // Corpus ensures this.
    const auto *text = reinterpret_cast<const char16_t *>(corpus.text.utf16());
    std::int64_t matches = 0;
    for (auto _ : state)
        matches = compiled.CountMatches(text, std::size_t(corpus.text.size()), false);
    Report(state, std::int64_t(corpus.utf8.size()), matches);
}

void Pcre2Pages(benchmark::State &state, const QString &pattern, bool ignoreCase, bool firstOnly)
{
    const Corpus &corpus = CorpusOf(state.range(0));
    const Pcre2Pattern compiled(pattern, ignoreCase);
    std::int64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const std::u16string &page : corpus.pages16)
            matches += compiled.CountMatches(page.c_str(), page.size(), firstOnly);
    }
    Report(state, std::int64_t(corpus.utf8.size()), matches);
}

// --- std::regex over UTF-8 ---

void StdWholeText(benchmark::State &state, const QString &pattern)
{
    const Corpus &corpus = CorpusOf(state.range(0));
    // The whole-text searches always ignore case, as the PCRE2 counterpart does.
    const std::regex compiled(pattern.toStdString(), std::regex::ECMAScript | std::regex::icase);
    std::int64_t matches = 0;
    for (auto _ : state)
        matches = std::distance(std::sregex_iterator(corpus.utf8.begin(), corpus.utf8.end(), compiled),
                                std::sregex_iterator());
    Report(state, std::int64_t(corpus.utf8.size()), matches);
}

void StdPages(benchmark::State &state, const std::string &pattern, bool ignoreCase, bool firstOnly)
{
    const Corpus &corpus = CorpusOf(state.range(0));
    const std::regex compiled(pattern, ignoreCase ? std::regex::ECMAScript | std::regex::icase : std::regex::ECMAScript);
    std::int64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const std::string &page : corpus.pages8) {
            if (firstOnly)
                matches += std::regex_search(page, compiled);
            else
                matches += std::distance(std::sregex_iterator(page.begin(), page.end(), compiled),
                                         std::sregex_iterator());
        }
    }
    Report(state, std::int64_t(corpus.utf8.size()), matches);
}

void Sizes(benchmark::internal::Benchmark *bench)
{
    // The sizes are 1, 20 and 64 MB; each size runs for at least half a second, so that even the
    // largest file gets repeated rounds.
    bench->Arg(1)->Arg(20)->Arg(64)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

// Each search runs under every engine with the same sizes. Names of the form Engine/Search group
// the results for side-by-side reading.
BENCHMARK_CAPTURE(OwnFileSearch, Separator, SeparatorPattern)->Name("Own/Separator")->Apply(Sizes);
BENCHMARK_CAPTURE(Pcre2WholeText, Separator, SeparatorPattern)->Name("Pcre2/Separator")->Apply(Sizes);
BENCHMARK_CAPTURE(StdWholeText, Separator, SeparatorPattern)->Name("StdRegex/Separator")->Apply(Sizes);

BENCHMARK_CAPTURE(OwnFirstOnPages, Body, BodyPattern)->Name("Own/Body")->Apply(Sizes);
BENCHMARK_CAPTURE(Pcre2Pages, Body, BodyPattern, true, true)->Name("Pcre2/Body")->Apply(Sizes);
BENCHMARK_CAPTURE(StdPages, Body, BodyPattern.toStdString(), true, true)->Name("StdRegex/Body")->Apply(Sizes);

BENCHMARK(OwnAnchors)->Name("Own/Anchor")->Apply(Sizes);
// PCRE2 and std::regex get the anchor pattern with a plain group and a case-sensitive search,
// while the engine uses its named-group form.
BENCHMARK_CAPTURE(Pcre2Pages, Anchor, QString::fromLatin1(StdAnchorPattern), false, false)
    ->Name("Pcre2/Anchor")->Apply(Sizes);
BENCHMARK_CAPTURE(StdPages, Anchor, StdAnchorPattern, false, false)->Name("StdRegex/Anchor")->Apply(Sizes);

BENCHMARK_CAPTURE(OwnFirstOnPages, RunningHead, RunningHeadPattern)->Name("Own/RunningHead")->Apply(Sizes);
BENCHMARK_CAPTURE(Pcre2Pages, RunningHead, RunningHeadPattern, true, true)->Name("Pcre2/RunningHead")->Apply(Sizes);
BENCHMARK_CAPTURE(StdPages, RunningHead, RunningHeadPattern.toStdString(), true, true)
    ->Name("StdRegex/RunningHead")->Apply(Sizes);

} // namespace

// Supplies main, which parses the benchmark flags and runs every benchmark registered above.
BENCHMARK_MAIN();
