// Builds small TGA files byte by byte for the reader tests.
#pragma once

#include <cstdint>
#include <vector>

#include "dib_builder.h"

namespace tgatest {

using dibtest::Bytes;

struct Tga {
    Bytes id;
    uint8_t colorMapType = 0;
    uint8_t imageType = 2; // true-colour, raw
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t pixelDepth = 32;
    uint8_t descriptor = 0x20; // top-down, left to right
    Bytes colorMap;            // the stored entries
    Bytes pixels;              // the stored pixel data, raw or in packets

    Bytes Build() const {
        Bytes out;
        out.push_back(uint8_t(id.size()));
        out.push_back(colorMapType);
        out.push_back(imageType);
        dibtest::PutU16(out, colorMapFirst);
        dibtest::PutU16(out, colorMapLength);
        out.push_back(colorMapEntrySize);
        dibtest::PutU32(out, 0); // x and y origin
        dibtest::PutU16(out, width);
        dibtest::PutU16(out, height);
        out.push_back(pixelDepth);
        out.push_back(descriptor);
        out.insert(out.end(), id.begin(), id.end());
        out.insert(out.end(), colorMap.begin(), colorMap.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// Run-length packets: `count` copies of one pixel, or `count` literal
// pixels (count 1 to 128).
inline void PutRun(Bytes& out, unsigned count, const Bytes& pixel) {
    out.push_back(uint8_t(0x80 | (count - 1)));
    out.insert(out.end(), pixel.begin(), pixel.end());
}
inline void PutLiterals(Bytes& out, unsigned count, const Bytes& pixels) {
    out.push_back(uint8_t(count - 1));
    out.insert(out.end(), pixels.begin(), pixels.end());
}

} // namespace tgatest
