// Truevision TGA images: colour-mapped, true-colour and grey, raw or
// run-length encoded. TGA has no signature, so the reader runs after every
// format that has one and accepts only a header that makes sense.
#include <cstring>

#include "errors/failure_words.h"
#include "imagefile/byte_reader.h"
#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"

namespace txlib {

namespace {

constexpr UINT kHeaderSize = 18;

// Image type: bits 0-1 the kind of image, bit 3 run-length encoding; no
// other bit may be set.
constexpr BYTE kTypeKindMask = 0x03;
constexpr BYTE kTypeRunLength = 0x08;
constexpr BYTE kTypeKnownBits = kTypeKindMask | kTypeRunLength;
constexpr BYTE kKindColorMapped = 1;
constexpr BYTE kKindTrueColor = 2;
constexpr BYTE kKindGrey = 3;

// Image descriptor: where the first stored pixel goes.
constexpr BYTE kDescriptorRightToLeft = 0x10;
constexpr BYTE kDescriptorTopDown = 0x20;

// Run-length packets: bit 7 a run of one value, else literal pixels; the
// low seven bits are the pixel count less one.
constexpr BYTE kPacketRun = 0x80;
constexpr BYTE kPacketCountMask = 0x7F;

// The Direct3D format of each kind of image and pixel depth. TGA stores its
// pixels in the byte order of these formats (blue first; 16-bit values with
// the attribute bit on top), so the bytes are used as they are.
struct TgaFormat {
    BYTE kind;
    BYTE pixelDepth;
    D3DFORMAT format;
};

constexpr TgaFormat kTgaFormats[] = {
    {kKindColorMapped, 8, D3DFMT_P8},      {kKindTrueColor, 15, D3DFMT_X1R5G5B5},
    {kKindTrueColor, 16, D3DFMT_A1R5G5B5}, {kKindTrueColor, 24, D3DFMT_R8G8B8},
    {kKindTrueColor, 32, D3DFMT_A8R8G8B8}, {kKindGrey, 8, D3DFMT_L8},
};

// The header's fields as the file gives them.
struct TgaHeader {
    BYTE idLength;
    BYTE colorMapType;
    BYTE imageType;
    WORD colorMapFirst;
    WORD colorMapLength;
    BYTE colorMapEntrySize;
    WORD width;
    WORD height;
    BYTE pixelDepth;
    BYTE descriptor;
};

// What the header means once checked.
struct TgaLayout {
    D3DFORMAT format;
    UINT bytesPerPixel;
    bool runLength;
    bool topDown;
    bool rightToLeft;
    UINT64 colorMapOffset;
    UINT64 pixelOffset;
};

UINT BytesOfBits(UINT bits) {
    return (bits + 7) / 8;
}

HRESULT ParseTgaHeader(ByteReader in, TgaHeader* h) {
    h->idLength = in.U8();
    h->colorMapType = in.U8();
    h->imageType = in.U8();
    h->colorMapFirst = in.U16();
    h->colorMapLength = in.U16();
    h->colorMapEntrySize = in.U8();
    in.Skip(4); // x and y origin
    h->width = in.U16();
    h->height = in.U16();
    h->pixelDepth = in.U8();
    h->descriptor = in.U8();
    return in.Failed() ? E_FAIL : S_OK;
}

// With no signature, the reader speaks of a file only once its header is
// that of an image (a known colour-map type, image type and kind, and a
// size); before that the data may be anything.
HRESULT CheckTgaHeader(const TgaHeader& h, UINT64 size, TgaLayout* out) {
    if (h.colorMapType > 1 || (h.imageType & ~kTypeKnownBits) != 0 || h.width == 0 || h.height == 0)
        return E_FAIL;
    const BYTE kind = h.imageType & kTypeKindMask;
    if (kind == 0) return E_FAIL; // no image data
    const BYTE entrySize = h.colorMapEntrySize;
    if (h.colorMapType == 1 && entrySize != 15 && entrySize != 16 && entrySize != 24 &&
        entrySize != 32)
        return txplatform::FailWith(E_FAIL, "TGA: colour-map entries of %u bits are not read",
                                    unsigned(entrySize));

    if (kind == kKindColorMapped && h.colorMapType != 1)
        return txplatform::FailWith(E_FAIL, "TGA: a colour-mapped image without a colour map");
    TgaLayout l = {};
    for (const TgaFormat& f : kTgaFormats)
        if (f.kind == kind && f.pixelDepth == h.pixelDepth) l.format = f.format;
    if (l.format == D3DFMT_UNKNOWN) {
        const char* const kKindNames[] = {"", "colour-mapped", "true-colour", "grey"};
        return txplatform::FailWith(E_FAIL, "TGA: %s images of %u bits per pixel are not read",
                                    kKindNames[kind], unsigned(h.pixelDepth));
    }

    // The image ID, then the colour map (skipped by its declared size even
    // when the file says it has none), then the pixels.
    l.colorMapOffset = kHeaderSize + UINT64(h.idLength);
    l.pixelOffset = l.colorMapOffset + UINT64(h.colorMapLength) * BytesOfBits(entrySize);
    if (l.colorMapOffset > size || l.pixelOffset > size)
        return txplatform::FailWith(E_FAIL, "TGA: the file ends inside the %s",
                                    l.colorMapOffset > size ? "image ID" : "colour map");

    l.bytesPerPixel = BytesOfBits(h.pixelDepth);
    l.runLength = (h.imageType & kTypeRunLength) != 0;
    l.topDown = (h.descriptor & kDescriptorTopDown) != 0;
    l.rightToLeft = (h.descriptor & kDescriptorRightToLeft) != 0;
    if (const HRESULT hr = ImageFile::CheckImageSize(h.width, h.height, 1, l.bytesPerPixel);
        FAILED(hr))
        return hr;
    *out = l;
    return S_OK;
}

// A 5-bit channel widened to 8 bits by repeating its top bits.
BYTE Widen5(unsigned c) {
    return BYTE((c << 3) | (c >> 2));
}

PALETTEENTRY ColorMapEntry(const BYTE* e, BYTE entrySize) {
    switch (entrySize) {
    case 24:
        return PALETTEENTRY{e[2], e[1], e[0], 0xFF};
    case 32:
        return PALETTEENTRY{e[2], e[1], e[0], e[3]};
    default: { // 15 or 16 bits
        const unsigned v = unsigned(e[0]) | unsigned(e[1]) << 8;
        const BYTE alpha = (entrySize == 15 || (v & 0x8000)) ? 0xFF : 0;
        return PALETTEENTRY{Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31), alpha};
    }
    }
}

HRESULT DecodeColorMap(ImageFile& image, const ByteReader& file, const TgaHeader& h,
                       const TgaLayout& l) {
    if (UINT(h.colorMapFirst) + h.colorMapLength > 256)
        return txplatform::FailWith(E_FAIL,
                                    "TGA: colour-map entries %u to %u exceed the 256 of "
                                    "a palette",
                                    unsigned(h.colorMapFirst),
                                    unsigned(h.colorMapFirst) + h.colorMapLength - 1);
    PALETTEENTRY* entries;
    if (FAILED(image.AllocatePalette(&entries))) return E_OUTOFMEMORY;
    ByteReader map = file.From(l.colorMapOffset);
    const UINT entryBytes = BytesOfBits(h.colorMapEntrySize);
    for (UINT i = 0; i < h.colorMapLength; ++i)
        entries[h.colorMapFirst + i] = ColorMapEntry(map.Span(entryBytes), h.colorMapEntrySize);
    return S_OK;
}

// Places pixels in stored order: stored pixel n is column n % width of
// stored row n / width, and the descriptor says where that is in memory.
// Runs that leave a row go on in the next stored row.
class PixelPlacer {
public:
    PixelPlacer(BYTE* out, UINT pitch, UINT width, UINT height, UINT bytesPerPixel,
                const TgaLayout& l)
        : out_(out), pitch_(pitch), width_(width), height_(height), bytes_(bytesPerPixel),
          topDown_(l.topDown), rightToLeft_(l.rightToLeft) {}

