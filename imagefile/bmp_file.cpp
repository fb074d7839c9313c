// Windows bitmaps: the BMP file (14-byte file header, then a packed DIB) and
// the bare packed DIB.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "errors/failure_words.h"
#include "imagefile/byte_reader.h"
#include "imagefile/file_writer.h"
#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "platform/pixel_layout.h"

namespace txlib {

namespace {

constexpr DWORD kBiRgb = 0;
constexpr DWORD kBiRle8 = 1;
constexpr DWORD kBiRle4 = 2;
constexpr DWORD kBiBitfields = 3;

constexpr UINT kFileHeaderSize = 14;
constexpr UINT kInfoHeaderSize = 40;
// Headers of 52 bytes and more carry the red, green and blue masks at offset
// 40; from 56 bytes on the alpha mask follows at 52. Shorter headers are
// followed by the three colour masks.
constexpr UINT kHeaderWithColorMasks = 52;
constexpr UINT kHeaderWithAlphaMask = 56;
constexpr DWORD kPelsPerMeter = 2834; // 72 dots per inch

// Returns `result`, and says why in words when `reader` names the reader: the
// BMP reader, whose signature makes the file its own. The headerless DIB
// reader is offered any data and stays silent.
HRESULT Refuse(const char* reader, HRESULT result, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
HRESULT Refuse(const char* reader, HRESULT result, const char* format, ...) {
    if (!reader) return result;
    va_list args;
    va_start(args, format);
    txplatform::FailWithList(result, format, args);
    va_end(args);
    txplatform::PrefixFailure(reader);
    return result;
}

UINT64 AlignTo4(UINT64 value) {
    return (value + 3) & ~UINT64(3);
}

// The formats that BI_BITFIELDS files may map onto, in the order they are
// tried: a file's bit count and masks must be those of the format's pixel
// layout (platform/pixel_layout.h), luminance counting as red, green and
// blue alike.
constexpr D3DFORMAT kMaskFormats[] = {
    D3DFMT_A8L8,     D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,    D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_A8R3G3B2,    D3DFMT_R8G8B8,
    D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A2B10G10R10, D3DFMT_G16R16,
};

DWORD MaskOf(const LayoutField& field, const LayoutField& luminance) {
    return static_cast<DWORD>(FieldMask64(field.bits != 0 ? field : luminance));
}

D3DFORMAT FormatOfMasks(WORD bitCount, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
    for (D3DFORMAT format : kMaskFormats) {
        const PixelLayout& l = *FindPixelLayout(format);
        if (8u * l.bytesPerPixel == bitCount && MaskOf(l.red, l.luminance) == red &&
            MaskOf(l.green, l.luminance) == green && MaskOf(l.blue, l.luminance) == blue &&
            MaskOf(l.alpha, {}) == alpha)
            return format;
    }
    return D3DFMT_UNKNOWN;
}

D3DFORMAT FormatOfBitCount(WORD bitCount) {
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
        return D3DFMT_P8;
    case 16:
        return D3DFMT_X1R5G5B5;
    case 24:
        return D3DFMT_R8G8B8;
    case 32:
        return D3DFMT_X8R8G8B8;
    default:
        return D3DFMT_UNKNOWN;
    }
}

// Decodes a run-length stream of 8-bit or 4-bit indices into one byte per
// pixel, rows stored bottom-up. Runs and deltas that leave a row or the image
// are clipped: nothing is written outside `out`. A stream that ends before
// the end-of-bitmap escape while the position is still inside the image is
// truncated and refused.
class RleDecoder {
public:
    RleDecoder(BYTE* out, UINT pitch, UINT width, UINT height, bool fourBit)
        : out_(out), pitch_(pitch), width_(width), height_(height), fourBit_(fourBit) {}

