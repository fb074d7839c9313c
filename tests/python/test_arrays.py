"""Arrays in and out: every dtype and shape the module takes gives its
pixels back unchanged; the rest is refused with words, never a crash."""
import numpy as np
import pytest

import libtx
from conftest import bitmap8, noise

# (array shape, dtype, the format the image keeps)
TAKEN = [
    ((5, 7), np.uint8, "L8"),
    ((5, 7, 1), np.uint8, "L8"),
    ((5, 7, 2), np.uint8, "A8L8"),
    ((5, 7, 3), np.uint8, "R8G8B8"),
    ((5, 7, 4), np.uint8, "A8R8G8B8"),
    ((5, 7), np.uint16, "L16"),
    ((5, 7, 2), np.uint16, "A16L16"),
    ((5, 7, 3), np.uint16, "R16G16B16"),
    ((5, 7, 4), np.uint16, "A16R16G16B16"),
]


def as_rgba(array):
    """What array() gives back for an array taken in: grey in red, green and
    blue, the type's largest value where there is no alpha."""
    if array.ndim == 2:
        array = array[..., None]
    top = np.iinfo(array.dtype).max
    channels = array.shape[-1]
    if channels in (1, 2):
        grey = array[..., :1]
        alpha = array[..., 1:2] if channels == 2 else np.full_like(grey, top)
        return np.concatenate([grey, grey, grey, alpha], axis=-1)
    if channels == 3:
        return np.concatenate([array, np.full_like(array[..., :1], top)], axis=-1)
    return array


@pytest.mark.parametrize("shape, dtype, format", TAKEN)
def test_taken_arrays_come_back_unchanged(shape, dtype, format):
    array = noise(shape, seed=len(shape) * 10 + shape[-1], dtype=dtype)
    image = libtx.Image.from_array(array)
    assert (image.width, image.height, image.depth) == (7, 5, 1)
    assert image.format == format
    assert image.type == "texture"
    assert image.file_format is None
    out = image.array()
    assert out.dtype == dtype
    assert out.shape == (5, 7, 4)
    np.testing.assert_array_equal(out, as_rgba(array))
    # Through a file and back, where a DDS file holds the format (the 16-bit
    # ones of the readers it does not: they are stored in the closest one).
    again = libtx.load(image.to_bytes("dds"))
    if format in libtx.formats():
        np.testing.assert_array_equal(again.array(), out)
    else:
        assert again.format in libtx.formats()


def test_any_strides_are_taken():
    base = noise((20, 30, 4), seed=3)
    views = {
        "flipped rows": base[::-1],
        "flipped columns": base[:, ::-1],
        "every other pixel": base[::2, ::3],
        "reversed channels": base[..., ::-1],
        "Fortran order": np.asfortranarray(base),
        "transposed": base.transpose(1, 0, 2),
        "three of four channels": base[..., :3],
    }
    for name, view in views.items():
        out = libtx.Image.from_array(view).array()
        np.testing.assert_array_equal(out, as_rgba(np.ascontiguousarray(view)), err_msg=name)
    # A read-only array, and one whose rows are not in memory order.
    frozen = base.copy()
    frozen.setflags(write=False)
    np.testing.assert_array_equal(libtx.Image.from_array(frozen).array(), base)


def test_volumes_and_cubes():
    slices = noise((3, 6, 8, 4), seed=4)
    volume = libtx.Image.from_array(slices)
    assert (volume.type, volume.width, volume.height, volume.depth) == ("volume texture", 8, 6, 3)
    np.testing.assert_array_equal(volume.array(), slices)

    faces = noise((6, 8, 8, 3), seed=5)
    cube = libtx.Image.from_array(faces, cube=True)
    assert (cube.type, cube.faces, cube.width, cube.depth) == ("cube texture", 6, 8, 1)
    for face in range(6):
        np.testing.assert_array_equal(cube.array(face=face), as_rgba(faces[face]))
    # Both survive a DDS file: the faces in order, the slices as a volume.
    assert libtx.load(cube.to_bytes()).faces == 6
    np.testing.assert_array_equal(libtx.load(volume.to_bytes()).array(), slices)


REFUSED_DTYPES = [np.int8, np.int16, np.int32, np.int64, np.uint32, np.uint64, np.float16,
                  np.float32, np.float64, np.complex64, np.bool_, object, "U1", "S1",
                  [("r", "u1"), ("g", "u1")], ">u2"]


