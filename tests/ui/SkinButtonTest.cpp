/*
 * Checks the skinned button: its size, which of its state images it shows as enter, press, drag,
 * release, leave and enable events arrive, when it emits clicked, and how it fills its transparent
 * corners from a backdrop image or colour. init builds a fresh parent and button for each test.
 * Events go through QApplication::sendEvent, which delivers them at once, so each state can be
 * checked right after the call.
 */
#include "UiTest.h"
#include "ui/CxSkinButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

void SendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    // Press and release name the left button as the one that caused them, while a move names none;
    // held is the set still down after the event, so a release passes NoButton.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void SendEnter(QWidget *widget)
{
    const QPointF at(5, 5);
    // The point (5,5) lies inside the button.
    QEnterEvent event(at, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

} // namespace

class SkinButtonTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> parent;
    // Owned by parent through Qt's parent-child link, so replacing parent in init deletes the
    // previous button.
    CxSkinButton *button = nullptr;

private slots:
    void init()
    {
        parent = std::make_unique<QWidget>();
        parent->resize(400, 200);
        button = new CxSkinButton(parent.get());
        button->SetStateImages(":/skin/addfiles-normal.png", ":/skin/addfiles-pressed.png",
                               ":/skin/addfiles-hover.png", ":/skin/addfiles-normal.png");
        // The y offset of 23 is what backdropIsTheRowsBehindTheButton relies on to find the rows
        // behind the button.
        button->move(10, 23);
        parent->show();
    }

    void takesTheSizeOfItsNormalImage()
    {
        // The button takes the size of its normal image, 156 by 44.
        QCOMPARE(button->size(), QSize(156, 44));
        QCOMPARE(button->CurrentState(), "normal");
    }

    void hoverPressDragOffAndBack()
    {
        QSignalSpy clicks(button, &QPushButton::clicked);
        const QPoint inside(20, 20);
        const QPoint outside(300, 20);

        SendEnter(button);
        QCOMPARE(button->CurrentState(), "hover");

        SendMouse(button, QEvent::MouseButtonPress, inside, Qt::LeftButton);
        QCOMPARE(button->CurrentState(), "pressed");
        // Dragging off while pressed shows the normal image and dragging back on shows pressed
        // again; releasing outside emits no click.
        SendMouse(button, QEvent::MouseMove, outside, Qt::LeftButton);
        QCOMPARE(button->CurrentState(), "normal");
        SendMouse(button, QEvent::MouseMove, inside, Qt::LeftButton);
        QCOMPARE(button->CurrentState(), "pressed");
        SendMouse(button, QEvent::MouseMove, outside, Qt::LeftButton);
        SendMouse(button, QEvent::MouseButtonRelease, outside, Qt::NoButton);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(button->CurrentState(), "normal");

        // A move with no button held over the button brings hover back.
        SendMouse(button, QEvent::MouseMove, inside, Qt::NoButton);
        QCOMPARE(button->CurrentState(), "hover");
        SendMouse(button, QEvent::MouseButtonPress, inside, Qt::LeftButton);
        SendMouse(button, QEvent::MouseButtonRelease, inside, Qt::NoButton);
        QCOMPARE(clicks.count(), 1);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QCOMPARE(button->CurrentState(), "normal");
    }

    void disabledShowsItsDisabledImage()
    {
        button->setEnabled(false);
        QCOMPARE(button->CurrentState(), "disabled");
    }

    // Each row of the backdrop has its own colour, so the corner of the button
    // (transparent in its image) tells which rows were copied behind it.
    void backdropIsTheRowsBehindTheButton()
    {
        // Red is the row number (0 to 255 for 256 rows) and blue alternates with column parity, so
        // any two rows differ.
        QImage backdrop(800, 256, QImage::Format_RGB32);
        for (int y = 0; y < backdrop.height(); ++y)
            for (int x = 0; x < backdrop.width(); ++x)
                backdrop.setPixelColor(x, y, QColor(y, 0, x % 2 ? 0 : 255));
        button->SetBackdropImage(&backdrop);
        const QImage shown = button->grab().toImage();
        // The button sits at y 23 and is 44 high, so its rows 0 and 43 must show backdrop rows 23
        // and 66; its x offset of 10 is even, so backdrop column 0 has the same colour as column
        // 10.
        QCOMPARE(shown.pixelColor(0, 0), backdrop.pixelColor(0, 23));
        QCOMPARE(shown.pixelColor(0, 43), backdrop.pixelColor(0, 66));

        // A plain colour replaces the image as the backdrop.
        button->SetBackdropColor(QColor(247, 251, 255));
        QCOMPARE(button->grab().toImage().pixelColor(0, 0), QColor(247, 251, 255));
    }
};

// Registers the class under the name SkinButtonTest for the ui_tests command line.
QUILLFOLD_UI_TEST(SkinButtonTest);
#include "SkinButtonTest.moc"
