/*
 * A four-column table of source files (name, size in KB, folder, status), with a check box in each
 * row's file cell that is kept in step with a check box in the header. Rows are appended one per
 * file. The status cell holds three things: the outcome text with its colour, the failure reason
 * as a tooltip, and the output path in its user data. A change to any file-column item re-syncs
 * the header box, and a click on the header box sets every row to the opposite of the header's
 * state. Dropped local paths and right-clicks on rows are not handled here; they leave as signals.
 */
#include "ui/CMyListCtrl.h"

#include "base/PathHelpers.h"
#include "ui/CCheckHeader.h"
#include "ui/CStatusDelegate.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>

CMyListCtrl::CMyListCtrl(QWidget *parent) : QTableWidget(0, 4, parent), header(new CCheckHeader(this))
{
    setHorizontalHeader(header);
    setHorizontalHeaderLabels({"File", "Size(KB)", "Path", "Status"});
    horizontalHeaderItem(SizeColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int column : {FileColumn, PathColumn, StatusColumn})
        horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setItemDelegateForColumn(StatusColumn, new CStatusDelegate(this));

    // Status and tooltip updates also emit itemChanged, so the column test keeps them from
    // rescanning every row.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == FileColumn)
            SyncHeaderCheck();
    });
    connect(header, &CCheckHeader::CheckBoxClicked, this, &CMyListCtrl::OnHeaderCheckClicked);
}

void CMyListCtrl::AppendFileRow(const QString &fullPath, const QString &name)
{
    const int row = rowCount();
    insertRow(row);

    auto *file = new QTableWidgetItem(name);
    // Only this cell is user-checkable, which is why GetCheck and SetCheck read the file column
    // alone.
    file->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    file->setCheckState(Qt::Unchecked);

    // A file whose size cannot be read (it vanished, or may not be looked at)
    // still gets its row, with the size left blank.
    const QFileInfo info(fullPath);
    // Integer division truncates, so 1,500,000 bytes shows as 1464, and a file under 1024 bytes
    // shows as 0.
    auto *size = new QTableWidgetItem(info.isFile() ? QString::number(info.size() / 1024) : QString());
    size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *path = new QTableWidgetItem(DirectoryOf(fullPath));
    auto *status = new QTableWidgetItem();
    for (QTableWidgetItem *item : {size, path, status})
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);

    setItem(row, FileColumn, file);
    setItem(row, SizeColumn, size);
    setItem(row, PathColumn, path);
    setItem(row, StatusColumn, status);
    // The new row starts unchecked, so this clears a header box that was set.
    SyncHeaderCheck();
}

int CMyListCtrl::GetCheck(int row) const
{
    const QTableWidgetItem *file = item(row, FileColumn);
    // A row with no file cell, such as one out of range, reads as unchecked.
    return file && file->checkState() == Qt::Checked ? 1 : 0;
}

