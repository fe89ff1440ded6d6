// Runs one test class of the window: ui_tests <Class> [Qt Test options].
// Settings and workspace go to a temporary home, never the user's.
#include "UiTest.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

std::map<std::string, std::function<std::unique_ptr<QObject>()>> &UiTestClasses()
{
    // A function-local static is built on its first call, so registrations made by other files'
    // static initializers work in any order.
    static std::map<std::string, std::function<std::unique_ptr<QObject>()>> classes;
    return classes;
}

int main(int argc, char **argv)
{
    // A missing or unknown class name prints the registered names and exits with 2.
    if (argc < 2 || !UiTestClasses().count(argv[1])) {
        std::fprintf(stderr, "usage: %s CLASS [Qt Test options]; classes:\n", argv[0]);
        for (const auto &[name, make] : UiTestClasses())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The variables are set before QApplication exists so Qt's settings and standard folders land
    // in this directory, which is removed when main returns.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());

    QLoggingCategory::setFilterRules("quillfold.*.debug=false");
    QApplication app(argc, argv);
    std::unique_ptr<QObject> test = UiTestClasses()[argv[1]]();
    // Drops the class name by shifting argv one place and putting the program name in its slot, so
    // Qt Test sees only its own options.
    char **rest = argv + 1;
    rest[0] = argv[0];
    return QTest::qExec(test.get(), argc - 1, rest);
}
