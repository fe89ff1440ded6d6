#pragma once

#include <QApplication>
#include <QStringList>

class QSettings;
class QWidget;

// The application: names the settings store, runs the main window and ends
// when it closes.
class CLeafbindApp : public QApplication
{
    Q_OBJECT

public:
    CLeafbindApp(int &argc, char **argv);

    // Shows the main window with the files and folders of the command line
    // added to its list, and runs until it is closed; the process's exit code.
    int Run();
    // The files and folders named on the command line, as absolute paths.
    static QStringList PathsGiven();

    // The per-user settings store: company "Inkvale", application the executable's base name.
    static QSettings Settings();
    // Places the window as it was at the end of the last run (850 x 650 at the
    // top-left corner the first time).
    static void RestoreWindowPlacement(QSettings &store, QWidget &window);
    // Stores where the window is; a maximized or minimized window keeps the last stored rectangle.
    static void SaveWindowPlacement(QSettings &store, const QWidget &window);
};
