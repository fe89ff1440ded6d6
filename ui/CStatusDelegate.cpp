/*
 * Paints a status cell the usual way unless its row is highlighted and the cell has a foreground
 * brush. In that case the style draws the highlighted background without text, and the text is
 * then drawn in white, elided, on a rounded rectangle of the foreground colour at the start of the
 * text area.
 */
#include "ui/CStatusDelegate.h"

#include <QApplication>
#include <QPainter>

void CStatusDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (!(option.state & QStyle::State_Selected) || !foreground.canConvert<QBrush>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // Clearing the text before drawControl keeps the style from painting the caption in the
    // highlight's text colour under the badge.
    cell.text.clear();
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
    const QFontMetrics metrics(cell.font);
    const int padding = metrics.averageCharWidth();
    // One average character width of padding on each side; eliding to the text area less both
    // paddings keeps the badge within the text area.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, textRect.width() - 2 * padding);
    QRect badge(textRect.topLeft(), QSize(metrics.horizontalAdvance(shown) + 2 * padding, textRect.height()));
    // The badge is trimmed by 2 pixels at the top and at the bottom.
    badge.adjust(0, 2, 0, -2);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(qvariant_cast<QBrush>(foreground).color());
    painter->drawRoundedRect(badge, 3, 3);
    painter->setPen(Qt::white);
    painter->setFont(cell.font);
    painter->drawText(badge, Qt::AlignCenter, shown);
    painter->restore();
}
