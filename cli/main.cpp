// quillfold-convert: the command-line front end of the conversion engine.

#include "base/Utf8.h"
#include "cli/BatchConverter.h"
#include "cli/BookInputs.h"
#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QList>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kAllFinished = 0;
constexpr int kSomeNotFinished = 1;
constexpr int kUsageError = 2;

const char kHelp[] =
    "Usage: quillfold-convert [OPTION]... FILE|FOLDER...\n"
    "\n"
    "Converts Kindle books (.azw, .azw3, .mobi, .prc) into EPUB books, several\n"
    "at once. A folder stands for the Kindle books in it.\n"
    "\n"
    "Options:\n"
    "  -o, --output-dir DIR  write every EPUB into the existing folder DIR\n"
    "  -b, --beside-source   write each EPUB into the folder of its source\n"
    "                        (the default)\n"
    "  -f, --overwrite       replace an EPUB that already exists; without it the\n"
    "                        existing file is kept and its source is reported\n"
    "                        as Stopped\n"
    "  -j, --jobs N          convert N books at once (default: the number of\n"
    "                        processors, at most 4)\n"
    "      --shard K/N       convert only share K (from 0) of N: the books whose\n"
    "                        place in the sorted list of all books given is K\n"
    "                        modulo N, so that N machines given the same files\n"
    "                        split them\n"
    "  -r, --recursive       take the Kindle books of the subfolders of a folder too\n"
    "  -q, --quiet           tell only the books that did not finish\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Each EPUB is named after its source: Novel.azw3 becomes Novel.epub. Before\n"
    "anything is converted, missing files, files of other types and folders the\n"
    "results cannot be written into are reported; an output folder that cannot be\n"
    "written into ends the program.\n"
    "\n"
    "Output: one line per book when it ends, on standard output when it finished:\n"
    "  Finished: SOURCE -> EPUB\n"
    "  Finished: SOURCE -> EPUB (NOTE)   (a damaged book: what was left out)\n"
    "and on standard error otherwise:\n"
    "  Failed: SOURCE: REASON\n"
    "  Stopped: SOURCE: REASON\n"
    "  Skipped: SOURCE: REASON    (not converted at all)\n"
    "A control character in a name is shown escaped (\\n), a byte that is not\n"
    "UTF-8 as \\xNN.\n"
    "While converting, a progress bar is shown on standard error when it is a\n"
    "terminal, and a line per book and step (\"SOURCE: step 2 of 6\") otherwise.\n"
    "The converter tools' own output is shown with\n"
    "QT_LOGGING_RULES=quillfold.tools.debug=true.\n"
    "\n"
    "Ctrl-C (or SIGTERM, SIGHUP) stops the batch: the books being converted are\n"
    "stopped, the files not yet reached are reported as Stopped, and existing EPUBs\n"
    "are left untouched. A second Ctrl-C ends the program at once.\n"
    "\n"
    "Exit status: 0 when every file finished, 1 when any did not, 2 on a usage\n"
    "error, 128 + the signal after a stop (130 for Ctrl-C).\n";

std::atomic<bool> stopRequested{false};
// The signal that asked for the stop; the exit status tells it as a shell does.
std::atomic<int> stopSignal{0};

// Ctrl-C, a terminal that closes and a polite kill all stop the batch the same
// way; a second one ends the program at once (its tools die with it).
void OnStopSignal(int signal)
{
    int none = 0;
    if (!stopSignal.compare_exchange_strong(none, signal))
        _exit(128 + signal);
    stopRequested = true;
}

void InstallStopHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int UsageError(const QString &message)
{
    std::fprintf(stderr, "quillfold-convert: %s\nTry 'quillfold-convert --help' for more information.\n",
                 message.toLocal8Bit().constData());
    return kUsageError;
}

} // namespace

int main(int argc, char *argv[])
{
    // The arguments as bytes: a name that is not valid UTF-8 cannot be held as text.
    const QList<QByteArray> arguments(argv + 1, argv + argc);
    QCoreApplication application(argc, argv);

    const CommandLine command(arguments);
    if (command.version) {
        std::puts("quillfold-convert " QUILLFOLD_VERSION);
        return kAllFinished;
    }
    if (command.help) {
        std::fputs(kHelp, stdout);
        return kAllFinished;
    }
    if (!command.error.isEmpty())
        return UsageError(command.error);

    InstallStopHandlers();
    // Past a file-size limit a write is refused with EFBIG, which the
    // conversion reports as a full disk, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The pipeline and the tool runner tell a failure as it happens; here the
    // book's own line says it, once. A rule of the user's (QT_LOGGING_RULES)
    // still wins.
    QLoggingCategory::setFilterRules(QStringLiteral("quillfold.pipeline.info=false\nquillfold.tools.warning=false"));

    BatchConverter converter(command.settings, stdout, stderr);
    if (const QString problem = converter.OutputFolderProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "quillfold-convert: %s\n", problem.toLocal8Bit().constData());
        return kSomeNotFinished;
    }
    const BookInputs inputs(command.paths, command.recursive,
                            [&converter](const QString &path) { return converter.Accepts(path); });
    bool allFinished = true;
    for (const QString &folder : inputs.EmptyFolders()) {
        std::fprintf(stderr, "Skipped: %s: no Kindle book in this folder%s\n",
                     PrintableLine(WideToUtf8(folder)).toLocal8Bit().constData(),
                     command.recursive ? "" : " (--recursive takes its subfolders too)");
        allFinished = false;
    }
    // Every copy of a sharded run tells these: none can know whose share they are.
    for (const QString &name : command.unreadablePaths) {
        std::fprintf(stderr, "Failed: %s: the file name is not valid UTF-8; rename the file to convert it\n",
                     name.toLocal8Bit().constData());
        allFinished = false;
    }
    const QStringList share = BookInputs::Share(inputs.Files(), command.shardIndex, command.shardCount);
    allFinished = converter.Run(share, stopRequested) && allFinished;
    if (stopSignal != 0)
        return 128 + stopSignal;
    return allFinished ? kAllFinished : kSomeNotFinished;
}
