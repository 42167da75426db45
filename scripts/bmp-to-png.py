#!/usr/bin/env python3
"""Converts an uncompressed 24- or 32-bit BMP file (what wxMSW saves) into an RGB PNG file.

The Windows build of the toolkit has no PNG encoder (its source package lacks libpng), so the
screenshot taken under wine comes as BMP and becomes PNG here, with the standard library only.
Usage: bmp-to-png.py <in.bmp> <out.png>
"""
import struct
import sys
import zlib


def read_bmp(data):
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    _, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if bits not in (24, 32) or compression not in (0, 3):
        raise ValueError(f"unsupported BMP: {bits} bits, compression {compression}")
    top_down = height < 0
    height = abs(height)
    step = bits // 8
    stride = (width * step + 3) // 4 * 4
    rows = []
    for y in range(height):
        start = offset + y * stride
        row = bytearray()
        for x in range(width):
            b, g, r = data[start + x * step:start + x * step + 3]
            row += bytes((r, g, b))
        rows.append(bytes(row))
    if not top_down:
        rows.reverse()
    return width, height, rows


def png(width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: bmp-to-png.py <in.bmp> <out.png>")
    with open(sys.argv[1], "rb") as source:
        width, height, rows = read_bmp(source.read())
    with open(sys.argv[2], "wb") as target:
        target.write(png(width, height, rows))


if __name__ == "__main__":
    main()
