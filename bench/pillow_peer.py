#!/usr/bin/env python3
"""Pillow (python3-pil) as a peer of bench/peers.cpp.

Started once by the benchmark, it reads one command a line on standard input
and answers each with the milliseconds of one round of Pillow's work, timed
here around the Pillow call alone (the interpreter's start and the reading of
the inputs are not counted):

  palette RGBA_FILE SIZE PALETTE_FILE  quantize(palette=..., dither=NONE)
  jpeg JPEG_FILE                      Image.open(...).load() (RGB)
  resize RGBX_FILE SIZE WIDTH HEIGHT   resize((WIDTH, HEIGHT), BILINEAR) on RGBX
  quit
"""
import sys
import time

from PIL import Image

_cache = {}


def raw_image(path, size, mode):
    key = (path, size, mode)
    if key not in _cache:
        with open(path, "rb") as f:
            data = f.read()
        _cache[key] = Image.frombytes(mode, (size, size), data, "raw", mode)
    return _cache[key]


def palette_image(path):
    if path not in _cache:
        with open(path, "rb") as f:
            rgb = f.read()
        p = Image.new("P", (1, 1))
        p.putpalette(list(rgb))
        _cache[path] = p
    return _cache[path]


def run(words):
    if words[0] == "palette":
        image = raw_image(words[1], int(words[2]), "RGBA").convert("RGB")
        palette = palette_image(words[3])
        start = time.perf_counter()
        image.quantize(palette=palette, dither=Image.Dither.NONE)
        return time.perf_counter() - start
    if words[0] == "jpeg":
        start = time.perf_counter()
        with Image.open(words[1]) as image:
            image.load()
        return time.perf_counter() - start
    if words[0] == "resize":
        image = raw_image(words[1], int(words[2]), "RGBX")
        start = time.perf_counter()
        image.resize((int(words[3]), int(words[4])), Image.Resampling.BILINEAR)
        return time.perf_counter() - start
    raise ValueError(words[0])


def main():
    for line in sys.stdin:
        words = line.split()
        if not words or words[0] == "quit":
            break
        print(f"{run(words) * 1000.0:.4f}", flush=True)


if __name__ == "__main__":
    main()