void CMyListCtrl::SetCheck(int row, bool on)
{
    if (QTableWidgetItem *file = item(row, FileColumn))
        file->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CMyListCtrl::SetAllChecks(bool on)
{
    for (int row = 0; row < rowCount(); ++row)
        SetCheck(row, on);
}

void CMyListCtrl::RemoveCheckedRows()
{
    int row = 0;
    // The index advances only when the row is kept, because removeRow moves the next row into the
    // same index. With rows 0 and 1 checked and row 2 not: row 0 is removed, the old row 1 is now
    // at 0 and is removed, then the unchecked row stops at 0 and the index moves on.
    while (row < rowCount()) {
        if (GetCheck(row))
            RemoveRow(row);
        else
            ++row;
    }
}

// Deleting rows only ever clears the header box: removing the last unchecked
// row of a list leaves it clear until the next check box changes.
void CMyListCtrl::RemoveRow(int row)
{
    if (rowCount() == 1)
        header->SetChecked(false);
    removeRow(row);
}

void CMyListCtrl::RemoveAllRows()
{
    header->SetChecked(false);
    setRowCount(0);
}

void CMyListCtrl::ClearStatusColumn()
{
    for (int row = 0; row < rowCount(); ++row) {
        SetRowStatus(row, QString());
        SetRowReason(row, QString());
        SetRowOutput(row, QString());
    }
}

// Each outcome has its colour, so a finished batch reads at a glance.
QColor CMyListCtrl::StatusColor(const QString &text)
{
    // Text outside this table yields an invalid colour. That includes the empty text
    // ClearStatusColumn writes, and it falls back to the default brush below.
    static const QHash<QString, QColor> colors{{"Waiting", QColor(0x5f, 0x6b, 0x7a)},
                                               {"Converting...", QColor(0x23, 0x63, 0xa8)},
                                               {"Finished", QColor(0x27, 0x80, 0x4f)},
                                               {"Failed", QColor(0xc0, 0x2d, 0x2d)},
                                               {"Stopped", QColor(0xa0, 0x6a, 0x00)}};
    return colors.value(text, QColor());
}

void CMyListCtrl::SetRowStatus(int row, const QString &text)
{
    QTableWidgetItem *status = item(row, StatusColumn);
    if (!status)
        return;
    status->setText(text);
    const QColor color = StatusColor(text);
    status->setForeground(color.isValid() ? QBrush(color) : QBrush());
}

void CMyListCtrl::SetRowReason(int row, const QString &reason)
{
    // The reason goes on every cell so hovering anywhere on the row shows it; RowReason reads it
    // back from the status cell only.
    for (int column = 0; column < columnCount(); ++column) {
        if (QTableWidgetItem *cell = item(row, column))
            cell->setToolTip(reason);
    }
}

QString CMyListCtrl::RowReason(int row) const
{
    const QTableWidgetItem *status = item(row, StatusColumn);
    return status ? status->toolTip() : QString();
}

void CMyListCtrl::SetRowOutput(int row, const QString &epub)
{
    // The output path lives in the user role, apart from the shown status text, so
    // OnOpenEpub-style commands can find it without parsing the display.
    if (QTableWidgetItem *status = item(row, StatusColumn))
        status->setData(Qt::UserRole, epub);
}

QString CMyListCtrl::RowOutput(int row) const
{
    const QTableWidgetItem *status = item(row, StatusColumn);
    return status ? status->data(Qt::UserRole).toString() : QString();
}

QString CMyListCtrl::CellText(int row, Column column) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

QString CMyListCtrl::RowFullPath(int row) const
{
    // The path is rebuilt from the Path and File cells, so it is exactly the folder that
    // DirectoryOf gave when the row was added, joined to the name.
    return CellText(row, PathColumn) + "/" + CellText(row, FileColumn);
}

bool CMyListCtrl::HeaderChecked() const
{
    return header->IsChecked();
}

void CMyListCtrl::SyncHeaderCheck()
{
    // An empty list counts as not all checked, leaving the header box clear; the loop stops at the
    // first unchecked row.
    bool allChecked = rowCount() > 0;
    for (int row = 0; row < rowCount() && allChecked; ++row)
        allChecked = GetCheck(row) == 1;
    header->SetChecked(allChecked);
}

void CMyListCtrl::OnHeaderCheckClicked()
{
    // Each SetCheck fires itemChanged and so a full sync per row; the final sync settles the
    // header after the last one.
    SetAllChecks(!header->IsChecked());
    SyncHeaderCheck();
}

void CMyListCtrl::SetColumnWidths(int clientWidth)
{
    // The width is split into thirteen units: file 4, size 3, path 4, and status takes the rest,
    // including the remainder. At 800 pixels c is 61, giving 244, 183, 244 and 129.
    const int c = clientWidth / 13;
    setColumnWidth(FileColumn, 4 * c);
    setColumnWidth(SizeColumn, 3 * c);
    setColumnWidth(PathColumn, 4 * c);
    setColumnWidth(StatusColumn, clientWidth - 11 * c);
}

void CMyListCtrl::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    // The hint is drawn only over an empty list, on top of the normal table paint.
    if (rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap,
                     "Drop Kindle books (.azw, .azw3, .mobi, .prc) or folders here,\nor use Add File(s) and Add Folder.");
}

void CMyListCtrl::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // The horizontal scroll bar is always off, so the columns are refitted to the viewport on
    // every resize.
    SetColumnWidths(viewport()->width());
}

QStringList CMyListCtrl::LocalPaths(const QMimeData *data)
{
    QStringList paths;
    // Null data or data without URLs gives an empty list, and non-local URLs are skipped, so only
    // file-system paths reach PathsDropped.
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

void CMyListCtrl::dragEnterEvent(QDragEnterEvent *event)
{
    if (LocalPaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void CMyListCtrl::dragMoveEvent(QDragMoveEvent *event)
{
    // The move must be accepted as well as the enter, or the drop is refused over the viewport.
    if (LocalPaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void CMyListCtrl::dropEvent(QDropEvent *event)
{
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit PathsDropped(paths);
}

// Off the rows the event goes on to the window, whose menu has About.
void CMyListCtrl::contextMenuEvent(QContextMenuEvent *event)
{
    // Only the y position is used; a click below the last row gives -1.
    const int row = rowAt(event->pos().y());
    if (row < 0) {
        event->ignore();
        return;
    }
    event->accept();
    emit RowMenuRequested(row, event->globalPos());
}
