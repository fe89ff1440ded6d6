// quillfold-convert: the command-line front end of the conversion engine.

#include "base/Utf8.h"
#include "cli/BatchConverter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kAllFinished = 0;
constexpr int kSomeNotFinished = 1;
constexpr int kUsageError = 2;

const char kHelp[] =
    "Usage: quillfold-convert [--output-dir DIR | --beside-source] [--overwrite] FILE...\n"
    "\n"
    "Converts Kindle books (.azw, .azw3, .mobi, .prc) into EPUB books, one file\nafter the other.\n"
    "\n"
    "Options:\n"
    "  -o, --output-dir DIR  write every EPUB into the existing folder DIR\n"
    "  -b, --beside-source   write each EPUB into the folder of its source (the default)\n"
    "  -f, --overwrite       replace an EPUB that already exists; without it the existing\n"
    "                        file is kept and its source is reported as Stopped\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Each EPUB is named after its source: Novel.azw becomes Novel.epub.\n"
    "Files of other types are reported as not a Kindle book and skipped.\n"
    "\n"
    "Output: one line per file on standard output when it ends:\n"
    "  Finished: SOURCE -> EPUB\n"
    "  Failed: SOURCE: REASON\n"
    "  Stopped: SOURCE: REASON\n"
    "While converting, a progress bar is shown on standard error when it is a\n"
    "terminal, and plain progress lines otherwise. The converter tools' own output\n"
    "is shown with QT_LOGGING_RULES=quillfold.tools.debug=true.\n"
    "\n"
    "Ctrl-C (or SIGTERM, SIGHUP) stops the batch: the book being converted is\n"
    "stopped, the files not yet reached are reported as Stopped, and existing EPUBs\n"
    "are left untouched. A second Ctrl-C ends the program at once.\n"
    "\n"
    "Exit status: 0 when every file finished, 1 when any did not, 2 on a usage error,\n"
    "128 + the signal after a stop (130 for Ctrl-C).\n";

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
    // The names as given: one that is not valid UTF-8 cannot be held as text.
    const std::vector<QByteArray> rawArguments(argv + 1, argv + argc);
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    BatchConverter::Settings settings;
    bool outputChosen = false;
    QStringList files;
    QStringList unreadableNames;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            if (std::size_t(i) < rawArguments.size() && !Utf8ToWide(rawArguments[std::size_t(i)]))
                unreadableNames << PrintableLine(rawArguments[std::size_t(i)]);
            else
                files << argument;
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"-h" || argument == u"--help") {
            std::fputs(kHelp, stdout);
            return kAllFinished;
        } else if (argument == u"--version") {
            std::puts("quillfold-convert " QUILLFOLD_VERSION);
            return kAllFinished;
        } else if (argument == u"-f" || argument == u"--overwrite") {
            settings.overwrite = true;
        } else if (argument == u"-b" || argument == u"--beside-source") {
            if (outputChosen && !settings.besideSource)
                return UsageError(QStringLiteral("--beside-source and --output-dir exclude each other"));
            outputChosen = true;
        } else if (argument == u"-o" || argument == u"--output-dir" || argument.startsWith(u"--output-dir=")) {
            if (outputChosen)
                return UsageError(QStringLiteral("--output-dir is given twice or with --beside-source"));
            QString folder;
            if (argument.startsWith(u"--output-dir="))
                folder = argument.mid(qsizetype(std::strlen("--output-dir=")));
            else if (i + 1 < arguments.size())
                folder = arguments[++i];
            else
                return UsageError(QStringLiteral("%1 needs a folder").arg(argument));
            const QFileInfo info(folder);
            if (!info.isDir())
                return UsageError(QStringLiteral("the output folder %1 does not exist").arg(folder));
            outputChosen = true;
            settings.besideSource = false;
            settings.outputFolder = info.absoluteFilePath();
        } else {
            return UsageError(QStringLiteral("unknown option %1").arg(argument));
        }
    }
    if (files.isEmpty() && unreadableNames.isEmpty())
        return UsageError(QStringLiteral("no file to convert"));

    InstallStopHandlers();
    // Past a file-size limit a write is refused with EFBIG, which the
    // conversion reports as a full disk, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The converter tools write their chatter to the standard output they
    // inherit; the lines of this program keep the real one to themselves.
    std::FILE *results = fdopen(dup(STDOUT_FILENO), "w");
    const int nowhere = open("/dev/null", O_WRONLY);
    if (!results || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "quillfold-convert: cannot set up the standard output\n");
        return kSomeNotFinished;
    }
    close(nowhere);
    for (const QString &name : unreadableNames)
        std::fprintf(results, "Failed: %s: the file name is not valid UTF-8; rename the file to convert it\n",
                     name.toLocal8Bit().constData());
    BatchConverter converter(settings, results, stderr);
    const bool allFinished = converter.Run(files, stopRequested) && unreadableNames.isEmpty();
    if (stopSignal != 0)
        return 128 + stopSignal;
    return allFinished ? kAllFinished : kSomeNotFinished;
}
