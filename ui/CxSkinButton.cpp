/*
 * Draws a flat push button from per-state images, optionally over a backdrop, and tracks the
 * pointer itself to choose the hover image. paintEvent asks CurrentImage, which maps CurrentState
 * to one of the four loaded images and uses the normal image when the chosen one failed to load.
 * The enter, leave, press and move handlers keep the mouseOver flag that CurrentState reads.
 */
#include "ui/CxSkinButton.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>

Q_LOGGING_CATEGORY(lcSkin, "quillfold.skin")

CxSkinButton::CxSkinButton(QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Mouse tracking delivers move events with no button held, which mouseMoveEvent needs to bring
    // hover back after a press.
    setMouseTracking(true);
}

QImage CxSkinButton::LoadImage(const QString &path)
{
    QImage image(path);
    // A missing or unreadable file gives a null image and a warning only; CurrentImage then uses
    // the normal image in its place.
    if (image.isNull())
        qCWarning(lcSkin) << "Cannot read the button image" << path;
    return image;
}

void CxSkinButton::SetStateImages(const QString &normal, const QString &pressed, const QString &hover,
                                  const QString &disabled)
{
    normalImage = LoadImage(normal);
    pressedImage = LoadImage(pressed);
    hoverImage = LoadImage(hover);
    disabledImage = LoadImage(disabled);
    // Without a normal image the button keeps its current size.
    if (!normalImage.isNull())
        resize(normalImage.size());
    update();
}

void CxSkinButton::SetBackdropImage(const QImage *image)
{
    useBackdrop = true;
    backdropBitmap = image;
    // Either backdrop covers the whole rect, so the widget is marked as painting every pixel
    // itself and Qt does not erase behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

void CxSkinButton::SetBackdropColor(const QColor &color)
{
    useBackdrop = true;
    // A null bitmap makes paintEvent fill with the colour instead.
    backdropBitmap = nullptr;
    backdropColor = color;
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

QString CxSkinButton::CurrentState() const
{
    if (!isEnabled())
        return "disabled";
    if (isDown() || isChecked())
        return "pressed";
    // Hover is reported only when a hover image exists, so a missing hover image reads as
    // "normal".
    if (mouseOver && !hoverImage.isNull())
        return "hover";
    return "normal";
}

const QImage &CxSkinButton::CurrentImage() const
{
    const QString state = CurrentState();
    const QImage &chosen = state == "disabled" ? disabledImage
                         : state == "pressed"  ? pressedImage
                         : state == "hover"    ? hoverImage
                                               : normalImage;
    // E.g. a disabled button whose disabled image failed to load shows the normal image.
    return chosen.isNull() ? normalImage : chosen;
}

void CxSkinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (useBackdrop) {
        // The background only changes from top to bottom, so column 0 of the
        // rows behind the button serves wherever the button sits.
        if (backdropBitmap)
            painter.drawImage(QPoint(0, 0), *backdropBitmap, QRect(0, y(), width(), height()));
        else
            painter.fillRect(rect(), backdropColor);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage &image = CurrentImage();
    // When even the normal image is missing, only the backdrop is drawn.
    if (!image.isNull())
        painter.drawImage(rect(), image);
}

void CxSkinButton::enterEvent(QEnterEvent *event)
{
    mouseOver = true;
    update();
    QPushButton::enterEvent(event);
}

void CxSkinButton::leaveEvent(QEvent *event)
{
    mouseOver = false;
    update();
    QPushButton::leaveEvent(event);
}

// A press shows the pressed image, and the normal one while the pointer is
// dragged off; the hover image returns with the next move after the release.
void CxSkinButton::mousePressEvent(QMouseEvent *event)
{
    mouseOver = false;
    QPushButton::mousePressEvent(event);
}

void CxSkinButton::mouseMoveEvent(QMouseEvent *event)
{
    // mouseOver is set only by a move with no left button held, inside the rect, while not already
    // hovering, so the repaint happens once per return to hover rather than on every move.
    if (!(event->buttons() & Qt::LeftButton) && !mouseOver && rect().contains(event->position().toPoint())) {
        mouseOver = true;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}
