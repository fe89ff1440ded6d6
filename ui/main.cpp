#include "ui/CLeafbindApp.h"

#include <csignal>

int main(int argc, char **argv)
{
    // Past a file-size limit a write is refused with EFBIG, which the
    // conversion reports as a full disk, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    CLeafbindApp app(argc, argv);
    return app.Run();
}
