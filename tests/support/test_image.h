// The one test image of the codec and blit tests: a box of pixels of a
// byte-addressed format in memory that the test owns, described by a
// PixelBlock.
//
// - Tight (the default): rows of exactly `width` pixels one after the other,
//   the box covering all of it; `bytes` holds the box and nothing else.
// - Guarded (kGuarded first): the box sits inside a larger image whose other
//   bytes (a margin of `margin` pixels, rows and, for volumes, slices around
//   it, plus 3 bytes of padding at the end of every row) hold kGuard, so that
//   writes outside the box show up. With `sliceMargin` a box of depth 1 (or
//   0) is a volume slice too, with slices of margin before and after it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/pixel_codec.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txtest {

constexpr BYTE kGuard = 0xCD;

struct GuardedImage {};
constexpr GuardedImage kGuarded{};

class TestImage {
public:
    TestImage(D3DFORMAT format, UINT bytesPerPixel, UINT width, UINT height = 1, UINT depth = 1)
        : bpp_(bytesPerPixel), width_(width), height_(height), depth_(depth), margin_(0) {
        rowPitch_ = bytesPerPixel * width;
        slicePitch_ = rowPitch_ * height;
        bytes.assign(size_t(slicePitch_) * depth, 0);
        block.data = bytes.data();
        block.format = format;
        block.rowPitch = rowPitch_;
        block.slicePitch = slicePitch_;
        block.bounds = {0, 0, width, height, 0, depth};
        block.box = block.bounds;
    }

    TestImage(GuardedImage, D3DFORMAT format, UINT bytesPerPixel, UINT width, UINT height,
              UINT depth = 1, UINT margin = 1, bool sliceMargin = false)
        : bpp_(bytesPerPixel), width_(width), height_(height), depth_(depth), margin_(margin) {
        const bool volume = depth > 1 || sliceMargin;
        zMargin_ = volume ? margin : 0;
        const UINT fullWidth = width + 2 * margin;
        const UINT fullHeight = height + 2 * margin;
        const UINT fullDepth = depth + 2 * zMargin_;
        rowPitch_ = fullWidth * bytesPerPixel + 3;
        slicePitch_ = rowPitch_ * fullHeight;
        bytes.assign(static_cast<size_t>(slicePitch_) * (fullDepth == 0 ? 1 : fullDepth), kGuard);
        block.data = bytes.data();
        block.format = format;
        block.rowPitch = rowPitch_;
        block.slicePitch = volume ? slicePitch_ : 0;
        block.bounds = {0, 0, fullWidth, fullHeight, 0, fullDepth};
        block.box = {margin, margin, margin + width, margin + height, zMargin_, zMargin_ + depth};
        Fill(0);
    }

    // The library's codec for the block (null for a format without one).
    std::unique_ptr<PixelCodec> Codec() const { return CreatePixelCodec(block); }

    // Address of pixel (0, 0, 0) of the box, and the row pitch.
    BYTE* BoxBits() { return bytes.data() + Offset(0, 0, 0); }
    UINT rowPitch() const { return rowPitch_; }
    UINT width() const { return width_; }
    UINT height() const { return height_; }
    UINT depth() const { return depth_; }

    UINT bytesPerPixel() const { return bpp_; }

    // A pixel as an integer: its first four bytes, for pixels of more than
    // four bytes (PixelAddress and BoxBytes reach all of them).
    uint32_t Get(UINT x, UINT y, UINT z = 0) const {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + Offset(x, y, z), bpp_ < 4 ? bpp_ : 4);
        return v;
    }
    void Set(UINT x, UINT y, UINT z, uint32_t v) {
        std::memcpy(bytes.data() + Offset(x, y, z), &v, bpp_ < 4 ? bpp_ : 4);
    }
    void Set(UINT x, UINT y, uint32_t v) { Set(x, y, 0, v); }
    void Fill(uint32_t v) {
        for (UINT z = 0; z < depth_; ++z)
            for (UINT y = 0; y < height_; ++y)
                for (UINT x = 0; x < width_; ++x)
                    Set(x, y, z, v);
    }
    // Pixels of the box in x, y, z order.
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out;
        for (UINT z = 0; z < depth_; ++z)
            for (UINT y = 0; y < height_; ++y)
                for (UINT x = 0; x < width_; ++x)
                    out.push_back(Get(x, y, z));
        return out;
    }

    BYTE* PixelAddress(UINT x, UINT y, UINT z = 0) { return bytes.data() + Offset(x, y, z); }
    // The bytes of the box's pixels in x, y, z order, of any pixel size.
    std::vector<BYTE> BoxBytes() const {
        std::vector<BYTE> out;
        for (UINT z = 0; z < depth_; ++z)
            for (UINT y = 0; y < height_; ++y)
                for (UINT x = 0; x < width_; ++x)
                    out.insert(out.end(), bytes.begin() + Offset(x, y, z),
                               bytes.begin() + Offset(x, y, z) + bpp_);
        return out;
    }

    // True when every byte outside the box still holds kGuard.
    bool MarginIntact() const {
        const std::vector<bool> inside = InsideMask();
        for (size_t i = 0; i < bytes.size(); ++i)
            if (!inside[i] && bytes[i] != kGuard) return false;
        return true;
    }
    // Every byte outside the box set to v: a source whose result changes with
    // it was read outside its box.
    void FillMargin(BYTE v) {
        const std::vector<bool> inside = InsideMask();
        for (size_t i = 0; i < bytes.size(); ++i)
            if (!inside[i]) bytes[i] = v;
    }

    // All bytes (margin included), and the block over them. A test may
    // replace the bytes by as many others, and then points block.data at
    // them again.
    std::vector<BYTE> bytes;
    PixelBlock block{};

private:
    std::vector<bool> InsideMask() const {
        std::vector<bool> inside(bytes.size(), false);
        for (UINT z = 0; z < depth_; ++z)
            for (UINT y = 0; y < height_; ++y)
                for (UINT x = 0; x < width_; ++x)
                    for (UINT b = 0; b < bpp_; ++b)
                        inside[Offset(x, y, z) + b] = true;
        return inside;
    }

    size_t Offset(UINT x, UINT y, UINT z) const {
        return static_cast<size_t>(z + zMargin_) * slicePitch_ +
               static_cast<size_t>(y + margin_) * rowPitch_ +
               static_cast<size_t>(x + margin_) * bpp_;
    }

    UINT bpp_, width_, height_, depth_, margin_, zMargin_ = 0;
    UINT rowPitch_ = 0, slicePitch_ = 0;
};

} // namespace txtest
