"""A thousand loads, conversions and failures leave the process's memory
where it was: every image, array and file read is given back."""
import os

import pytest

import libtx
from conftest import noise, png


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="AddressSanitizer keeps freed memory in quarantine: the resident "
                           "memory says nothing of leaks there")
def test_memory_of_a_thousand_loads_stays_flat(tmp_path):
    rgba = noise((256, 256, 4), seed=9)
    rows = b"".join(b"\x00" + row.tobytes() for row in rgba)
    files = [png(256, 256, rows),  # decoded into pixels of its own
             libtx.Image.from_array(rgba).to_bytes(),  # pixels borrowed from the bytes
             libtx.Image.from_array(rgba).convert("DXT1").mipmaps().to_bytes()]
    path = tmp_path / "picture.png"
    path.write_bytes(files[0])

    def round():
        for data in files:
            image = libtx.load(data)
            image.array()
        libtx.load(path).array()
        try:
            libtx.load(files[0][:200])
        except libtx.Error:
            pass

    for _ in range(50):
        round()
    before = resident_bytes()
    for _ in range(1000):
        round()
    grown = resident_bytes() - before
    # Each round reads 0.7 MiB of files and makes 1 MiB of arrays: a leak of
    # any of them would be hundreds of MiB. The margin is the allocator's.
    assert grown < 16 << 20, f"resident memory grew by {grown >> 20} MiB"
