#!/usr/bin/env python3
"""Draws the viewer's 16x16 icons (one GIF per name in ICONS) into this folder.

Run it again after changing the table; the GIFs are kept beside it so the build needs no Python.
"""
import pathlib
import struct

SIZE = 16
# Palette: 0 transparent background, 1 outline, 2 fill, 3 light fill, 4 white, 5-7 spare.
OUTLINE = (64, 64, 64)
WHITE = (255, 255, 255)

# name: (shape, fill colour)
ICONS = {
    "model.gif": ("cube", (70, 110, 200)),
    "folder_closed.gif": ("folder", (230, 190, 70)),
    "package.gif": ("folder", (200, 160, 110)),
    "class.gif": ("box", (250, 220, 120)),
    "interf.gif": ("circle", (180, 220, 250)),
    "actor.gif": ("person", (120, 120, 120)),
    "capsule.gif": ("box", (250, 150, 120)),
    "protocol.gif": ("box", (150, 210, 150)),
    "usecase.gif": ("ellipse", (250, 240, 170)),
    "component.gif": ("component", (170, 200, 230)),
    "processor.gif": ("cube", (160, 160, 200)),
    "device.gif": ("cube", (190, 190, 190)),
    "signal_in.gif": ("arrow_right", (90, 160, 90)),
    "signal_out.gif": ("arrow_left", (200, 110, 80)),
    "clsdiag.gif": ("diagram", (250, 220, 120)),
    "ucdiag.gif": ("diagram", (250, 240, 170)),
    "compdiag.gif": ("diagram", (170, 200, 230)),
    "depdiag.gif": ("diagram", (160, 160, 200)),
    "stddiag.gif": ("diagram", (200, 230, 200)),
    "seqdiag.gif": ("diagram", (220, 200, 240)),
    "colldiag.gif": ("diagram", (240, 200, 220)),
    "activitydiagram.gif": ("diagram", (200, 240, 240)),
    "structure_diagram.gif": ("diagram", (250, 150, 120)),
    "analysismodel.gif": ("folder", (170, 220, 200)),
    "analysisstate.gif": ("rounded", (200, 230, 200)),
    "analysisactivity.gif": ("rounded", (200, 240, 240)),
    "analysisobject.gif": ("box", (230, 230, 230)),
    "swimlane.gif": ("lanes", (210, 210, 250)),
    "startstate.gif": ("dot", (30, 30, 30)),
    "endstate.gif": ("bullseye", (30, 30, 30)),
    "doc.gif": ("page", (245, 245, 245)),
    "url.gif": ("globe", (110, 170, 230)),
    "pub.gif": ("diamond", (80, 170, 80)),
    "prot.gif": ("diamond", (230, 190, 60)),
    "priv.gif": ("diamond", (210, 70, 60)),
    "impl.gif": ("diamond", (150, 150, 150)),
    "attrpub.gif": ("small_box", (80, 170, 80)),
    "attrprot.gif": ("small_box", (230, 190, 60)),
    "attrpriv.gif": ("small_box", (210, 70, 60)),
    "attrimpl.gif": ("small_box", (150, 150, 150)),
    "operpub.gif": ("small_circle", (80, 170, 80)),
    "operprot.gif": ("small_circle", (230, 190, 60)),
    "operpriv.gif": ("small_circle", (210, 70, 60)),
    "operimpl.gif": ("small_circle", (150, 150, 150)),
}


