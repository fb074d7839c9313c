#include "python/py_arrays.h"

#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "errors/failure_words.h"
#include "format/pixel_format.h"
#include "imagefile/image_convert.h"
#include "python/py_errors.h"

namespace py = pybind11;
using txlib::ImageFile;

namespace txpython {

namespace {

// What one channel of the array is.
enum class Sample { Byte, Word, Float };

// Signed formats keep their sign as floats, and so do the float format and
// the blocks read into it (BC6H) their range; formats with a channel wider
// than 8 bits keep their precision as 16-bit words.
Sample SampleOf(D3DFORMAT format) {
    if (txlib::StandardFormatOf(format) == TXFMT_A32B32G32R32F) return Sample::Float;
    const FormatInfo* info = txlib::FormatInfoOf(format);
    if (info->kind == FORMAT_KIND_SIGNED) return Sample::Float;
    for (DWORD bits : {info->alphaBits, info->redBits, info->greenBits, info->blueBits})
        if (bits > 8) return Sample::Word;
    return Sample::Byte;
}

// The formats whose memory holds blue, green, red, alpha in that order, at
// 8 or 16 bits a channel: the arrays' red and blue change places on the way.
constexpr D3DFORMAT kBgra8 = D3DFMT_A8R8G8B8;
constexpr D3DFORMAT kBgra16 = TXFMT_A16R16G16B16;

// Red and blue of `count` four-channel pixels exchanged on the way from `in`
// to `out` (which may be the same memory); alpha the largest value with
// `opaque`. Whole pixels at a time, which the compiler vectorises.
template <typename Word>
void SwapRedBlue(const BYTE* in, BYTE* out, size_t count, bool opaque) {
    using Pixel = std::conditional_t<sizeof(Word) == 1, uint32_t, uint64_t>;
    constexpr unsigned kBits = 8 * sizeof(Word);
    constexpr Pixel kWord = (Pixel(1) << kBits) - 1;
    constexpr Pixel kKept = (kWord << kBits) | (kWord << (3 * kBits));
    const Pixel alpha = opaque ? kWord << (3 * kBits) : 0;
    for (size_t i = 0; i < count; ++i) {
        Pixel pixel;
        std::memcpy(&pixel, in + i * sizeof pixel, sizeof pixel);
        pixel = (pixel & kKept) | ((pixel >> (2 * kBits)) & kWord) |
                ((pixel & kWord) << (2 * kBits)) | alpha;
        std::memcpy(out + i * sizeof pixel, &pixel, sizeof pixel);
    }
}

// Copies the rows of BGRA (or BGRX with `opaque`) pixels into tight RGBA.
template <typename Word>
void CopyRedBlueSwapped(const BYTE* source, UINT rowPitch, UINT slicePitch, Word* dest, UINT width,
                        UINT height, UINT depth, bool opaque) {
    for (UINT z = 0; z < depth; ++z) {
        for (UINT y = 0; y < height; ++y) {
            const BYTE* in = source + size_t(z) * slicePitch + size_t(y) * rowPitch;
            Word* out = dest + (size_t(z) * height + y) * width * 4;
            SwapRedBlue<Word>(in, reinterpret_cast<BYTE*>(out), width, opaque);
        }
    }
}

// Fills `out` with one image as RGBA `Word`s: straight from the image when it
// is BGRA already, else converted into `out` first (no dither: the array is
// as wide as the format or wider) and swapped in place.
template <typename Word>
HRESULT FillRgba(const ImageFile& image, D3DFORMAT bgra, Word* out) {
    const bool opaque = image.format == D3DFMT_X8R8G8B8 && bgra == kBgra8;
    if (image.format == bgra || opaque) {
        CopyRedBlueSwapped(image.pixels, image.rowPitch, image.slicePitch, out, image.width,
                           image.height, image.depth, opaque);
        return S_OK;
    }
    txlib::PixelDestination dest;
    dest.data = out;
    dest.format = bgra;
    dest.rowPitch = static_cast<UINT>(UINT64(image.width) * 4 * sizeof(Word));
    dest.slicePitch = static_cast<UINT>(UINT64(dest.rowPitch) * image.height);
    const HRESULT hr = txlib::ConvertPixels(image, dest, TX_FILTER_NONE);
    if (SUCCEEDED(hr)) {
        BYTE* bytes = reinterpret_cast<BYTE*>(out);
        SwapRedBlue<Word>(bytes, bytes, size_t(image.width) * image.height * image.depth, false);
    }
    return hr;
}

// What the array's channels become: a format, and for each byte or word of
// a pixel of that format the channel of the array it takes.
struct ArrayFormat {
    D3DFORMAT format;
    int channelOf[4];
};

ArrayFormat FormatForChannels(int channels, bool words) {
    switch (channels) {
    case 1:
        return {words ? TXFMT_L16 : D3DFMT_L8, {0}};
    case 2:
        return {words ? TXFMT_A16L16 : D3DFMT_A8L8, {0, 1}};
    case 3:
        return {words ? TXFMT_R16G16B16 : D3DFMT_R8G8B8, {2, 1, 0}};
    default:
        return {words ? TXFMT_A16R16G16B16 : D3DFMT_A8R8G8B8, {2, 1, 0, 3}};
    }
}

// The array's extents and strides as (slices, rows, columns, channels).
struct ArrayShape {
    size_t extent[4];
    ssize_t stride[4];
};

// One row of pixels whose channels lie side by side (the usual layout of a
// C-ordered array), `Channels` at a time.
template <typename Word, size_t Channels>
Word* CopyPackedRow(const char* row, size_t columns, const int* channelOf, Word* out) {
    for (size_t x = 0; x < columns; ++x, out += Channels) {
        Word in[Channels];
        std::memcpy(in, row + x * sizeof in, sizeof in);
        for (size_t c = 0; c < Channels; ++c)
            out[c] = in[channelOf[c]];
    }
    return out;
}

template <typename Word>
Word* CopyPackedRow(const char* row, size_t columns, size_t channels, const int* channelOf,
                    Word* out) {
    switch (channels) {
    case 1:
        return CopyPackedRow<Word, 1>(row, columns, channelOf, out);
    case 2:
        return CopyPackedRow<Word, 2>(row, columns, channelOf, out);
    case 3:
        return CopyPackedRow<Word, 3>(row, columns, channelOf, out);
    default:
        return CopyPackedRow<Word, 4>(row, columns, channelOf, out);
    }
}

// Copies slices [firstSlice, firstSlice + slices) of the array into tight
// pixels of `format`, whatever the strides.
template <typename Word>
void CopyIn(const char* base, const ArrayShape& s, size_t firstSlice, size_t slices,
            const ArrayFormat& format, BYTE* dest) {
    const size_t rows = s.extent[1], columns = s.extent[2], channels = s.extent[3];
    const bool packed =
        s.stride[3] == ssize_t(sizeof(Word)) && s.stride[2] == ssize_t(channels * sizeof(Word));
    Word* out = reinterpret_cast<Word*>(dest);
    for (size_t z = firstSlice; z < firstSlice + slices; ++z) {
        for (size_t y = 0; y < rows; ++y) {
            const char* row = base + ssize_t(z) * s.stride[0] + ssize_t(y) * s.stride[1];
            if (packed && channels == 4) {
                // RGBA into BGRA: red and blue exchanged, as on the way out.
                SwapRedBlue<Word>(reinterpret_cast<const BYTE*>(row), reinterpret_cast<BYTE*>(out),
                                  columns, false);
                out += columns * 4;
                continue;
            }
            if (packed) {
                out = CopyPackedRow(row, columns, channels, format.channelOf, out);
                continue;
            }
            for (size_t x = 0; x < columns; ++x) {
                const char* pixel = row + ssize_t(x) * s.stride[2];
                for (size_t c = 0; c < channels; ++c, ++out)
                    std::memcpy(out, pixel + ssize_t(format.channelOf[c]) * s.stride[3],
                                sizeof(Word));
            }
        }
    }
}

std::string ShapeText(const py::array& array) {
    std::string text = "(";
    for (ssize_t i = 0; i < array.ndim(); ++i)
        text += (i ? ", " : "") + std::to_string(array.shape(i));
    return text + (array.ndim() == 1 ? ",)" : ")");
}

} // namespace

py::array ToArray(const Image& image, UINT level, UINT face) {
    const ImageFile& at = image.At(level, face);
    std::vector<ssize_t> shape = {ssize_t(at.height), ssize_t(at.width), 4};
    if (image.Root().resourceType == D3DRTYPE_VOLUMETEXTURE)
        shape.insert(shape.begin(), ssize_t(at.depth));
    const Sample sample = SampleOf(at.format);
    // The conversion's destination is described in 32-bit pitches.
    const size_t sampleBytes = sample == Sample::Byte ? 1 : sample == Sample::Word ? 2 : 4;
    if (sample != Sample::Float && UINT64(at.width) * at.height * 4 * sampleBytes > 0xFFFFFFFFu)
        Fail(E_OUTOFMEMORY, "a slice of 4 GiB or more is not made into an array");
    HRESULT hr = E_FAIL;
    auto fill = [&](auto* out) {
        py::gil_scoped_release released;
        txplatform::ClearFailure();
        using Word = std::remove_pointer_t<decltype(out)>;
        if constexpr (std::is_same_v<Word, float>) {
            const size_t row = size_t(at.width) * 4;
            hr = txlib::DecodePixels(at, out, row, row * at.height);
        } else {
            hr = FillRgba(at, sizeof(Word) == 1 ? kBgra8 : kBgra16, out);
        }
        Check(hr);
    };
    switch (sample) {
    case Sample::Byte: {
        py::array_t<uint8_t> array(shape);
        fill(array.mutable_data());
        return std::move(array);
    }
    case Sample::Word: {
        py::array_t<uint16_t> array(shape);
        fill(array.mutable_data());
        return std::move(array);
    }
    default: {
        py::array_t<float> array(shape);
        fill(array.mutable_data());
        return std::move(array);
    }
    }
}

std::unique_ptr<Image> FromArray(const py::array& array, bool cube) {
    const py::dtype type = array.dtype();
    const char kind = type.kind();
    const bool isByte = kind == 'u' && type.itemsize() == 1;
    const bool isWord = kind == 'u' && type.itemsize() == 2;
    if (!isByte && !isWord)
        Fail(D3DERR_INVALIDCALL, "arrays of " + std::string(py::str(py::handle(type))) +
                                     " are not taken: uint8 or uint16 (red, green, blue, alpha "
                                     "from 0 to the type's largest value)");
    if (isWord && type.byteorder() == '>')
        Fail(D3DERR_INVALIDCALL, "big-endian uint16 arrays are not taken: "
                                 "array.astype('<u2') gives the machine's order");

    const ssize_t dims = array.ndim();
    if (dims < 2 || dims > 4)
        Fail(D3DERR_INVALIDCALL,
             "an array of shape " + ShapeText(array) +
                 " is no image: (height, width), (height, width, channels) or (slices, height, "
                 "width, channels)");
    if (cube && dims != 4)
        Fail(D3DERR_INVALIDCALL,
             "a cube needs an array of shape (6, size, size, channels), not " + ShapeText(array));
    ArrayShape s = {{1, 0, 0, 1}, {0, 0, 0, 0}};
    const ssize_t first = dims == 4 ? 0 : 1;
    for (ssize_t i = 0; i < dims; ++i) {
        s.extent[first + i] = size_t(array.shape(i));
        s.stride[first + i] = array.strides(i);
    }
    const size_t slices = s.extent[0], height = s.extent[1], width = s.extent[2],
                 channels = s.extent[3];
    if (channels < 1 || channels > 4)
        Fail(D3DERR_INVALIDCALL, "an array of shape " + ShapeText(array) + " has " +
                                     std::to_string(channels) +
                                     " channels: 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA)");
    if (slices == 0 || height == 0 || width == 0)
        Fail(D3DERR_INVALIDCALL, "an array of shape " + ShapeText(array) + " holds no pixels");
    if (cube && (slices != 6 || height != width))
        Fail(D3DERR_INVALIDCALL,
             "a cube needs an array of shape (6, size, size, channels), not " + ShapeText(array));
    const UINT64 faces = cube ? 6 : 1, depth = cube ? 1 : slices;
    if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu || depth > 0xFFFFFFFFu)
        Fail(E_OUTOFMEMORY, "an array of shape " + ShapeText(array) + " is too large an image");
    txplatform::ClearFailure();
    Check(ImageFile::CheckImageSize(width, height, depth, channels * type.itemsize()));

