/*
 * A horizontal header whose first section draws its own frame, then a check box six pixels from
 * its left edge, centred vertically, and then the label after the box; other sections paint as
 * usual. The box only shows the state given through SetChecked. A press on it emits
 * CheckBoxClicked and leaves toggling to the receiver.
 */
#include "ui/CCheckHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

CCheckHeader::CCheckHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // With sections not clickable, a press beside the box starts no section click.
    setSectionsClickable(false);
    setHighlightSections(false);
}

void CCheckHeader::SetChecked(bool on)
{
    if (checked == on)
        return;
    checked = on;
    viewport()->update();
}

QRect CCheckHeader::CheckBoxRect(const QRect &section) const
{
    QStyleOptionButton box;
    // Only the indicator's size comes from the style; its place is computed here, e.g. a 13-pixel
    // box in a 24-pixel section gets a top offset of (24 - 13) / 2 = 5.
    const QSize size = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, this).size();
    return QRect(section.left() + 6, section.top() + (section.height() - size.height()) / 2, size.width(),
                 size.height());
}

void CCheckHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex != 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader header;
    initStyleOption(&header);
    header.rect = rect;
    header.section = logicalIndex;
    header.position = QStyleOptionHeader::Beginning;
    header.state |= QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_HeaderSection, &header, painter, this);

    QStyleOptionButton box;
    box.rect = CheckBoxRect(rect);
    box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);

    // The label starts 4 pixels right of the box, so the text never runs under it.
    header.rect = rect.adjusted(box.rect.right() - rect.left() + 4, 0, 0, 0);
    header.text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    header.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    style()->drawControl(QStyle::CE_HeaderLabel, &header, painter, this);
}

void CCheckHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QRect first(sectionViewportPosition(0), 0, sectionSize(0), height());
    // The hit area reaches 3 pixels beyond the box on every side; the count check makes sure
    // section 0 exists.
    if (count() > 0 && CheckBoxRect(first).adjusted(-3, -3, 3, 3).contains(at)) {
        emit CheckBoxClicked();
        return;
    }
    QHeaderView::mousePressEvent(event);
}
