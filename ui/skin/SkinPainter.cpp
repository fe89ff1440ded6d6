// Draws every image of the window's skin: the button state images, the
// background bitmaps, the announcements panel's fallback picture and the
// application icon. The files it writes are kept in ui/res/: the PNG files are
// compiled into the program, and the icon in the desktop's sizes (48, 128 and
// 256 pixels, and as SVG) is installed for the desktop's menus. Run
// scripts/draw-skin after changing a drawing here.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgGenerator>
#include <cstdio>
#include <functional>

namespace {

// Each band is filled from its Top colour at its upper edge to its Bottom colour at its lower
// edge; kHeaderBottom and kBodyTop hold the same colour, so the colour matches on both sides of
// the line band.
const QColor kHeaderTop(0x2b, 0x6c, 0xb0);
const QColor kHeaderBottom(0x1c, 0x47, 0x7f);
const QColor kBodyTop(0x1c, 0x47, 0x7f);
const QColor kBodyBottom(0x14, 0x34, 0x5e);
const QColor kLineTop(0x9c, 0xd2, 0xf6);
const QColor kLineBottom(0x5f, 0xa8, 0xe6);
// Fill of the panel image and the end colour of its top shading.
const QColor kLight(247, 251, 255);

// Output folder, set once by main before any drawing; Save and DrawIconSvg join file names to it.
QString gOutput;

// Writes PNG into gOutput; on failure it prints the path to stderr and returns false, which ends
// the && chains of its callers so that later images are not drawn.
bool Save(const QImage &image, const QString &name)
{
    const QString path = gOutput + "/" + name;
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "draw-skin: cannot write %s\n", qPrintable(path));
    return false;
}

QImage NewImage(int width, int height, QColor fill = Qt::transparent)
{
    // Premultiplied ARGB with a transparent default fill, so images drawn without a background
    // keep alpha around their rounded shapes.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QFont CaptionFont(int pixelSize, const QString &family = "DejaVu Sans")
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    // With hinting off, outlines are drawn at their exact scaled positions.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void FillVertical(QPainter &p, const QRectF &r, QColor top, QColor bottom)
{
    // The gradient runs from the rect's top edge to its bottom edge, so colour depends only on y.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// --- Background bitmaps ---------------------------------------------------

void PaintHeader(QPainter &p, int width)
{
    // An 87-pixel band; its top 44 rows get a white highlight fading to transparent, and row 86
    // gets a translucent dark line.
    FillVertical(p, QRectF(0, 0, width, 87), kHeaderTop, kHeaderBottom);
    QLinearGradient shine(0, 0, 0, 44);
    shine.setColorAt(0, QColor(255, 255, 255, 34));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, width, 44), shine);
    p.fillRect(QRectF(0, 86, width, 1), QColor(0, 0, 0, 50));
}

void PaintLine(QPainter &p, int y, int width)
{
    // A 5-pixel band starting at row y.
    FillVertical(p, QRectF(0, y, width, 5), kLineTop, kLineBottom);
}

void PaintBody(QPainter &p, const QRectF &r)
{
    FillVertical(p, r, kBodyTop, kBodyBottom);
}

bool DrawBackgrounds()
{
    QImage header = NewImage(800, 87);
    { QPainter p(&header); PaintHeader(p, 800); }

    QImage line = NewImage(800, 5);
    { QPainter p(&line); PaintLine(p, 0, 800); }

    // The same top-to-bottom body gradient as body.png, spread over 2000 rows instead of 487, in a
    // column 5 pixels wide.
    QImage strip = NewImage(5, 2000);
    { QPainter p(&strip); PaintBody(p, QRectF(0, 0, 5, 2000)); }

    QImage body = NewImage(800, 487);
    { QPainter p(&body); PaintBody(p, QRectF(0, 0, 800, 487)); }

    // Light fill, a one-pixel border row at the top, then an 11-row shading from row 1 to row 11
    // that fades into kLight.
    QImage panel = NewImage(518, 184, kLight);
    {
        QPainter p(&panel);
        p.fillRect(QRectF(0, 0, 518, 1), QColor(0xc9, 0xdb, 0xee));
        QLinearGradient g(0, 1, 0, 12);
        g.setColorAt(0, QColor(0xe6, 0xef, 0xf9));
        g.setColorAt(1, kLight);
        p.fillRect(QRectF(0, 1, 518, 11), g);
    }

    // The pieces stacked into one image: header in rows 0 to 86, line in rows 87 to 91, body from
    // row 92, giving a height of 87 + 5 + 482 = 574.
    QImage background = NewImage(800, 574);
    {
        QPainter p(&background);
        PaintHeader(p, 800);
        PaintLine(p, 87, 800);
        PaintBody(p, QRectF(0, 92, 800, 482));
    }

    // Short-circuits: the first failed save skips the rest and makes main exit with 1.
    return Save(header, "header.png") && Save(line, "line.png") && Save(strip, "strip.png")
        && Save(body, "body.png") && Save(panel, "panel.png") && Save(background, "background.png");
}

