/*
 * Converts rows of 4-byte RGB pixels into packed video pairs, two pixels to each 32-bit word of
 * luma and shared chroma. ConvertRgbToYuv first checks the source layout, the destination, the
 * caller's rounding mode and that the blit slot exists. For each row it then calls the slot's
 * eight-pixel routine and finishes the remaining pixels two at a time with EncodeRgbPair. Both
 * paths read each channel through the same RgbShifts, so the vector and scalar results match bit
 * for bit.
 */
#include "blit/yuv_convert.h"

#include <cfenv>
#include <cstring>

#include "blit/blit_slots.h"
#include "codec/packed_access.h"
#include "codec/pixel_fields.h"
#include "codec/simd_support.h"
#include "codec/yuv_codec.h"
#include "codec/yuv_pairs.h"
#if TX_CODEC_AVX2
#include "codec/yuv_avx2.h"
#endif

namespace txlib {

// Where red, green and blue lie in a source pixel.
struct RgbShifts {
    // Bit offsets of each channel's byte within the pixel's 32-bit word.
    UINT red, green, blue;
};

namespace {

// True only for a whole unsigned byte on a byte boundary, so that (v >> shift) & 0xFF reads the
// channel exactly.
bool IsByte(const LayoutField& f) {
    return f.bits == 8 && f.shift % 8 == 0 && f.kind == FieldKind::Unsigned;
}

// One pair from two source pixels, as DecodeRow and the video encoder do it.
uint32_t EncodeRgbPair(const BYTE* pixels, const RgbShifts& s, UINT lumaShift, UINT chromaShift) {
    // Both pixels are read by memcpy, so no alignment is needed; each channel is scaled as the
    // ColorF decode would scale it, and alpha is fixed at 1.
    ColorF c[2];
    for (int i = 0; i < 2; ++i) {
        DWORD v;
        std::memcpy(&v, pixels + 4 * i, 4);
        c[i] = {static_cast<float>((v >> s.red) & 0xFF) * kUnorm8Factor,
                static_cast<float>((v >> s.green) & 0xFF) * kUnorm8Factor,
                static_cast<float>((v >> s.blue) & 0xFF) * kUnorm8Factor, 1.0f};
    }
    return yuv::PackPair(yuv::EncodePair(c), lumaShift, chromaShift);
}

#if TX_CODEC_AVX2
// Takes the byte at `shift` from each of eight words and scales it exactly as EncodeRgbPair does,
// so each lane matches the scalar path.
TX_TARGET_AVX2 inline __m256 ChannelEight(__m256i v, UINT shift) {
    const __m256i n = _mm256_and_si256(_mm256_srl_epi32(v, _mm_cvtsi32_si128(int(shift))),
                                       _mm256_set1_epi32(0xFF));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(kUnorm8Factor));
}

#endif

} // namespace

#if TX_CODEC_AVX2
// The AVX2 variant of the blit's slot RgbToYuvEights: eight pixels into four
// pairs per step.
TX_TARGET_AVX2 UINT64 blitslots::avx2::RgbToYuvEights(const BYTE* from, BYTE* to, UINT64 width,
                                                      const RgbShifts& s, UINT lumaShift,
                                                      UINT chromaShift) {
    const __m128i luma = _mm_cvtsi32_si128(int(lumaShift));
    const __m128i chroma = _mm_cvtsi32_si128(int(chromaShift));
    UINT64 x = 0;
    // Testing width - x avoids overflow in x + 8. The returned x is the count of pixels done, a
    // multiple of 8; for width 20 it returns 16, and the caller's tail loop covers 16..19.
    for (; width - x >= 8; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * x));
        __m256 c[3] = {ChannelEight(v, s.red), ChannelEight(v, s.green), ChannelEight(v, s.blue)};
        const __m256 uSum =
            _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(yuv::kUBlue), c[2]),
                                        _mm256_mul_ps(_mm256_set1_ps(yuv::kUGreen), c[1])),
                          _mm256_mul_ps(_mm256_set1_ps(yuv::kURed), c[0]));
        const __m256 vSum =
            _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(yuv::kVRed), c[0]),
                                        _mm256_mul_ps(_mm256_set1_ps(yuv::kVGreen), c[1])),
                          _mm256_mul_ps(_mm256_set1_ps(yuv::kVBlue), c[2]));
        const __m256i y = yuv::LevelEight(yuv::LumaEight(c), 16);
        // Chroma of each pair from its first (even) pixel: U there, and V
        // beside it in the odd lane.
        const __m256i u = yuv::LevelEight(uSum, 128);
        const __m256i vv = yuv::LevelEight(vSum, 128);
        // Shuffle 0xA0 copies lanes 0 and 2 of each half into lanes 1 and 3, and blend 0xAA takes
        // those odd lanes. The even lanes keep U and the odd lanes get V, both of the even pixel.
        const __m256i chromaLanes = _mm256_blend_epi32(u, _mm256_shuffle_epi32(vv, 0xA0), 0xAA);
        const __m256i words =
            _mm256_or_si256(_mm256_sll_epi32(y, luma), _mm256_sll_epi32(chromaLanes, chroma));
        // Sixteen-bit words, pixels 0-3 and 4-7 in the low quarters of the
        // halves, then both together.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(words, words), 0x08);
        // Eight 16-bit words, one per pixel, fill 16 bytes at 2 bytes per pixel.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * x), _mm256_castsi256_si128(packed));
    }
    return x;
}
#endif

bool ConvertRgbToYuv(const PixelCodec& source, PixelCodec& dest) {
    blitslots::RgbToYuvEights* const eights = BlitSlotsInUse().RgbToYuvEights;
    YuvCodec* yuvDest = dest.AsYuv();
    const PixelLayout* layout = PackedLayoutOf(source);
    // A null slot means no vector routine is available, so this path declines the conversion.
    if (yuvDest == nullptr || layout == nullptr || eights == nullptr || source.colorKey != 0)
        return false;
    if (layout->bytesPerPixel != 4 || !IsByte(layout->red) || !IsByte(layout->green) ||
        !IsByte(layout->blue) || source.channelType != ChannelType::Unsigned)
        return false;
    // Bit equality with the video encoder holds only in round-to-nearest; a width differing from
    // alignedWidth would cut a pair.
    if (yuvDest->alignedWidth != dest.width || std::fegetround() != FE_TONEAREST) return false;

    const RgbShifts shifts = {layout->red.shift, layout->green.shift, layout->blue.shift};
    const UINT lumaShift = yuvDest->lumaShift;
    const UINT chromaShift = yuvDest->chromaShift;
    for (UINT z = 0; z < dest.depth; ++z) {
        for (UINT y = 0; y < dest.height; ++y) {
            const BYTE* from = source.RowAddress(y, z);
            // alignedLeft counts pixels, each 2 bytes in the destination.
            BYTE* to = dest.bits + (UINT64(dest.box.Front) + z) * dest.slicePitch +
                       (UINT64(dest.box.Top) + y) * dest.rowPitch + 2 * yuvDest->alignedLeft;
            UINT64 x = eights(from, to, dest.width, shifts, lumaShift, chromaShift);
            // Each step reads 8 source bytes and writes one 4-byte pair.
            for (; x < dest.width; x += 2) {
                const uint32_t pair = EncodeRgbPair(from + 4 * x, shifts, lumaShift, chromaShift);
                std::memcpy(to + 2 * x, &pair, 4);
            }
        }
    }
    return true;
}

} // namespace txlib
