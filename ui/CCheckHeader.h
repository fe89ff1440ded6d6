#pragma once

#include <QHeaderView>

// The list's column header with a check box in its first section.
class CCheckHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit CCheckHeader(QWidget *parent = nullptr);

    // Whether the check box shows checked.
    bool IsChecked() const { return checked; }
    // Shows the check box checked or unchecked.
    void SetChecked(bool on);

signals:
    // The user clicked the check box.
    void CheckBoxClicked();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect CheckBoxRect(const QRect &section) const;

    bool checked = false;
};
