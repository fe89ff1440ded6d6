/*
 * Tests CMyListCtrl, the file list. It covers row contents read from a file on disk, the row check
 * boxes and the header box that mirrors them, removal of rows, and each row's status, reason and
 * output. It also covers how state colours are painted on a selected row, context menu requests,
 * and column widths. Checks are changed both through the API and through real mouse clicks, and
 * the header box must follow both.
 */
#include "TestFiles.h"
#include "UiTest.h"
#include "ui/CMyListCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Clicks the check box in the first section of the list's header.
void ClickHeaderBox(CMyListCtrl &list)
{
    // Clicks at x 12, halfway down the header viewport, where the first section's check box is
    // drawn.
    QHeaderView *header = list.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(12, header->height() / 2));
}

} // namespace

class ListTest : public QObject
{
    Q_OBJECT

private slots:
    void rowShowsNameSizeFolderAndEmptyStatus_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        // Sizes are shown in whole KiB, rounded down: 1023 bytes gives 0, 1024 gives 1, and 10 MiB
        // gives 10240.
        QTest::newRow("1023 bytes") << qint64(1023) << "0";
        QTest::newRow("1024 bytes") << qint64(1024) << "1";
        QTest::newRow("ten mebibytes") << qint64(10 * 1024 * 1024) << "10240";
    }

    void rowShowsNameSizeFolderAndEmptyStatus()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString path = dir.filePath("Book.azw");
        QVERIFY(WriteBytes(path, QByteArray(bytes, 'x')));
        CMyListCtrl list;
        list.AppendFileRow(path, "Book.azw");
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.CellText(0, CMyListCtrl::FileColumn), "Book.azw");
        QCOMPARE(list.CellText(0, CMyListCtrl::SizeColumn), shown);
        // The path column holds only the folder; RowFullPath still returns the full file path.
        QCOMPARE(list.CellText(0, CMyListCtrl::PathColumn), dir.path());
        QCOMPARE(list.CellText(0, CMyListCtrl::StatusColumn), QString());
        QCOMPARE(list.RowFullPath(0), path);
        // New rows start unchecked; GetCheck reports 0 or 1.
        QCOMPARE(list.GetCheck(0), 0);
    }

    void vanishedFileStillGetsARow()
    {
        CMyListCtrl list;
        // A file that is not on disk still gets a row, with a blank size and the folder taken from
        // its path.
        list.AppendFileRow("/no/such/folder/Gone.azw", "Gone.azw");
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.CellText(0, CMyListCtrl::SizeColumn), QString());
        QCOMPARE(list.CellText(0, CMyListCtrl::PathColumn), "/no/such/folder");
    }

    void headerBoxFollowsTheRows()
    {
        CMyListCtrl list;
        QVERIFY(!list.HeaderChecked());
        for (int i = 0; i < 3; ++i)
            list.AppendFileRow(QString("/books/%1.azw").arg(i), QString("%1.azw").arg(i));
        list.SetCheck(0, true);
        list.SetCheck(1, true);
        QVERIFY(!list.HeaderChecked());
        list.SetCheck(2, true);
        // The header box is on only while every row is checked, as shown by checking 3 of 3 rows.
        QVERIFY(list.HeaderChecked());
        list.SetCheck(1, false);
        QVERIFY(!list.HeaderChecked());

        // The user's own click on a row's check box counts as well.
        const QRect box = list.visualItemRect(list.item(1, 0));
        // A click 10 px in from the row's left edge lands on column 0's check box and checks row 1
        // again, which makes all three rows checked.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
        QCOMPARE(list.GetCheck(1), 1);
        QVERIFY(list.HeaderChecked());

        // A new unchecked row turns the header box off.
        list.AppendFileRow("/books/new.azw", "new.azw");
        QVERIFY(!list.HeaderChecked());
    }

    void headerClickChecksAllThenClearsAll()
    {
        CMyListCtrl list;
        list.show();
        for (int i = 0; i < 4; ++i)
            list.AppendFileRow(QString("/books/%1.azw").arg(i), QString("%1.azw").arg(i));
        for (int row : {0, 1, 3})
            list.SetCheck(row, true);

        // With 3 of 4 rows checked, a header click checks all 4; a second click clears them all.
        ClickHeaderBox(list);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(list.GetCheck(row), 1);
        QVERIFY(list.HeaderChecked());

        ClickHeaderBox(list);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(list.GetCheck(row), 0);
        QVERIFY(!list.HeaderChecked());
    }

    void removingCheckedRows()
    {
        CMyListCtrl list;
        for (int i = 0; i < 4; ++i)
            list.AppendFileRow(QString("/books/%1.azw").arg(i), QString("%1.azw").arg(i));

        // With nothing checked, nothing is removed.
        list.RemoveCheckedRows();
        QCOMPARE(list.rowCount(), 4);

        list.SetCheck(1, true);
        list.SetCheck(2, true);
        list.RemoveCheckedRows();
        QCOMPARE(list.rowCount(), 2);
        // The rows that remain keep their order.
        QCOMPARE(list.CellText(0, CMyListCtrl::FileColumn), "0.azw");
        QCOMPARE(list.CellText(1, CMyListCtrl::FileColumn), "3.azw");

        list.SetAllChecks(true);
        QVERIFY(list.HeaderChecked());
        list.RemoveCheckedRows();
        QCOMPARE(list.rowCount(), 0);
        // An empty list has its header box off, even right after every row was checked.
        QVERIFY(!list.HeaderChecked());
    }

    void removingAllClearsTheHeaderBox()
    {
        CMyListCtrl list;
        list.AppendFileRow("/books/a.azw", "a.azw");
        list.SetCheck(0, true);
        QVERIFY(list.HeaderChecked());
        list.RemoveAllRows();
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(!list.HeaderChecked());
    }

    void statusAndReason()
    {
        CMyListCtrl list;
        list.AppendFileRow("/books/a.azw", "a.azw");
        list.SetRowStatus(0, "Failed");
        list.SetRowReason(0, "mobi2html: the book is damaged");
        // Row 5 does not exist in a one-row list; the test needs only that the call returns and
        // row 0 is left as set.
        list.SetRowStatus(5, "Finished");
        QCOMPARE(list.CellText(0, CMyListCtrl::StatusColumn), "Failed");
        // The reason appears as the tooltip of both the file cell and the status cell.
        QCOMPARE(list.item(0, CMyListCtrl::FileColumn)->toolTip(), "mobi2html: the book is damaged");
        QCOMPARE(list.item(0, CMyListCtrl::StatusColumn)->toolTip(), "mobi2html: the book is damaged");

        QCOMPARE(list.RowReason(0), "mobi2html: the book is damaged");
        list.SetRowOutput(0, "/out/a.epub");
        QCOMPARE(list.RowOutput(0), "/out/a.epub");

        // Clearing removes the status text, its tooltip and the row's output; reads of a missing
        // row, like row 7, return empty strings.
        list.ClearStatusColumn();
        QCOMPARE(list.CellText(0, CMyListCtrl::StatusColumn), QString());
        QCOMPARE(list.item(0, CMyListCtrl::StatusColumn)->toolTip(), QString());
        QCOMPARE(list.RowOutput(0), QString());
        QCOMPARE(list.RowOutput(7), QString());
        QCOMPARE(list.RowReason(7), QString());
    }

    // A highlighted row keeps its state's colour: a badge of it behind the text.
    void stateColourShowsOnAHighlightedRow_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("color");
        QTest::newRow("Failed") << "Failed" << QColor(0xc0, 0x2d, 0x2d);
        QTest::newRow("Finished") << "Finished" << QColor(0x27, 0x80, 0x4f);
        QTest::newRow("Stopped") << "Stopped" << QColor(0xa0, 0x6a, 0x00);
        QTest::newRow("Waiting") << "Waiting" << QColor(0x5f, 0x6b, 0x7a);
    }

    void stateColourShowsOnAHighlightedRow()
    {
        QFETCH(QString, status);
        QFETCH(QColor, color);
        CMyListCtrl list;
        list.resize(650, 200);
        list.show();
        // Waits until the window is exposed, so grab captures painted pixels.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        for (const char *name : {"a.azw", "b.azw"}) {
            list.AppendFileRow(QString("/books/") + name, name);
            list.SetRowStatus(list.rowCount() - 1, status);
        }
        list.selectRow(0);
        const QImage shot = list.viewport()->grab().toImage();
        // Pixels of the row's Status cell within a few steps of the colour.
        const auto count = [&](int row, QColor wanted) {
            const QRect cell = list.visualItemRect(list.item(row, CMyListCtrl::StatusColumn));
            int found = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QColor pixel(shot.pixel(x, y));
                    found += std::abs(pixel.red() - wanted.red()) + std::abs(pixel.green() - wanted.green())
                                 + std::abs(pixel.blue() - wanted.blue())
                             <= 30;
                }
            }
            return found;
        };
        // Selected: a badge of the colour with white text; not selected: text of the colour.
        QVERIFY(count(0, color) > 200);
        // Over 200 pixels of the badge and over 10 white text pixels in the selected row. The
        // unselected row shows its coloured text, but fewer than half as many coloured pixels.
        QVERIFY(count(0, Qt::white) > 10);
        QVERIFY(count(1, color) > 0);
        QVERIFY(count(1, color) < count(0, color) / 2);
    }

    void contextMenuIsAskedForOnRowsOnly()
    {
        CMyListCtrl list;
        list.resize(650, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.AppendFileRow("/books/a.azw", "a.azw");
        list.AppendFileRow("/books/b.azw", "b.azw");
        QList<int> rows;
        // Records each row for which the list asks for a menu.
        connect(&list, &CMyListCtrl::RowMenuRequested, this, [&](int row, const QPoint &) { rows << row; });

        const QPoint onB = list.visualItemRect(list.item(1, CMyListCtrl::PathColumn)).center();
        // The event is sent at the centre of row 1's path cell; it is accepted, and the signal
        // reports row 1.
        QContextMenuEvent onRow(QContextMenuEvent::Mouse, onB, list.viewport()->mapToGlobal(onB));
        QApplication::sendEvent(list.viewport(), &onRow);
        QVERIFY(onRow.isAccepted());

        // Below the rows the event goes on to the window, for its About menu.
        const QPoint below(20, list.viewport()->height() - 10);
        QContextMenuEvent offRows(QContextMenuEvent::Mouse, below, list.viewport()->mapToGlobal(below));
        QApplication::sendEvent(list.viewport(), &offRows);
        QVERIFY(!offRows.isAccepted());
        QCOMPARE(rows, QList<int>{1});
    }

    void columnWidthsFollowTheInsideWidth()
    {
        CMyListCtrl list;
        list.show();
        // Adds the frame and scroll bar width, so the viewport is exactly 650 wide. 650 / 13 = 50,
        // which gives 4, 3, 4 and 2 parts: 200, 150, 200 and 100.
        list.resize(650 + list.width() - list.viewport()->width(), 300);
        QCOMPARE(list.viewport()->width(), 650);
        QCOMPARE(list.columnWidth(0), 200);
        QCOMPARE(list.columnWidth(1), 150);
        QCOMPARE(list.columnWidth(2), 200);
        QCOMPARE(list.columnWidth(3), 100);
    }
};

QUILLFOLD_UI_TEST(ListTest);
#include "ListTest.moc"
