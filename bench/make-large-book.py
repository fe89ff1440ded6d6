#!/usr/bin/env python3
"""Writes a large Kindle book (MOBI 6, uncompressed) for the pipeline benchmark.

usage: make-large-book.py OUTPUT.azw [CHAPTERS]
       make-large-book.py --dictionary OUTPUT.azw ENTRIES

The book has a cover, a chapter heading per chapter (the converter turns the
headings into the table of contents), several pages of text per chapter and a
picture every few pages, taken from the test fixtures' own pictures.

The dictionary is made like real ones that trouble renderers: a bold element
opened in its title is never closed, so a browser holds every entry inside
it, and each of its short entries starts with a page break of its own. One
entry carries a script, an event handler and a "javascript:" link that would
write "SCRIPT RAN" over the page if they ran.
"""
import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.join(HERE, '..', 'tests', 'data', 'books', 'src')
RECORD_SIZE = 4096

WORDS = ('harbour island ferry morning lantern village baker shutters road stone wall '
         'compass pencil patience contour scale paper ground garden library kitchen stove '
         'window evening river bridge market letter journey winter summer mountain valley').split()


def paragraph(seed, length):
    words = [WORDS[(seed * 7 + i * 13 + i * i) % len(WORDS)] for i in range(length)]
    words[0] = words[0].capitalize()
    return ' '.join(words) + '.'


def book_html(chapters):
    parts = ['<html><head><guide></guide></head><body>']
    for chapter in range(1, chapters + 1):
        parts.append('<h2>Chapter %d: The %s</h2>' % (chapter, WORDS[chapter % len(WORDS)].capitalize()))
        for page in range(6):
            for line in range(5):
                parts.append('<p>%s</p>' % paragraph(chapter * 31 + page * 5 + line, 60))
            if page % 3 == 2:
                parts.append('<p><img recindex="%05d"/></p>' % (2 + (chapter + page) % 2))
        parts.append('<mbp:pagebreak/>')
    parts.append('</body></html>')
    return ''.join(parts).encode('utf-8')


def dictionary_html(entries):
    parts = ['<html><head><guide></guide></head><body><b>A Dictionary of Harbour Words<p>Compiled for testing.</p>']
    for entry in range(1, entries + 1):
        word = '%s%d' % (WORDS[entry % len(WORDS)], entry)
        parts.append('<mbp:pagebreak/><div><a onclick="document.body.innerHTML=\'SCRIPT RAN\'"><b>%s</b></a> '
                     '<i>n.</i> %s</div>' % (word, paragraph(entry, 24 + entry % 17)))
        if entry == entries // 2:
            parts.append('<script>document.body.innerHTML = "SCRIPT RAN";</script>'
                         '<p><a href="javascript:document.body.innerHTML=\'SCRIPT RAN\'">See also harbour.</a></p>')
    parts.append('</body></html>')
    return ''.join(parts).encode('utf-8')


def exth(records):
    body = b''.join(struct.pack('>II', kind, len(data) + 8) + data for kind, data in records)
    header = b'EXTH' + struct.pack('>II', 12 + len(body), len(records))
    padding = (4 - len(body) % 4) % 4
    return header + body + b'\0' * padding


def record0(text_length, text_records, first_image, last_content, title):
    name = title.encode('utf-8')
    facts = [(100, b'Quillfold Benchmark'), (106, b'2024-01-15T00:00:00+00:00')]
    if last_content >= first_image:
        facts.append((201, struct.pack('>I', 0)))  # the first picture is the cover
    extended = exth(facts + [(503, name), (524, b'en')])
    header_length = 232
    full_name_offset = 16 + header_length + len(extended)
    palmdoc = struct.pack('>HHIHHHH', 1, 0, text_length, text_records, RECORD_SIZE, 0, 0)
    mobi = b'MOBI' + struct.pack('>IIII I', header_length, 2, 65001, 0x51464C44, 6)
    mobi += b'\xff' * 40                                   # index fields
    mobi += struct.pack('>IIIIIIII', first_image, full_name_offset, len(name), 9, 0, 0, 6, first_image)
    mobi += struct.pack('>IIII', 0, 0, 0, 0)               # no huffman tables
    mobi += struct.pack('>I', 0x40)                        # an EXTH header follows
    mobi += b'\0' * 32
    mobi += struct.pack('>IIIII', 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0)  # no DRM
    mobi += b'\0' * 8
    mobi += struct.pack('>HHI', 1, last_content, 1)
    mobi += struct.pack('>IIII', 0xFFFFFFFF, 0, 0xFFFFFFFF, 0)      # no FCIS, no FLIS
    mobi += b'\0' * 8
    mobi += struct.pack('>IIIIII', 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF)
    record = palmdoc + mobi[:header_length] + extended + name
    return record + b'\0' * (4 - len(record) % 4 + 4)


def main():
    if sys.argv[1] == '--dictionary':
        output = sys.argv[2]
        title = 'A Dictionary of Harbour Words'
        text = dictionary_html(int(sys.argv[3]))
        pictures = []
    else:
        output = sys.argv[1]
        chapters = int(sys.argv[2]) if len(sys.argv) > 2 else 120
        title = 'The Long Benchmark Voyage'
        text = book_html(chapters)
        pictures = []
        for name in ('cover.jpg', 'photo.jpg', 'chart.gif'):
            with open(os.path.join(PICTURES, name), 'rb') as f:
                pictures.append(f.read())
    text_records = [text[i:i + RECORD_SIZE] for i in range(0, len(text), RECORD_SIZE)]
    first_image = 1 + len(text_records)
    last_content = first_image + len(pictures) - 1
    records = [record0(len(text), len(text_records), first_image, last_content, title)]
    records += text_records + pictures + [b'\xe9\x8e\r\n']

    now = int(time.time()) + 2082844800
    header = title.encode('ascii')[:31].ljust(32, b'\0')
    header += struct.pack('>HHIIIIII', 0, 0, now, now, 0, 0, 0, 0)
    header += b'BOOKMOBI' + struct.pack('>IIH', 2 * len(records) - 1, 0, len(records))
    offset = len(header) + 8 * len(records) + 2
    entries = b''
    for index, record in enumerate(records):
        entries += struct.pack('>II', offset, 2 * index)
        offset += len(record)
    with open(output, 'wb') as f:
        f.write(header + entries + b'\0\0' + b''.join(records))


if __name__ == '__main__':
    main()
