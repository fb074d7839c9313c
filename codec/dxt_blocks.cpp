// The DXT block functions, one pixel at a time. This is the reference for
// the bits: dxt_encode_avx2.cpp does the same operations for eight blocks at
// once, and the tests hold the two together.
#include "codec/dxt_blocks.h"

#include <cfloat>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/bc_blocks.h"
#include "codec/codec_slots.h"
#include "codec/dxt_encode_avx2.h"
#include "codec/pixel_fields.h"
#include "codec/rounding_scope.h"

namespace txlib {

// Written in hexadecimal: these exact bits, not the nearest floats to
// rounded decimals, are what compressed pictures were made with.
const DxtRgb kDxtWeights = {0x1.302a6p-2f, 1.0f, 0x1.9cce68p-4f};
// Multiplied onto the weighted endpoints to undo kDxtWeights before they are quantised to R5G6B5.
// Green's weight of 1 leaves green unchanged.
const DxtRgb kDxtInverseWeights = {0x1.aeec5cp+1f, 1.0f, 0x1.3d83bap+3f};

// Step k of the four-colour mode is first * First4[k] + second * Second4[k]. Each pair sums to 1,
// and OptimizeColorEndpoints uses these weights as the shares of each endpoint.
const float kDxtColorFirst4[4] = {1.0f, 0.6666667f, 0.33333334f, 0.0f};
const float kDxtColorSecond4[4] = {0.0f, 0.33333334f, 0.6666667f, 1.0f};
// The three-colour mode has one step, the midpoint; the fourth code is left for transparent black.
const float kDxtColorFirst3[3] = {1.0f, 0.5f, 0.0f};
const float kDxtColorSecond3[3] = {0.0f, 0.5f, 1.0f};
// k / 7 as the nearest single-precision values.
const float kDxtAlphaFirst8[8] = {1.0f,        0.85714287f, 0.71428573f, 0.5714286f,
                                  0.42857143f, 0.2857143f,  0.14285715f, 0.0f};
const float kDxtAlphaSecond8[8] = {0.0f,       0.14285715f, 0.2857143f,  0.42857143f,
                                   0.5714286f, 0.71428573f, 0.85714287f, 1.0f};
// Six-value alpha mode: steps k / 5 between the bytes. The codes for 0 and 1 lie outside these
// tables.
const float kDxtAlphaFirst6[6] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
const float kDxtAlphaSecond6[6] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};

// Maps a step (0 at the first endpoint, n - 1 at the second) to the stored 2-bit code. Codes 0 and
// 1 are the endpoints. For example, step 1, a third of the way along, stores code 2.
const BYTE kDxtColorIndex4[4] = {0, 2, 3, 1};
// The midpoint stores code 2, so code 3 stays free for transparent pixels.
const BYTE kDxtColorIndex3[3] = {0, 2, 1};
// Eight-value alpha: steps 1..6 store codes 2..7, and the second endpoint stores code 1.
const BYTE kDxtAlphaIndex8[8] = {0, 2, 3, 4, 5, 6, 7, 1};
// Six-value alpha: codes 6 and 7 are not produced here, because Dxt5AlphaValues gives them 0 and
// 1.
const BYTE kDxtAlphaIndex6[6] = {0, 2, 3, 4, 5, 1};

