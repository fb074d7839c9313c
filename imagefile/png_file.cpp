// PNG images through the system's libpng. The format comes from the colour
// type and the bit depth; libpng's transformations make the decoded rows
// the bytes of that format, and the reader builds the palette itself.
//
// libpng reports errors by calling the error function, which must not
// return: it jumps back to the setjmp in DecodePng. Only plain data live in
// the frames that jump crosses.
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>

#include <png.h>

#include "errors/failure_words.h"
#include "imagefile/byte_reader.h"
#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "platform/pixel_layout.h" // the 16-bit-channel formats

namespace txlib {

namespace {

constexpr size_t kSignatureBytes = 8;

// What the reader asks libpng for when the file has a gAMA chunk and no
// sRGB chunk: the display's gamma.
constexpr float kScreenGamma = 2.2f;
// A file gamma at or below this is not one: no correction.
constexpr double kSmallestFileGamma = 1e-6;

// The chunks libpng reads; it skips every other ancillary chunk unread
// (text, profiles, histograms), so none can cost memory or time.
constexpr png_byte kChunksUsed[] = "gAMA\0sRGB";
constexpr int kChunksUsedCount = 2;
// Belt and braces for what libpng would otherwise keep of those chunks.
constexpr png_uint_32 kChunkCacheMax = 128;
constexpr png_alloc_size_t kChunkMallocMax = 1u << 20;

// The format of each colour type and sample size, with or without a tRNS
// chunk (which palette images keep in their palette, and images with an
// alpha channel may not have), and the channels libpng delivers for it.
struct PngFormat {
    int colorType;
    bool sixteenBits;
    bool transparencyChunk;
    D3DFORMAT format;
    int channels;
};

// clang-format off
constexpr PngFormat kPngFormats[] = {
    // colour type                 16 bits  tRNS   format                channels
    {PNG_COLOR_TYPE_GRAY,           false,  false, D3DFMT_L8,             1},
    {PNG_COLOR_TYPE_GRAY,           false,  true,  D3DFMT_A8L8,           2},
    {PNG_COLOR_TYPE_GRAY,           true,   false, TXFMT_L16,             1},
    {PNG_COLOR_TYPE_GRAY,           true,   true,  TXFMT_A16L16,          2},
    {PNG_COLOR_TYPE_RGB,            false,  false, D3DFMT_X8R8G8B8,       4},
    {PNG_COLOR_TYPE_RGB,            false,  true,  D3DFMT_A8R8G8B8,       4},
    {PNG_COLOR_TYPE_RGB,            true,   false, TXFMT_R16G16B16,       3},
    {PNG_COLOR_TYPE_RGB,            true,   true,  TXFMT_A16R16G16B16,    4},
    {PNG_COLOR_TYPE_PALETTE,        false,  false, D3DFMT_P8,             1},
    {PNG_COLOR_TYPE_PALETTE,        false,  true,  D3DFMT_P8,             1},
    {PNG_COLOR_TYPE_GRAY_ALPHA,     false,  false, D3DFMT_A8L8,           2},
    {PNG_COLOR_TYPE_GRAY_ALPHA,     true,   false, TXFMT_A16L16,          2},
    {PNG_COLOR_TYPE_RGB_ALPHA,      false,  false, D3DFMT_A8R8G8B8,       4},
    {PNG_COLOR_TYPE_RGB_ALPHA,      true,   false, TXFMT_A16R16G16B16,    4},
};
// clang-format on

const PngFormat* FindPngFormat(int colorType, bool sixteenBits, bool transparencyChunk) {
    for (const PngFormat& f : kPngFormats)
        if (f.colorType == colorType && f.sixteenBits == sixteenBits &&
            f.transparencyChunk == transparencyChunk)
            return &f;
    return nullptr;
}

// libpng's message becomes the words of the refusal.
void OnPngError(png_structp png, png_const_charp message) {
    txplatform::FailWith(E_FAIL, "PNG: %s", message);
    png_longjmp(png, 1);
}

const char* PngColorTypeName(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return "grey";
    case PNG_COLOR_TYPE_RGB:
        return "RGB";
    case PNG_COLOR_TYPE_PALETTE:
        return "palette";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "grey-and-alpha";
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return "RGBA";
    default:
        return "unknown-colour-type";
    }
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* in = static_cast<ByteReader*>(png_get_io_ptr(png));
    const BYTE* bytes = in->Span(length);
    if (!bytes) png_error(png, "the data end inside a chunk");
    std::memcpy(out, bytes, length);
}

// The palette's gamma table: the correction the reader asks libpng for on
// the samples of other images, computed here for the colours of the
// palette, in double precision from the two gammas in single precision.
// 0 stands for no correction.
void BuildGammaTable(double fileGamma, BYTE table[256]) {
    const float gamma = float(fileGamma);
    if (gamma <= kSmallestFileGamma) {
        for (int i = 0; i < 256; ++i)
            table[i] = BYTE(i);
        return;
    }
    const double exponent = 1.0 / (double(gamma) * double(kScreenGamma));
    for (int i = 0; i < 256; ++i)
        table[i] = BYTE(255.0 * std::pow(i / 255.0, exponent) + 0.5);
}

HRESULT DecodePalette(ImageFile& image, png_structp png, png_infop info, double fileGamma) {
    PALETTEENTRY* entries;
    if (FAILED(image.AllocatePalette(&entries))) return E_OUTOFMEMORY;
    png_colorp colors = nullptr;
    int colorCount = 0;
    if (!png_get_PLTE(png, info, &colors, &colorCount)) colorCount = 0;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (!png_get_tRNS(png, info, &alphas, &alphaCount, nullptr)) alphaCount = 0;
    BYTE gamma[256];
    BuildGammaTable(fileGamma, gamma);
    for (int i = 0; i < colorCount && i < 256; ++i) {
        const BYTE alpha = i < alphaCount ? alphas[i] : 0xFF;
        entries[i] = PALETTEENTRY{gamma[colors[i].red], gamma[colors[i].green],
                                  gamma[colors[i].blue], alpha};
    }
    return S_OK;
}

// The libpng state of one call, and what must be freed after it, whichever
// way it ends.
struct PngDecoder {
    png_structp png;
    png_infop info;
    png_bytepp rows;
    ByteReader input;
};

HRESULT DecodePng(ImageFile& image, PngDecoder* d) {
    d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!d->png) return E_OUTOFMEMORY;
    d->info = png_create_info_struct(d->png);
    if (!d->info) return E_OUTOFMEMORY;
    png_structp png = d->png;
    png_infop info = d->info;
    if (setjmp(png_jmpbuf(png))) return E_FAIL;

