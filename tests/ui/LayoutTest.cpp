/*
 * Checks where CLeafbindDlg, through TestWindow, places and sizes its controls. Expected gives
 * each control's top-left corner as offsets from the inside width and height, and Actual reads the
 * same keys from a live window, so two QMaps compare every control at once. The tests cover a 1000
 * x 700 window, inside sizes smaller than 800 x 600, the minimum size, button sizes taken from
 * their images, and the background region in both layouts. A last test checks how the list's
 * column widths split its width.
 */
#include "TestWindow.h"
#include "UiTest.h"
#include "ui/CAdsDialog.h"
#include "ui/CMyListCtrl.h"
#include "ui/CxSkinButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class LayoutTest : public QObject
{
    Q_OBJECT

    // Where each control sits for an inside size of w x h (at least 800 x 600).
    static QMap<QString, QPoint> Expected(int w, int h)
    {
        // The list starts at x 5 and is w - a - 15 wide, so it ends at w - a - 10. The ads panel
        // begins 5 px later at w - a - 5 and ends 5 px from the right edge.
        const int a = CLeafbindDlg::kAdsWidth;
        return {{"list", {5, 92}},
                {"help", {w - 125, 26}},
                {"ads", {w - a - 5, 92}},
                {"label", {w - 778, h - 150}},
                {"beside", {w - 687, h - 150}},
                {"custom", {w - 687, h - 125}},
                {"field", {w - 608, h - 125}},
                {"browse", {w - 390, h - 125}},
                {"convertSelected", {w - 680, h - 90}},
                {"convertAll", {w - 480, h - 90}},
                {"link", {17, h - 35}},
                {"summary", {17, h - 182}},
                {"progress", {w - 680, h - 85}},
                {"stop", {w - 390, h - 85}},
                {"addFiles", {6, 23}},
                {"addFolder", {165, 23}},
                {"removeSelected", {324, 23}},
                {"removeAll", {486, 23}}};
    }

    static QMap<QString, QPoint> Actual(const CLeafbindDlg &window)
    {
        // The keys must match those in Expected exactly, or the map comparison fails even if every
        // position is right.
        return {{"list", window.List()->pos()},
                {"help", window.Button("Help")->pos()},
                {"ads", window.AdsPanel()->pos()},
                {"label", window.OutputLabel()->pos()},
                {"beside", window.BesideSourceRadio()->pos()},
                {"custom", window.CustomFolderRadio()->pos()},
                {"field", window.OutputField()->pos()},
                {"browse", window.BrowseButton()->pos()},
                {"convertSelected", window.Button("ConvertSelected")->pos()},
                {"convertAll", window.Button("ConvertAll")->pos()},
                {"link", window.WebLink()->pos()},
                {"summary", window.SummaryLine()->pos()},
                {"progress", window.ProgressBar()->pos()},
                {"stop", window.Button("Stop")->pos()},
                {"addFiles", window.Button("AddFiles")->pos()},
                {"addFolder", window.Button("AddFolder")->pos()},
                {"removeSelected", window.Button("RemoveSelected")->pos()},
                {"removeAll", window.Button("RemoveAll")->pos()}};
    }

private slots:
    void positionsForAThousandBySevenHundred()
    {
        TestWindow window;
        window.show();
        window.resize(1000, 700);
        QCOMPARE(Actual(window), Expected(1000, 700));
        // Worked values: Convert All at w - 480 = 520, h - 90 = 610, and Stop at w - 390 = 610, h
        // - 85 = 615.
        QCOMPARE(window.Button("ConvertAll")->pos(), QPoint(520, 610));
        QCOMPARE(window.Button("Stop")->pos(), QPoint(610, 615));
        const int a = CLeafbindDlg::kAdsWidth;
        // At 700 high the list is 416 px tall: from y 92 down to 508.
        QCOMPARE(window.List()->size(), QSize(1000 - a - 15, 700 - 284));
        // The panel runs from y 92 and is h - 97 = 603 tall, ending 5 px above the bottom.
        QCOMPARE(window.AdsPanel()->size(), QSize(a, 700 - 97));
        // The summary runs under the list, above the output choice.
        QCOMPARE(window.SummaryLine()->geometry(), QRect(17, 518, 1000 - a - 39, 20));
        QVERIFY(!window.SummaryLine()->geometry().intersects(window.List()->geometry()));
        QVERIFY(!window.SummaryLine()->geometry().intersects(window.OutputLabel()->geometry()));
        QCOMPARE(window.Button("Help")->size(), QSize(80, 35));
    }

    void smallInsideIsLaidOutAsEightHundredBySixHundred()
    {
        TestWindow window;
        // LayoutControls is called directly with 640 x 480, bypassing the minimum size; a smaller
        // inside size is laid out as 800 x 600.
        window.LayoutControls({640, 480});
        QCOMPARE(Actual(window), Expected(800, 600));
        QCOMPARE(window.List()->size(), QSize(800 - CLeafbindDlg::kAdsWidth - 15, 600 - 284));
    }

    void minimumSize()
    {
        TestWindow window;
        // The minimum is 850 x 650, above the 800 x 600 layout floor; a resize to 700 x 500 is
        // clamped to it.
        QCOMPARE(window.minimumSize(), QSize(850, 650));
        window.show();
        window.resize(700, 500);
        QCOMPARE(window.size(), QSize(850, 650));
    }

    void buttonsTakeTheSizeOfTheirImages_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QSize>("size");
        QTest::newRow("Add File(s)") << "AddFiles" << QSize(156, 44);
        QTest::newRow("Add Folder") << "AddFolder" << QSize(156, 44);
        QTest::newRow("Remove Selected") << "RemoveSelected" << QSize(156, 44);
        QTest::newRow("Remove All") << "RemoveAll" << QSize(138, 44);
        QTest::newRow("Convert All") << "ConvertAll" << QSize(144, 48);
        QTest::newRow("Convert Selected") << "ConvertSelected" << QSize(186, 50);
        QTest::newRow("Stop") << "Stop" << QSize(39, 25);
    }

    void buttonsTakeTheSizeOfTheirImages()
    {
        QFETCH(QString, button);
        QFETCH(QSize, size);
        TestWindow window;
        QCOMPARE(window.Button(button)->size(), size);
        // Buttons are drawn from their images alone, with no text.
        QVERIFY(window.Button(button)->text().isEmpty());
    }

    void backgroundLeavesTheControlsAlone()
    {
        TestWindow window;
        window.show();
        window.resize(1000, 700);
        const QList<QWidget *> always{window.List(),         window.AdsPanel(),         window.OutputField(),
                                      window.BrowseButton(), window.Button("AddFiles"), window.Button("Help"),
                                      window.SummaryLine()};
        // When converting, the Convert buttons are hidden and the background covers them, while
        // the progress bar shows. Stop, at 610,615 with size 39 x 25, ends at 649,640, inside
        // Convert All's rectangle from 520,610 to 664,658.
        for (bool converting : {false, true}) {
            window.SetConvertingLayout(converting);
            const QRegion background = window.BackgroundRegion();
            for (QWidget *control : always)
                QVERIFY(!background.intersects(control->geometry()));
            // Stop lies inside Convert All's rectangle, the progress bar partly in both Convert buttons.
            QCOMPARE(background.intersects(window.Button("ConvertAll")->geometry()), converting);
            QCOMPARE(background.intersects(window.Button("ConvertSelected")->geometry()), converting);
            QCOMPARE(background.intersects(window.ProgressBar()->geometry()), !converting);
            QVERIFY(!converting || !background.intersects(window.Button("Stop")->geometry()));
            // The left margin and the strip above the buttons are background in both layouts.
            QVERIFY(background.contains(QPoint(2, 300)));
            QVERIFY(background.contains(QPoint(500, 2)));
        }
    }

    void columnsFollowTheListWidth()
    {
        TestWindow window;
        window.show();
        window.resize(1000, 700);
        const int inside = window.List()->viewport()->width();
        // The inside width is split into thirteenths: column 0 gets 4 of them and column 3 takes
        // what is left after 11, absorbing the remainder of the division.
        const int c = inside / 13;
        QCOMPARE(window.List()->columnWidth(0), 4 * c);
        QCOMPARE(window.List()->columnWidth(3), inside - 11 * c);
    }
};

QUILLFOLD_UI_TEST(LayoutTest);
#include "LayoutTest.moc"
