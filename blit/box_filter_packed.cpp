// Box filter fast paths: 2x2 averages computed on packed pixels in place,
// without the round trip through ColorF.
#include "blit/box_filter.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blit/blit_slots.h"
#include "platform/pixel_layout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace txlib {

namespace {

template <typename Pixel>
inline uint32_t Load(const BYTE* p) {
    Pixel v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename Pixel>
inline void Store(BYTE* p, uint32_t v) {
    const Pixel narrowed = static_cast<Pixel>(v);
    std::memcpy(p, &narrowed, sizeof narrowed);
}

// A field of a packed pixel, encoded as (shift << 8) | bits.
constexpr uint32_t F(uint32_t shift, uint32_t bits) {
    return shift << 8 | bits;
}

template <uint32_t Field>
inline uint32_t AverageField(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    constexpr uint32_t shift = Field >> 8;
    constexpr uint32_t mask = (1u << (Field & 0xFF)) - 1;
    const uint32_t sum = ((a >> shift) & mask) + ((b >> shift) & mask) + ((c >> shift) & mask) +
                         ((d >> shift) & mask);
    return ((sum + 2) >> 2) << shift;
}

// Runs `average` on the four pixels of every 2x2 block of the source and
// stores its result as the destination pixel.
template <typename Pixel, typename Average>
bool AverageBlocks(BYTE* dest, const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                   UINT sourcePitch, UINT destPitch, Average average) {
    for (UINT y = 0; y < sourceHeight / 2; ++y) {
        const BYTE* top = source + static_cast<size_t>(2 * y) * sourcePitch;
        const BYTE* bottom = top + sourcePitch;
        BYTE* out = dest + static_cast<size_t>(y) * destPitch;
        for (UINT x = 0; x < sourceWidth / 2; ++x) {
            const size_t left = static_cast<size_t>(2 * x) * sizeof(Pixel);
            Store<Pixel>(out + x * sizeof(Pixel),
                         average(Load<Pixel>(top + left), Load<Pixel>(top + left + sizeof(Pixel)),
                                 Load<Pixel>(bottom + left),
                                 Load<Pixel>(bottom + left + sizeof(Pixel))));
        }
    }
    return true;
}

// Field by field over every channel field of the layout (platform/
// pixel_layout.h); the unused bits are written 0.
template <typename Pixel, class Layout>
bool AverageLayout(BYTE* dest, const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                   UINT sourcePitch, UINT destPitch) {
    return AverageBlocks<Pixel>(
        dest, source, sourceWidth, sourceHeight, sourcePitch, destPitch,
        [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
            static constexpr const PixelLayout& L = Layout::value;
            uint32_t out = 0;
            if constexpr (L.alpha.bits != 0)
                out |= AverageField<F(L.alpha.shift, L.alpha.bits)>(a, b, c, d);
            if constexpr (L.red.bits != 0)
                out |= AverageField<F(L.red.shift, L.red.bits)>(a, b, c, d);
            if constexpr (L.green.bits != 0)
                out |= AverageField<F(L.green.shift, L.green.bits)>(a, b, c, d);
            if constexpr (L.blue.bits != 0)
                out |= AverageField<F(L.blue.shift, L.blue.bits)>(a, b, c, d);
            if constexpr (L.luminance.bits != 0)
                out |= AverageField<F(L.luminance.shift, L.luminance.bits)>(a, b, c, d);
            return out;
        });
}

// The layouts whose pixels the routine above averages in place:
// one or two bytes, unsigned fields of at most 8 bits. (The two 32-bit colour
// formats have routines of their own, below.) A 1-bit field averages to 1
// when at least two of the four are set.
constexpr bool HasBoxFastPath(const PixelLayout& l) {
    if (l.bytesPerPixel > 2 || HasSignedFields(l)) return false;
    for (unsigned i = 0; i < kChannelFieldCount; ++i) {
        if (ChannelField(l, i).bits > 8) return false;
    }
    return true;
}

struct BoxRoutineRow {
    D3DFORMAT format;
    BoxPackedRoutine routine;
};

template <size_t I>
constexpr BoxRoutineRow BoxRoutineAt() {
    if constexpr (HasBoxFastPath(kPixelLayouts[I])) {
        using Pixel = std::conditional_t<kPixelLayouts[I].bytesPerPixel == 1, uint8_t, uint16_t>;
        return {kPixelLayouts[I].format,
                AverageLayout<Pixel, TableLayout<kPixelLayouts[I].format>>};
    } else {
        return {kPixelLayouts[I].format, nullptr};
    }
}

template <size_t... I>
constexpr std::array<BoxRoutineRow, sizeof...(I)> BoxRoutines(std::index_sequence<I...>) {
    return {{BoxRoutineAt<I>()...}};
}

// One row per layout, null where it has no fast path.
constexpr auto kBoxRoutines = BoxRoutines(std::make_index_sequence<kPixelLayoutCount>());

// Two bytes per 32-bit lane pair: fields at bits 0 and 16 of `mask`ed words
// have 8 bits of headroom, so four of them plus the rounding 2 never carry
// into the neighbour.
inline uint32_t Average32(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    constexpr uint32_t kLanes = 0x00FF00FF;
    constexpr uint32_t kRound = 0x00020002;
    const uint32_t even = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + kRound;
    const uint32_t odd = ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) +
                         ((d >> 8) & kLanes) + kRound;
    return ((even >> 2) & kLanes) | (((odd >> 2) & kLanes) << 8);
}

template <uint32_t KeepMask>
bool Average32Image(BYTE* dest, const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                    UINT sourcePitch, UINT destPitch) {
    return AverageBlocks<uint32_t>(dest, source, sourceWidth, sourceHeight, sourcePitch, destPitch,
                                   [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
                                       return Average32(a, b, c, d) & KeepMask;
                                   });
}

} // namespace