    HRESULT Decode(ByteReader in) {
        while (row_ < height_) {
            const BYTE count = in.U8();
            const BYTE value = in.U8();
            if (in.Failed()) return E_FAIL;
            if (count != 0) {
                EncodedRun(count, value);
                continue;
            }
            switch (value) {
            case 0: // end of line
                x_ = 0;
                ++row_;
                break;
            case 1: // end of bitmap
                return S_OK;
            case 2: // delta
                x_ += in.U8();
                row_ += in.U8();
                if (in.Failed()) return E_FAIL;
                break;
            default: { // absolute run of `value` pixels, padded to an even byte count
                const UINT64 bytes = fourBit_ ? (UINT64(value) + 1) / 2 : value;
                const BYTE* run = in.Span(bytes);
                if (!run) return E_FAIL;
                AbsoluteRun(run, value);
                // The padding byte may be missing at the very end.
                if (bytes & 1) in.Skip(std::min<UINT64>(1, in.Remaining()));
                break;
            }
            }
        }
        return S_OK;
    }

private:
    // Pixels of the current row that are still inside the image.
    UINT64 Room() const { return x_ < width_ ? width_ - x_ : 0; }
    BYTE* Cursor() const { return out_ + size_t(height_ - 1 - row_) * pitch_ + size_t(x_); }

    void EncodedRun(UINT count, BYTE value) {
        const UINT64 n = std::min<UINT64>(count, Room());
        if (n > 0) {
            BYTE* p = Cursor();
            if (!fourBit_) {
                std::memset(p, value, size_t(n));
            } else {
                for (UINT64 i = 0; i < n; ++i)
                    p[i] = (i & 1) ? (value & 0x0F) : (value >> 4);
            }
        }
        x_ += count;
    }

    void AbsoluteRun(const BYTE* src, UINT count) {
        const UINT64 n = std::min<UINT64>(count, Room());
        if (n > 0) {
            BYTE* p = Cursor();
            if (!fourBit_) {
                std::memcpy(p, src, size_t(n));
            } else {
                for (UINT64 i = 0; i < n; ++i)
                    p[i] = (i & 1) ? (src[i / 2] & 0x0F) : (src[i / 2] >> 4);
            }
        }
        x_ += count;
    }