namespace {

// Interpolation factors of the decoder.
constexpr float kThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;
// kSeventh and kFifth multiply the weighted sums in Dxt5AlphaValues in place of dividing by 7 and
// by 5.
constexpr float kSeventh = 0.14285715f;
constexpr float kFifth = 0.2f;

// Stopping thresholds of the endpoint searches.
constexpr float kSmallestNormal = 1.1754944e-38f;
// Squared length of the weighted box diagonal below which colour refinement is skipped.
constexpr float kColorSpanLimit = 1.0f / 4096.0f;
// Squared size of each correction below which colour refinement stops early.
constexpr float kColorStepLimit = 1.0f / 65536.0f;
// Alpha span below which alpha refinement does not start.
constexpr float kAlphaSpanLimit = 1.0f / 256.0f;
// Squared alpha correction below which alpha refinement stops.
constexpr float kAlphaStepLimit = 1.0f / 64.0f;
constexpr int kRefineIterations = 8;

// DxtSanitize clamps every channel to plus or minus this, so sums and products later in the
// encoders stay finite.
constexpr float kSanitizeLimit = 65536.0f;

// Floyd-Steinberg error diffusion kept within the 4 x 4 block: the error of
// pixel i goes right (7/16), below left (3/16), below (5/16) and below right
// (1/16). Each pixel's error is pushed as soon as the pixel is done, so every
// accumulator sums its shares in the order of the pixels that send them.
template <class T>
struct ErrorShares;

template <>
struct ErrorShares<float> {
    static void Add(float& to, float e, float weight) { to += e * weight; }
};
template <>
struct ErrorShares<DxtRgb> {
    static void Add(DxtRgb& to, const DxtRgb& e, float weight) {
        to.r += e.r * weight;
        to.g += e.g * weight;
        to.b += e.b * weight;
    }
};

// Shares that would fall outside the block are dropped. For example, pixel 5 (x 1, y 1) sends to
// pixels 6, 8, 9 and 10, while pixel 3 (x 3) sends only to 6 and 7.
template <class T>
void DiffuseError(T* error, int i, const T& e) {
    const int x = i & 3;
    const int y = i >> 2;
    if (x < 3) ErrorShares<T>::Add(error[i + 1], e, 7.0f / 16.0f);
    if (y < 3) {
        if (x > 0) ErrorShares<T>::Add(error[i + 3], e, 3.0f / 16.0f);
        ErrorShares<T>::Add(error[i + 4], e, 5.0f / 16.0f);
        if (x < 3) ErrorShares<T>::Add(error[i + 5], e, 1.0f / 16.0f);
    }
}

inline DxtRgb Sub(const DxtRgb& a, const DxtRgb& b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}
// The additions run in the order (r + g) then b. Regrouping can change the low bits, and with them
// the chosen indices.
inline float Dot(const DxtRgb& a, const DxtRgb& b) {
    return (a.r * b.r + a.g * b.g) + a.b * b.b;
}
// Scales a colour into the weighted space in which endpoints and indices are measured.
inline DxtRgb Weighted(const ColorF& c) {
    return {c.r * kDxtWeights.r, c.g * kDxtWeights.g, c.b * kDxtWeights.b};
}
// first + (second - first) x f, channel by channel.
inline DxtRgb Between(const DxtRgb& first, const DxtRgb& second, float f) {
    return {first.r + (second.r - first.r) * f, first.g + (second.g - first.g) * f,
            first.b + (second.b - first.b) * f};
}
inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Words are little-endian: the low byte comes first.
inline WORD ReadWord(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
inline void WriteWord(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
inline void WriteDword(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// The colour block into out; alpha comes from the four colours (1, or 0 for
// the transparent colour of the three-colour mode).
void DecodeColorBlock(ColorF* out, const BYTE* block) {
    // Pixel i takes the 2-bit code at bits 2i and 2i + 1 of the index word, so pixel 0 uses the
    // lowest bits.
    ColorF colors[4];
    DWORD indices;
    DecodeColorPalette(block, colors, &indices);
    for (int i = 0; i < 16; ++i)
        out[i] = colors[(indices >> (2 * i)) & 3];
}

// Used by the DXT2 and DXT4 decoders, whose stored colours are premultiplied.
void UnpremultiplyAll(ColorF* pixels) {
    for (int i = 0; i < 16; ++i)
        pixels[i] = Unpremultiply(pixels[i]);
}

void SanitizeBlock(const ColorF* in, ColorF* out) {
    for (int i = 0; i < 16; ++i)
        out[i] = DxtSanitize(in[i]);
}

// Sanitising before multiplying keeps NaN out of the product. Sanitising after clamps products of
// large values, which can reach 65536 squared.
void PremultiplyBlock(const ColorF* in, ColorF* out) {
    for (int i = 0; i < 16; ++i)
        out[i] = DxtSanitize(Premultiply(DxtSanitize(in[i])));
}

// Colour block of 16 sanitised pixels.
void EncodeSanitizedColorBlock(BYTE* block, const ColorF* in, bool allowTransparent) {
    // 1. Mode.
    UINT n = 4;
    // Only DXT1 asks for transparency. Sixteen transparent pixels give c0 0 <= c1 0xFFFF (the
    // three-colour mode) with every index 3, which decodes as transparent black.
    if (allowTransparent) {
        int transparent = 0;
        for (int i = 0; i < 16; ++i)
            if (in[i].a < 0.5f) ++transparent;
        if (transparent == 16) {
            WriteWord(block, 0x0000);
            WriteWord(block + 2, 0xFFFF);
            WriteDword(block + 4, 0xFFFFFFFFu);
            return;
        }
        // Any transparent pixel forces the three-colour mode, whose code 3 carries the
        // transparency.
        if (transparent > 0) n = 3;
    }

    // 2. Quantise to R5G6B5 with error diffusion; the working colours are
    // the quantised ones, weighted.
    DxtRgb working[16];
    // Quantisation diffuses error in unweighted 0..1 space. For example, red 0.5 gives 15.5 and
    // rounds to level 16, and the 0.5-level remainder spreads to later pixels.
    DxtRgb error[16] = {};
    for (int i = 0; i < 16; ++i) {
        const DxtRgb v = {in[i].r + error[i].r, in[i].g + error[i].g, in[i].b + error[i].b};
        const DxtRgb q = {static_cast<float>(DxtRound(v.r * 31.0f)) * kUnorm5Factor,
                          static_cast<float>(DxtRound(v.g * 63.0f)) * kUnorm6Factor,
                          static_cast<float>(DxtRound(v.b * 31.0f)) * kUnorm5Factor};
        DiffuseError(error, i, Sub(v, q));
        // The endpoint search sees the quantised colours, weighted.
        working[i] = {q.r * kDxtWeights.r, q.g * kDxtWeights.g, q.b * kDxtWeights.b};
    }

    // 3. Endpoints.
    DxtRgb a, b;
    OptimizeColorEndpoints(working, n, &a, &b);
    // Endpoints come back from weighted space and are quantised. ColorToR5G6B5 clamps each channel
    // to 0..1 first.
    const WORD e0 = ColorToR5G6B5(
        {a.r * kDxtInverseWeights.r, a.g * kDxtInverseWeights.g, a.b * kDxtInverseWeights.b, 1.0f});
    const WORD e1 = ColorToR5G6B5(
        {b.r * kDxtInverseWeights.r, b.g * kDxtInverseWeights.g, b.b * kDxtInverseWeights.b, 1.0f});

    // 4. One colour.
    if (n == 4 && e0 == e1) {
        // In four-colour mode, equal endpoints can only make one colour, so every index is 0.
        WriteWord(block, e0);
        WriteWord(block + 2, e1);
        WriteDword(block + 4, 0);
        return;
    }

    // 5, 6. The endpoints as stored, in the order that selects the mode:
    // c0 > c1 for four colours, c0 <= c1 for three.
    const DxtRgb p0 = Weighted(ColorFromR5G6B5(e0));
    const DxtRgb p1 = Weighted(ColorFromR5G6B5(e1));
    WORD c0, c1;
    DxtRgb first, second;
    // For example, n 4 with e1 < e0 keeps the order, giving c0 > c1 and the four-colour mode. n 3
    // with e1 < e0 swaps, giving c0 <= c1. Four colours never tie here, because equal endpoints
    // returned above.
    if ((e1 < e0) != (n == 3)) {
        c0 = e0, c1 = e1, first = p0, second = p1;
    } else {
        c0 = e1, c1 = e0, first = p1, second = p0;
    }

    // 7. The palette in step order.
    DxtRgb palette[4];
    palette[0] = first;
    palette[n - 1] = second;
    if (n == 4) {
        palette[1] = Between(first, second, kThird);
        palette[2] = Between(first, second, kTwoThirds);
    } else {
        palette[1] = Between(first, second, 0.5f);
    }
    // t = dot(v - first, d) * (n - 1) / |d|^2 is the position along the line in steps. Equal words
    // can only reach here in three-colour mode; scale 0 then sends every pixel to step 0 without
    // dividing by zero.
    const DxtRgb d = Sub(second, first);
    const float steps = static_cast<float>(n - 1);
    const float scale = e0 == e1 ? 0.0f : steps / Dot(d, d);
    const BYTE* table = n == 4 ? kDxtColorIndex4 : kDxtColorIndex3;

    // 8. Indices with error diffusion, restarted.
    DxtRgb indexError[16] = {};
    DWORD indices = 0;
    for (int i = 0; i < 16; ++i) {
        // Transparent pixels take code 3 and send no error. Whatever error reached them is
        // dropped.
        if (n == 3 && in[i].a < 0.5f) {
            indices |= 3u << (2 * i);
            continue;
        }
        // Indices diffuse over the sanitised, unquantised colours, with a fresh error buffer.
        const DxtRgb w = Weighted(in[i]);
        const DxtRgb v = {w.r + indexError[i].r, w.g + indexError[i].g, w.b + indexError[i].b};
        const float t = Dot(Sub(v, first), d) * scale;
        int32_t step;
        if (t <= 0.0f)
            step = 0;
        else if (t >= steps)
            step = int32_t(n - 1);
        else
            step = Clamp(DxtRound(t), 0, int32_t(n - 1));
        indices |= static_cast<DWORD>(table[step]) << (2 * i);
        // The error is taken against the colour of the chosen step in weighted space.
        DiffuseError(indexError, i, Sub(v, palette[step]));
    }

    // 9.
    WriteWord(block, c0);
    WriteWord(block + 2, c1);
    WriteDword(block + 4, indices);
}

} // namespace

// Explicit 4-bit alpha, error-diffused, into the first 8 bytes of a block.
void EncodeExplicitAlphaBlock(BYTE* block, const ColorF* in) {
    float error[16] = {};
    // Cleared first, because each nibble is or'ed in.
    std::memset(block, 0, 8);
    for (int i = 0; i < 16; ++i) {
        const float v = in[i].a + error[i];
        // An alpha that diffusion carries beyond 0..1 stores the nearest
        // level, never a wrapped nibble.
        const int32_t q = Clamp(DxtRound(v * 15.0f), 0, 15);
        // Pixel i goes to byte i / 2, even pixels in the low nibble. For example, pixel 3 goes to
        // the high nibble of byte 1.
        block[i >> 1] |= static_cast<BYTE>(q << (4 * (i & 1)));
        // The error is measured against the stored level, not the rounded value.
        DiffuseError(error, i, v - static_cast<float>(q) * kUnorm4Factor);
    }
}

// Interpolated alpha (two 8-bit endpoints and 3-bit indices) into the first
// 8 bytes of a block.
void EncodeInterpolatedAlphaBlock(BYTE* block, const ColorF* in) {
    // 1. Quantise to 8 bits with error diffusion, tracking the range.
    float quantised[16];
    float error[16] = {};
    float lo = in[0].a;
    float hi = in[0].a;
    for (int i = 0; i < 16; ++i) {
        const float v = in[i].a + error[i];
        const float q = static_cast<float>(DxtRound(v * 255.0f)) * kUnorm8Factor;
        quantised[i] = q;
        DiffuseError(error, i, v - q);
        // The range is tracked over the quantised values, starting from the first pixel's alpha.
        if (q < lo)
            lo = q;
        else if (q > hi)
            hi = q;
    }

    std::memset(block, 0, 8);
    // Bytes 255, 255 (six-value mode) with every index 0 decode each pixel to 1.
    if (lo == 1.0f) {
        block[0] = block[1] = 0xFF;
        return;
    }
    // Blocks reaching 0 or 1 use the six-value mode, which has exact codes for both. For example,
    // alphas 0, 0.3 and 0.6 give n = 6.
    const UINT n = (lo == 0.0f || hi == 1.0f) ? 6 : 8;
    float loEnd, hiEnd;
    OptimizeAlphaEndpoints(quantised, n, &loEnd, &hiEnd);
    // a0 comes from the lower endpoint and a1 from the higher; the mode decides which is stored
    // first.
    const BYTE a0 = static_cast<BYTE>(DxtRound(loEnd * 255.0f));
    const BYTE a1 = static_cast<BYTE>(DxtRound(hiEnd * 255.0f));
    BYTE byte0, byte1;
    if (n == 8) {
        // Equal bytes decode with index 0 to that value in either mode. The indices are already
        // zero from the memset.
        if (a0 == a1) {
            block[0] = a0;
            block[1] = a1;
            return;
        }
        byte0 = a1; // byte0 > byte1: the eight-value mode
        byte1 = a0;
    } else {
        byte0 = a0; // byte0 <= byte1: the six-value mode, with 0 and 1
        byte1 = a1;
    }
    block[0] = byte0;
    block[1] = byte1;

    // Indices are chosen against the values decoded from the stored bytes.
    float values[8];
    Dxt5AlphaValues(byte0, byte1, values);
    // In eight-value mode first is the higher value and span is negative, so t still runs 0..7
    // from first to last. For example, bytes 200 and 100 with v at 150/255 give t 3.5, which
    // rounds to step 4 and stores code 5, the value (3 x 200 + 4 x 100) / 7 / 255.
    const float first = values[0];
    const float last = values[1];
    const float span = last - first;
    const float steps = static_cast<float>(n - 1);
    const BYTE* table = n == 8 ? kDxtAlphaIndex8 : kDxtAlphaIndex6;

    // 2. Indices with error diffusion on the unquantised alphas.
    float indexError[16] = {};
    uint64_t packed = 0;
    for (int i = 0; i < 16; ++i) {
        const float v = in[i].a + indexError[i];
        // Equal values put every pixel at t 0.
        const float t = last == first ? 0.0f : (v - first) * steps / span;
        int index;
        if (t > 0.0f) {
            if (t < steps)
                index = table[Clamp(DxtRound(t), 0, int32_t(n - 1))];
            else
                index = (n == 6 && v >= (last + 1.0f) * 0.5f) ? 7 : 1;
        } else if (n == 6 && last == first && v >= (last + 1.0f) * 0.5f) {
            // One value between 0 and 1 makes both endpoints: t is 0 for
            // every pixel, and 1 keeps its own code.
            index = 7;
        } else {
            // Six-value mode: a value at most halfway from 0 to the lower byte stores code 6 (0).
            // For example, first 0.2 and v 0.05 give code 6. Above the range, a value at least
            // halfway from last to 1 stores code 7 (1).
            index = (n == 6 && v <= first * 0.5f) ? 6 : 0;
        }
        // The error is taken against the decoded value of the stored code, including 0 and 1.
        DiffuseError(indexError, i, v - values[index]);
        packed |= static_cast<uint64_t>(index) << (3 * i);
    }
    // 48 index bits go into bytes 2..7, pixel 0 lowest.
    for (int i = 0; i < 6; ++i)
        block[2 + i] = static_cast<BYTE>(packed >> (8 * i));
}

// Rounds to nearest with halves going up for non-negative x. For example, 2.5 gives 3, and
// 0.49999997, whose sum x + 0.5 rounds to 1.0, is brought back to 0.
int32_t DxtRound(float x) {
    constexpr float kLimit = 4194304.0f; // 2^22: n - 0.5 below is exact
    float s = x + 0.5f;
    // The clamp keeps the float-to-int conversion in range for huge or infinite x.
    s = s < kLimit ? s : kLimit;
    s = s > -kLimit ? s : -kLimit;
    int32_t n = static_cast<int32_t>(s);
    // The sum was rounded to nearest; where that carried it onto the next
    // integer away from zero, the sum rounded toward zero truncates to one
    // less. x + 0.5 reaches n exactly when x >= n - 0.5.
    const float half = static_cast<float>(n) - 0.5f;
    if (n > 0 && x < half)
        --n;
    else if (n < 0 && x > half)
        ++n;
    return n;
}

// NaN fails v == v and becomes 0. Infinities and large values clamp to plus or minus
// kSanitizeLimit.
ColorF DxtSanitize(const ColorF& c) {
    auto safe = [](float v) {
        v = v == v ? v : 0.0f;
        v = v < kSanitizeLimit ? v : kSanitizeLimit;
        return v > -kSanitizeLimit ? v : -kSanitizeLimit;
    };
    return {safe(c.r), safe(c.g), safe(c.b), safe(c.a)};
}

// Red is bits 15..11, green 10..5 and blue 4..0. For example, 0xF800 gives red level 31 and zero
// green and blue.
ColorF ColorFromR5G6B5(WORD v) {
    return {static_cast<float>((v >> 11) & 31) * kUnorm5Factor,
            static_cast<float>((v >> 5) & 63) * kUnorm6Factor,
            static_cast<float>(v & 31) * kUnorm5Factor, 1.0f};
}

WORD ColorToR5G6B5(const ColorF& c) {
    auto unit = [](float v) {
        v = v > 0.0f ? v : 0.0f;
        return v < 1.0f ? v : 1.0f;
    };
    const int32_t r = DxtRound(unit(c.r) * 31.0f);
    const int32_t g = DxtRound(unit(c.g) * 63.0f);
    const int32_t b = DxtRound(unit(c.b) * 31.0f);
    return static_cast<WORD>((r << 11) | (g << 5) | b);
}

ColorF Premultiply(const ColorF& c) {
    return {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

// Zero alpha gives transparent black. Channels at or above alpha give 1, so results never exceed
// 1. For example, r 0.2 with a 0.4 gives 0.5.
ColorF Unpremultiply(const ColorF& c) {
    if (c.a == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
    if (c.a >= 1.0f) return c;
    auto channel = [&](float v) { return v >= c.a ? 1.0f : v / c.a; };
    return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

// The byte order picks the mode. For example, a0 0 and a1 255 (a1 >= a0) give 0, 1, 0.2, 0.4, 0.6,
// 0.8, 0, 1.
void Dxt5AlphaValues(BYTE a0, BYTE a1, float values[8]) {
    const float first = static_cast<float>(a0) * kUnorm8Factor;
    const float second = static_cast<float>(a1) * kUnorm8Factor;
    values[0] = first;
    values[1] = second;
    if (a1 >= a0) {
        for (int i = 1; i <= 4; ++i)
            values[1 + i] =
                (static_cast<float>(5 - i) * first + static_cast<float>(i) * second) * kFifth;
        values[6] = 0.0f;
        values[7] = 1.0f;
    } else {
        for (int i = 1; i <= 6; ++i)
            values[1 + i] =
                (static_cast<float>(7 - i) * first + static_cast<float>(i) * second) * kSeventh;
    }
}

// The two words compared as unsigned integers pick the mode: v0 > v1 gives four colours, otherwise
// three plus transparent black.
void DecodeColorPalette(const BYTE* block, ColorF* colors, DWORD* indices) {
    const WORD v0 = ReadWord(block);
    const WORD v1 = ReadWord(block + 2);
    *indices = DWORD(block[4]) | (DWORD(block[5]) << 8) | (DWORD(block[6]) << 16) |
               (DWORD(block[7]) << 24);
#if defined(__SSE2__)
    // The same operations channel by channel, four channels at a time.
    const __m128 factors = _mm_setr_ps(kUnorm5Factor, kUnorm6Factor, kUnorm5Factor, 1.0f);
    // Lanes r, g, b, a with a 1, so the interpolated colours keep alpha 1.
    const __m128 c0 = _mm_mul_ps(
        _mm_cvtepi32_ps(_mm_setr_epi32((v0 >> 11) & 31, (v0 >> 5) & 63, v0 & 31, 1)), factors);
    const __m128 c1 = _mm_mul_ps(
        _mm_cvtepi32_ps(_mm_setr_epi32((v1 >> 11) & 31, (v1 >> 5) & 63, v1 & 31, 1)), factors);
    const __m128 d = _mm_sub_ps(c1, c0);
    __m128 c2, c3;
    if (v1 < v0) {
        c2 = _mm_add_ps(c0, _mm_mul_ps(d, _mm_set1_ps(kThird)));
        c3 = _mm_add_ps(c0, _mm_mul_ps(d, _mm_set1_ps(kTwoThirds)));
    } else {
        c2 = _mm_add_ps(c0, _mm_mul_ps(d, _mm_set1_ps(0.5f)));
        // All four lanes are zero, alpha included, so code 3 of the three-colour mode is
        // transparent.
        c3 = _mm_setzero_ps();
    }
    _mm_storeu_ps(&colors[0].r, c0);
    _mm_storeu_ps(&colors[1].r, c1);
    _mm_storeu_ps(&colors[2].r, c2);
    _mm_storeu_ps(&colors[3].r, c3);
#else
    colors[0] = ColorFromR5G6B5(v0);
    colors[1] = ColorFromR5G6B5(v1);
    const ColorF c0 = colors[0];
    const ColorF c1 = colors[1];
    auto between = [&](float f) {
        return ColorF{c0.r + (c1.r - c0.r) * f, c0.g + (c1.g - c0.g) * f, c0.b + (c1.b - c0.b) * f,
                      c0.a + (c1.a - c0.a) * f};
    };
    if (v1 < v0) {
        colors[2] = between(kThird);
        colors[3] = between(kTwoThirds);
    } else {
        colors[2] = between(0.5f);
        colors[3] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
#endif
}

HRESULT DecodeDxt1Block(ColorF* out, const BYTE* block) {
    DecodeColorBlock(out, block);
    return S_OK;
}

HRESULT DecodeDxt3Block(ColorF* out, const BYTE* block) {
    // DXT3 has 4-bit explicit alpha in bytes 0..7 and the colour block in bytes 8..15. The
    // colour's own alpha is overwritten.
    DecodeColorBlock(out, block + 8);
    for (int i = 0; i < 16; ++i)
        out[i].a = static_cast<float>((block[i >> 1] >> (4 * (i & 1))) & 15) * kUnorm4Factor;
    return S_OK;
}

// Same layout as DXT3, with premultiplied colour, which is undone after decoding.
HRESULT DecodeDxt2Block(ColorF* out, const BYTE* block) {
    DecodeDxt3Block(out, block);
    UnpremultiplyAll(out);
    return S_OK;
}

HRESULT DecodeDxt5Block(ColorF* out, const BYTE* block) {
    DecodeColorBlock(out, block + 8);
    float values[8];
    Dxt5AlphaValues(block[0], block[1], values);
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i].a = values[(indices >> (3 * i)) & 7];
    return S_OK;
}

// Same layout as DXT5, with premultiplied colour.
HRESULT DecodeDxt4Block(ColorF* out, const BYTE* block) {
    DecodeDxt5Block(out, block);
    UnpremultiplyAll(out);
    return S_OK;
}

void EncodeColorBlock(BYTE* block, const ColorF* in, bool allowTransparent) {
    ColorF safe[16];
    SanitizeBlock(in, safe);
    EncodeSanitizedColorBlock(block, safe, allowTransparent);
}

// Only DXT1 lets the colour block use transparency.
HRESULT EncodeDxt1Block(BYTE* block, const ColorF* in) {
    EncodeColorBlock(block, in, true);
    return S_OK;
}

HRESULT EncodeDxt3Block(BYTE* block, const ColorF* in) {
    ColorF safe[16];
    SanitizeBlock(in, safe);
    EncodeExplicitAlphaBlock(block, safe);
    // Alpha is stored apart, so the colour half always encodes as opaque.
    EncodeSanitizedColorBlock(block + 8, safe, false);
    return S_OK;
}

// Colour is premultiplied by alpha, then stored in the DXT3 layout.
HRESULT EncodeDxt2Block(BYTE* block, const ColorF* in) {
    ColorF premultiplied[16];
    PremultiplyBlock(in, premultiplied);
    return EncodeDxt3Block(block, premultiplied);
}

HRESULT EncodeDxt5Block(BYTE* block, const ColorF* in) {
    ColorF safe[16];
    SanitizeBlock(in, safe);
    EncodeInterpolatedAlphaBlock(block, safe);
    EncodeSanitizedColorBlock(block + 8, safe, false);
    return S_OK;
}

HRESULT EncodeDxt4Block(BYTE* block, const ColorF* in) {
    ColorF premultiplied[16];
    PremultiplyBlock(in, premultiplied);
    return EncodeDxt5Block(block, premultiplied);
}

// The box starts at x = kDxtWeights and y = 0, the weighted extremes of colours in 0..1. Points
// are colours weighted by kDxtWeights, as EncodeSanitizedColorBlock passes them.
void OptimizeColorEndpoints(const DxtRgb* points, UINT n, DxtRgb* firstOut, DxtRgb* secondOut) {
    // 1. The bounding box.
    DxtRgb x = kDxtWeights;
    DxtRgb y = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 16; ++i) {
        const DxtRgb& p = points[i];
        x.r = p.r < x.r ? p.r : x.r;
        x.g = p.g < x.g ? p.g : x.g;
        x.b = p.b < x.b ? p.b : x.b;
        y.r = p.r > y.r ? p.r : y.r;
        y.g = p.g > y.g ? p.g : y.g;
        y.b = p.b > y.b ? p.b : y.b;
    }
    *firstOut = x;
    *secondOut = y;
    const DxtRgb span = Sub(y, x);
    const float length = Dot(span, span);
    // A box this small means the points all but coincide; its corners are the endpoints.
    if (length < kSmallestNormal) return;

    // 2. Of the box's four diagonals, the one along which the points spread
    // most.
    const DxtRgb middle = {(x.r + y.r) * 0.5f, (x.g + y.g) * 0.5f, (x.b + y.b) * 0.5f};
    // Each sum measures the spread along one diagonal: s[0] runs with every channel rising, s[1]
    // flips blue, s[2] flips green, s[3] flips both.
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 16; ++i) {
        const DxtRgb& p = points[i];
        const float pr = (p.r - middle.r) * span.r / length;
        const float pg = (p.g - middle.g) * span.g / length;
        const float pb = (p.b - middle.b) * span.b / length;
        const float s[4] = {pr + pg + pb, pr + pg - pb, pr - pg + pb, pr - pg - pb};
        for (int k = 0; k < 4; ++k)
            sums[k] += s[k] * s[k];
    }
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (sums[k] > sums[best]) best = k;
    // The flipped channels swap between the corners. For example, best 1 means blue falls as red
    // and green rise, so blue swaps.
    if (best == 2 || best == 3) std::swap(x.g, y.g);
    if (best == 1 || best == 3) std::swap(x.b, y.b);
    *firstOut = x;
    *secondOut = y;
    if (length < kColorSpanLimit) return;

    // 3. Refinement: each point is assigned the nearest step along the line,
    // then each endpoint moves by the least-squares correction of its share.
    const float* wFirst = n == 4 ? kDxtColorFirst4 : kDxtColorFirst3;
    const float* wSecond = n == 4 ? kDxtColorSecond4 : kDxtColorSecond3;
    const float steps = static_cast<float>(n - 1);
    // Each pass gives every point its nearest step, then moves each endpoint by its summed error
    // over its summed squared share. The 0.125 factor cancels in the move and only scales the
    // stopping test.
    for (int iteration = 0; iteration < kRefineIterations; ++iteration) {
        const DxtRgb d = Sub(y, x);
        const float dd = Dot(d, d);
        if (dd < kColorSpanLimit) break;
        const float f = steps / dd;
        float firstWeight = 0.0f, secondWeight = 0.0f;
        DxtRgb gx = {0.0f, 0.0f, 0.0f};
        DxtRgb gy = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 16; ++i) {
            const DxtRgb& p = points[i];
            const float t = Dot(Sub(p, x), d) * f;
            // Points at or beyond the second endpoint take the last step.
            const int32_t k = t < steps ? Clamp(DxtRound(t), 0, int32_t(n - 1)) : int32_t(n - 1);
            const DxtRgb s = {x.r * wFirst[k] + y.r * wSecond[k],
                              x.g * wFirst[k] + y.g * wSecond[k],
                              x.b * wFirst[k] + y.b * wSecond[k]};
            const DxtRgb e = Sub(s, p);
            const float a = wFirst[k] * 0.125f;
            const float b = wSecond[k] * 0.125f;
            firstWeight += a * wFirst[k];
            gx.r += a * e.r;
            gx.g += a * e.g;
            gx.b += a * e.b;
            secondWeight += b * wSecond[k];
            gy.r += b * e.r;
            gy.g += b * e.g;
            gy.b += b * e.b;
        }
        // A share of zero, as when every point takes the last step, leaves that endpoint where it
        // is.
        if (firstWeight > 0.0f) {
            x.r -= gx.r / firstWeight;
            x.g -= gx.g / firstWeight;
            x.b -= gx.b / firstWeight;
        }
        if (secondWeight > 0.0f) {
            y.r -= gy.r / secondWeight;
            y.g -= gy.g / secondWeight;
            y.b -= gy.b / secondWeight;
        }
        if (gx.r * gx.r < kColorStepLimit && gx.g * gx.g < kColorStepLimit &&
            gx.b * gx.b < kColorStepLimit && gy.r * gy.r < kColorStepLimit &&
            gy.g * gy.g < kColorStepLimit && gy.b * gy.b < kColorStepLimit)
            break;
    }
    *firstOut = x;
    *secondOut = y;
}

// Eight-value mode spans all the values. Six-value mode spans only those strictly between 0 and 1.
// Each pass then steps each endpoint by its own least-squares correction.
void OptimizeAlphaEndpoints(const float* values, UINT n, float* loOut, float* hiOut) {
    float lo, hi;
    if (n == 8) {
        lo = hi = values[0];
        for (int i = 1; i < 16; ++i) {
            lo = values[i] < lo ? values[i] : lo;
            hi = values[i] > hi ? values[i] : hi;
        }
    } else {
        // 0 and 1 have codes of their own; the endpoints span the rest.
        lo = 1.0f;
        hi = 0.0f;
        for (int i = 0; i < 16; ++i) {
            const float v = values[i];
            if (v > 0.0f && v < lo) lo = v;
            if (v < 1.0f && v > hi) hi = v;
        }
    }

    const float* wFirst = n == 8 ? kDxtAlphaFirst8 : kDxtAlphaFirst6;
    const float* wSecond = n == 8 ? kDxtAlphaSecond8 : kDxtAlphaSecond6;
    const float steps = static_cast<float>(n - 1);
    // Refinement runs only while the endpoints are at least 1/256 apart.
    for (int iteration = 0; iteration < kRefineIterations && hi - lo >= kAlphaSpanLimit;
         ++iteration) {
        float s[8];
        for (UINT k = 0; k < n; ++k)
            s[k] = lo * wFirst[k] + hi * wSecond[k];
        const float f = steps / (hi - lo);
        float gA = 0.0f, hA = 0.0f, gB = 0.0f, hB = 0.0f;
        for (int i = 0; i < 16; ++i) {
            const float v = values[i];
            const float t = (v - lo) * f;
            int32_t k;
            if (t > 0.0f && t < steps) {
                k = Clamp(DxtRound(t), 0, int32_t(n - 1));
            } else if (t >= steps) {
                if (n == 6 && v >= (hi + 1.0f) * 0.5f) continue; // stored as 1
                k = int32_t(n - 1);
            } else {
                if (n == 6 && v <= lo * 0.5f) continue; // stored as 0
                k = 0;
            }
            const float e = v - s[k];
            gA += e * wFirst[k];
            hA += wFirst[k] * wFirst[k];
            gB += e * wSecond[k];
            hB += wSecond[k] * wSecond[k];
        }
        // Each endpoint moves by its summed error over its summed squared weight, and only if some
        // value used it.
        if (hA > 0.0f) lo -= gA / hA;
        if (hB > 0.0f) hi -= gB / hB;
        // A correction can cross the two ends; swapping keeps lo <= hi for the next pass.
        if (hi < lo) std::swap(lo, hi);
        if (gA * gA < kAlphaStepLimit && gB * gB < kAlphaStepLimit) break;
    }
    // Results are clamped to 0..1 before the caller rounds them to bytes.
    auto unit = [](float v) {
        v = v > 0.0f ? v : 0.0f;
        return v < 1.0f ? v : 1.0f;
    };
    *loOut = unit(lo);
    *hiOut = unit(hi);
}

namespace {

// Encodes blocks i .. count - 1 one at a time with the row's block function. Block j reads pixels
// 16j onward and writes row.blockBytes bytes at j * row.blockBytes.
void EncodeBlocksFrom(size_t i, const DxtFormatRow& row, BYTE* out, const ColorF* pixels,
                      size_t count) {
    for (; i < count; ++i)
        row.encodeBlock(out + i * row.blockBytes, pixels + i * 16);
}

} // namespace

void codecslots::plain::DxtEncodeBlocks(const DxtFormatRow& row, BYTE* out, const ColorF* pixels,
                                        size_t count) {
    EncodeBlocksFrom(0, row, out, pixels, count);
}

#if TX_DXT_AVX2
void codecslots::avx2::DxtEncodeBlocks(const DxtFormatRow& row, BYTE* out, const ColorF* pixels,
                                       size_t count) {
    // The AVX2 routine's return value is taken as the first block it left undone; the plain block
    // function finishes from there.
    EncodeBlocksFrom(EncodeDxtBlocksAvx2(row, out, pixels, count), row, out, pixels, count);
}
#endif

// Three paths: no encoder returns at once, channel formats go to the channel encoder at the legacy
// level, and the rest go to the slot chosen for the processor.
void EncodeDxtBlocks(const DxtFormatRow& row, BYTE* out, const ColorF* pixels, size_t count) {
    // Formats read only are never written: the blit engine refuses them.
    if (!row.encodeBlock) return;
    if (row.channelBlocks != 0) {
        EncodeChannelFormatBlocks(row.channelBlocks, DxtLevel::Legacy, out, pixels, count);
        return;
    }
    // DxtRound relies on x + 0.5 rounding to nearest, so the mode is held for the whole call.
    NearestRoundingScope nearest;
    CodecSlotsInUse().DxtEncodeBlocks(row, out, pixels, count);
}

} // namespace txlib