    const ArrayFormat format = FormatForChannels(int(channels), isWord);
    const D3DRESOURCETYPE resourceType = cube        ? D3DRTYPE_CUBETEXTURE
                                         : dims == 4 ? D3DRTYPE_VOLUMETEXTURE
                                                     : D3DRTYPE_TEXTURE;
    const UINT64 rowPitch = UINT64(width) * channels * type.itemsize();
    const char* base = static_cast<const char*>(array.data());

    py::gil_scoped_release released;
    std::unique_ptr<ImageFile> list;
    std::unique_ptr<ImageFile>* next = &list;
    for (UINT64 f = 0; f < faces; ++f) {
        next->reset(new (std::nothrow) ImageFile);
        if (!*next) Fail(E_OUTOFMEMORY, "no memory for an image");
        ImageFile& image = **next;
        BYTE* pixels;
        txplatform::ClearFailure();
        Check(image.AllocatePixels(rowPitch * height * depth, &pixels));
        image.format = format.format;
        image.width = UINT(width);
        image.height = UINT(height);
        image.depth = UINT(depth);
        image.box = D3DBOX{0, 0, image.width, image.height, 0, image.depth};
        image.rowPitch = UINT(rowPitch);
        image.slicePitch = UINT(rowPitch * height);
        image.resourceType = resourceType;
        if (isByte)
            CopyIn<uint8_t>(base, s, cube ? f : 0, cube ? 1 : slices, format, pixels);
        else
            CopyIn<uint16_t>(base, s, cube ? f : 0, cube ? 1 : slices, format, pixels);
        next = &image.nextFace;
    }
    return Image::Adopt(std::move(list));
}

} // namespace txpython
