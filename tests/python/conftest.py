"""What the Python module's tests share: the module, the tools of the same
build (txconv and txinfo, the C++ side the results are compared with), the
corpus of third-party images, and test pictures."""
import os
import pathlib
import struct
import subprocess
import zlib

import numpy as np
import pytest

import libtx

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]


def tool(name):
    """The path of a tool of this build; the test is skipped without it."""
    folder = os.environ.get("TX_TOOLS_DIR", "")
    path = pathlib.Path(folder) / name if folder else None
    if path is None or not path.exists():
        pytest.skip(f"{name} is not built (TX_TOOLS_DIR)")
    return str(path)


def run_tool(name, *args, check=True):
    """Runs a tool; its completed process (text output)."""
    done = subprocess.run([tool(name), *map(str, args)], capture_output=True, text=True,
                          errors="replace", timeout=300)
    if check and done.returncode != 0:
        raise AssertionError(f"{name} {' '.join(map(str, args))} failed: {done.stderr}")
    return done


@pytest.fixture(scope="session")
def corpus():
    """The folder of the third-party corpus; the test is skipped without it."""
    folder = pathlib.Path(os.environ.get("TX_CORPUS_DIR", SOURCE_DIR.parent / "shared" / "corpus"))
    if not folder.is_dir():
        pytest.skip(f"no corpus at {folder} (TX_CORPUS_DIR)")
    return folder


def noise(shape, seed=1, dtype=np.uint8):
    """Reproducible noise: every channel of every pixel differs."""
    generator = np.random.default_rng(seed)
    return generator.integers(0, np.iinfo(dtype).max + 1, size=shape, dtype=dtype)


def picture(height=40, width=48, seed=1):
    """An RGBA picture of smooth gradients with noise, whose alpha covers
    the whole range: compression and dithering have something to do."""
    y, x = np.mgrid[0:height, 0:width]
    rgba = np.stack([x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1),
                     (x + y) * 255 // max(width + height - 2, 1), (x * y) % 256], axis=-1)
    rgba = rgba + noise((height, width, 4), seed) % 24
    return np.clip(rgba, 0, 255).astype(np.uint8)


def png(width, height, rows=None, color_type=6):
    """A PNG file, made here: an IHDR of any size, IDAT of the given rows."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    data = zlib.compress(rows if rows is not None else b"")
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) +
            chunk(b"IEND", b""))


def bitmap8(indices, palette):
    """An 8-bit BMP file of `indices` (height, width) into `palette` (256, 3)
    RGB, made here."""
    height, width = indices.shape
    stride = (width + 3) & ~3
    rows = b"".join(bytes(row.astype(np.uint8)) + bytes(stride - width) for row in indices[::-1])
    table = b"".join(bytes([b, g, r, 0]) for r, g, b in palette.astype(np.uint8))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    offset = 14 + len(info) + len(table)
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    return header + info + table + rows


# The signed formats whose fourth channel is signed too; in the others it is
# unsigned (alpha, or the luminance of L6V5U5 and X8L8V8U8).
ALL_SIGNED = {"Q8W8V8U8"}

# The float format and the blocks read into it: their arrays are float32 of
# any range, not signed channels of -1..1.
FLOAT = {"A32B32G32R32F", "BC6H (unsigned)", "BC6H (signed)"}


def assert_same_pixels(ours, theirs, format, where):
    """Our array of a level of `format` against the C++ side's A8R8G8B8
    conversion of it (uint8, no dither)."""
    theirs = theirs.astype(np.float64)
    if ours.dtype == np.uint8:
        np.testing.assert_array_equal(ours, theirs, err_msg=where)
    elif ours.dtype == np.uint16:
        # 16-bit channels against their 8-bit conversion.
        eight = np.floor(ours.astype(np.float64) * 255 / 65535 + 0.5)
        assert np.abs(eight - theirs).max() <= 1, where
    elif format in FLOAT:
        # Floats, whose range is any, against their conversion clamped to 0..1.
        eight = np.clip(ours.astype(np.float64), 0.0, 1.0) * 255.0
        assert np.abs(eight - theirs).max() <= 1, where
    else:
        # Signed channels of -1..1 against their unsigned conversion.
        unsigned = (ours.astype(np.float64) + 1) * 127.5
        if format not in ALL_SIGNED:
            unsigned[..., 3] = ours[..., 3] * 255.0
        assert np.abs(unsigned - theirs).max() <= 1, where
