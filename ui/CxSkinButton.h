#pragma once

#include <QImage>
#include <QPushButton>

// A push button drawn entirely from images: one per state (normal, pressed,
// hover, disabled), laid over a backdrop that matches what lies behind it.
// The caption is part of the images.
class CxSkinButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CxSkinButton(QWidget *parent = nullptr);

    // Loads the four state images (resource paths) and sizes the button to the normal one.
    void SetStateImages(const QString &normal, const QString &pressed, const QString &hover,
                        const QString &disabled);
    // Paints, under the state image, the rows of the parent's background image
    // that lie behind the button.
    void SetBackdropImage(const QImage *image);
    // Paints a solid colour under the state image.
    void SetBackdropColor(const QColor &color);
    // The image for the button's current state; the normal image stands in for a missing one.
    const QImage &CurrentImage() const;
    // Which state image is chosen now: "normal", "pressed", "hover" or "disabled".
    QString CurrentState() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    static QImage LoadImage(const QString &path);

    QImage normalImage;
    QImage pressedImage;
    QImage hoverImage;
    QImage disabledImage;
    bool useBackdrop = false;
    const QImage *backdropBitmap = nullptr;
    QColor backdropColor;
    bool mouseOver = false;
};
