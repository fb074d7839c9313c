// Decoded images as 8-bit RGBA pictures, and their comparison with
// reference pictures, for the corpus tests of the readers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "imagefile/image_file.h"
#include "support/png_reference.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace imagetest {

// A channel of `bits` bits widened to 8 with rounding, as the BMP suite's
// references are.
inline uint8_t Expand(unsigned value, unsigned bits) {
    const unsigned top = (1u << bits) - 1;
    return uint8_t((value * 255 + top / 2) / top);
}

// The decoded image as RGBA, for the 8-bit and packed formats the readers
// produce (the 16-bit-channel formats are compared sample by sample).
// False for any other format.
inline bool ToRgba(const ImageFile& image, txtest::RgbaImage* out) {
    out->width = image.width;
    out->height = image.height;
    out->rgba.assign(size_t(image.width) * image.height * 4, 0);
    for (UINT y = 0; y < image.height; ++y) {
        const BYTE* row = image.pixels + size_t(y) * image.rowPitch;
        for (UINT x = 0; x < image.width; ++x) {
            uint8_t* p = out->rgba.data() + (size_t(y) * image.width + x) * 4;
            // Read only for the 16-bit formats, whose rows are that long.
            auto sixteen = [&] { return unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8; };
            switch (image.format) {
            case D3DFMT_P8: {
                const PALETTEENTRY& e = image.palette[row[x]];
                p[0] = e.peRed, p[1] = e.peGreen, p[2] = e.peBlue, p[3] = e.peFlags;
                break;
            }
            case D3DFMT_L8:
                p[0] = p[1] = p[2] = row[x], p[3] = 255;
                break;
            case D3DFMT_A8L8:
                p[0] = p[1] = p[2] = row[2 * x], p[3] = row[2 * x + 1];
                break;
            case D3DFMT_R8G8B8:
                p[0] = row[3 * x + 2], p[1] = row[3 * x + 1], p[2] = row[3 * x], p[3] = 255;
                break;
            case D3DFMT_X8R8G8B8:
            case D3DFMT_A8R8G8B8:
                p[0] = row[4 * x + 2], p[1] = row[4 * x + 1], p[2] = row[4 * x];
                p[3] = image.format == D3DFMT_A8R8G8B8 ? row[4 * x + 3] : 255;
                break;
            case D3DFMT_X1R5G5B5:
            case D3DFMT_A1R5G5B5: {
                const unsigned v16 = sixteen();
                p[0] = Expand((v16 >> 10) & 31, 5), p[1] = Expand((v16 >> 5) & 31, 5);
                p[2] = Expand(v16 & 31, 5);
                p[3] = image.format == D3DFMT_A1R5G5B5 && !(v16 & 0x8000) ? 0 : 255;
                break;
            }
            case D3DFMT_R5G6B5: {
                const unsigned v16 = sixteen();
                p[0] = Expand(v16 >> 11, 5), p[1] = Expand((v16 >> 5) & 63, 6);
                p[2] = Expand(v16 & 31, 5), p[3] = 255;
                break;
            }
            case D3DFMT_A4R4G4B4: {
                const unsigned v16 = sixteen();
                p[0] = Expand((v16 >> 8) & 15, 4), p[1] = Expand((v16 >> 4) & 15, 4);
                p[2] = Expand(v16 & 15, 4), p[3] = Expand(v16 >> 12, 4);
                break;
            }
            default:
                return false;
            }
        }
    }
    return true;
}

// How closely two pictures must agree.
struct Closeness {
    // Largest difference of a channel (lossy formats).
    int tolerance = 0;
    // Colour channels are compared in their top `colorBits` bits: a 5-bit
    // channel widened to 8 bits by rounding or by repeating its top bits is
    // the same stored value.
    unsigned colorBits = 8;
    // Whether the alpha channels are compared.
    bool alpha = true;
};

// Where the reference is transparent its colour is meaningless.
inline bool SamePicture(const txtest::RgbaImage& decoded, const txtest::RgbaImage& reference,
                        std::string* difference, const Closeness& closeness = {}) {
    if (decoded.width != reference.width || decoded.height != reference.height) {
        std::ostringstream text;
        text << "size " << decoded.width << "x" << decoded.height << ", reference "
             << reference.width << "x" << reference.height;
        *difference = text.str();
        return false;
    }
    const unsigned shift = 8 - closeness.colorBits;
    auto near = [&](int a, int b, unsigned drop) {
        return std::abs((a >> drop) - (b >> drop)) <= closeness.tolerance;
    };
    for (unsigned y = 0; y < decoded.height; ++y) {
        for (unsigned x = 0; x < decoded.width; ++x) {
            const uint8_t* d = decoded.Pixel(x, y);
            const uint8_t* r = reference.Pixel(x, y);
            const bool colorMatters = !closeness.alpha || r[3] > 0;
            const bool alphaSame = !closeness.alpha || near(d[3], r[3], 0);
            if (!alphaSame ||
                (colorMatters && (!near(d[0], r[0], shift) || !near(d[1], r[1], shift) ||
                                  !near(d[2], r[2], shift)))) {
                std::ostringstream text;
                text << "pixel (" << x << ", " << y << ") is " << int(d[0]) << "," << int(d[1])
                     << "," << int(d[2]) << "," << int(d[3]) << ", reference " << int(r[0]) << ","
                     << int(r[1]) << "," << int(r[2]) << "," << int(r[3]);
                *difference = text.str();
                return false;
            }
        }
    }
    return true;
}

} // namespace imagetest
