/*
 * Converts A8R8G8B8 pixels into packed render-target formats, stretches images by nearest
 * neighbour and computes a centred rectangle that keeps an aspect ratio. EncodeTexels takes field
 * positions and widths from the pixel layout table, then either copies whole rows or packs each
 * pixel channel by channel and writes it low byte first. StretchNearest drives one NearestWalk
 * over rows and a fresh one over each row's columns, so source indices come from additions rather
 * than a division per pixel.
 */
#include "platform/raster/image_ops.h"

#include <cstring>

#include "platform/pixel_layout.h"

namespace txraster {

namespace {

uint32_t Narrow(uint32_t channel, unsigned bits) {
    const uint32_t max = (1u << bits) - 1u;
    // Rescales 0..255 to 0..max, rounding to nearest. For 5 bits, 128 gives (128 * 31 + 127) / 255
    // = 16 and 255 gives 31.
    return (channel * max + 127u) / 255u;
}

} // namespace

bool CanEncodeFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return true;
    default:
        return false;
    }
}

bool EncodeTexels(D3DFORMAT format, const uint32_t* argb, size_t argbPitch, int width, int height,
                  void* out, size_t outPitch) {
    if (!CanEncodeFormat(format) || !argb || !out) return false;
    // Every format it writes has a packed layout of unsigned colour fields
    // (platform/pixel_layout.h).
    const PixelLayout& layout = *FindPixelLayout(format);
    const unsigned bytes = layout.bytesPerPixel;
    // A8R8G8B8, and X8R8G8B8 whose unused byte takes the alpha as it comes.
    const bool sameBytes =
        bytes == 4 && layout.red.shift == 16 && layout.green.shift == 8 && layout.blue.shift == 0;
    // Bits that no channel uses are written as ones.
    const uint32_t unused = static_cast<uint32_t>(FieldMask64(layout.unused));
    const LayoutField fields[4] = {layout.alpha, layout.red, layout.green, layout.blue};
    for (int y = 0; y < height; ++y) {
        const uint32_t* in = argb + static_cast<size_t>(y) * argbPitch;
        unsigned char* row = static_cast<unsigned char*>(out) + static_cast<size_t>(y) * outPitch;
        if (sameBytes) {
            // A row whose layout already matches is copied whole, including its top byte.
            std::memcpy(row, in, static_cast<size_t>(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = unused;
            for (int c = 0; c < 4; ++c) {
                const LayoutField& f = fields[c];
                // Channel c sits at bit 24 - 8c of the source, so alpha comes from bits 24..31 and
                // blue from 0..7. A field of zero bits, such as the alpha of R5G6B5, is skipped.
                if (f.bits != 0) pixel |= Narrow((in[x] >> (24 - 8 * c)) & 0xFF, f.bits) << f.shift;
            }
            // Only bytesPerPixel bytes are written, so R8G8B8 takes three bytes per pixel.
            for (unsigned b = 0; b < bytes; ++b)
                row[bytes * x + b] = static_cast<unsigned char>(pixel >> (8 * b));
        }
    }
    return true;
}

namespace {

// Walks the source index under the centre of each destination pixel:
// index(d) = from + ((2 d + 1) * sourceSize) / (2 * destSize), without a
// division per pixel.
class NearestWalk {
public:
    // The start is index(0) = S / (2D) split into quotient and remainder. For S = 100 and D = 400
    // the denominator is 800, each step adds 0 and 200, and the remainder starts at 100. The
    // indices run 0,0,0,0,1,…, four destination pixels per source pixel.
    NearestWalk(int64_t sourceSize, int64_t destSize)
        : denominator_(2 * destSize), quotientStep_((2 * sourceSize) / denominator_),
          remainderStep_((2 * sourceSize) % denominator_), quotient_(sourceSize / denominator_),
          remainder_(sourceSize % denominator_) {}
    int64_t Index() const { return quotient_; }
    void Next() {
        quotient_ += quotientStep_;
        remainder_ += remainderStep_;
        // The carry keeps remainder_ within [0, denominator_).
        if (remainder_ >= denominator_) {
            remainder_ -= denominator_;
            ++quotient_;
        }
    }

private:
    int64_t denominator_, quotientStep_, remainderStep_, quotient_, remainder_;
};

} // namespace

void StretchNearest(const uint32_t* source, size_t sourcePitch, const RECT& from, uint32_t* dest,
                    size_t destPitch, const RECT& to) {
    const int64_t fromWidth = from.right - from.left, fromHeight = from.bottom - from.top;
    const int64_t toWidth = to.right - to.left, toHeight = to.bottom - to.top;
    if (fromWidth <= 0 || fromHeight <= 0 || toWidth <= 0 || toHeight <= 0) return;
    NearestWalk rows(fromHeight, toHeight);
    for (LONG y = to.top; y < to.bottom; ++y, rows.Next()) {
        const uint32_t* in =
            source + static_cast<size_t>(from.top + rows.Index()) * sourcePitch + from.left;
        uint32_t* out = dest + static_cast<size_t>(y) * destPitch;
        // With equal widths every column maps to itself, so the row is copied.
        if (fromWidth == toWidth) {
            std::memcpy(out + to.left, in, static_cast<size_t>(toWidth) * 4);
            continue;
        }
        // The column walk restarts for every row, since each row starts again at source column 0.
        NearestWalk columns(fromWidth, toWidth);
        for (LONG x = to.left; x < to.right; ++x, columns.Next())
            out[x] = in[columns.Index()];
    }
}

RECT FitKeepingAspect(int sourceWidth, int sourceHeight, int width, int height) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return RECT{0, 0, 0, 0};
    // Width-limited unless the source is relatively taller than the area.
    int64_t w = width, h = static_cast<int64_t>(width) * sourceHeight / sourceWidth;
    if (h > height) {
        h = height;
        w = static_cast<int64_t>(height) * sourceWidth / sourceHeight;
    }
    // An odd leftover pixel from halving goes to the right or bottom margin.
    const LONG left = static_cast<LONG>((width - w) / 2), top = static_cast<LONG>((height - h) / 2);
    return RECT{left, top, left + static_cast<LONG>(w), top + static_cast<LONG>(h)};
}

} // namespace txraster
