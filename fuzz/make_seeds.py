#!/usr/bin/env python3
"""Makes the seeds of the fuzz targets that read parameters first.

    make_seeds.py <seed folder>

<seed folder>/reader_chain must hold the image seeds already. Writes:
  texture_create/  the whole image files of up to 64 KiB, each behind a few
                   sets of the target's 12 parameter bytes;
  surface_load/    parameter sets for pairs of formats, with pixel bytes;
  save_roundtrip/  parameter sets for every format, with pixel bytes.
The byte layouts are those of fuzz/*_target.cpp.
"""
import os
import random
import struct
import sys

FORMAT_COUNT = 53  # the format table's rows and the three outside it, as FormatAt counts them

# pool and flags, format index, width, height, levels, filter, mip filter,
# colour key (4 bytes), adapter profile
TEXTURE_PARAMETERS = [
    bytes([1, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0]),          # managed, all defaults
    bytes([0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 1]),          # default pool (staged), pow2
    bytes([2 | 8 | 16, 0, 33, 17, 3, 0x45, 0x03, 0, 0, 0, 0xFF, 6]),  # system memory, info, palette
    bytes([1, 3, 0, 0, 0, 0x01, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 3]),  # R8G8B8 asked, colour key
]


def texture_seeds(seeds):
    source = os.path.join(seeds, "reader_chain")
    target = os.path.join(seeds, "texture_create")
    for name in sorted(os.listdir(source)):
        path = os.path.join(source, name)
        if os.path.getsize(path) >= 65536 - 12:
            continue  # cut short: the reader chain has it, whole files serve better here
        with open(path, "rb") as f:
            image = f.read()
        for i, parameters in enumerate(TEXTURE_PARAMETERS):
            with open(os.path.join(target, "%s.%d" % (name, i)), "wb") as f:
                f.write(parameters + image)


def surface_load_seeds(seeds, rng):
    target = os.path.join(seeds, "surface_load")
    for dest in range(FORMAT_COUNT):
        for src in (dest, (dest * 7 + 3) % FORMAT_COUNT, 1, 27):
            flags = rng.choice([0, 1, 8 | 16, 1 | 8])
            rect = [rng.randrange(72) for _ in range(4)]
            source = [rng.randrange(16), rng.randrange(16), rng.randrange(1, 40), rng.randrange(1, 40)]
            filters = [0x80004, 1, 2, 3, 4, 5, 0x70005, 0xFFFFFFFF]
            head = bytes([dest, src, rng.randrange(64), rng.randrange(64), flags] + rect + source)
            head += struct.pack("<HII", rng.randrange(64), rng.choice(filters),
                                rng.choice([0, 0xFF000000, 0xFFFFFFFF]))
            body = bytes(rng.randrange(256) for _ in range(rng.choice([64, 256, 1024])))
            with open(os.path.join(target, "f%02d-%02d" % (dest, src)), "wb") as f:
                f.write(head + body)


def save_seeds(seeds, rng):
    target = os.path.join(seeds, "save_roundtrip")
    for fmt in range(FORMAT_COUNT):
        for variant in range(3):
            flags = [0, 1, 3][variant]
            head = bytes([fmt, rng.randrange(32), rng.randrange(32), flags] +
                         [rng.randrange(40) for _ in range(4)])
            palette = bytes(rng.randrange(256) for _ in range(1024)) if flags & 1 else b""
            body = bytes(rng.randrange(256) for _ in range(512))
            with open(os.path.join(target, "f%02d-%d" % (fmt, variant)), "wb") as f:
                f.write(head + palette + body)


def main():
    seeds = sys.argv[1]
    rng = random.Random(19)  # the same seeds on every run
    texture_seeds(seeds)
    surface_load_seeds(seeds, rng)
    save_seeds(seeds, rng)


if __name__ == "__main__":
    main()
