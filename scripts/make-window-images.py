#!/usr/bin/env python3
"""Draws the operator window's icons and the skinned button's bitmap under resources/window/.

Icon 128 belongs to the about box (and, at the usual sizes under packaging/icons/, to the desktop
menu), icons 131 to 134 are the window icons of the four storage
kinds (131 + storage kind), bitmap 320 is the skin of the ">" button. Each is written as PNG,
which the Linux build embeds, and as ICO or BMP, which the Windows build takes from its resource
file (resources/window/window.rc.in), the native way there. Everything is drawn here
from rectangles and a tiny pixel font, so the pictures are ours. The files are committed, so a
build never runs this; rerun it after changing a drawing.
"""
import pathlib
import struct
import zlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "window"
APP_ICONS = OUT.parent.parent / "packaging" / "icons"
APP_ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)

# A 3x5 pixel font for the few letters the icons carry.
GLYPHS = {
    "E": ["###", "#..", "##.", "#..", "###"],
    "F": ["###", "#..", "##.", "#..", "#.."],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "S": [".##", "#..", ".#.", "..#", "##."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
}


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, colour)

    def rounded(self, x0, y0, x1, y1, radius, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                dx = max(x0 + radius - x - 0.5, 0, x - (x1 - radius) + 0.5)
                dy = max(y0 + radius - y - 0.5, 0, y - (y1 - radius) + 0.5)
                if dx * dx + dy * dy <= radius * radius:
                    self.put(x, y, colour)

    def text(self, x, y, letters, scale, colour):
        for letter in letters:
            for row, line in enumerate(GLYPHS[letter]):
                for column, cell in enumerate(line):
                    if cell == "#":
                        self.rect(x + column * scale, y + row * scale,
                                  x + (column + 1) * scale, y + (row + 1) * scale, colour)
            x += 4 * scale

    def png(self):
        raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row)
                       for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

    def bottom_up_rows(self):
        return list(reversed(self.pixels))

    def icon_image(self):
        """One 32-bit image of an icon file, with its AND mask: the form every Windows reads."""
        xor = b"".join(struct.pack("BBBB", b, g, r, a) for row in self.bottom_up_rows()
                       for (r, g, b, a) in row)
        mask_stride = ((self.width + 31) // 32) * 4
        mask = b""
        for row in self.bottom_up_rows():
            bits = bytearray(mask_stride)
            for x, (_, _, _, a) in enumerate(row):
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(bits)
        header = struct.pack("<IiiHHIIiiII", 40, self.width, self.height * 2, 1, 32, 0,
                             len(xor) + len(mask), 0, 0, 0, 0)
        return header + xor + mask

    def bmp(self):
        """A 24-bit bitmap file; the skin is opaque."""
        stride = (self.width * 3 + 3) // 4 * 4
        rows = b""
        for row in self.bottom_up_rows():
            line = b"".join(struct.pack("BBB", b, g, r) for (r, g, b, _) in row)
            rows += line + b"\x00" * (stride - len(line))
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(rows),
                           2835, 2835, 0, 0)
        offset = 14 + len(info)
        return struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset) + info + rows


def ico(*canvases):
    """An icon file holding one image per canvas (Windows picks the size it needs)."""
    # The 256-pixel image as PNG, as Windows keeps it since Vista; the small ones as bitmaps.
    images = [canvas.png() if canvas.width >= 256 else canvas.icon_image() for canvas in canvases]
    offset = 6 + 16 * len(images)
    out = struct.pack("<HHH", 0, 1, len(images))
    for canvas, image in zip(canvases, images):
        out += struct.pack("<BBBBHHII", canvas.width % 256, canvas.height % 256, 0, 0, 1, 32,
                           len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def shade(colour, factor):
    return tuple(min(255, int(c * factor)) for c in colour[:3]) + (255,)


def kind_icon(colour, letters):
    """A card reader in the kind's colour: a card half inserted into the slot, the kind below."""
    icon = Canvas(32, 32)
    icon.rounded(1, 1, 31, 31, 6, shade(colour, 0.7))
    icon.rounded(2, 2, 30, 30, 5, colour)
    icon.rect(6, 4, 26, 13, (250, 250, 250, 255))       # the card
    icon.rect(20, 4, 26, 7, shade(colour, 1.35))        # its contacts
    icon.rect(4, 12, 28, 15, (40, 44, 52, 255))         # the slot
    icon.text(16 - (len(letters) * 8 - 2) // 2, 18, letters, 2, (255, 255, 255, 255))
    return icon


def about_icon(size=32):
    """The program's own icon: a white "T" on a teal tile; drawn at 32 pixels, scaled by whole
    factors of its parts so every size stays sharp."""
    f = size / 32
    icon = Canvas(size, size)
    teal = (22, 120, 128, 255)
    edge = max(1, round(f))
    icon.rounded(edge, edge, size - edge, size - edge, round(8 * f), shade(teal, 0.7))
    icon.rounded(2 * edge, 2 * edge, size - 2 * edge, size - 2 * edge, round(7 * f), teal)
    scale = max(1, round(4 * f))
    icon.text((size - 3 * scale) // 2, round(6 * f), "T", scale, (255, 255, 255, 255))
    return icon


def skin_bitmap():
    """A steel-blue gradient with a light top line and a darker frame, stretched to the button."""
    skin = Canvas(24, 24)
    top, bottom = (214, 226, 240), (150, 172, 200)
    for y in range(24):
        t = y / 23
        colour = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
        skin.rect(0, y, 24, y + 1, colour)
    skin.rect(1, 1, 23, 2, (245, 248, 252, 255))
    for x in range(24):
        skin.put(x, 0, (96, 112, 136, 255))
        skin.put(x, 23, (96, 112, 136, 255))
    for y in range(24):
        skin.put(0, y, (96, 112, 136, 255))
        skin.put(23, y, (96, 112, 136, 255))
    return skin


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    kinds = {131: ((214, 110, 32), "EF"), 132: ((40, 96, 176), "FL"),
             133: ((40, 140, 84), "EE"), 134: ((128, 72, 160), "SF")}
    for resource, (colour, letters) in kinds.items():
        icon = kind_icon(colour + (255,), letters)
        (OUT / f"icon{resource}.png").write_bytes(icon.png())
        (OUT / f"icon{resource}.ico").write_bytes(ico(icon))
    (OUT / "icon128.png").write_bytes(about_icon().png())
    # Icon 128 is the first of the Windows program, so Explorer shows it at every size it uses.
    (OUT / "icon128.ico").write_bytes(ico(*(about_icon(size) for size in (16, 32, 48, 256))))
    # The desktop menu's icon at the sizes of the hicolor theme.
    APP_ICONS.mkdir(parents=True, exist_ok=True)
    for size in APP_ICON_SIZES:
        (APP_ICONS / f"{size}x{size}.png").write_bytes(about_icon(size).png())
    skin = skin_bitmap()
    (OUT / "bitmap320.png").write_bytes(skin.png())
    (OUT / "bitmap320.bmp").write_bytes(skin.bmp())


if __name__ == "__main__":
    main()
