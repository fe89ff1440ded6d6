#include "ui/CLeafbindApp.h"

#include "ui/CLeafbindDlg.h"

#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QWidget>

CLeafbindApp::CLeafbindApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName("Inkvale");
    setApplicationName(QFileInfo(applicationFilePath()).baseName());
    setApplicationDisplayName("Quillfold");
    setApplicationVersion(QUILLFOLD_VERSION);
    // Ties the window to the desktop's menu entry, com.inkvale.quillfold.desktop.
    setDesktopFileName("com.inkvale.quillfold");
    setWindowIcon(QIcon(":/skin/quillfold.png"));
}

int CLeafbindApp::Run()
{
    CLeafbindDlg window;
    window.show();
    window.AddPaths(PathsGiven());
    return exec();
}

// Qt has already taken its own options out of the arguments; what is left
// are files and folders, as a file manager or "Exec=quillfold %F" gives them.
QStringList CLeafbindApp::PathsGiven()
{
    QStringList paths;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        paths << QFileInfo(arguments[i]).absoluteFilePath();
    return paths;
}

QSettings CLeafbindApp::Settings()
{
    return QSettings("Inkvale", QFileInfo(QCoreApplication::applicationFilePath()).baseName());
}

// The rectangle is stored as the frame's top-left corner and the size of the
// window's inside: that is what Qt places a top-level window by, so a stored
// placement comes back exactly instead of growing by the frame on every run.
void CLeafbindApp::RestoreWindowPlacement(QSettings &store, QWidget &window)
{
    int left = store.value("Left", 0).toInt();
    int top = store.value("Top", 0).toInt();
    int right = store.value("Right", 0).toInt();
    int bottom = store.value("Bottom", 0).toInt();
    if (left < 0) {
        right -= left;
        left = 0;
    }
    if (top < 0) {
        bottom -= top;
        top = 0;
    }
    window.move(left, top);
    if (right != 0)
        window.resize(right - left, bottom - top);
    else
        window.resize(850, 650);
    if (store.value("Maximized", 0).toInt() != 0)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void CLeafbindApp::SaveWindowPlacement(QSettings &store, const QWidget &window)
{
    const Qt::WindowStates state = window.windowState();
    store.setValue("Maximized", state.testFlag(Qt::WindowMaximized) ? 1 : 0);
    // A minimized window reports where its icon is, not where the window was.
    if (state & (Qt::WindowMaximized | Qt::WindowMinimized))
        return;
    const QPoint corner = window.pos();
    store.setValue("Left", corner.x());
    store.setValue("Top", corner.y());
    store.setValue("Bottom", corner.y() + window.height());
    store.setValue("Right", corner.x() + window.width());
}