    BYTE* out_;
    UINT pitch_;
    UINT width_;
    UINT height_;
    bool fourBit_;
    UINT64 x_ = 0;
    UINT64 row_ = 0; // in stored order: 0 is the bottom row
};

// Expands rows of 1-bit or 4-bit indices to one byte per pixel, or copies
// rows of 8 bits and more unchanged.
void CopyRows(const BYTE* src, UINT64 srcStride, WORD bitCount, BYTE* out, UINT pitch, UINT width,
              UINT height, bool topDown) {
    const size_t rowBytes = bitCount < 8 ? width : size_t(width) * (bitCount / 8);
    for (UINT y = 0; y < height; ++y) {
        const BYTE* s = src + size_t(y) * srcStride;
        BYTE* d = out + size_t(topDown ? y : height - 1 - y) * pitch;
        if (bitCount == 1) {
            for (UINT x = 0; x < width; ++x)
                d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
        } else if (bitCount == 4) {
            for (UINT x = 0; x < width; ++x)
                d[x] = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
        } else {
            std::memcpy(d, s, rowBytes);
        }
    }
}

} // namespace

namespace {

// The fields of a DIB header as the file gives them (BITMAPINFOHEADER, and
// the colour masks of the longer headers or after it).
struct DibHeader {
    DWORD headerSize;
    DWORD width;
    int32_t height; // negative: rows stored top-down
    WORD planes;
    WORD bitCount;
    DWORD compression;
    DWORD colorsUsed;
    DWORD red, green, blue, alpha; // with BI_BITFIELDS only
};

// What the header means once checked: the format and where everything lies.
struct DibLayout {
    D3DFORMAT format;
    UINT width;
    UINT height;
    bool topDown;
    bool compressed;       // BI_RLE8 or BI_RLE4
    UINT64 colors;         // entries of the colour table
    UINT64 tableOffset;    // of the colour table
    UINT64 pixelOffset;    // of the pixels
    UINT64 pitch;          // of a decoded row
    UINT64 sourceRowBytes; // of a stored row, without padding
    UINT64 sourceStride;   // from one stored row to the next
};

// Parse: the header fields. E_FAIL when the data ends inside them.
HRESULT ParseDibHeader(ByteReader in, DibHeader* h) {
    *h = {};
    h->headerSize = in.U32();
    h->width = in.U32();
    h->height = in.I32();
    h->planes = in.U16();
    h->bitCount = in.U16();
    h->compression = in.U32();
    in.Skip(12); // image size, pixels per metre
    h->colorsUsed = in.U32();
    if (in.Failed() || h->headerSize < kInfoHeaderSize) return E_FAIL;
    if (h->compression == kBiBitfields) {
        // In the longer headers, or the three colour masks after the short one.
        const bool masksInHeader = h->headerSize >= kHeaderWithColorMasks;
        ByteReader masks = in.From(masksInHeader ? kInfoHeaderSize : h->headerSize);
        h->red = masks.U32();
        h->green = masks.U32();
        h->blue = masks.U32();
        if (h->headerSize >= kHeaderWithAlphaMask) h->alpha = masks.U32();
        // Masks that are not all there leave the format unknown (E_FAIL
        // below, after the checks that come first).
        if (masks.Failed()) h->red = h->green = h->blue = h->alpha = 0;
    }
    return S_OK;
}

// Check: whether the header describes an image that this reader decodes from
// `size` bytes, and where its parts lie. Sizes are computed in 64 bits, as
// the fields come from the file. E_NOTIMPL for JPEG or PNG inside a DIB.
HRESULT CheckDibHeader(const DibHeader& h, UINT64 size, DibLayout* out, const char* reader) {
    DibLayout l = {};
    l.colors = h.colorsUsed;
    if (l.colors == 0 && h.bitCount <= 8) l.colors = UINT64(1) << h.bitCount;
    const bool masksInHeader = h.headerSize >= kHeaderWithColorMasks;
    const UINT64 masksAfterHeader = (h.compression == kBiBitfields && !masksInHeader) ? 12 : 0;
    l.tableOffset = UINT64(h.headerSize) + masksAfterHeader;
    l.pixelOffset = l.tableOffset + 4 * l.colors;
    if (l.pixelOffset > size)
        return Refuse(reader, E_FAIL, "the colour table of %llu entries runs past the end",
                      static_cast<unsigned long long>(l.colors));
    if (h.planes != 1) return Refuse(reader, E_FAIL, "%u planes, not 1", unsigned(h.planes));

    l.topDown = h.height < 0;
    if (l.topDown && h.compression != kBiRgb && h.compression != kBiBitfields)
        return Refuse(reader, E_FAIL, "a top-down bitmap with compression %u",
                      unsigned(h.compression));
    const UINT64 height = l.topDown ? UINT64(-int64_t(h.height)) : UINT64(h.height);

    if (h.compression <= kBiRle4) {
        // A run-length compression only makes sense with its own index size.
        if ((h.compression == kBiRle8 && h.bitCount != 8) ||
            (h.compression == kBiRle4 && h.bitCount != 4))
            return Refuse(reader, E_FAIL, "run-length compression %u with %u bits per pixel",
                          unsigned(h.compression), unsigned(h.bitCount));
        l.format = FormatOfBitCount(h.bitCount);
        if (l.format == D3DFMT_UNKNOWN)
            return Refuse(reader, E_FAIL, "%u bits per pixel is no bitmap depth",
                          unsigned(h.bitCount));
    } else if (h.compression == kBiBitfields) {
        l.format = FormatOfMasks(h.bitCount, h.red, h.green, h.blue, h.alpha);
        if (l.format == D3DFMT_UNKNOWN)
            return Refuse(reader, E_FAIL, "%u-bit masks 0x%X/0x%X/0x%X/0x%X match no format",
                          unsigned(h.bitCount), unsigned(h.red), unsigned(h.green),
                          unsigned(h.blue), unsigned(h.alpha));
    } else {
        return Refuse(reader, E_NOTIMPL, "compression %u (JPEG or PNG inside a bitmap) is not read",
                      unsigned(h.compression));
    }
    if (h.width == 0 || height == 0)
        return Refuse(reader, E_FAIL, "an image of %u x %llu pixels is empty", unsigned(h.width),
                      static_cast<unsigned long long>(height));

    const UINT64 outRowBytes = h.bitCount < 8 ? UINT64(h.width) : UINT64(h.width) * h.bitCount / 8;
    l.pitch = AlignTo4(outRowBytes);
    if (l.pitch > 0xFFFFFFFFu)
        return Refuse(reader, E_FAIL, "rows of %llu bytes are too long",
                      static_cast<unsigned long long>(l.pitch));
    l.sourceRowBytes = outRowBytes;
    if (h.bitCount == 1) l.sourceRowBytes = (UINT64(h.width) + 7) / 8;
    if (h.bitCount == 4) l.sourceRowBytes = (UINT64(h.width) + 1) / 2;
    l.sourceStride = AlignTo4(l.sourceRowBytes);
    l.compressed = h.compression == kBiRle8 || h.compression == kBiRle4;
    // Uncompressed rows must all be there; the last row may lack its padding.
    if (!l.compressed && (height - 1) * l.sourceStride + l.sourceRowBytes > size - l.pixelOffset)
        return Refuse(reader, E_FAIL, "the file ends inside the pixels of %u x %llu", unsigned(h.width),
                      static_cast<unsigned long long>(height));
    if (const HRESULT hr = ImageFile::CheckPixelCount(h.width, height, 1); FAILED(hr)) return hr;
    l.width = h.width;
    l.height = static_cast<UINT>(height);
    *out = l;
    return S_OK;
}

// Decode: the palette and the pixels into `image`, which borrows top-down
// rows of 8 bits and more from the file.
HRESULT DecodeDib(ImageFile& image, const ByteReader& file, const DibHeader& header,
                  const DibLayout& layout) {
    if (image.loadPixels && layout.format == D3DFMT_P8) {
        PALETTEENTRY* entries;
        if (FAILED(image.AllocatePalette(&entries))) return E_OUTOFMEMORY;
        // A table longer than the palette contributes its first 256 entries.
        ByteReader table = file.From(layout.tableOffset);
        const UINT64 used = std::min<UINT64>(layout.colors, 256);
        for (UINT64 i = 0; i < used; ++i) {
            const BYTE* quad = table.Span(4);
            entries[i] = PALETTEENTRY{quad[2], quad[1], quad[0], 0xFF};
        }
    }

    image.format = layout.format;
    image.width = layout.width;
    image.height = layout.height;
    image.depth = 1;
    image.rowPitch = static_cast<UINT>(layout.pitch);
    image.slicePitch = 0;
    if (!image.loadPixels) return S_OK;

    const ByteReader stored = file.From(layout.pixelOffset);
    if (layout.topDown && header.bitCount >= 8) {
        // Stored in memory order already: the image borrows the rows.
        image.pixels = stored.Data();
        image.ownsPixels = FALSE;
        return S_OK;
    }

    BYTE* out;
    const HRESULT hr = image.AllocatePixels(layout.pitch * layout.height, &out);
    if (FAILED(hr)) return hr;
    if (layout.compressed) {
        RleDecoder decoder(out, image.rowPitch, image.width, image.height,
                           header.compression == kBiRle4);
        return decoder.Decode(stored);
    }
    CopyRows(stored.Data(), layout.sourceStride, header.bitCount, out, image.rowPitch, image.width,
             image.height, layout.topDown);
    return S_OK;
}

// The packed DIB at `data`, for the BMP reader (`reader` "BMP") or the
// headerless one (null: no words).
HRESULT ReadDibFrom(ImageFile& image, const BYTE* data, UINT size, const char* reader) {
    const ByteReader file(data, size);
    DibHeader header = {};
    DibLayout layout = {};
    if (size < kInfoHeaderSize) return Refuse(reader, E_FAIL, "the file ends inside the header");
    HRESULT hr = ParseDibHeader(file, &header);
    if (FAILED(hr)) {
        return Refuse(reader, hr, "a header of %u bytes is shorter than %u",
                      unsigned(header.headerSize), kInfoHeaderSize);
    }
    hr = CheckDibHeader(header, size, &layout, reader);
    if (FAILED(hr)) return hr;
    hr = DecodeDib(image, file, header, layout);
    if (FAILED(hr) && !txplatform::HasFailureWords())
        return Refuse(reader, hr, "the run-length data end inside the image");
    return hr;
}

} // namespace

HRESULT ReadBmp(ImageFile& image, const BYTE* data, UINT size) {
    ByteReader in(data, size);
    const WORD magic = in.U16();
    const DWORD fileSize = in.U32();
    if (!in.Has(kFileHeaderSize - 6) || magic != 0x4D42) return E_FAIL;
    if (fileSize > size)
        return Refuse("BMP", E_FAIL, "the header says %u bytes, the file has %u",
                      unsigned(fileSize), unsigned(size));
    return ReadDibFrom(image, data + kFileHeaderSize, size - kFileHeaderSize, "BMP");
}

HRESULT ReadDib(ImageFile& image, const BYTE* data, UINT size) {
    return ReadDibFrom(image, data, size, nullptr);
}

HRESULT WriteDib(const ImageFile& image, FileWriter& out, BOOL withFileHeader) {
    WORD bitCount;
    RGBQUAD table[256];
    switch (image.format) {
    case D3DFMT_R8G8B8:
        bitCount = 24;
        break;
    case D3DFMT_P8:
        bitCount = 8;
        for (int i = 0; i < 256; ++i) {
            // A missing palette reads as opaque white, as everywhere else.
            const PALETTEENTRY e =
                image.palette ? image.palette[i] : PALETTEENTRY{0xFF, 0xFF, 0xFF, 0xFF};
            table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
        break;
    case D3DFMT_L8:
        bitCount = 8;
        for (int i = 0; i < 256; ++i) {
            const BYTE v = static_cast<BYTE>(i);
            table[i] = RGBQUAD{v, v, v, 0};
        }
        break;
    case D3DFMT_R3G3B2: {
        static const BYTE levels3[8] = {0, 36, 73, 109, 146, 182, 219, 255};
        static const BYTE levels2[4] = {0, 85, 170, 255};
        bitCount = 8;
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD{levels2[i & 3], levels3[(i >> 2) & 7], levels3[i >> 5], 0};
        break;
    }
    default:
        return E_FAIL;
    }
    if (image.width > 0x7FFFFFFFu || image.height > 0x7FFFFFFFu ||
        (!image.pixels && image.height > 0))
        return E_FAIL;

    const UINT bytesPerPixel = bitCount / 8;
    const UINT64 rowBytes = UINT64(image.width) * bytesPerPixel;
    const UINT64 stride = AlignTo4(rowBytes);
    const UINT64 tableBytes = bitCount == 8 ? sizeof(table) : 0;
    const UINT64 headersBytes = kFileHeaderSize + kInfoHeaderSize;
    const UINT64 total = headersBytes + tableBytes + UINT64(image.height) * stride;
    const UINT64 fileSize = AlignTo4(total);
    if (fileSize > 0xFFFFFFFFu) return E_FAIL;

    if (withFileHeader) {
        out.WriteU16(0x4D42);
        out.WriteU32(static_cast<DWORD>(fileSize));
        out.WriteU32(0);
        out.WriteU32(static_cast<DWORD>(headersBytes + tableBytes));
    }
    out.WriteU32(kInfoHeaderSize);
    out.WriteU32(image.width);
    out.WriteU32(image.height);
    out.WriteU16(1);
    out.WriteU16(bitCount);
    out.WriteU32(kBiRgb);
    out.WriteU32(0);
    out.WriteU32(kPelsPerMeter);
    out.WriteU32(kPelsPerMeter);
    out.WriteU32(0);
    out.WriteU32(0);
    if (tableBytes) out.Write(table, sizeof(table));

    const BYTE* first = image.pixels + size_t(image.box.Top) * image.rowPitch +
                        size_t(image.box.Left) * bytesPerPixel;
    for (UINT y = image.height; y-- > 0 && !out.Failed();) {
        out.Write(first + size_t(y) * image.rowPitch, size_t(rowBytes));
        out.WriteZeros(size_t(stride - rowBytes));
    }
    out.WriteZeros(size_t(fileSize - total));
    return out.Result();
}

HRESULT WriteBmp(const ImageFile& image, FileWriter& out) {
    return WriteDib(image, out, TRUE);
}

HRESULT WriteDib(const ImageFile& image, FileWriter& out) {
    return WriteDib(image, out, FALSE);
}

namespace {

// What the BMP and DIB writer can store.
const D3DFORMAT kBmpSaveFormats[] = {D3DFMT_P8, D3DFMT_L8, D3DFMT_R3G3B2, D3DFMT_R8G8B8,
                                     D3DFMT_UNKNOWN};

} // namespace

// Bitmap files, and the same without the file header (the headerless DIB
// is tried last: nothing in it says what it is).
const ImageFormatRow kBmpFormat = {TX_IFF_BMP, "BMP", ReadBmp, kBmpSaveFormats, WriteBmp, false};
const ImageFormatRow kDibFormat = {TX_IFF_DIB, "DIB", ReadDib, kBmpSaveFormats, WriteDib, false};

} // namespace txlib
