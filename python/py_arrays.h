// Images in and out as numpy arrays, each copied once. Out: every format as
// red, green, blue, alpha in the last axis: uint8 for formats of 8 bits a
// channel or fewer, uint16 for wider unsigned ones, float32 (-1..1) for the
// signed ones. In: uint8 or uint16, grey (one channel), grey and alpha, RGB
// or RGBA, kept in the library's format of that shape.
#pragma once

#include <pybind11/numpy.h>

#include <memory>

#include "python/py_image.h"

namespace txpython {

// Level `level` of face `face` as a new array: (height, width, 4), or
// (depth, height, width, 4) for a volume. Takes the GIL when called and
// gives it up while it copies.
pybind11::array ToArray(const Image& image, UINT level, UINT face);

// A new image of the array's pixels: (height, width), (height, width,
// channels), or (n, height, width, channels) for the slices of a volume or,
// with `cube`, the six faces +X -X +Y -Y +Z -Z. Any strides. A libtx.Error
// names what is refused (a dtype, a shape, an empty extent).
std::unique_ptr<Image> FromArray(const pybind11::array& array, bool cube);

} // namespace txpython
