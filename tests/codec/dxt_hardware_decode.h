// A decoder of DXT blocks as current hardware decodes them, for the tests
// of the compression levels, which fit exactly this: endpoints expanded by
// bit replication, the steps between them interpolated exactly (no
// rounding), and DXT2 to DXT5 colour always in four-colour mode.
#pragma once

#include <cstdint>

#include "codec/codec_test_util.h"
#include "codec/dxt_blocks.h"

namespace codectest {

// What a decoder of current hardware shows: r, g, b, a in 8-bit levels,
// exactly. DXT2 to DXT5 colour is always in four-colour mode there.
struct Decoded {
    double p[16][4];
};

inline Decoded DecodeLikeHardware(D3DFORMAT format, const BYTE* block) {
    Decoded d;
    const BYTE* color = format == D3DFMT_DXT1 ? block : block + 8;
    const unsigned c0 = color[0] | (color[1] << 8), c1 = color[2] | (color[3] << 8);
    double pal[4][4];
    for (int e = 0; e < 2; ++e) {
        const unsigned c = e == 0 ? c0 : c1;
        const unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        pal[e][0] = (r << 3) | (r >> 2);
        pal[e][1] = (g << 2) | (g >> 4);
        pal[e][2] = (b << 3) | (b >> 2);
        pal[e][3] = 255;
    }
    const bool four = format != D3DFMT_DXT1 || c0 > c1;
    for (int c = 0; c < 3; ++c) {
        pal[2][c] = four ? (2 * pal[0][c] + pal[1][c]) / 3 : (pal[0][c] + pal[1][c]) / 2;
        pal[3][c] = four ? (pal[0][c] + 2 * pal[1][c]) / 3 : 0;
    }
    pal[2][3] = 255;
    pal[3][3] = four ? 255 : 0;
    for (int i = 0; i < 16; ++i) {
        const unsigned index = (color[4 + i / 4] >> (2 * (i % 4))) & 3;
        for (int c = 0; c < 4; ++c)
            d.p[i][c] = pal[index][c];
    }
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i)
            d.p[i][3] = ((block[i / 2] >> (4 * (i % 2))) & 15) * 17.0;
    } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
        const double a0 = block[0], a1 = block[1];
        double values[8] = {a0, a1};
        for (int k = 2; k < 8; ++k)
            values[k] = a0 > a1 ? ((8 - k) * a0 + (k - 1) * a1) / 7
                                : (k < 6 ? ((6 - k) * a0 + (k - 1) * a1) / 5 : (k == 6 ? 0 : 255));
        uint64_t bits = 0;
        for (int b = 0; b < 6; ++b)
            bits |= uint64_t(block[2 + b]) << (8 * b);
        for (int i = 0; i < 16; ++i)
            d.p[i][3] = values[(bits >> (3 * i)) & 7];
    }
    return d;
}

} // namespace codectest
