#include "ui/CLeafbindApp.h"

int main(int argc, char **argv)
{
    CLeafbindApp app(argc, argv);
    return app.Run();
}