    UINT64 Left() const { return UINT64(width_) * height_ - next_; }

    // `count` literal pixels from `src`; the caller has checked Left().
    void Copy(const BYTE* src, UINT64 count) {
        Place(count, [&](BYTE* dest, UINT64 n) {
            if (!rightToLeft_) {
                std::memcpy(dest, src, size_t(n * bytes_));
            } else {
                for (UINT64 i = 0; i < n; ++i)
                    std::memcpy(dest - i * bytes_, src + i * bytes_, bytes_);
            }
            src += n * bytes_;
        });
    }

    // `count` copies of the pixel at `value`.
    void Fill(const BYTE* value, UINT64 count) {
        Place(count, [&](BYTE* dest, UINT64 n) {
            if (rightToLeft_) dest -= (n - 1) * bytes_;
            switch (bytes_) {
            case 1:
                std::memset(dest, value[0], size_t(n));
                break;
            case 4: {
                uint32_t v;
                std::memcpy(&v, value, 4);
                for (UINT64 i = 0; i < n; ++i)
                    std::memcpy(dest + 4 * i, &v, 4);
                break;
            }
            default:
                for (UINT64 i = 0; i < n; ++i)
                    std::memcpy(dest + i * bytes_, value, bytes_);
            }
        });
    }

private:
    // Splits `count` pixels at row ends and hands each piece's first
    // destination pixel and length to `put`.
    template <typename Put>
    void Place(UINT64 count, Put put) {
        while (count > 0) {
            const UINT64 row = next_ / width_;
            const UINT64 column = next_ % width_;
            const UINT64 n = count < width_ - column ? count : width_ - column;
            const UINT64 memoryRow = topDown_ ? row : height_ - 1 - row;
            const UINT64 memoryColumn = rightToLeft_ ? width_ - 1 - column : column;
            put(out_ + memoryRow * pitch_ + memoryColumn * bytes_, n);
            next_ += n;
            count -= n;
        }
    }

