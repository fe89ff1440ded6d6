#include "ui/CLeafbindApp.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const char kHelp[] =
    "Usage: quillfold [FILE | FOLDER]...\n"
    "\n"
    "Opens the Quillfold window, which converts Kindle books (.azw, .azw3, .mobi,\n"
    ".prc) into EPUB books. The files given are added to its list, and so are the\n"
    "Kindle books of the folders given (not those of their subfolders).\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The command quillfold-convert converts books without the window.\n";

} // namespace

int main(int argc, char **argv)
{
    // Answered before the application starts, so that they need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("quillfold " QUILLFOLD_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    // Past a file-size limit a write is refused with EFBIG, which the
    // conversion reports as a full disk, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    CLeafbindApp app(argc, argv);
    return app.Run();
}