// --- Glyphs drawn beside the captions --------------------------------------

using Glyph = std::function<void(QPainter &, const QRectF &, QColor)>;

QPen GlyphPen(QColor color, qreal width = 1.8)
{
    // Round caps and joins, 1.8 pixels wide unless another width is given.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void DrawPage(QPainter &p, const QRectF &r, QColor color)
{
    QPainterPath page;
    // The dog-ear is 35% of the width, cut off the top-right corner; for Add File's 18-pixel glyph
    // box, narrowed to 11 pixels, it is 3.85 pixels. The polyline then draws the fold's inner
    // edge.
    const qreal fold = r.width() * 0.35;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(GlyphPen(color));
    p.setBrush(Qt::NoBrush);
    p.drawPath(page);
    p.drawPolyline(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                              QPointF(r.right(), r.top() + fold)}));
}

void DrawBadge(QPainter &p, const QPointF &centre, QColor color, bool plus)
{
    // A filled disc of radius 6.5 with a minus stroke in the header's dark colour; plus adds the
    // vertical stroke.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, 6.5, 6.5);
    p.setPen(GlyphPen(kHeaderBottom, 2.0));
    p.drawLine(centre + QPointF(-3.2, 0), centre + QPointF(3.2, 0));
    if (plus)
        p.drawLine(centre + QPointF(0, -3.2), centre + QPointF(0, 3.2));
}

void GlyphAddFile(QPainter &p, const QRectF &r, QColor c)
{
    // The page is narrowed on the right and shortened at the bottom to make room for the badge
    // centred 4 pixels in from the box's bottom-right corner.
    DrawPage(p, r.adjusted(2, 0, -5, -2), c);
    DrawBadge(p, r.bottomRight() - QPointF(4, 4), c, true);
}

void DrawFolder(QPainter &p, const QRectF &r, QColor c)
{
    QPainterPath folder;
    folder.moveTo(r.left(), r.top() + 2);
    folder.lineTo(r.left() + r.width() * 0.38, r.top() + 2);
    folder.lineTo(r.left() + r.width() * 0.48, r.top() + 5);
    folder.lineTo(r.right(), r.top() + 5);
    folder.lineTo(r.right(), r.bottom());
    folder.lineTo(r.left(), r.bottom());
    folder.closeSubpath();
    p.setPen(GlyphPen(c));
    p.setBrush(Qt::NoBrush);
    p.drawPath(folder);
    p.drawLine(QPointF(r.left(), r.top() + 8), QPointF(r.right(), r.top() + 8));
}

void GlyphAddFolder(QPainter &p, const QRectF &r, QColor c)
{
    DrawFolder(p, r.adjusted(0, 2, -4, -4), c);
    DrawBadge(p, r.bottomRight() - QPointF(4, 4), c, true);
}

void GlyphRemoveSelected(QPainter &p, const QRectF &r, QColor c)
{
    p.setPen(GlyphPen(c));
    p.setBrush(Qt::NoBrush);
    // Three rows 6 pixels apart, starting 3 pixels below the top, each a 4-pixel square beside a
    // line, followed by a minus badge.
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.top() + 3 + i * 6;
        p.drawRect(QRectF(r.left() + 1, y - 2, 4, 4));
        p.drawLine(QPointF(r.left() + 8, y), QPointF(r.right() - 7, y));
    }
    DrawBadge(p, r.bottomRight() - QPointF(4, 4), c, false);
}