    // A file may claim any size, and its chunks any length: libpng refuses
    // what no image of the pixel limit needs before it allocates.
    const UINT64 maxSide =
        MaxImagePixels() < PNG_UINT_31_MAX ? MaxImagePixels() : PNG_UINT_31_MAX;
    png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
    png_set_chunk_cache_max(png, kChunkCacheMax);
    png_set_chunk_malloc_max(png, kChunkMallocMax);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kChunksUsed, kChunksUsedCount);
    png_set_read_fn(png, &d->input, ReadFromMemory);
    png_read_info(png, info);

    png_uint_32 width, height;
    int bitDepth, colorType;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    const bool isPalette = colorType == PNG_COLOR_TYPE_PALETTE;
    const bool transparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const PngFormat* format = FindPngFormat(colorType, bitDepth == 16, transparencyChunk);
    if (!format)
        return txplatform::FailWith(E_FAIL, "PNG: %d-bit %s images%s are not read", bitDepth,
                                    PngColorTypeName(colorType),
                                    transparencyChunk ? " with a tRNS chunk" : "");
    const UINT bytesPerPixel = UINT(format->channels) * (bitDepth == 16 ? 2 : 1);
    if (const HRESULT hr = ImageFile::CheckImageSize(width, height, 1, bytesPerPixel); FAILED(hr))
        return hr;

    if (bitDepth == 16) png_set_swap(png); // little-endian samples
    if (bitDepth < 8) {
        png_set_packing(png);                                      // one byte per index or sample
        if (colorType == PNG_COLOR_TYPE_GRAY) png_set_expand(png); // grey scaled to 8 bits
    }
    // Gamma: none for sRGB files; else the file's gamma against the screen's.
    // libpng corrects the samples; a palette's colours go through the
    // reader's own table, built from the same two gammas.
    double fileGamma = 0;
    int intent;
    if (png_get_sRGB(png, info, &intent) || !png_get_gAMA(png, info, &fileGamma)) fileGamma = 0;
    if (!isPalette && fileGamma > kSmallestFileGamma) png_set_gamma(png, kScreenGamma, fileGamma);
    if (!isPalette && transparencyChunk) png_set_expand(png); // tRNS as alpha
    if (colorType & PNG_COLOR_MASK_COLOR && !isPalette) {
        png_set_bgr(png);
        if (format->format == D3DFMT_X8R8G8B8) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (png_get_channels(png, info) != format->channels ||
        rowBytes != size_t(width) * bytesPerPixel)
        return txplatform::FailWith(E_FAIL, "PNG: libpng gives rows of %zu bytes, not %llu",
                                    rowBytes,
                                    static_cast<unsigned long long>(width) * bytesPerPixel);

    image.format = format->format;
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.rowPitch = UINT(rowBytes);
    image.slicePitch = 0;
    if (!image.loadPixels) return S_OK;

    BYTE* out;
    if (const HRESULT hr = image.AllocatePixels(UINT64(rowBytes) * height, &out); FAILED(hr))
        return hr;
    d->rows = new (std::nothrow) png_bytep[height];
    if (!d->rows) return E_OUTOFMEMORY;
    for (png_uint_32 y = 0; y < height; ++y)
        d->rows[y] = out + size_t(y) * rowBytes;
    png_read_image(png, d->rows);
    if (isPalette) return DecodePalette(image, png, info, fileGamma);
    return S_OK;
}

} // namespace

HRESULT ReadPng(ImageFile& image, const BYTE* data, UINT size) {
    if (!data || size < kSignatureBytes || png_sig_cmp(data, 0, kSignatureBytes) != 0)
        return E_FAIL;
    PngDecoder decoder = {nullptr, nullptr, nullptr, ByteReader(data, size)};
    const HRESULT hr = DecodePng(image, &decoder);
    png_destroy_read_struct(&decoder.png, decoder.info ? &decoder.info : nullptr, nullptr);
    delete[] decoder.rows;
    return hr;
}

const ImageFormatRow kPngFormat = {TX_IFF_PNG, "PNG", ReadPng, nullptr, nullptr, false};

} // namespace txlib
