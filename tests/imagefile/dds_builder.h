// Builds small DDS files byte by byte for the reader and writer tests.
#pragma once

#include <cstdint>
#include <vector>

#include "dib_builder.h"

namespace ddstest {

using Bytes = std::vector<uint8_t>;
using dibtest::PutU32;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

inline uint32_t U32At(const Bytes& b, size_t offset) {
    return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
           uint32_t(b[offset + 3]) << 24;
}

// The 32-byte pixel-format record.
struct PixelFormat {
    uint32_t size = 32;
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

inline PixelFormat WithFourCC(uint32_t fourCC) {
    PixelFormat pf;
    pf.flags = 0x4;
    pf.fourCC = fourCC;
    return pf;
}

inline PixelFormat WithMasks(uint32_t flags, uint32_t bits, uint32_t red, uint32_t green,
                             uint32_t blue, uint32_t alpha) {
    PixelFormat pf;
    pf.flags = flags;
    pf.bitCount = bits;
    pf.red = red, pf.green = green, pf.blue = blue, pf.alpha = alpha;
    return pf;
}

// The extended header that follows the description when the FourCC is
// "DX10".
struct Extended {
    uint32_t dxgiFormat = 0;
    uint32_t dimension = 3; // 2-D
    uint32_t miscFlag = 0;
    uint32_t arraySize = 1;
    uint32_t miscFlags2 = 0;
};

struct Dds {
    uint32_t flags = 0x1007; // caps, height, width, pixel format
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 0;
    uint32_t mipMapCount = 0;
    PixelFormat pixelFormat;
    uint32_t caps = 0x1000;
    uint32_t caps2 = 0;
    bool extended = false; // write `extension` after the description
    Extended extension;
    Bytes palette; // written as given (1024 bytes for palettized formats)
    Bytes pixels;

    // The level count, with its flag.
    void SetLevels(uint32_t count) {
        flags |= 0x20000;
        mipMapCount = count;
    }
    // A volume of `slices` slices, with the depth flag.
    void SetDepth(uint32_t slices) {
        flags |= 0x800000;
        depth = slices;
    }

    Bytes Build() const {
        Bytes out = {'D', 'D', 'S', ' '};
        PutU32(out, 124);
        PutU32(out, flags);
        PutU32(out, height);
        PutU32(out, width);
        PutU32(out, 0); // pitch or linear size
        PutU32(out, depth);
        PutU32(out, mipMapCount);
        out.resize(76, 0);
        for (uint32_t v :
             {pixelFormat.size, pixelFormat.flags, pixelFormat.fourCC, pixelFormat.bitCount,
              pixelFormat.red, pixelFormat.green, pixelFormat.blue, pixelFormat.alpha})
            PutU32(out, v);
        PutU32(out, caps);
        PutU32(out, caps2);
        out.resize(128, 0);
        if (extended)
            for (uint32_t v : {extension.dxgiFormat, extension.dimension, extension.miscFlag,
                               extension.arraySize, extension.miscFlags2})
                PutU32(out, v);
        out.insert(out.end(), palette.begin(), palette.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// `count` bytes counting up from `first`, wrapping: pixel data whose every
// byte tells where it came from.
inline Bytes Counting(size_t count, uint8_t first = 0) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

} // namespace ddstest
