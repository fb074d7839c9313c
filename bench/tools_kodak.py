#!/usr/bin/env python3
"""The Kodak suite (24 PNG) into DXT1 DDS files with full mipmap chains, as
whole processes: txconv with --jobs 1 and --jobs 2 beside nvcompress -bc1
(NVIDIA Texture Tools, Debian's libnvtt-bin, at its default quality) and
ImageMagick (convert-im6.q16 -define dds:compression=dxt1 -define
dds:mipmaps=N), over the same files in the same run. Prints the wall seconds
of each (the median of the repetitions), their ratios to txconv --jobs 1, and
the mean PSNR (RGB, 8-bit) of each result's top level against its source as
txinfo --compare measures it.

    bench/tools_kodak.py [--build build/release] [--corpus ../shared/corpus]
                         [--repeat 3] [--files N]

A peer that is not installed is left out with a note.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed(commands):
    """Runs the commands one after the other; the wall seconds of them all."""
    start = time.perf_counter()
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def full_chain_mipmaps(txinfo, path):
    """The mipmap levels below the top of a full chain for the file's size."""
    info = json.loads(subprocess.run([txinfo, "--json", path], check=True,
                                     capture_output=True, text=True).stdout)[0]
    return max(info["width"], info["height"]).bit_length() - 1


def mean_psnr(txinfo, sources, outputs):
    figures = []
    for source, output in zip(sources, outputs):
        result = subprocess.run([txinfo, "--json", "--compare", source, output],
                                capture_output=True, text=True)
        info = json.loads(result.stdout)[0]
        if "metrics" not in info:
            return None, info.get("error", "no metrics")
        info_levels = info["levels"]
        psnr = info["metrics"]["psnr"]["rgb"]
        figures.append(float("inf") if psnr is None else psnr)
    return statistics.mean(figures), info_levels


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus"))
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--files", type=int, default=24, help="the first N files of the suite")
    args = parser.parse_args()

    txconv = os.path.join(args.build, "tools", "txconv")
    txinfo = os.path.join(args.build, "tools", "txinfo")
    for tool in (txconv, txinfo):
        if not os.access(tool, os.X_OK):
            sys.exit(f"{tool} is not built (cmake --build {args.build} --target txconv txinfo)")
    kodak = os.path.join(args.corpus, "kodak")
    sources = sorted(os.path.join(kodak, name) for name in os.listdir(kodak)
                     if name.endswith(".png"))[:args.files] if os.path.isdir(kodak) else []
    if not sources:
        sys.exit(f"no Kodak suite in {kodak}")

    work = tempfile.mkdtemp(prefix="tools-kodak-")
    try:
        def outputs_in(folder):
            return [os.path.join(work, folder, os.path.splitext(os.path.basename(s))[0] + ".dds")
                    for s in sources]

        runs = {}  # name -> (commands, outputs)
        for jobs in (1, 2):
            folder = f"txconv-j{jobs}"
            runs[f"txconv --jobs {jobs}"] = (
                [[txconv, "-q", "--force", "-f", "DXT1", "--jobs", str(jobs), "--outdir",
                  os.path.join(work, folder)] + sources], outputs_in(folder))
        nvcompress = shutil.which("nvcompress")
        if nvcompress:
            outputs = outputs_in("nvcompress")
            os.makedirs(os.path.join(work, "nvcompress"))
            runs["nvcompress -bc1"] = (
                [[nvcompress, "-silent", "-bc1", s, o] for s, o in zip(sources, outputs)], outputs)
        else:
            print("nvcompress is not installed (Debian's libnvtt-bin): left out")
        convert = shutil.which("convert-im6.q16")
        if convert:
            outputs = outputs_in("imagemagick")
            os.makedirs(os.path.join(work, "imagemagick"))
            runs["convert-im6.q16"] = (
                [[convert, s, "-define", "dds:compression=dxt1", "-define",
                  f"dds:mipmaps={full_chain_mipmaps(txinfo, s)}", o]
                 for s, o in zip(sources, outputs)], outputs)
        else:
            print("convert-im6.q16 is not installed (ImageMagick): left out")

        # Rounds in turn, so that every program meets the same load.
        seconds = {name: [] for name in runs}
        for _ in range(args.repeat):
            for name, (commands, _) in runs.items():
                seconds[name].append(timed(commands))

        base = statistics.median(seconds["txconv --jobs 1"])
        print(f"{len(sources)} Kodak files to DXT1 DDS with full chains, "
              f"median of {args.repeat} runs, load {os.getloadavg()[0]:.1f}")
        print(f"{'program':<20} {'seconds':>8} {'x txconv -j1':>13} {'levels':>7} {'mean PSNR':>10}")
        for name, (_, outputs) in runs.items():
            median = statistics.median(seconds[name])
            psnr, levels = mean_psnr(txinfo, sources, outputs)
            psnr_text = f"{psnr:.2f} dB" if psnr is not None else f"({levels})"
            print(f"{name:<20} {median:8.2f} {median / base:13.2f} {levels:>7} {psnr_text:>10}")
        if "txconv --jobs 2" in runs:
            speedup = base / statistics.median(seconds["txconv --jobs 2"])
            print(f"txconv --jobs 2 is {speedup:.2f} times as fast as --jobs 1")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
