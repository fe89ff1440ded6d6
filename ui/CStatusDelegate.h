#pragma once

#include <QStyledItemDelegate>

// Draws the list's Status cells. A state is told by its colour, which a
// highlighted row would replace with the highlight's text colour: there the
// state is drawn as a badge of its colour with white text instead.
class CStatusDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
