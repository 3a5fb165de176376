#!/usr/bin/env python3
"""The two shapes of duplicates that a big group makes, for bench_Duplicates --corpus.

  make-dup-shapes.py many DIR   500 files of 4 MiB, each differing from the others by 2 bytes mid-file
  make-dup-shapes.py huge DIR   3 files of 2 GiB: two identical, the third differing by one byte mid-file
  make-dup-shapes.py group DIR  200 files of 8 MiB: 100 identical, the others each of its own content
  make-dup-shapes.py gig DIR    3 files of 1 GiB: two identical, the third differing by one byte mid-file
  make-dup-shapes.py crowd DIR  400 files of 4 MiB sharing head and tail: 300 identical, 50 differing
                                from them mid-file and 50 differing only past the middle, each its own way

Writes only into DIR, which must not exist yet.
"""
import os
import sys

MiB = 1 << 20


def many(folder):
    base = bytearray(os.urandom(4 * MiB))
    for i in range(500):
        data = base[:]
        data[2 * MiB] = i & 0xFF
        data[2 * MiB + 1] = i >> 8
        with open(os.path.join(folder, "f%03d.bin" % i), "wb") as out:
            out.write(data)


def group(folder):
    base = os.urandom(8 * MiB)
    for i in range(200):
        with open(os.path.join(folder, "g%03d.bin" % i), "wb") as out:
            out.write(base if i < 100 else os.urandom(8 * MiB))


def crowd(folder):
    base = bytes(os.urandom(4 * MiB))
    for i in range(400):
        data = bytearray(base)
        if 300 <= i < 350:  # told apart by the middle
            data[2 * MiB + 1000] ^= 1 + (i & 0x7F)
            data[2 * MiB + 1001] ^= 1 + (i >> 7)
        elif i >= 350:  # the middle agrees: only the comparison tells them apart
            data[3 * MiB + 4096 + i] ^= 0xFF
        with open(os.path.join(folder, "c%03d.bin" % i), "wb") as out:
            out.write(data)


def huge(folder, parts=32):
    chunk = os.urandom(64 * MiB)
    for name, changed in (("a.bin", False), ("b.bin", False), ("c.bin", True)):
        with open(os.path.join(folder, name), "wb") as out:
            for part in range(parts):
                # The first byte of each part is its number, so the flip goes mid-part
                # where nothing overwrites it.
                data = bytearray(chunk)
                data[0] = part
                if changed and part == parts // 2:
                    data[32 * MiB] ^= 0xFF
                out.write(data)


if __name__ == "__main__":
    shapes = {"many": many, "huge": huge, "group": group, "crowd": crowd, "gig": lambda folder: huge(folder, 16)}
    if len(sys.argv) != 3 or sys.argv[1] not in shapes:
        sys.exit(__doc__)
    os.makedirs(sys.argv[2])
    shapes[sys.argv[1]](sys.argv[2])
