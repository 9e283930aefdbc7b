#!/usr/bin/env python3
"""Writes a multi-page TIFF of small blank bilevel pages, one of them damaged (its strip lies past the end of
the file), for the tests of how the main job counts and reads pages.

    make-many-pages.py OUT.tif PAGES DAMAGED_PAGE
"""
import struct
import sys

WIDTH = HEIGHT = 64
ROW_BYTES = WIDTH // 8


def page_ifd(strip_offset, resolution_offset, next_ifd):
    entries = [
        (256, 3, 1, WIDTH),            # ImageWidth
        (257, 3, 1, HEIGHT),           # ImageLength
        (258, 3, 1, 1),                # BitsPerSample
        (259, 3, 1, 1),                # Compression: none
        (262, 3, 1, 0),                # PhotometricInterpretation: white is zero
        (273, 4, 1, strip_offset),     # StripOffsets
        (278, 3, 1, HEIGHT),           # RowsPerStrip
        (279, 4, 1, ROW_BYTES * HEIGHT),  # StripByteCounts
        (282, 5, 1, resolution_offset),   # XResolution
        (283, 5, 1, resolution_offset),   # YResolution
        (296, 3, 1, 2),                # ResolutionUnit: inch
    ]
    out = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        packed = struct.pack("<H", value) + b"\0\0" if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + packed
    return out + struct.pack("<I", next_ifd)


def main():
    path, pages, damaged = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    ifd_size = 2 + 11 * 12 + 4
    block = ROW_BYTES * HEIGHT + 8 + ifd_size  # strip, resolution, directory
    data = bytearray(b"II*\0" + struct.pack("<I", 8 + ROW_BYTES * HEIGHT + 8))
    for page in range(1, pages + 1):
        start = len(data)
        strip = start if page != damaged else 0x7FFFFF00
        resolution = start + ROW_BYTES * HEIGHT
        next_ifd = start + block + ROW_BYTES * HEIGHT + 8 if page < pages else 0
        data += bytes(ROW_BYTES * HEIGHT) + struct.pack("<II", 300, 1)
        data += page_ifd(strip, resolution, next_ifd)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