void GlyphRemoveAll(QPainter &p, const QRectF &r, QColor c)
{
    p.setPen(GlyphPen(c));
    p.setBrush(Qt::NoBrush);
    const QRectF can(r.left() + 4, r.top() + 5, r.width() - 8, r.height() - 6);
    p.drawLine(QPointF(r.left() + 1, r.top() + 4), QPointF(r.right() - 1, r.top() + 4));
    p.drawLine(QPointF(r.center().x() - 3, r.top() + 1), QPointF(r.center().x() + 3, r.top() + 1));
    QPainterPath body;
    body.moveTo(can.topLeft());
    body.lineTo(can.left() + 1.5, can.bottom());
    body.lineTo(can.right() - 1.5, can.bottom());
    body.lineTo(can.topRight());
    p.drawPath(body);
    for (qreal x : {can.center().x() - 3, can.center().x(), can.center().x() + 3})
        p.drawLine(QPointF(x, can.top() + 3), QPointF(x, can.bottom() - 3));
}

void GlyphHelp(QPainter &p, const QRectF &r, QColor c)
{
    p.setPen(GlyphPen(c));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.center(), r.width() / 2 - 1, r.height() / 2 - 1);
    // The question mark is 70% of the box height, truncated: 11 pixels for the 16-pixel Help
    // glyph.
    QFont f = CaptionFont(int(r.height() * 0.7));
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, "?");
}

void GlyphConvert(QPainter &p, const QRectF &r, QColor c)
{
    p.setPen(GlyphPen(c, 2.2));
    p.setBrush(Qt::NoBrush);
    const QPointF mid = r.center();
    // Angles are in sixteenths of a degree: the arc starts at 40° and sweeps 280°
    // counter-clockwise, leaving an 80° gap centred on the right side, where the triangular head
    // is drawn.
    p.drawArc(r.adjusted(1, 1, -1, -1), 40 * 16, 280 * 16);
    QPolygonF head({mid + QPointF(r.width() / 2 - 1, -r.height() / 2 + 1), mid + QPointF(r.width() / 2, -2),
                    mid + QPointF(r.width() / 2 - 6, -3)});
    // The brush is set only after the arc, so only the head is filled.
    p.setBrush(c);
    p.drawPolygon(head);
}