    BYTE* out_;
    UINT pitch_;
    UINT width_;
    UINT height_;
    UINT bytes_;
    bool topDown_;
    bool rightToLeft_;
    UINT64 next_ = 0; // stored pixels placed so far
};

HRESULT EndsInsidePixels() {
    return txplatform::FailWith(E_FAIL, "TGA: the file ends inside the pixels");
}

// A packet that would run past the last pixel, and data that end inside a
// packet, are refused.
HRESULT DecodeRunLength(ByteReader in, PixelPlacer& placer, UINT bytesPerPixel) {
    while (placer.Left() > 0) {
        const BYTE packet = in.U8();
        if (in.Failed()) return EndsInsidePixels();
        const UINT64 count = UINT64(packet & kPacketCountMask) + 1;
        if (count > placer.Left())
            return txplatform::FailWith(E_FAIL, "TGA: run-length packet runs past the last pixel");
        if (packet & kPacketRun) {
            const BYTE* value = in.Span(bytesPerPixel);
            if (!value) return EndsInsidePixels();
            placer.Fill(value, count);
        } else {
            const BYTE* literal = in.Span(count * bytesPerPixel);
            if (!literal) return EndsInsidePixels();
            placer.Copy(literal, count);
        }
    }
    return S_OK;
}

HRESULT DecodeTga(ImageFile& image, const ByteReader& file, const TgaHeader& h,
                  const TgaLayout& l) {
    if (image.loadPixels && l.format == D3DFMT_P8) {
        if (const HRESULT hr = DecodeColorMap(image, file, h, l); FAILED(hr)) return hr;
    }
    image.format = l.format;
    image.width = h.width;
    image.height = h.height;
    image.depth = 1;
    image.rowPitch = UINT(h.width) * l.bytesPerPixel;
    image.slicePitch = 0;
    if (!image.loadPixels) return S_OK;

    ByteReader stored = file.From(l.pixelOffset);
    const UINT64 bytes = UINT64(image.rowPitch) * h.height;
    if (!l.runLength && l.topDown && !l.rightToLeft) {
        // Stored in memory order already: the image borrows the rows.
        if (!stored.Has(bytes)) return EndsInsidePixels();
        image.pixels = stored.Data();
        image.ownsPixels = FALSE;
        return S_OK;
    }

    BYTE* out;
    if (const HRESULT hr = image.AllocatePixels(bytes, &out); FAILED(hr)) return hr;
    PixelPlacer placer(out, image.rowPitch, h.width, h.height, l.bytesPerPixel, l);
    if (l.runLength) return DecodeRunLength(stored, placer, l.bytesPerPixel);
    const BYTE* raw = stored.Span(bytes);
    if (!raw) return EndsInsidePixels();
    placer.Copy(raw, UINT64(h.width) * h.height);
    return S_OK;
}

} // namespace

HRESULT ReadTga(ImageFile& image, const BYTE* data, UINT size) {
    const ByteReader file(data, size);
    TgaHeader header;
    TgaLayout layout = {};
    HRESULT hr = ParseTgaHeader(file, &header);
    if (FAILED(hr)) return hr;
    hr = CheckTgaHeader(header, size, &layout);
    if (FAILED(hr)) return hr;
    return DecodeTga(image, file, header, layout);
}

const ImageFormatRow kTgaFormat = {TX_IFF_TGA, "TGA", ReadTga, nullptr, nullptr, false};

} // namespace txlib
