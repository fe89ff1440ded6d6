# Draws the fixture books' pictures: a JPEG photograph, a JPEG cover, a GIF
# chart and a GIF with a transparent ground. Run by make-fixtures through
# calibre-debug, whose Qt writes the JPEGs; the GIFs are encoded here because
# Qt has no GIF writer.
import os
import struct
import sys

from qt.core import QColor, QFont, QGuiApplication, QImage, QPainter, Qt


def gif(path, width, height, palette, pixel, transparent=None):
    """Writes a GIF without real compression: 8-bit codes, a clear code before the table grows."""
    colours = palette + [(0, 0, 0)] * (128 - len(palette))
    out = bytearray(b'GIF89a')
    out += struct.pack('<HHBBB', width, height, 0xF6, 0, 0)
    for r, g, b in colours:
        out += bytes((r, g, b))
    if transparent is not None:
        out += bytes((0x21, 0xF9, 4, 1, 0, 0, transparent, 0))
    out += b'\x2c' + struct.pack('<HHHHB', 0, 0, width, height, 0)
    out += bytes((7,))
    codes = []
    pixels = [pixel(x, y) for y in range(height) for x in range(width)]
    for i in range(0, len(pixels), 120):
        codes.append(128)
        codes.extend(pixels[i:i + 120])
    codes.append(129)
    data = bytes(codes)  # every code is 8 bits wide, so bytes are codes
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes((len(chunk),)) + chunk
    out += b'\x00\x3b'
    with open(path, 'wb') as f:
        f.write(out)


def chart(x, y):
    if 10 <= x < 20 and y >= 60 - 40:
        return 1
    if 30 <= x < 40 and y >= 60 - 25:
        return 2
    if 50 <= x < 60 and y >= 60 - 50:
        return 3
    return 0


def lighthouse(x, y):
    if 35 <= x < 45 and 10 <= y < 60:
        return 1 if (y // 8) % 2 == 0 else 2
    if 30 <= x < 50 and 5 <= y < 10:
        return 3
    return 0


def jpeg(path, width, height, draw):
    image = QImage(width, height, QImage.Format.Format_RGB32)
    painter = QPainter(image)
    draw(painter, width, height)
    painter.end()
    image.save(path, 'JPEG', 80)


def photo(painter, width, height):
    for y in range(height):
        painter.setPen(QColor(40 + y, 80 + y, 160))
        painter.drawLine(0, y, width, y)
    painter.fillRect(0, height * 2 // 3, width, height, QColor(90, 70, 50))


def cover(painter, width, height):
    painter.fillRect(0, 0, width, height, QColor(30, 60, 90))
    painter.setPen(QColor(250, 240, 200))
    font = QFont('DejaVu Serif')
    font.setPixelSize(28)
    painter.setFont(font)
    painter.drawText(0, 0, width, height, Qt.AlignmentFlag.AlignCenter, 'Pictures\nof the\nCoast')


os.environ.setdefault('QT_QPA_PLATFORM', 'offscreen')
app = QGuiApplication([])
folder = sys.argv[-1]
jpeg(folder + '/photo.jpg', 120, 80, photo)
jpeg(folder + '/cover.jpg', 200, 300, cover)
gif(folder + '/chart.gif', 70, 60, [(255, 255, 255), (200, 30, 30), (30, 160, 30), (30, 30, 200)], chart)
gif(folder + '/lighthouse.gif', 80, 70, [(0, 0, 0), (220, 20, 20), (250, 250, 250), (40, 40, 40)], lighthouse, transparent=0)
