#pragma once

#include <QTableWidget>

class CCheckHeader;

// The window's list of source files: name, size, folder and status of each
// file, a check box per row and one in the header that checks or clears all.
// The check boxes, not the highlighted rows, are what the commands act on.
class CMyListCtrl : public QTableWidget
{
    Q_OBJECT

public:
    enum Column { FileColumn, SizeColumn, PathColumn, StatusColumn };

    explicit CMyListCtrl(QWidget *parent = nullptr);

    // Adds an unchecked row for the file at fullPath, shown as name, with an empty status.
    void AppendFileRow(const QString &fullPath, const QString &name);
    // 1 when the row is checked, 0 otherwise.
    int GetCheck(int row) const;
    // Checks or clears one row.
    void SetCheck(int row, bool on);
    // Checks or clears every row.
    void SetAllChecks(bool on);
    // Deletes every checked row.
    void RemoveCheckedRows();
    // Deletes every row.
    void RemoveAllRows();
    // Empties the status (its explanation and its EPUB) of every row.
    void ClearStatusColumn();
    // Sets a row's status text; a row outside the list changes nothing.
    void SetRowStatus(int row, const QString &text);
    // Shows why a row ended as it did when the pointer rests on it.
    void SetRowReason(int row, const QString &reason);
    // Why a row ended as it did; empty when it finished or has not run.
    QString RowReason(int row) const;
    // Records the EPUB a row's conversion wrote.
    void SetRowOutput(int row, const QString &epub);
    // The EPUB a row's last conversion wrote; empty when it wrote none.
    QString RowOutput(int row) const;
    // The text of one cell.
    QString CellText(int row, Column column) const;
    // The full path of a row's file: its folder, "/", its name.
    QString RowFullPath(int row) const;
    // Whether the header's check box shows checked.
    bool HeaderChecked() const;
    // Sets the column widths for a list whose inside is clientWidth pixels wide.
    void SetColumnWidths(int clientWidth);

signals:
    // Files or folders were dropped on the list.
    void PathsDropped(const QStringList &paths);
    // A row's context menu was asked for at globalPos (the screen position).
    void RowMenuRequested(int row, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void SyncHeaderCheck();
    void OnHeaderCheckClicked();
    void RemoveRow(int row);
    static QColor StatusColor(const QString &text);
    static QStringList LocalPaths(const QMimeData *data);

    CCheckHeader *header;
};
