"""Round trips through every format a DDS file holds, and through bitmaps,
against txconv's results for the same file: the module's conversions,
levels, compression levels and writers give the C++ bytes, and what it
reads back is what the C++ reader gives."""
import numpy as np
import pytest

import libtx
from conftest import assert_same_pixels, bitmap8, picture, run_tool

PALETTIZED = {"P8", "A8P8"}


@pytest.fixture(scope="module")
def sources(tmp_path_factory):
    """The picture as an A8R8G8B8 DDS file, and an 8-bit bitmap of the same
    size with a palette of its own (the library makes no palettes): the
    inputs of both sides."""
    folder = tmp_path_factory.mktemp("source")
    colour = folder / "picture.dds"
    libtx.Image.from_array(picture()).save(colour)
    indices = picture()[..., 0]
    palette = picture(256, 3)[:, 0, :3]
    palette8 = folder / "palette.bmp"
    palette8.write_bytes(bitmap8(indices, palette))
    return {"colour": colour, "palette": palette8}


@pytest.fixture
def source(sources):
    return sources["colour"]


def txconv(source, output, *args):
    run_tool("txconv", "-q", "--force", *args, source, "-o", output)
    return output.read_bytes()


# The block formats no device creates: txconv makes their textures in the
# format they read as and compresses each level as it saves it.
MADE_AS = {"BC4": "L8", "BC5": "G16R16"}


@pytest.mark.parametrize("format", libtx.formats())
def test_every_format_is_written_as_txconv_writes_it(format, sources, tmp_path):
    source = sources["palette" if format in PALETTIZED else "colour"]
    image = libtx.load(source)
    made_as = MADE_AS.get(format)
    one = image.convert(made_as).convert(format) if made_as else image.convert(format)
    assert one.format == format
    assert one.to_bytes("dds") == txconv(source, tmp_path / "one.dds", "-f", format, "--mips",
                                         "none")
    # The chain as texture creation makes it: each level box-filtered from
    # the one above, in the format.
    if made_as:
        chain = image.convert(made_as).mipmaps("box").convert(format)
    else:
        chain = one.mipmaps("box")
    assert chain.levels == 6
    assert chain.to_bytes() == txconv(source, tmp_path / "chain.dds", "-f", format)

    # Read back: the arrays of every level are the C++ reader's pixels, as
    # txconv converts them to A8R8G8B8 without dither.
    written = tmp_path / "chain.dds"
    back = libtx.load(written)
    assert (back.format, back.levels, back.file_format) == (format, 6, "DDS")
    reference = libtx.load(txconv(written, tmp_path / "ref.dds", "-f", "A8R8G8B8",
                                  "--filter", "none"))
    for level in range(back.levels):
        assert_same_pixels(back.array(level), reference.array(level), format, f"level {level}")


@pytest.mark.parametrize("quality", ["legacy", "fast", "high", "max"])
def test_compression_levels_are_txconvs(quality, source, tmp_path):
    ours = libtx.load(source).convert("DXT1", quality=quality).mipmaps("box", quality=quality)
    assert ours.to_bytes() == txconv(source, tmp_path / "q.dds", "-f", "DXT1", "--quality",
                                     quality)


def test_the_quality_is_the_calls_own(source):
    image = libtx.load(source)
    high = image.convert("DXT5", quality="high").to_bytes()
    legacy = image.convert("DXT5").to_bytes()
    assert high != legacy
    # A level asked for once does not stay with the thread.
    assert image.convert("DXT5").to_bytes() == legacy
    assert image.convert("DXT5", quality="high").to_bytes() == high


@pytest.mark.parametrize("kind", ["bmp", "dib"])
def test_bitmaps_are_written_as_txconv_writes_them(kind, source, tmp_path):
    image = libtx.load(source)
    path = tmp_path / f"ours.{kind}"
    image.save(path)
    assert path.read_bytes() == image.to_bytes(kind)
    assert path.read_bytes() == txconv(source, tmp_path / f"theirs.{kind}", "-t", kind)
    # The image saved keeps its format: a bitmap's conversion is the file's.
    assert image.format == "A8R8G8B8"
    back = libtx.load(path)
    assert (back.format, back.file_format) == ("R8G8B8", kind.upper())


def test_resizing_is_txconvs(source, tmp_path):
    for filter in ["point", "linear", "triangle", "box"]:
        ours = libtx.load(source).resize(31, 17, filter=filter, dither=True).to_bytes()
        theirs = txconv(source, tmp_path / "r.dds", "--mips", "none", "--resize", "31x17",
                        "--filter", filter + "+dither")
        assert ours == theirs, filter


def test_cube_and_volume_levels_are_txconvs(tmp_path):
    faces = [tmp_path / f"face{f}.dds" for f in range(6)]
    for f, path in enumerate(faces):
        libtx.Image.from_array(picture(20, 20, seed=f)).save(path)
    run_tool("txconv", "-q", "--cube", "-f", "A8R8G8B8", "-o", tmp_path / "cube.dds", *faces)
    cube = libtx.Image.from_array(np.stack([picture(20, 20, seed=f) for f in range(6)]), cube=True)
    assert cube.mipmaps("box").to_bytes() == (tmp_path / "cube.dds").read_bytes()

    slices = [tmp_path / f"slice{z}.dds" for z in range(4)]
    for z, path in enumerate(slices):
        libtx.Image.from_array(picture(8, 16, seed=z)).save(path)
    run_tool("txconv", "-q", "--volume", "-f", "A8R8G8B8", "-o", tmp_path / "volume.dds", *slices)
    volume = libtx.Image.from_array(np.stack([picture(8, 16, seed=z) for z in range(4)]))
    assert volume.mipmaps("box").to_bytes() == (tmp_path / "volume.dds").read_bytes()


def test_load_converts_on_the_way(source):
    image = libtx.load(source, "BC3", quality="fast")
    assert image.format == "DXT5"
    assert image.to_bytes() == libtx.load(source).convert("DXT5", quality="fast").to_bytes()
    assert libtx.Image.from_array(picture(), "R5G6B5").format == "R5G6B5"