@pytest.mark.parametrize("dtype", REFUSED_DTYPES, ids=str)
def test_refused_dtypes_are_told(dtype):
    array = np.zeros((4, 4, 4), dtype=dtype)
    with pytest.raises(libtx.Error) as error:
        libtx.Image.from_array(array)
    assert error.value.hresult == libtx.D3DERR_INVALIDCALL
    assert "not taken" in str(error.value)


REFUSED_SHAPES = [
    ((), "no image"),
    ((7,), "no image"),
    ((1, 2, 3, 4, 5), "no image"),
    ((4, 4, 5), "has 5 channels"),
    ((4, 4, 0), "has 0 channels"),
    ((0, 4, 4), "holds no pixels"),
    ((4, 0), "holds no pixels"),
    ((0, 4, 4, 4), "holds no pixels"),
]


@pytest.mark.parametrize("shape, words", REFUSED_SHAPES)
def test_refused_shapes_are_told(shape, words):
    with pytest.raises(libtx.Error) as error:
        libtx.Image.from_array(np.zeros(shape, np.uint8))
    assert words in str(error.value)
    assert error.value.hresult == libtx.D3DERR_INVALIDCALL


@pytest.mark.parametrize("shape", [(6, 8, 9, 4), (5, 8, 8, 4), (8, 8, 4)])
def test_cubes_need_six_square_faces(shape):
    with pytest.raises(libtx.Error, match="a cube needs"):
        libtx.Image.from_array(np.zeros(shape, np.uint8), cube=True)


def test_too_large_arrays_are_refused_before_copying():
    # A broadcast view claims 2^32 pixels without the memory behind it.
    huge = np.broadcast_to(np.zeros((1, 1, 4), np.uint8), (65536, 65536, 4))
    with pytest.raises(libtx.Error) as error:
        libtx.Image.from_array(huge)
    assert error.value.hresult == libtx.E_OUTOFMEMORY


def test_not_an_array_is_a_type_error():
    with pytest.raises(TypeError):
        libtx.Image.from_array("pixels")


# The array of each kind of format: its dtype, and a value it holds.
KINDS = [
    ("R5G6B5", np.uint8),
    ("DXT1", np.uint8),
    ("A8", np.uint8),
    ("G16R16", np.uint16),
    ("A2B10G10R10", np.uint16),
    ("V8U8", np.float32),
    ("Q8W8V8U8", np.float32),
    ("V16U16", np.float32),
]


@pytest.mark.parametrize("format, dtype", KINDS)
def test_each_format_gives_its_kind_of_array(format, dtype):
    image = libtx.Image.from_array(noise((8, 8, 4), seed=6)).convert(format)
    out = image.array()
    assert out.dtype == dtype and out.shape == (8, 8, 4)
    if dtype == np.float32:
        assert out.min() >= -1.0 and out.max() <= 1.0 and out.min() < 0.0
    # Wider formats than 8 bits keep the 16-bit array's precision.
    if dtype == np.uint16:
        wide = libtx.Image.from_array(noise((8, 8, 4), seed=7, dtype=np.uint16)).convert(format)
        assert np.any(wide.array() % 257 != 0)


def test_levels_and_faces_out_of_range_are_index_errors():
    image = libtx.Image.from_array(noise((8, 8, 4))).mipmaps()
    assert image.levels == 4
    assert image.array(level=3).shape == (1, 1, 4)
    with pytest.raises(IndexError, match="level 4 of an image of 4 levels"):
        image.array(level=4)
    with pytest.raises(IndexError, match="face 1 of an image of 1 face"):
        image.array(face=1)
    with pytest.raises(TypeError):
        image.array(level=-1)


def test_palettes_come_out_as_rgba():
    palette = np.zeros((256, 3), np.uint8)
    palette[:3] = [[0, 0, 0], [255, 0, 0], [0, 0, 255]]
    image = libtx.load(bitmap8(np.array([[0, 1, 2]]), palette))
    assert image.format == "P8"
    rgba = image.palette
    assert rgba.shape == (256, 4) and rgba.dtype == np.uint8
    np.testing.assert_array_equal(rgba[:3], [[0, 0, 0, 255], [255, 0, 0, 255], [0, 0, 255, 255]])
    np.testing.assert_array_equal(image.array()[0], rgba[:3])
    assert libtx.Image.from_array(noise((2, 2, 4))).palette is None
    # The library makes no palettes.
    with pytest.raises(libtx.Error, match="P8 needs a palettized image, and this one is A8R8G8B8"):
        libtx.Image.from_array(noise((2, 2, 4))).convert("P8")