def lighter(colour):
    return tuple(min(255, c + (255 - c) // 2) for c in colour)


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def draw(shape):
    """Gives 16 rows of 16 palette indices."""
    px = [[0] * SIZE for _ in range(SIZE)]

    def rect(x0, y0, x1, y1, fill=2):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                px[y][x] = 1 if edge else fill

    def ellipse(cx, cy, rx, ry, fill=2):
        for y in range(SIZE):
            for x in range(SIZE):
                if inside_ellipse(x, y, cx, cy, rx, ry):
                    edge = not inside_ellipse(x, y, cx, cy, rx - 1, ry - 1)
                    px[y][x] = 1 if edge else fill

    if shape == "box":
        rect(2, 2, 13, 13)
        for x in range(3, 13):
            px[5][x] = 1
    elif shape == "small_box":
        rect(4, 4, 11, 11)
    elif shape == "rounded":
        rect(1, 3, 14, 12)
        for x, y in ((1, 3), (14, 3), (1, 12), (14, 12)):
            px[y][x] = 0
    elif shape in ("circle", "small_circle"):
        r = 6.5 if shape == "circle" else 4.5
        ellipse(7.5, 7.5, r, r)
    elif shape == "ellipse":
        ellipse(7.5, 7.5, 7.5, 5)
    elif shape == "dot":
        ellipse(7.5, 7.5, 5, 5, fill=1)
    elif shape == "bullseye":
        ellipse(7.5, 7.5, 7, 7, fill=4)
        ellipse(7.5, 7.5, 4, 4, fill=1)
    elif shape == "globe":
        ellipse(7.5, 7.5, 7, 7)
        for i in range(1, 15):
            px[i][7] = px[7][i] = 1
    elif shape == "diamond":
        for y in range(SIZE):
            for x in range(SIZE):
                d = abs(x - 7.5) + abs(y - 7.5)
                if d <= 6.5:
                    px[y][x] = 1 if d > 5.5 else 2
    elif shape == "folder":
        rect(1, 3, 6, 5)
        rect(1, 5, 14, 13)
    elif shape == "page":
        rect(3, 1, 12, 14, fill=4)
        for y in (4, 6, 8, 10):
            for x in range(5, 11):
                px[y][x] = 1
    elif shape == "cube":
        rect(1, 4, 11, 14)
        for i in range(4):
            px[3 - i][2 + i] = 1
            px[3 - i][12 + i] = 1
        for x in range(5, 16):
            px[0][x] = 1
        for y in range(0, 11):
            px[y][15] = 1
        for y in range(1, 4):
            for x in range(6 - (4 - y), 15 - (4 - y) + 1):
                if px[y][x] == 0:
                    px[y][x] = 3
    elif shape == "component":
        rect(4, 1, 14, 14)
        rect(1, 3, 6, 5)
        rect(1, 9, 6, 11)
    elif shape == "person":
        ellipse(7.5, 3, 2.5, 2.5)
        for y in range(6, 11):
            px[y][7] = px[y][8] = 1
        for x in range(3, 13):
            px[7][x] = 1
        for i in range(5):
            px[11 + i][6 - i // 2 * 1 - (i > 2)] = 1
            px[11 + i][9 + i // 2 + (i > 2)] = 1
    elif shape in ("arrow_right", "arrow_left"):
        for y in range(SIZE):
            for x in range(SIZE):
                if 6 <= y <= 9 and 1 <= x <= 9 or (x >= 9 and abs(y - 7.5) <= 14 - x):
                    px[y][x] = 2
        if shape == "arrow_left":
            px = [list(reversed(row)) for row in px]
    elif shape == "diagram":
        rect(0, 1, 15, 14, fill=4)
        rect(2, 3, 6, 6)
        rect(9, 9, 13, 12)
        for i in range(4, 11):
            px[i][i] = 1 if px[i][i] in (0, 4) else px[i][i]
    elif shape == "lanes":
        rect(1, 1, 14, 14, fill=3)
        for y in range(1, 15):
            px[y][5] = px[y][10] = 1
    else:
        raise ValueError(shape)
    return px


def lzw_uncompressed(pixels, min_code_size):
    """LZW data that a decoder reads as the plain pixel codes: a clear code keeps the table from
    growing past the first code width."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    width = min_code_size + 1
    run = (1 << min_code_size) - 2
    codes = []
    for i, p in enumerate(pixels):
        if i % run == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    bits, nbits, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def gif(shape, colour):
    palette = [WHITE, OUTLINE, colour, lighter(colour), WHITE, WHITE, WHITE, WHITE]
    rows = draw(shape)
    pixels = [p for row in rows for p in row]
    data = b"GIF89a" + struct.pack("<HHBBB", SIZE, SIZE, 0xF2, 0, 0)
    data += b"".join(bytes(c) for c in palette)
    data += b"\x21\xF9\x04\x01\x00\x00\x00\x00"  # graphic control: colour 0 is transparent
    data += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    data += lzw_uncompressed(pixels, 3)
    return data + b"\x3B"


if __name__ == "__main__":
    here = pathlib.Path(__file__).resolve().parent
    for name, (shape, colour) in ICONS.items():
        (here / name).write_bytes(gif(shape, colour))
