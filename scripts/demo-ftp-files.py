#!/usr/bin/env python3
"""Gives every document of the demo database that has no file on the demo FTP server a small
sample one: a picture for a ".png" name (a Word document shows it), a line of text otherwise.

    demo-ftp-files.py DATABASE.sqlite FTP_FOLDER

A file already there stays as it is.
"""
import os
import sqlite3
import struct
import sys
import zlib


def png(width, height, colour_at):
    """An RGB picture, colour_at(x, y) giving each pixel's (r, g, b)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(colour_at(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def lanterns(width=480, height=270):
    """Two red lanterns with golden rims on a warm background: the holiday notice's picture."""
    centres = [(width // 3, height // 2 + 10), (2 * width // 3, height // 2 + 10)]
    rx, ry = width // 9, height // 5

    def colour_at(x, y):
        for cx, cy in centres:
            d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
            if d <= 1.0:
                if d > 0.8 or abs(x - cx) < 2:
                    return (232, 180, 40)
                return (200 - int(60 * d), 20, 24)
            if abs(x - cx) < 2 and cy - ry - 40 < y < cy - ry:
                return (232, 180, 40)  # the cord
            if cy + ry < y < cy + ry + 30 and abs(x - cx) < 12 and (x - cx) % 4 == 0:
                return (232, 180, 40)  # the tassel
        shade = 255 - y * 40 // height
        return (shade, shade - 30, shade - 90)

    return png(width, height, colour_at)


def main(database, folder):
    os.makedirs(folder, exist_ok=True)
    rows = sqlite3.connect(database).execute("SELECT iNo, vFileName, vTopic FROM Doc_FTP").fetchall()
    for number, name, topic in rows:
        base = os.path.basename((name or "").replace("\\", "/"))
        if not base:
            continue
        path = os.path.join(folder, "%d_%s" % (number, base))
        if os.path.exists(path):
            continue
        if base.lower().endswith(".png"):
            with open(path, "wb") as f:
                f.write(lanterns())
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write("演示文档：%s\n" % (topic or base))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