bool BoxAverage32Plain4(BYTE* dest, const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                        UINT sourcePitch, UINT destPitch) {
    return Average32Image<0xFFFFFFFFu>(dest, source, sourceWidth, sourceHeight, sourcePitch,
                                       destPitch);
}

bool BoxAverage32Plain3(BYTE* dest, const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                        UINT sourcePitch, UINT destPitch) {
    return Average32Image<0x00FFFFFFu>(dest, source, sourceWidth, sourceHeight, sourcePitch,
                                       destPitch);
}

bool BoxAverage32Vector(BYTE* dest, const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                        UINT sourcePitch, UINT destPitch) {
    // Works in steps of four source pixels; other widths go whole to the
    // plain routine, which gives the same values.
    if (sourceWidth % 4 != 0)
        return BoxAverage32Plain4(dest, source, sourceWidth, sourceHeight, sourcePitch, destPitch);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi16(2);
    // Bytes widened to 16-bit lanes: four of them plus 2 stay below 1023, and
    // the packing saturation never engages.
    auto averageStep = [&](const BYTE* top, const BYTE* bottom) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
        const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        // Left pixels of each pair beside each other, then the right ones.
        const __m128i left = _mm_unpacklo_epi64(low, high);
        const __m128i right = _mm_unpackhi_epi64(low, high);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(left, right), round), 2);
    };
    for (UINT y = 0; y < sourceHeight / 2; ++y) {
        const BYTE* top = source + static_cast<size_t>(2 * y) * sourcePitch;
        const BYTE* bottom = top + sourcePitch;
        BYTE* out = dest + static_cast<size_t>(y) * destPitch;
        UINT x = 0;
        for (; x + 8 <= sourceWidth; x += 8) {
            const __m128i first = averageStep(top + 4 * size_t(x), bottom + 4 * size_t(x));
            const __m128i second =
                averageStep(top + 4 * size_t(x) + 16, bottom + 4 * size_t(x) + 16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * size_t(x)),
                             _mm_packus_epi16(first, second));
        }
        if (x < sourceWidth) {
            const __m128i last = averageStep(top + 4 * size_t(x), bottom + 4 * size_t(x));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * size_t(x)),
                             _mm_packus_epi16(last, last));
        }
    }
    return true;
#else
    return BoxAverage32Plain4(dest, source, sourceWidth, sourceHeight, sourcePitch, destPitch);
#endif
}

// The 32-bit routines in the blit's slot table: without MMX the plain forms
// (the X8R8G8B8 one writes the X byte 0), with it the vector form for both.
BoxPackedRoutine blitslots::plain::BoxAverage32(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 ? BoxAverage32Plain3 : BoxAverage32Plain4;
}

BoxPackedRoutine blitslots::mmx::BoxAverage32(D3DFORMAT) {
    return BoxAverage32Vector;
}

BoxPackedRoutine FindBoxPackedRoutine(D3DFORMAT format) {
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
        return BlitSlotsInUse().BoxAverage32(format);
    for (const BoxRoutineRow& row : kBoxRoutines) {
        if (row.format == format) return row.routine;
    }
    return nullptr;
}

} // namespace txlib
