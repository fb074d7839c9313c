#!/usr/bin/env python3
"""The Python module libtx as timed by bench/python_load.cpp.

Started once by the benchmark with the module's folder on PYTHONPATH, it
reads one command a line on standard input and answers each with the
milliseconds of one round, timed here with Python's own timer
(time.perf_counter) around the module's calls alone:

  load FILE   libtx.load(FILE).array(): the file read, decoded, and its
              pixels copied once into a new RGBA array
  quit
"""
import sys
import time

import libtx


def run(words):
    if words[0] == "load":
        start = time.perf_counter()
        pixels = libtx.load(words[1]).array()
        elapsed = time.perf_counter() - start
        del pixels
        return elapsed
    raise ValueError(words[0])


def main():
    for line in sys.stdin:
        words = line.split()
        if not words or words[0] == "quit":
            break
        print(f"{run(words) * 1000.0:.4f}", flush=True)


if __name__ == "__main__":
    main()
