"""Every file of every corpus folder, read by the module and by the C++
side of the same build: txinfo's description (and its words for files it
refuses) against libtx.info and libtx.load, and the pixels of every level
and face against those txconv writes as A8R8G8B8 without dither."""
import concurrent.futures
import json
import os

import numpy as np
import pytest

import libtx
from conftest import assert_same_pixels, run_tool

FOLDERS = ["bmp", "dds", "jpeg", "kodak", "png", "ppm", "tga"]


def files_of(corpus, folder):
    found = sorted(path for path in (corpus / folder).rglob("*") if path.is_file())
    assert found, f"{folder} holds no files"
    return found


def described(files):
    """txinfo --json of the files, by path."""
    done = run_tool("txinfo", "--json", *files, check=False)
    assert done.returncode in (0, 1), done.stderr
    return {entry["file"]: entry for entry in json.loads(done.stdout)}


def converted(path, output):
    """txconv's A8R8G8B8 DDS of a file: every level the file holds (and
    those creation adds), every face; None and its words when it fails."""
    done = run_tool("txconv", "-q", "-f", "A8R8G8B8", "--filter", "none", "-o", output, path,
                    check=False)
    if done.returncode != 0:
        return None, done.stderr
    return libtx.load(output), ""


@pytest.mark.parametrize("folder", FOLDERS)
def test_every_file_reads_as_the_cpp_side_reads_it(folder, corpus, tmp_path):
    files = files_of(corpus, folder)
    descriptions = described(files)
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        conversions = list(pool.map(
            lambda item: converted(item[1], tmp_path / f"{item[0]}.dds"), enumerate(files)))

    loaded = compared = 0
    for path, (reference, words) in zip(files, conversions):
        where = str(path)
        description = descriptions[where]
        if "error" in description:
            with pytest.raises(libtx.Error) as error:
                libtx.info(path)
            assert str(error.value) == f"{where}: {description['error']}"
        else:
            assert libtx.info(path) == description, where
        try:
            image = libtx.load(path)
        except libtx.Error as error:
            # Refused by both, in the same words.
            assert reference is None, f"{where}: {error}"
            assert f"{error}" in words, where
            continue
        loaded += 1
        assert reference is not None, f"{where}: txconv: {words}"
        assert (image.width, image.height, image.faces) == (
            description["width"], description["height"], description["faces"]), where
        assert image.levels == description["levels"], where
        if (reference.width, reference.height) != (image.width, image.height):
            # Creation made the texture another size (DXT sizes to whole
            # blocks): the C++ pixels are no longer the file's.
            continue
        for face in range(image.faces):
            for level in range(image.levels):
                assert_same_pixels(image.array(level, face), reference.array(level, face),
                                   image.format, f"{where} face {face} level {level}")
        compared += 1
    assert loaded > 0 and compared >= loaded * 0.9, (loaded, compared)


# The formats of files other tools write, each with the array it gives: the
# float format and BC6H keep their range as float32, 16-bit channels their
# precision as uint16, the other block formats are 8 bits a channel.
ARRAY_KINDS = [
    ("oiio/dds_bc6hu_hdr.dds", "BC6H (unsigned)", np.float32),
    ("pfim/32-bit-float.dds", "A32B32G32R32F", np.float32),
    ("pfim/16-bit-float.dds", "A32B32G32R32F", np.float32),
    ("oiio/dds_dxgi_r16.dds", "L16", np.uint16),
    ("grit/all_dds.G16R16.dds", "G16R16", np.uint16),
    ("oiio/dds_bc7.dds", "BC7", np.uint8),
    ("oiio/dds_bc4.dds", "BC4", np.uint8),
    ("oiio/dds_bc5.dds", "BC5", np.uint8),
]


@pytest.mark.parametrize("name, format, dtype", ARRAY_KINDS)
def test_formats_of_other_tools_give_arrays_of_their_range(name, format, dtype, corpus):
    image = libtx.load(corpus / "dds" / name)
    array = image.array()
    assert (image.format, array.dtype, array.shape[-1]) == (format, dtype, 4)
    if format.startswith("BC6H"):
        # A high dynamic range: values above 1 stay as they are.
        assert array.max() > 1.0 and array.min() >= 0.0
    if dtype == np.uint16:
        assert np.any(array % 257 != 0)
