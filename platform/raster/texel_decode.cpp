#include "platform/raster/texel_decode.h"

#include <cstring>

#include "platform/pixel_layout.h"

namespace txraster {

namespace {

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// An unsigned n-bit channel scaled to 8 bits, rounded to nearest.
uint32_t Expand(uint32_t value, int bits) {
    const uint32_t max = (1u << bits) - 1u;
    return (value * 255u + max / 2u) / max;
}

// The positive part of a signed n-bit channel, scaled to 8 bits.
uint32_t SignedPart(uint32_t raw, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    if (raw & sign) return 0;
    const uint32_t max = sign - 1u;
    return (raw * 255u + max / 2u) / max;
}

uint32_t Read16(const unsigned char* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t Channel(uint32_t word, int shift, int bits) {
    return Expand((word >> shift) & ((1u << bits) - 1u), bits);
}

uint32_t YuvToArgb(int y, int u, int v) {
    const int c = y - 16, d = u - 128, e = v - 128;
    auto clamp = [](int x) { return static_cast<uint32_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
    return Argb(255, clamp((298 * c + 409 * e + 128) >> 8),
                clamp((298 * c - 100 * d - 208 * e + 128) >> 8),
                clamp((298 * c + 516 * d + 128) >> 8));
}

// How one channel of A8R8G8B8 comes from a packed pixel: from a field, or a
// constant when no field feeds it.
struct ChannelSource {
    LayoutField field;
    uint32_t constant;
    uint32_t shift; // of the channel in A8R8G8B8
    // The field's 8-bit values, for fields of up to 8 bits.
    unsigned char table[256];
};

// A field's value as an 8-bit channel.
uint32_t Sample(const LayoutField& f, uint32_t raw) {
    return f.kind == FieldKind::Signed ? SignedPart(raw, int(f.bits)) : Expand(raw, int(f.bits));
}

// The texels of a packed layout (platform/pixel_layout.h), sampled as a
// texture: red, green, blue from their fields (U, V, W for the signed
// formats), luminance into red, green and blue, or into blue beside signed
// fields (L6V5U5, X8L8V8U8); a missing alpha reads 255, a missing colour
// channel 255 (two-channel formats), or 0 when the format stores no colour
// at all (A8).
class PackedTexels {
public:
    explicit PackedTexels(const PixelLayout& layout) : bytes_(layout.bytesPerPixel) {
        const bool colorless = layout.red.bits == 0 && layout.green.bits == 0 &&
                               layout.blue.bits == 0 && layout.luminance.bits == 0;
        const LayoutField none{};
        const LayoutField colorLuminance = LuminanceIsAlpha(layout) ? none : layout.luminance;
        const LayoutField fields[4] = {
            layout.alpha,
            layout.red.bits != 0 ? layout.red : colorLuminance,
            layout.green.bits != 0 ? layout.green : colorLuminance,
            layout.blue.bits != 0 ? layout.blue : layout.luminance,
        };
        for (int c = 0; c < 4; ++c) {
            ChannelSource& s = channels_[c];
            s.field = fields[c];
            s.shift = 24u - 8u * unsigned(c);
            s.constant = (c != 0 && colorless) ? 0u : 255u;
            if (s.field.bits != 0 && s.field.bits <= 8) {
                for (uint32_t v = 0; v < (1u << s.field.bits); ++v)
                    s.table[v] = static_cast<unsigned char>(Sample(s.field, v));
            }
        }
    }

    void DecodeRow(const unsigned char* row, int width, uint32_t* out) const {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + static_cast<size_t>(bytes_) * x;
            uint64_t pixel = 0;
            for (unsigned i = 0; i < bytes_; ++i)
                pixel |= static_cast<uint64_t>(p[i]) << (8 * i);
            uint32_t c = 0;
            for (const ChannelSource& s : channels_) {
                uint32_t value = s.constant;
                if (s.field.bits != 0) {
                    const uint32_t raw =
                        static_cast<uint32_t>(pixel >> s.field.shift) & ((1u << s.field.bits) - 1u);
                    value = s.field.bits <= 8 ? s.table[raw] : Sample(s.field, raw);
                }
                c |= value << s.shift;
            }
            out[x] = c;
        }
    }

private:
    unsigned bytes_;
    ChannelSource channels_[4]; // alpha, red, green, blue
};

// Texel x of one row of an uncompressed format that is not packed: the
// palette and YUV formats.
bool DecodeOtherRow(D3DFORMAT format, const unsigned char* row, int width, uint32_t* out,
                    const PALETTEENTRY* palette) {
    for (int x = 0; x < width; ++x) {
        uint32_t c;
        switch (format) {
        case D3DFMT_P8:
        case D3DFMT_A8P8: {
            const bool withAlpha = format == D3DFMT_A8P8;
            const uint32_t index = withAlpha ? row[2 * x] : row[x];
            // Without a palette every entry is opaque white, as the
            // library's codecs read such textures.
            const PALETTEENTRY e = palette ? palette[index] : PALETTEENTRY{255, 255, 255, 255};
            c = Argb(withAlpha ? row[2 * x + 1] : e.peFlags, e.peRed, e.peGreen, e.peBlue);
            break;
        }
        case D3DFMT_YUY2:
        case D3DFMT_UYVY: {
            // Two texels share one U and one V.
            const unsigned char* p = row + 4 * (x / 2);
            const bool yuy2 = format == D3DFMT_YUY2;
            const int y = yuy2 ? p[(x & 1) ? 2 : 0] : p[(x & 1) ? 3 : 1];
            const int u = yuy2 ? p[1] : p[0];
            const int v = yuy2 ? p[3] : p[2];
            c = YuvToArgb(y, u, v);
            break;
        }
        default:
            return false;
        }
        out[x] = c;
    }
    return true;
}

bool IsOtherFormat(D3DFORMAT format) {
    return format == D3DFMT_P8 || format == D3DFMT_A8P8 || format == D3DFMT_YUY2 ||
           format == D3DFMT_UYVY;
}

uint32_t From565(uint32_t w) {
    return Argb(255, Channel(w, 11, 5), Channel(w, 5, 6), Channel(w, 0, 5));
}

uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t total) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb + total / 2) / total) << shift;
    }
    return out;
}

