/*
 * Checks that the main window takes its output folder, window rectangle, maximized flag, page size
 * and parallel-conversion count from the program's settings store and writes them back when it is
 * destroyed. init empties the store before every test, so a window built first sees first-run
 * defaults. Tests build TestWindow objects in inner scopes so that their destructors save, then
 * read the store through CLeafbindApp::Settings() or build a second window to see what it
 * restores.
 */
#include "TestWindow.h"
#include "UiTest.h"
#include "ui/CLeafbindApp.h"

#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QSettings store = CLeafbindApp::Settings();
        // Without this, values saved by one test would become the starting point of the next.
        store.clear();
    }

    void storeIsNamedAfterTheCompanyAndTheProgram()
    {
        QSettings store = CLeafbindApp::Settings();
        QCOMPARE(store.organizationName(), "Inkvale");
        QCOMPARE(store.applicationName(), "ui_tests");
    }

    void firstRunDefaults()
    {
        TestWindow window;
        // With an empty store the output folder defaults to the home folder, which main points at
        // a temporary directory.
        QCOMPARE(window.OutputField()->text(), QDir::homePath());
        QCOMPARE(window.pos(), QPoint(0, 0));
        QCOMPARE(window.size(), QSize(850, 650));
        QVERIFY(window.CustomFolderRadio()->isChecked());
    }

    void roundTrip()
    {
        {
            TestWindow window;
            window.move(40, 30);
            window.resize(900, 700);
            window.OutputField()->setText("/typed/at/exit");
        }
        // The first window was destroyed at the end of the block above, which is when its settings
        // were written, so the output path is whatever the field held at that moment.
        QSettings store = CLeafbindApp::Settings();
        QCOMPARE(store.value("OutputPath").toString(), "/typed/at/exit");
        // The page size is written even though nothing set it: 210 by 297 is the default.
        QCOMPARE(store.value("PageWidth").toInt(), 210);
        QCOMPARE(store.value("PageHeight").toInt(), 297);
        QCOMPARE(store.value("Maximized").toInt(), 0);
        QCOMPARE(store.value("Left").toInt(), 40);
        QCOMPARE(store.value("Top").toInt(), 30);
        // Right and Bottom are edges, not sizes: 40 + 900 = 940 and 30 + 700 = 730.
        QCOMPARE(store.value("Right").toInt(), 940);
        QCOMPARE(store.value("Bottom").toInt(), 730);

        store.setValue("PageWidth", 148);
        // sync makes the changed width visible before the second window reads the store.
        store.sync();
        TestWindow again;
        QCOMPARE(again.OutputField()->text(), "/typed/at/exit");
        QCOMPARE(again.pos(), QPoint(40, 30));
        QCOMPARE(again.size(), QSize(900, 700));
    }

    void pageSizeIsCarriedThrough()
    {
        {
            QSettings store = CLeafbindApp::Settings();
            // A page size set outside the window must survive a window's open and close, so the
            // window writes back what it read rather than its defaults.
            store.setValue("PageWidth", 148);
            store.setValue("PageHeight", 210);
        }
        { TestWindow window; }
        QSettings store = CLeafbindApp::Settings();
        QCOMPARE(store.value("PageWidth").toInt(), 148);
        QCOMPARE(store.value("PageHeight").toInt(), 210);
    }

    // One book at a time unless the settings say otherwise, and never a
    // number the engine cannot take.
    void parallelConversionsAreASetting()
    {
        // Each pair is a stored value and the value found after one window's open and close:
        // nothing stored gives 1, 3 stays 3, 0 becomes 1 and 99 becomes 8.
        for (const auto &[stored, kept] : {std::pair{QVariant(), 1}, {QVariant(3), 3}, {QVariant(0), 1}, {QVariant(99), 8}}) {
            {
                QSettings store = CLeafbindApp::Settings();
                // init runs once per test function, so each row clears the store itself.
                store.clear();
                if (stored.isValid())
                    store.setValue("ParallelConversions", stored);
            }
            { TestWindow window; }
            QSettings store = CLeafbindApp::Settings();
            QCOMPARE(store.value("ParallelConversions").toInt(), kept);
        }
    }

    void negativeCornerMovesOnScreenKeepingTheSize()
    {
        {
            QSettings store = CLeafbindApp::Settings();
            // The stored rectangle (-8,-5)-(842,695) is 850 by 700; the window moves it to the
            // origin rather than shrinking it.
            store.setValue("Left", -8);
            store.setValue("Top", -5);
            store.setValue("Right", 842);
            store.setValue("Bottom", 695);
        }
        TestWindow window;
        QCOMPARE(window.pos(), QPoint(0, 0));
        QCOMPARE(window.size(), QSize(850, 700));
    }

    void closingMaximizedKeepsTheEarlierRectangle()
    {
        {
            TestWindow window;
            // This window leaves a normal rectangle at 20,10 of 880 by 660, so Right is 20 + 880 =
            // 900.
            window.move(20, 10);
            window.resize(880, 660);
        }
        {
            TestWindow window;
            window.showMaximized();
            QVERIFY(window.isMaximized());
            window.close();
        }
        QSettings store = CLeafbindApp::Settings();
        // The second window, closed while maximized, sets the flag but keeps the earlier edges
        // instead of the maximized ones.
        QCOMPARE(store.value("Maximized").toInt(), 1);
        QCOMPARE(store.value("Left").toInt(), 20);
        QCOMPARE(store.value("Right").toInt(), 900);

        // A window built from these settings opens maximized, and leaving that state brings back
        // the saved rectangle.
        TestWindow again;
        QVERIFY(again.windowState() & Qt::WindowMaximized);
        again.setWindowState(Qt::WindowNoState);
        QCOMPARE(again.pos(), QPoint(20, 10));
        QCOMPARE(again.size(), QSize(880, 660));
    }
};

// Registers the class under the name SettingsTest, which selects it on the ui_tests command line.
QUILLFOLD_UI_TEST(SettingsTest);
#include "SettingsTest.moc"
