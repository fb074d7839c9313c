"""Failures are libtx.Error with the library's words and its result code,
never a crash: hostile bytes, files that cannot be read or written, names
that name nothing, limits."""
import os
import threading

import numpy as np
import pytest

import libtx
from conftest import noise, picture, png


def valid_files():
    """A small valid file of every format the module writes, and a PNG."""
    image = libtx.Image.from_array(picture(16, 12))
    files = {kind: image.to_bytes(kind) for kind in ("dds", "bmp", "dib")}
    files["dxt"] = image.convert("DXT5").mipmaps().to_bytes()
    rows = b"".join(b"\x00" + bytes(range(48)) for _ in range(12))
    files["png"] = png(12, 12, rows)
    return files


def assert_refused(data):
    with pytest.raises(libtx.Error) as error:
        libtx.load(data)
    assert error.value.hresult == libtx.TXERR_INVALIDDATA
    assert str(error.value)
    return error.value


def test_bytes_that_are_no_image():
    for data in [b"", b"\0", b"BM", b"DDS ", b"P6", b"\x89PNG\r\n\x1a\n", bytes(1000),
                 os.urandom(4096), b"P6\n99999 99999\n255\n"]:
        assert_refused(data)
    assert str(assert_refused(b"")) == "not an image that any reader accepts"


@pytest.mark.parametrize("kind", ["dds", "bmp", "dib", "dxt", "png"])
def test_truncated_and_damaged_files(kind):
    data = valid_files()[kind]
    libtx.load(data).array()  # whole, it loads
    generator = np.random.default_rng(len(data))
    for cut in sorted({1, 4, 20, 60, 127, 128, len(data) // 2, len(data) - 1}):
        try:
            libtx.load(data[:cut]).array()
        except libtx.Error:
            pass
    for _ in range(200):
        damaged = bytearray(data)
        for at in generator.integers(0, len(data), size=4):
            damaged[at] = generator.integers(0, 256)
        try:
            image = libtx.load(bytes(damaged))
            for level in range(image.levels):
                image.array(level)
        except libtx.Error:
            pass


def test_claimed_sizes_beyond_the_data_or_the_limit():
    error = assert_refused(png(0x7FFFFFFF, 0x7FFFFFFF))
    assert "exceeds the limit" in str(error) or "PNG" in str(error)
    with pytest.raises(libtx.Error) as refused:
        libtx.load(png(3000, 3000), max_pixels=1000)
    assert str(refused.value) == "image of 3000 x 3000 x 1 pixels exceeds max_pixels=1000"
    assert refused.value.hresult == libtx.E_OUTOFMEMORY
    small = libtx.Image.from_array(noise((10, 10, 4))).to_bytes()
    assert libtx.load(small, max_pixels=100).width == 10
    with pytest.raises(libtx.Error, match="exceeds max_pixels=99"):
        libtx.load(small, max_pixels=99)
    with pytest.raises(libtx.Error, match="max_pixels=0"):
        libtx.load(small, max_pixels=0)


def test_files_that_cannot_be_read(tmp_path):
    missing = tmp_path / "missing.png"
    with pytest.raises(libtx.Error) as error:
        libtx.load(missing)
    assert str(error.value) == f"{missing}: cannot open: No such file or directory"
    assert error.value.hresult == libtx.TXERR_INVALIDDATA
    with pytest.raises(libtx.Error, match="Is a folder"):
        libtx.load(tmp_path)
    empty = tmp_path / "empty.dds"
    empty.write_bytes(b"")
    with pytest.raises(libtx.Error, match="empty.dds: the file is empty"):
        libtx.info(str(empty))
    junk = tmp_path / "junk.png"
    junk.write_bytes(b"\x89PNG\r\n\x1a\nrest")
    with pytest.raises(libtx.Error) as error:
        libtx.load(str(junk))
    assert str(error.value).startswith(f"{junk}: PNG")
    # Bytes are a file's contents, not its name.
    with pytest.raises(libtx.Error, match="^not an image that any reader accepts$"):
        libtx.load(os.fsencode(junk))


def test_files_that_cannot_be_written(tmp_path):
    image = libtx.Image.from_array(noise((4, 4, 4)))
    with pytest.raises(libtx.Error, match="Is a folder") as error:
        image.save(tmp_path, type="dds")
    assert error.value.hresult == libtx.TXERR_INVALIDDATA
    with pytest.raises(libtx.Error, match="cannot create"):
        image.save(tmp_path / "no" / "such" / "folder.dds")
    with pytest.raises(libtx.Error, match="names no file type"):
        image.save(tmp_path / "picture.png")
    with pytest.raises(libtx.Error, match="'png' is no file type that libtx writes"):
        image.to_bytes("png")
    assert not any(tmp_path.iterdir())
    # A file that is there stays as it was when the save fails.
    kept = tmp_path / "kept.dds"
    kept.write_bytes(b"old")
    signed = image.convert("V8U8")
    with pytest.raises(libtx.Error, match="no counterpart that the file can hold"):
        signed.save(kept, "bmp")
    assert kept.read_bytes() == b"old"


def test_names_that_name_nothing():
    image = libtx.Image.from_array(noise((4, 4, 4)))
    for call, words in [
        (lambda: image.convert("DXT9"), "'DXT9' is no format a DDS file holds"),
        (lambda: image.convert("L16"), "'L16' is no format a DDS file holds"),
        (lambda: image.convert("DXT1", quality="best"),
         "'best' is no compression quality (legacy, fast, high, max)"),
        (lambda: image.resize(2, 2, filter="cubic"),
         "'cubic' is no filter (point, linear, triangle, box, none)"),
        (lambda: image.mipmaps(levels=4), "4 levels: a chain from 4 x 4 x 1 has 3 at most"),
        (lambda: image.resize(0, 2), "an image of 0 x 2 x 1 pixels"),
        (lambda: libtx.set_workers(0), "a worker count of 0 is not 1 to 64"),
        (lambda: libtx.set_workers(65), "a worker count of 65 is not 1 to 64"),
    ]:
        with pytest.raises(libtx.Error) as error:
            call()
        assert words in str(error.value)
        assert error.value.hresult == libtx.D3DERR_INVALIDCALL
    assert libtx.workers() == 1


def test_formats_read_but_not_written_say_so():
    image = libtx.Image.from_array(noise((4, 4, 4)))
    for name in ["BC7", "bc6h", "RXGB"]:
        assert name.upper() not in libtx.formats()
        with pytest.raises(libtx.Error) as error:
            image.convert(name)
        assert str(error.value) == f"{name.upper()} is read, not written"
        assert error.value.hresult == libtx.E_NOTIMPL


def test_errors_carry_the_words_of_their_own_thread():
    """The library keeps the words of a failure per thread: one thread's
    failure never shows another's words."""
    words = {}

    def fail(name, data):
        for _ in range(50):
            try:
                libtx.load(data)
            except libtx.Error as error:
                words.setdefault(name, set()).add(str(error))

    threads = [threading.Thread(target=fail, args=("empty", b"")),
               threading.Thread(target=fail, args=("png", png(0x7FFFFFFF, 1)))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert words["empty"] == {"not an image that any reader accepts"}
    assert len(words["png"]) == 1 and words["png"] != words["empty"]
