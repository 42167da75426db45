#!/usr/bin/env python3
"""Writes the six factory default images under resources/images/.

The identity is the maker's placeholder (vendor 0xF7E1, "Vostrel"); change it here and rerun
when a product gets its real identity. The images are committed, so a build never runs this.
"""
import pathlib

VENDOR_ID = 0xF7E1
OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "images"


def usb_record(format_word, pid, size=128):
    """A USB configuration record at byte 0 with length byte 115."""
    length = 115
    rec = bytearray(b"\x00" * size)
    rec[0:2] = format_word.to_bytes(2, "big")
    rec[2:4] = VENDOR_ID.to_bytes(2, "big")
    rec[4:6] = pid.to_bytes(2, "big")
    rec[6] = 0x81  # max LUN chosen, inquiry mode chosen
    rec[7] = 0x10  # inquiry string mode 1
    rec[8] = length
    area = bytearray()
    for text in (b"Vostrel", b"Vostrel Card Reader", b"000000000001"):
        area += bytes([len(text) + 2, 0x03]) + text
    n = length - 37
    rec[9:9 + n] = area.ljust(n, b"\x00")
    rec[length - 28:length - 20] = b"Vostrel".ljust(8)
    rec[length - 20:length - 4] = b"Card Reader".ljust(16)
    rec[length - 4:length] = b"2.04"
    for offset, value in ((0, 0x01), (1, 0x00), (2, 0x00), (6, 0x00), (10, 0x00)):
        rec[length + offset] = value
    return bytes(rec)


def efuse_usb(pid):
    img = bytearray(b"\xff" * 16)
    img[0:2] = VENDOR_ID.to_bytes(2, "little")
    img[2:4] = pid.to_bytes(2, "little")
    return bytes(img)


def efuse_pcie(pid):
    img = bytearray(b"\xff" * 8)
    img[1:3] = VENDOR_ID.to_bytes(2, "little")
    img[3:5] = pid.to_bytes(2, "little")
    return bytes(img)


def eeprom_pcie(pid):
    img = bytearray(b"\xff" * 128)
    img[0:4] = bytes([0x0C, 0x00, 0x0C, 0xAA])
    values = [VENDOR_ID & 0xFF, VENDOR_ID >> 8, pid & 0xFF, pid >> 8]
    for index, value in enumerate(values):
        # Each entry: data byte, then the register it goes to (little endian) and a terminator.
        img[4 + 4 * index:8 + 4 * index] = bytes([value, 0x2C + index, 0x00, 0x00])
    return bytes(img)


IMAGES = {
    2182: efuse_usb(0x3210),
    2183: efuse_usb(0x3211),
    2209: efuse_pcie(0x3400),
    2381: usb_record(0x0807, 0x3100),
    2382: usb_record(0x100A, 0x3300),
    2409: eeprom_pcie(0x3401),
}

if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    for image_id, data in IMAGES.items():
        (OUT / f"{image_id}.bin").write_bytes(data)
