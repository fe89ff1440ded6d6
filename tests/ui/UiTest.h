#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

// The test classes of the window's test program, by name; the program runs the
// one named on its command line.
std::map<std::string, std::function<std::unique_ptr<QObject>()>> &UiTestClasses();

// Registers a test class under its own name.
#define QUILLFOLD_UI_TEST(Class)                                                                \
    static const bool registered##Class = [] {                                                 \
        UiTestClasses()[#Class] = [] { return std::unique_ptr<QObject>(std::make_unique<Class>()); }; \
        return true;                                                                           \
    }()
