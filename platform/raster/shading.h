// Colour of a pixel: texture stage 0 combining the interpolated colours with
// a point-sampled texel.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/raster/pipeline_state.h"
#include "platform/raster/raster_vertex.h"

namespace txraster {

// Argument modifiers of texture stages.
const DWORD kArgComplement = 0x10u;
// Argument applies alpha replication before complement, so an argument with both flags reads 255
// minus alpha in every channel.
const DWORD kArgAlphaReplicate = 0x20u;

// Channels are ints in 0..255, and int leaves room for the products in Combine, up to 4 * 255 *
// 255 = 260100.
struct Rgba {
    int r, g, b, a;
};

// What one triangle's shading needs; built once per draw.
struct ShadingSetup {
    StageState stage;
    const TextureImage* texture = nullptr;
    Rgba factor{255, 255, 255, 255};
    // These flags gate work in ShadePixel: an unread diffuse becomes opaque white, an unread
    // specular zero, and the texel stays opaque black when it is not read or no texture is set.
    bool readsDiffuse = false;
    bool readsSpecular = false;
    bool readsTexture = false;
};

ShadingSetup MakeShadingSetup(const PipelineState& state);

inline int ToChannel(float value) {
    // NaN and out-of-range values clamp; extrapolated colours at the edges of
    // a triangle may leave 0..255.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<int>(value + 0.5f);
}

inline Rgba ToRgba(const Color& c) {
    return Rgba{ToChannel(c.r), ToChannel(c.g), ToChannel(c.b), ToChannel(c.a)};
}

// Splits an A8R8G8B8 word: 0x80FF0000 gives r 255, g 0, b 0, a 128.
inline Rgba Unpack(uint32_t c) {
    return Rgba{static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>(c & 0xFF), static_cast<int>(c >> 24)};
}

// Inverse of Unpack; each channel must already lie in 0..255, or its bits spill into the
// neighbouring channel.
inline uint32_t Pack(const Rgba& c) {
    return (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) |
           (static_cast<uint32_t>(c.g) << 8) | static_cast<uint32_t>(c.b);
}

// Texel index along one axis for a coordinate, or -1 for the border.
inline int TexelIndex(float coordinate, int size, DWORD mode) {
    // Non-finite coordinates sample as 0 instead of reaching the float-to-int conversions.
    if (!std::isfinite(coordinate)) coordinate = 0.0f;
    int index;
    switch (mode) {
    case D3DTADDRESS_MIRROR: {
        // f is the coordinate modulo 2, and its second half is folded back: 1.25 gives 0.75, index
        // 3 of 4.
        float f = coordinate - 2.0f * std::floor(coordinate * 0.5f);
        if (f >= 1.0f) f = 2.0f - f;
        index = static_cast<int>(f * static_cast<float>(size));
        break;
    }
    case D3DTADDRESS_CLAMP: {
        // Clamps whole texels, not the coordinate: -0.3 with size 4 gives floor(-1.2) = -2, hence
        // texel 0.
        const float t = std::floor(coordinate * static_cast<float>(size));
        return t <= 0.0f ? 0 : t >= static_cast<float>(size - 1) ? size - 1 : static_cast<int>(t);
    }
    case D3DTADDRESS_BORDER:
        // Outside [0, 1) this returns -1, which SampleTexture turns into the border colour.
        if (coordinate < 0.0f || coordinate >= 1.0f) return -1;
        index = static_cast<int>(coordinate * static_cast<float>(size));
        break;
    default: // wrap
        // Keeps the fractional part: -0.25 with size 4 gives 3; -1e-9 rounds to 1.0f here, giving
        // 4, which the clamp below brings to 3.
        index = static_cast<int>((coordinate - std::floor(coordinate)) * static_cast<float>(size));
        break;
    }
    // Rounding can land exactly on the far edge.
    return index < 0 ? 0 : index >= size ? size - 1 : index;
}

inline uint32_t SampleTexture(const TextureImage& image, float u, float v, DWORD addressU,
                              DWORD addressV) {
    const int x = TexelIndex(u, image.width, addressU);
    const int y = TexelIndex(v, image.height, addressV);
    if (x < 0 || y < 0) return 0xFF000000u; // black border
    // The pitch counts elements of texels, not bytes.
    return image.texels[static_cast<size_t>(y) * image.pitch + static_cast<size_t>(x)];
}

inline Rgba Argument(DWORD arg, const Rgba& diffuse, const Rgba& specular, const Rgba& texel,
                     const Rgba& factor) {
    Rgba c;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE:
        c = texel;
        break;
    case D3DTA_TFACTOR:
        c = factor;
        break;
    case D3DTA_SPECULAR:
        c = specular;
        break;
    default: // diffuse, and the current colour, which is diffuse at stage 0
        c = diffuse;
        break;
    }
    if (arg & kArgAlphaReplicate) c.r = c.g = c.b = c.a;
    if (arg & kArgComplement) c = Rgba{255 - c.r, 255 - c.g, 255 - c.b, 255 - c.a};
    return c;
}

// Works on one channel at a time. MODULATE rounds to nearest: 128 * 128 gives (16384 + 127) / 255
// = 64. The doubled and quadrupled forms and ADD saturate: 200 * 200 doubled gives 314, kept at
// 255.
inline int Combine(DWORD op, int a1, int a2) {
    switch (op) {
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return (a1 * a2 + 127) / 255;
    case D3DTOP_MODULATE2X: {
        const int v = (2 * a1 * a2 + 127) / 255;
        return v > 255 ? 255 : v;
    }
    case D3DTOP_MODULATE4X: {
        const int v = (4 * a1 * a2 + 127) / 255;
        return v > 255 ? 255 : v;
    }
    case D3DTOP_ADD: {
        const int v = a1 + a2;
        return v > 255 ? 255 : v;
    }
    default: // SELECTARG1, and operations this stage does not know
        return a1;
    }
}

// Final A8R8G8B8 colour of a pixel.
inline uint32_t ShadePixel(const ShadingSetup& s, const Color& diffuseF, const Color& specularF,
                           float u, float v) {
    const Rgba diffuse = s.readsDiffuse ? ToRgba(diffuseF) : Rgba{255, 255, 255, 255};
    const StageState& st = s.stage;
    // A disabled colour operation returns the diffuse colour with its own alpha, and the alpha
    // operation is not consulted.
    if (st.colorOp == D3DTOP_DISABLE) return Pack(diffuse);
    const Rgba specular = s.readsSpecular ? ToRgba(specularF) : Rgba{0, 0, 0, 0};
    Rgba texel{0, 0, 0, 255};
    if (s.readsTexture && s.texture)
        texel = Unpack(SampleTexture(*s.texture, u, v, st.addressU, st.addressV));
    const Rgba c1 = Argument(st.colorArg1, diffuse, specular, texel, s.factor);
    const Rgba c2 = Argument(st.colorArg2, diffuse, specular, texel, s.factor);
    // Alpha starts as the diffuse alpha, which a disabled alpha operation keeps.
    Rgba out{Combine(st.colorOp, c1.r, c2.r), Combine(st.colorOp, c1.g, c2.g),
             Combine(st.colorOp, c1.b, c2.b), diffuse.a};
    if (st.alphaOp != D3DTOP_DISABLE) {
        const Rgba a1 = Argument(st.alphaArg1, diffuse, specular, texel, s.factor);
        const Rgba a2 = Argument(st.alphaArg2, diffuse, specular, texel, s.factor);
        // Only the alpha of each argument matters here, after its modifiers.
        out.a = Combine(st.alphaOp, a1.a, a2.a);
    }
    return Pack(out);
}

} // namespace txraster