// One 4x4 block of a block-compressed format into `texels` (row-major).
void DecodeBlock(D3DFORMAT format, const unsigned char* block, uint32_t texels[16]) {
    const bool dxt1 = format == D3DFMT_DXT1;
    const unsigned char* colorBlock = dxt1 ? block : block + 8;
    const uint32_t c0 = Read16(colorBlock), c1 = Read16(colorBlock + 2);
    uint32_t palette[4];
    palette[0] = From565(c0);
    palette[1] = From565(c1);
    if (c0 > c1 || !dxt1) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0; // transparent black
    }
    const uint32_t indices = Read32(colorBlock + 4);
    for (int i = 0; i < 16; ++i)
        texels[i] = palette[(indices >> (2 * i)) & 3u];
    if (dxt1) return;

    uint32_t alpha[16];
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i)
            alpha[i] = Expand((block[i / 2] >> (4 * (i & 1))) & 0xFu, 4);
    } else {
        const uint32_t a0 = block[0], a1 = block[1];
        uint32_t levels[8] = {a0, a1};
        if (a0 > a1) {
            for (uint32_t k = 1; k < 7; ++k)
                levels[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
        } else {
            for (uint32_t k = 1; k < 5; ++k)
                levels[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
            levels[6] = 0;
            levels[7] = 255;
        }
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            alpha[i] = levels[(bits >> (3 * i)) & 7u];
    }
    for (int i = 0; i < 16; ++i)
        texels[i] = (texels[i] & 0x00FFFFFFu) | (alpha[i] << 24);
}

} // namespace

bool CanDecodeFormat(D3DFORMAT format) {
    return D3DIsDxtFormat(format) || FindPixelLayout(format) != nullptr || IsOtherFormat(format);
}

bool DecodeTexels(D3DFORMAT format, const void* source, size_t sourcePitch, int width, int height,
                  uint32_t* out, size_t outPitch, const PALETTEENTRY* palette) {
    if (!source || !out || width < 0 || height < 0) return false;
    const unsigned char* base = static_cast<const unsigned char*>(source);
    if (const size_t blockBytes = D3DDxtBlockBytes(format)) {
        for (int by = 0; by < height; by += 4) {
            const unsigned char* blockRow = base + static_cast<size_t>(by / 4) * sourcePitch;
            for (int bx = 0; bx < width; bx += 4) {
                uint32_t texels[16];
                DecodeBlock(format, blockRow + static_cast<size_t>(bx / 4) * blockBytes, texels);
                for (int y = 0; y < 4 && by + y < height; ++y)
                    for (int x = 0; x < 4 && bx + x < width; ++x)
                        out[static_cast<size_t>(by + y) * outPitch + static_cast<size_t>(bx + x)] =
                            texels[4 * y + x];
            }
        }
        return true;
    }
    if (const PixelLayout* layout = FindPixelLayout(format)) {
        const PackedTexels texels(*layout);
        for (int y = 0; y < height; ++y)
            texels.DecodeRow(base + static_cast<size_t>(y) * sourcePitch, width,
                             out + static_cast<size_t>(y) * outPitch);
        return true;
    }
    if (!IsOtherFormat(format)) return false;
    for (int y = 0; y < height; ++y)
        DecodeOtherRow(format, base + static_cast<size_t>(y) * sourcePitch, width,
                       out + static_cast<size_t>(y) * outPitch, palette);
    return true;
}

} // namespace txraster