void GlyphConvertSelected(QPainter &p, const QRectF &r, QColor c)
{
    p.setPen(GlyphPen(c, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
    // A check mark inside the rounded square.
    p.drawPolyline(QPolygonF({QPointF(r.left() + 5, r.center().y()), QPointF(r.center().x() - 1, r.bottom() - 5),
                              QPointF(r.right() - 4, r.top() + 5)}));
}

// --- Buttons -----------------------------------------------------------------

enum class Look { Normal, Hover, Pressed };

struct ButtonStyle
{
    bool glass;      // a translucent button on the dark header band
    QColor top;      // filled buttons: gradient colours
    QColor bottom;
    // Corner radius of the body; the shine uses one less.
    int radius;
    QString family = "DejaVu Sans";
};

void PaintButtonBody(QPainter &p, const QRectF &r, const ButtonStyle &style, Look look)
{
    QPainterPath shape;
    shape.addRoundedRect(r, style.radius, style.radius);
    if (style.glass) {
        // Glass buttons: the white gradient runs from alpha 54 to 17 normally and from 90 to 35 on
        // hover (alpha + 20 and alpha / 2); pressed uses a dark gradient instead.
        const int alpha = look == Look::Hover ? 70 : 34;
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        if (look == Look::Pressed) {
            g.setColorAt(0, QColor(0, 0, 0, 70));
            g.setColorAt(1, QColor(0, 0, 0, 30));
        } else {
            g.setColorAt(0, QColor(255, 255, 255, alpha + 20));
            g.setColorAt(1, QColor(255, 255, 255, alpha / 2));
        }
        p.fillPath(shape, g);
        p.setPen(QPen(QColor(255, 255, 255, look == Look::Hover ? 190 : 110), 1));
        p.drawPath(shape);
        return;
    }
    // Filled buttons get a shadow 1.5 pixels lower, fainter when pressed; DrawButton leaves 3 rows
    // at the bottom for it instead of 1.
    QPainterPath shadow;
    shadow.addRoundedRect(r.translated(0, 1.5), style.radius, style.radius);
    p.fillPath(shadow, QColor(0x1a, 0x36, 0x5d, look == Look::Pressed ? 30 : 60));
    QColor top = style.top, bottom = style.bottom;
    if (look == Look::Hover) {
        top = top.lighter(112);
        bottom = bottom.lighter(112);
    } else if (look == Look::Pressed) {
        top = style.bottom.darker(110);
        bottom = style.top.darker(105);
    }
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(shape, g);
    p.setPen(QPen(style.bottom.darker(125), 1));
    p.drawPath(shape);
    QPainterPath shine;
    // The shine covers the upper half of the body, inset 1.5 pixels.
    shine.addRoundedRect(r.adjusted(1.5, 1.5, -1.5, -r.height() / 2), style.radius - 1, style.radius - 1);
    p.fillPath(shine, QColor(255, 255, 255, look == Look::Pressed ? 10 : 36));
}

constexpr qreal kGlyphGap = 6;
constexpr qreal kCaptionMargin = 12;

// The largest pixel size, up to the given one, at which the caption and its
// glyph fit into the width.
int FittingPixelSize(const QString &caption, qreal width, int pixelSize, const QString &family, qreal glyphSize)
{
    QFont font = CaptionFont(pixelSize, family);
    // Shrinks one pixel at a time while caption, glyph and gap exceed the width less the 12-pixel
    // margin, stopping at 8 pixels even if the caption is still too wide.
    while (QFontMetricsF(font).horizontalAdvance(caption) + glyphSize + kGlyphGap > width - kCaptionMargin
           && font.pixelSize() > 8)
        font.setPixelSize(font.pixelSize() - 1);
    return font.pixelSize();
}

// Centres the glyph and the caption in the button.
void PaintCaption(QPainter &p, const QRectF &r, const QString &caption, const QFont &font, const Glyph &glyph,
                  qreal glyphSize)
{
    // Without a glyph the gap is dropped and the caption alone is centred; e.g. a 20-pixel glyph,
    // a 6-pixel gap and 80 pixels of text total 106, which start 25 pixels into a 156-wide button.
    const qreal gap = glyph ? kGlyphGap : 0;
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(caption);
    const qreal total = (glyph ? glyphSize + gap : 0) + textWidth;
    qreal x = r.left() + (r.width() - total) / 2;
    const QColor ink = Qt::white;
    if (glyph) {
        glyph(p, QRectF(x, r.center().y() - glyphSize / 2, glyphSize, glyphSize), ink);
        x += glyphSize + gap;
    }
    p.setFont(font);
    // A translucent black copy drawn one pixel lower serves as a shadow under the white caption.
    p.setPen(QColor(0, 0, 0, 60));
    p.drawText(QRectF(x, r.top() + 1, textWidth + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
    p.setPen(ink);
    p.drawText(QRectF(x, r.top(), textWidth + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
}

QImage DrawButton(QSize size, const ButtonStyle &style, Look look, const QString &caption, int pixelSize,
                  const Glyph &glyph, qreal glyphSize)
{
    QImage image = NewImage(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The half-pixel offset puts 1-pixel strokes on pixel centres. Filled buttons lose 3 rows and
    // a pixel on each side, so the shadow shifted 1.5 pixels ends on the image's last row.
    QRectF r(0.5, 0.5, size.width() - 1, size.height() - (style.glass ? 1 : 3));
    if (!style.glass)
        r.adjust(1, 0, -1, 0);
    PaintButtonBody(p, r, style, look);
    // A pressed button's glyph and caption move down one pixel.
    const QRectF content = look == Look::Pressed ? r.translated(0, 1) : r;
    PaintCaption(p, content, caption, CaptionFont(pixelSize, style.family), glyph, glyphSize);
    return image;
}

bool DrawButtonSet(const QString &name, QSize size, const ButtonStyle &style, const QString &caption, int pixelSize,
                   const Glyph &glyph = {}, qreal glyphSize = 20)
{
    // Normal, hover and pressed images saved as name-normal.png, name-hover.png and
    // name-pressed.png; a failed save skips the remaining looks.
    return Save(DrawButton(size, style, Look::Normal, caption, pixelSize, glyph, glyphSize), name + "-normal.png")
        && Save(DrawButton(size, style, Look::Hover, caption, pixelSize, glyph, glyphSize), name + "-hover.png")
        && Save(DrawButton(size, style, Look::Pressed, caption, pixelSize, glyph, glyphSize), name + "-pressed.png");
}

bool DrawButtons()
{
    const ButtonStyle glass{true, {}, {}, 8, "DejaVu Sans Condensed"};
    const ButtonStyle green{false, QColor(0x48, 0xbb, 0x78), QColor(0x27, 0x80, 0x4f), 9};
    const ButtonStyle blue{false, QColor(0x42, 0x99, 0xe1), QColor(0x23, 0x63, 0xa8), 9};
    const ButtonStyle red{false, QColor(0xf0, 0x5e, 0x5e), QColor(0xc0, 0x2d, 0x2d), 6};
    // The four buttons of the header share the size that fits the longest caption.
    const int header = FittingPixelSize("Remove Selected", 156, 15, glass.family, 18);
    return DrawButtonSet("addfiles", {156, 44}, glass, "Add File(s)", header, GlyphAddFile, 18)
        && DrawButtonSet("addfolder", {156, 44}, glass, "Add Folder", header, GlyphAddFolder, 18)
        && DrawButtonSet("removeselected", {156, 44}, glass, "Remove Selected", header, GlyphRemoveSelected, 18)
        && DrawButtonSet("removeall", {138, 44}, glass, "Remove All", header, GlyphRemoveAll, 18)
        && DrawButtonSet("help", {77, 37}, glass, "Help", 13, GlyphHelp, 16)
        && DrawButtonSet("convertall", {144, 48}, green, "Convert All", 15, GlyphConvert, 18)
        && DrawButtonSet("convertselected", {186, 50}, blue, "Convert Selected", 15, GlyphConvertSelected, 18)
        && DrawButtonSet("stop", {39, 25}, red, "Stop", 11);
}

// --- Icon and fallback picture -------------------------------------------------

void PaintIcon(QPainter &p, const QRectF &r)
{
    // The drawing uses a 256-unit grid; translate and scale map it onto r, e.g. by 0.375 for the
    // 96-pixel rect in DrawFallback, and save and restore give the caller back its transform.
    p.save();
    p.translate(r.topLeft());
    p.scale(r.width() / 256.0, r.height() / 256.0);
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath tile;
    // A rounded tile inset 8 units on each side, filled with a vertical gradient.
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 52, 52);
    QLinearGradient g(0, 8, 0, 248);
    g.setColorAt(0, QColor(0x3b, 0x82, 0xd0));
    g.setColorAt(1, QColor(0x1a, 0x40, 0x75));
    p.fillPath(tile, g);

    // A book whose right page folds over, turning into a new page.
    QPainterPath left;
    // The left page spans from the spine at x = 128 out to x = 46; the right page mirrors it to x
    // = 210 but has its lower outer corner cut from (210, 150) to (172, 190), and the fold
    // triangle is drawn over that corner.
    left.moveTo(128, 78);
    left.cubicTo(104, 62, 72, 58, 46, 64);
    left.lineTo(46, 190);
    left.cubicTo(72, 184, 104, 188, 128, 204);
    left.closeSubpath();
    p.fillPath(left, QColor(0xf7, 0xfb, 0xff));

    QPainterPath right;
    right.moveTo(128, 78);
    right.cubicTo(152, 62, 184, 58, 210, 64);
    right.lineTo(210, 150);
    right.lineTo(172, 190);
    right.cubicTo(156, 192, 140, 196, 128, 204);
    right.closeSubpath();
    p.fillPath(right, QColor(0xdd, 0xec, 0xfa));

    QPainterPath fold;
    fold.moveTo(210, 150);
    fold.lineTo(172, 190);
    fold.lineTo(178, 154);
    fold.closeSubpath();
    p.fillPath(fold, QColor(0x9c, 0xd2, 0xf6));

    p.setPen(QPen(QColor(0x1c, 0x47, 0x7f, 150), 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        const qreal y = 98 + i * 22;
        p.drawLine(QPointF(62, y - 4 + i * 0.5), QPointF(112, y + 4));
        if (i < 3)
            p.drawLine(QPointF(144, y + 4), QPointF(194, y - 4 + i * 0.5));
    }
    p.setPen(QPen(QColor(0x14, 0x34, 0x5e, 120), 3));
    // The spine is drawn last, over the pages' inner edges.
    p.drawLine(QPointF(128, 80), QPointF(128, 202));
    p.restore();
}

// Each size is drawn on its own grid rather than scaled down from the largest.
bool DrawIconPng(int size, const QString &name)
{
    // The background stays transparent, so the tile's rounded corners stay clear.
    QImage icon = NewImage(size, size);
    { QPainter p(&icon); PaintIcon(p, QRectF(0, 0, size, size)); }
    return Save(icon, name);
}

bool DrawIconSvg()
{
    const QString path = gOutput + "/quillfold.svg";
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle("Quillfold");
    { QPainter p(&svg); PaintIcon(p, QRectF(0, 0, 256, 256)); }
    // Success is judged from the file: it must exist with a non-zero size once the painter's scope
    // has ended and the SVG has been written.
    if (QFileInfo(path).size() > 0)
        return true;
    std::fprintf(stderr, "draw-skin: cannot write %s\n", qPrintable(path));
    return false;
}

bool DrawIcon()
{
    // The 256-pixel PNG first, then 128 and 48, then the SVG; any failure skips the rest.
    return DrawIconPng(256, "quillfold.png") && DrawIconPng(128, "quillfold-128.png")
        && DrawIconPng(48, "quillfold-48.png") && DrawIconSvg();
}

bool DrawFallback()
{
    // A 245 by 456 white picture: the icon at 96 pixels starting at x = 74, about (245 − 96) / 2,
    // then the title, a subtitle, a rule, four check-marked points and a footer line.
    QImage image = NewImage(245, 456, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    PaintIcon(p, QRectF(74, 34, 96, 96));

    p.setPen(kHeaderBottom);
    p.setFont(CaptionFont(26));
    p.drawText(QRectF(0, 140, 245, 34), Qt::AlignCenter, "Quillfold");
    QFont plain("DejaVu Sans");
    plain.setPixelSize(13);
    p.setFont(plain);
    p.setPen(QColor(0x4a, 0x5d, 0x75));
    p.drawText(QRectF(0, 174, 245, 20), Qt::AlignCenter, "Kindle books to EPUB");

    p.fillRect(QRectF(30, 214, 185, 1), QColor(0xd6, 0xe4, 0xf2));

    const QStringList points = {"A whole shelf in one\nbatch", "Chapters and a table\nof contents",
                                "Results beside each book\nor in one folder", "Title, author and cover\nkept"};
    // Points start at y = 234; a two-line point moves down 48 pixels and a one-line point 32, so
    // the last of these four starts at 378 and its 40-pixel box ends at 418, above the footer at
    // 420.
    qreal y = 234;
    for (const QString &point : points) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x38, 0xa1, 0x69));
        // A green disc of radius 7, centred 8 pixels below the point's top, with a white check
        // mark inside it.
        p.drawEllipse(QPointF(38, y + 8), 7, 7);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(34.5, y + 8), QPointF(37, y + 10.5), QPointF(41.5, y + 5.5)}));
        p.setPen(QColor(0x2d, 0x37, 0x48));
        const QRectF box(54, y, 175, 40);
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop, point);
        y += point.contains('\n') ? 48 : 32;
    }

    p.setPen(QColor(0x71, 0x80, 0x96));
    plain.setPixelSize(11);
    p.setFont(plain);
    p.drawText(QRectF(0, 420, 245, 20), Qt::AlignCenter, "Inkvale");
    return Save(image, "adsfallback.png");
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the program run without a display; it has to be set before
    // QGuiApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exactly one argument, the output folder, is accepted; anything else exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    gOutput = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(gOutput)) {
        std::fprintf(stderr, "draw-skin: cannot create %s\n", argv[1]);
        return 1;
    }
    // The steps run in order and stop at the first failure, so exit code 1 can leave only some
    // images written.
    return DrawBackgrounds() && DrawButtons() && DrawIcon() && DrawFallback() ? 0 : 1;
}
