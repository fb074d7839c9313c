// Eight DXT blocks at once: lane k of every vector belongs to block k of the
// group, and each lane does the operations of dxt_blocks.cpp in their order.
// Where the scalar code branches on a block (three or four colours, a search
// that has converged, a transparent pixel), the vector code computes both
// sides and keeps, lane by lane, the side that block takes; the minimum and
// maximum instructions are used only where they select exactly as the scalar
// comparisons do.
#include "codec/dxt_encode_avx2.h"

#if TX_DXT_AVX2

#include <immintrin.h>

#include <cstring>

#include "codec/pixel_fields.h"

namespace txlib {

namespace {

using V = __m256;
using VI = __m256i;

constexpr int kLanes = 8;

struct Group {
    V r[16], g[16], b[16], a[16];
};

struct Rgb {
    V r, g, b;
};

TX_TARGET_AVX2 inline V Set(float v) {
    return _mm256_set1_ps(v);
}
TX_TARGET_AVX2 inline V Add(V a, V b) {
    return _mm256_add_ps(a, b);
}
TX_TARGET_AVX2 inline V Sub(V a, V b) {
    return _mm256_sub_ps(a, b);
}
TX_TARGET_AVX2 inline V Mul(V a, V b) {
    return _mm256_mul_ps(a, b);
}
TX_TARGET_AVX2 inline V Div(V a, V b) {
    return _mm256_div_ps(a, b);
}
// mask ? a : b, lane by lane.
TX_TARGET_AVX2 inline V Select(V mask, V a, V b) {
    // _mm256_blendv_ps takes its second source where the mask lane's sign bit is set, so the
    // arguments are swapped to read as mask ? a : b. The masks built in this file are all ones or
    // all zeros per lane.
    return _mm256_blendv_ps(b, a, mask);
}
// The integer form only reinterprets bits, so each 32-bit integer lane passes through the float
// blend unchanged.
TX_TARGET_AVX2 inline VI Select(V mask, VI a, VI b) {
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(b), _mm256_castsi256_ps(a), mask));
}
// These are ordered, non-signalling comparisons: a NaN in either operand gives a zero mask, so a
// NaN lane fails both Less and Greater.
TX_TARGET_AVX2 inline V Less(V a, V b) {
    return _mm256_cmp_ps(a, b, _CMP_LT_OQ);
}
TX_TARGET_AVX2 inline V Greater(V a, V b) {
    return _mm256_cmp_ps(a, b, _CMP_GT_OQ);
}
TX_TARGET_AVX2 inline V AsMask(VI m) {
    return _mm256_castsi256_ps(m);
}
TX_TARGET_AVX2 inline V Dot(const Rgb& a, const Rgb& b) {
    return Add(Add(Mul(a.r, b.r), Mul(a.g, b.g)), Mul(a.b, b.b));
}
TX_TARGET_AVX2 inline Rgb Sub(const Rgb& a, const Rgb& b) {
    return {Sub(a.r, b.r), Sub(a.g, b.g), Sub(a.b, b.b)};
}
TX_TARGET_AVX2 inline Rgb Select(V mask, const Rgb& a, const Rgb& b) {
    return {Select(mask, a.r, b.r), Select(mask, a.g, b.g), Select(mask, a.b, b.b)};
}
// Per channel first + (second − first)·f, so f = 0 gives first and f = 1 gives second up to float
// rounding.
TX_TARGET_AVX2 inline Rgb Between(const Rgb& first, const Rgb& second, V f) {
    return {Add(first.r, Mul(Sub(second.r, first.r), f)),
            Add(first.g, Mul(Sub(second.g, first.g), f)),
            Add(first.b, Mul(Sub(second.b, first.b), f))};
}

// DxtRound, lane by lane.
TX_TARGET_AVX2 inline VI Round(V x) {
    // Clamping x + 0.5 to ±2^22 keeps the truncating conversion inside int32 range, so large
    // inputs never reach the 0x80000000 result that _mm256_cvttps_epi32 gives on overflow.
    const V limit = Set(4194304.0f);
    V s = Add(x, Set(0.5f));
    s = _mm256_min_ps(s, limit);                 // s < limit ? s : limit
    s = _mm256_max_ps(s, Sub(Set(0.0f), limit)); // s > -limit ? s : -limit
    VI n = _mm256_cvttps_epi32(s);
    // half = n − 0.5 is the rounding boundary below n. The float sum x + 0.5 can round up: x =
    // 0.49999997f gives s = 1.0f and n = 1, but x < half = 0.5, so n drops back to 0.
    const V half = Sub(_mm256_cvtepi32_ps(n), Set(0.5f));
    const VI zero = _mm256_setzero_si256();
    const VI down =
        _mm256_and_si256(_mm256_cmpgt_epi32(n, zero), _mm256_castps_si256(Less(x, half)));
    const VI up =
        _mm256_and_si256(_mm256_cmpgt_epi32(zero, n), _mm256_castps_si256(Greater(x, half)));
    // Compare masks are −1 in the chosen lanes. Adding them moves positive results down by one,
    // and subtracting them moves negative results up by one.
    n = _mm256_add_epi32(n, down); // masks are -1
    return _mm256_sub_epi32(n, up);
}

// Signed 32-bit clamp to lo..hi. Every call here passes lo <= hi.
TX_TARGET_AVX2 inline VI Clamp(VI v, VI lo, VI hi) {
    return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
}

// DxtSanitize of one channel.
TX_TARGET_AVX2 inline V Sanitize(V v) {
    const V limit = Set(65536.0f);
    // A NaN fails the ordered self-compare, so its mask is zero and the AND turns it into +0.
    // Infinities are then clamped to ±65536.
    v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q));
    v = _mm256_min_ps(v, limit);
    return _mm256_max_ps(v, Sub(Set(0.0f), limit));
}

// The error diffusion of dxt_blocks.cpp. With Masked, lanes whose `skip` is
// set pass no error (their accumulators keep their exact bits).
template <bool Masked>
TX_TARGET_AVX2 inline void AddShare(V& to, V e, V weight, V skip) {
    // Skipped lanes keep the old accumulator vector as it is, instead of having a share added to
    // it.
    const V sum = Add(to, Mul(e, weight));
    to = Masked ? Select(skip, to, sum) : sum;
}

template <bool Masked>
TX_TARGET_AVX2 inline void Diffuse(V* error, int i, V e, V skip = V()) {
    // Floyd–Steinberg weights inside the 4×4 block. Pixel i = 4y + x passes 7/16 right, 3/16
    // down-left, 5/16 down and 1/16 down-right, and shares that would leave the block are dropped.
    // Example: i = 3 (x 3, y 0) feeds only pixels 6 and 7, and pixel 15 feeds nothing. Callers
    // must therefore visit pixels in increasing i.
    const int x = i & 3;
    const int y = i >> 2;
    if (x < 3) AddShare<Masked>(error[i + 1], e, Set(7.0f / 16.0f), skip);
    if (y < 3) {
        if (x > 0) AddShare<Masked>(error[i + 3], e, Set(3.0f / 16.0f), skip);
        AddShare<Masked>(error[i + 4], e, Set(5.0f / 16.0f), skip);
        if (x < 3) AddShare<Masked>(error[i + 5], e, Set(1.0f / 16.0f), skip);
    }
}

// Pixel i of the eight blocks at `blocks` (16 pixels each), one vector per
// channel.
TX_TARGET_AVX2 inline void LoadPixel(const ColorF* blocks, int i, V* r, V* g, V* b, V* a) {
    // Loads the four floats from .r onward of each block's pixel i. Block k's pixel i is read at
    // index 16k + i, so each block's 16 pixels are consecutive in the input.
    __m128 p[kLanes];
    for (int k = 0; k < kLanes; ++k)
        p[k] = _mm_loadu_ps(&blocks[16 * k + i].r);
    // Block k goes to the low half and block k + 4 to the high half, so the in-lane unpacks and
    // shuffles that follow give lanes in block order 0..7.
    const V v0 = _mm256_insertf128_ps(_mm256_castps128_ps256(p[0]), p[4], 1);
    const V v1 = _mm256_insertf128_ps(_mm256_castps128_ps256(p[1]), p[5], 1);
    const V v2 = _mm256_insertf128_ps(_mm256_castps128_ps256(p[2]), p[6], 1);
    const V v3 = _mm256_insertf128_ps(_mm256_castps128_ps256(p[3]), p[7], 1);
    const V t0 = _mm256_unpacklo_ps(v0, v1); // r0 r1 g0 g1
    const V t1 = _mm256_unpackhi_ps(v0, v1); // b0 b1 a0 a1
    // t2 and t3 hold blocks 2, 3 and 6, 7. In both halves, shuffle 0x44 takes elements 0 and 1 of
    // each source and 0xEE takes elements 2 and 3, giving r0 r1 r2 r3 | r4 r5 r6 r7 and likewise
    // for g, b and a.
    const V t2 = _mm256_unpacklo_ps(v2, v3);
    const V t3 = _mm256_unpackhi_ps(v2, v3);
    *r = _mm256_shuffle_ps(t0, t2, 0x44);
    *g = _mm256_shuffle_ps(t0, t2, 0xEE);
    *b = _mm256_shuffle_ps(t1, t3, 0x44);
    *a = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// The group's pixels made safe, and premultiplied for DXT2 and DXT4, as the
// scalar encoders prepare them.
TX_TARGET_AVX2 void LoadGroup(const ColorF* blocks, bool premultiply, Group* in) {
    // Every channel is sanitised before use, so NaN and out-of-range inputs reach the encoders as
    // finite values within ±65536.
    for (int i = 0; i < 16; ++i) {
        V r, g, b, a;
        LoadPixel(blocks, i, &r, &g, &b, &a);
        r = Sanitize(r);
        g = Sanitize(g);
        b = Sanitize(b);
        a = Sanitize(a);
        if (premultiply) {
            // A product of two values up to 65536 can reach 2^32, so each premultiplied channel is
            // sanitised again.
            r = Sanitize(Mul(r, a));
            g = Sanitize(Mul(g, a));
            b = Sanitize(Mul(b, a));
        }
        in->r[i] = r;
        in->g[i] = g;
        in->b[i] = b;
        in->a[i] = a;
    }
}

TX_TARGET_AVX2 inline void StoreLanes(VI v, uint32_t* lanes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), v);
}

// Shifts every lane left by the same run-time count; a count of 32 or more clears the lane. It
// packs the 2-, 3- and 4-bit codes at bit 2i, 3i or 4i.
TX_TARGET_AVX2 inline VI Shift(VI v, int bits) {
    return _mm256_sll_epi32(v, _mm_cvtsi32_si128(bits));
}

// ColorFromR5G6B5 of each lane, weighted.
TX_TARGET_AVX2 Rgb WeightedFrom565(VI v) {
    // R sits in bits 11–15, G in bits 5–10 and B in bits 0–4. Each field becomes a float, is
    // scaled by its unorm factor and then by the channel weight, so the result lies in the same
    // weighted space as the working colours.
    const VI five = _mm256_set1_epi32(31);
    const VI six = _mm256_set1_epi32(63);
    const V r = Mul(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 11), five)),
                    Set(kUnorm5Factor));
    const V g =
        Mul(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 5), six)), Set(kUnorm6Factor));
    const V b = Mul(_mm256_cvtepi32_ps(_mm256_and_si256(v, five)), Set(kUnorm5Factor));
    return {Mul(r, Set(kDxtWeights.r)), Mul(g, Set(kDxtWeights.g)), Mul(b, Set(kDxtWeights.b))};
}

// Clamped to 0..1, NaN to 0.
TX_TARGET_AVX2 inline V Unit(V v) {
    // _mm256_max_ps returns its second operand when either operand is NaN, so a NaN lane becomes 0
    // here; this depends on the order of the operands.
    v = _mm256_max_ps(v, _mm256_setzero_ps()); // v > 0 ? v : 0
    return _mm256_min_ps(v, Set(1.0f));        // v < 1 ? v : 1
}

// ColorToR5G6B5 of the weighted colour c, divided by the weights.
TX_TARGET_AVX2 VI To565(const Rgb& c) {
    // Each channel is unweighted, clamped to 0..1 and scaled to its field width before rounding,
    // so r and b fit 5 bits and g fits 6, and the shifted fields cannot overlap when ORed.
    const VI r = Round(Mul(Unit(Mul(c.r, Set(kDxtInverseWeights.r))), Set(31.0f)));
    const VI g = Round(Mul(Unit(Mul(c.g, Set(kDxtInverseWeights.g))), Set(63.0f)));
    const VI b = Round(Mul(Unit(Mul(c.b, Set(kDxtInverseWeights.b))), Set(31.0f)));
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 11), _mm256_slli_epi32(g, 5)), b);
}

// OptimizeColorEndpoints for eight blocks; `three` marks the lanes with n = 3.
TX_TARGET_AVX2 void OptimizeEndpoints(const Rgb* points, V three, Rgb* firstOut, Rgb* secondOut) {
    // x starts at the channel weights and y at zero, and min and max only move them toward the
    // points. x therefore never exceeds the weights and y never drops below zero.
    Rgb x = {Set(kDxtWeights.r), Set(kDxtWeights.g), Set(kDxtWeights.b)};
    Rgb y = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    for (int i = 0; i < 16; ++i) {
        x.r = _mm256_min_ps(points[i].r, x.r); // p < x ? p : x
        x.g = _mm256_min_ps(points[i].g, x.g);
        x.b = _mm256_min_ps(points[i].b, x.b);
        y.r = _mm256_max_ps(points[i].r, y.r); // p > y ? p : y
        y.g = _mm256_max_ps(points[i].g, y.g);
        y.b = _mm256_max_ps(points[i].b, y.b);
    }
    const Rgb span = Sub(y, x);
    const V length = Dot(span, span);
    // Lanes whose squared box diagonal is below this threshold count as flat. When all eight lanes
    // are flat, the box corners are returned as they are.
    const V flat = Less(length, Set(1.1754944e-38f));
    if (_mm256_movemask_ps(flat) == 0xFF) {
        *firstOut = x;
        *secondOut = y;
        return;
    }

    // Each point, centred on the box middle, is scaled per channel by span/length. The four signed
    // sums ±r ±g ±b project it onto the box's four main diagonals, and their summed squares
    // measure how far the points spread along each diagonal.
    const Rgb middle = {Mul(Add(x.r, y.r), Set(0.5f)), Mul(Add(x.g, y.g), Set(0.5f)),
                        Mul(Add(x.b, y.b), Set(0.5f))};
    V sums[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                 _mm256_setzero_ps()};
    for (int i = 0; i < 16; ++i) {
        const V pr = Div(Mul(Sub(points[i].r, middle.r), span.r), length);
        const V pg = Div(Mul(Sub(points[i].g, middle.g), span.g), length);
        const V pb = Div(Mul(Sub(points[i].b, middle.b), span.b), length);
        const V rg = Add(pr, pg);
        const V rmg = Sub(pr, pg);
        const V s[4] = {Add(rg, pb), Sub(rg, pb), Add(rmg, pb), Sub(rmg, pb)};
        for (int k = 0; k < 4; ++k)
            sums[k] = Add(sums[k], Mul(s[k], s[k]));
    }
    V bestSum = sums[0];
    VI best = _mm256_setzero_si256();
    // The strict comparison keeps the earlier diagonal on a tie, so diagonal 0 wins when all four
    // sums are equal.
    for (int k = 1; k < 4; ++k) {
        const V better = Greater(sums[k], bestSum);
        bestSum = Select(better, sums[k], bestSum);
        best = Select(better, _mm256_set1_epi32(k), best);
    }
    // Green is negated by diagonals 2 and 3, blue by 1 and 3; flat lanes
    // keep their box.
    const V notFlat = _mm256_xor_ps(flat, AsMask(_mm256_set1_epi32(-1)));
    // best > 1 selects diagonals 2 and 3, and best & 1 selects diagonals 1 and 3. Exchanging x and
    // y in those channels puts the endpoints on the ends of the chosen diagonal.
    const V swapG = _mm256_and_ps(notFlat, AsMask(_mm256_cmpgt_epi32(best, _mm256_set1_epi32(1))));
    const V swapB = _mm256_and_ps(
        notFlat, AsMask(_mm256_cmpeq_epi32(_mm256_and_si256(best, _mm256_set1_epi32(1)),
                                           _mm256_set1_epi32(1))));
    const V xg = Select(swapG, y.g, x.g);
    y.g = Select(swapG, x.g, y.g);
    x.g = xg;
    const V xb = Select(swapB, y.b, x.b);
    y.b = Select(swapB, x.b, y.b);
    x.b = xb;

    // Refinement, lanes leaving as the scalar loop would leave.
    V active = _mm256_andnot_ps(Less(length, Set(1.0f / 4096.0f)), notFlat);
    // Three-colour lanes use steps 0..2 and table entries 4..6; four-colour lanes use steps 0..3
    // and entries 0..3. Both tables fit in one vector, so a single permute serves every lane.
    const V steps = Select(three, Set(2.0f), Set(3.0f));
    const VI last = Select(three, _mm256_set1_epi32(2), _mm256_set1_epi32(3));
    const VI tableOffset = Select(three, _mm256_set1_epi32(4), _mm256_setzero_si256());
    const V firstTable = _mm256_setr_ps(kDxtColorFirst4[0], kDxtColorFirst4[1], kDxtColorFirst4[2],
                                        kDxtColorFirst4[3], kDxtColorFirst3[0], kDxtColorFirst3[1],
                                        kDxtColorFirst3[2], 0.0f);
    const V secondTable = _mm256_setr_ps(
        kDxtColorSecond4[0], kDxtColorSecond4[1], kDxtColorSecond4[2], kDxtColorSecond4[3],
        kDxtColorSecond3[0], kDxtColorSecond3[1], kDxtColorSecond3[2], 0.0f);
    const VI zero = _mm256_setzero_si256();
    const V limit = Set(1.0f / 65536.0f);
    // Runs at most eight passes. A lane drops out once its endpoints come within squared distance
    // 1/4096 or its gradients settle, and the loop ends early when no lane is left.
    for (int iteration = 0; iteration < 8; ++iteration) {
        const Rgb d = Sub(y, x);
        const V dd = Dot(d, d);
        active = _mm256_andnot_ps(Less(dd, Set(1.0f / 4096.0f)), active);
        if (_mm256_movemask_ps(active) == 0) break;
        const V f = Div(steps, dd);
        V firstWeight = _mm256_setzero_ps(), secondWeight = _mm256_setzero_ps();
        Rgb gx = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        Rgb gy = gx;
        for (int i = 0; i < 16; ++i) {
            const Rgb& p = points[i];
            // t is the point's position along x→y measured in steps: 0 at x and `steps` at y. A
            // NaN t, or a t at or past `steps`, takes the last step.
            const V t = Mul(Dot(Sub(p, x), d), f);
            const VI k = Select(Less(t, steps), Clamp(Round(t), zero, last), last);
            const VI index = _mm256_add_epi32(k, tableOffset);
            const V wFirst = _mm256_permutevar8x32_ps(firstTable, index);
            const V wSecond = _mm256_permutevar8x32_ps(secondTable, index);
            // s is the palette colour for the chosen step, built from x and y with the table
            // weights, and e is its error against the point.
            const Rgb s = {Add(Mul(x.r, wFirst), Mul(y.r, wSecond)),
                           Add(Mul(x.g, wFirst), Mul(y.g, wSecond)),
                           Add(Mul(x.b, wFirst), Mul(y.b, wSecond))};
            const Rgb e = Sub(s, p);
            // The extra factor of 1/8 cancels in the update gx/firstWeight, but it scales the
            // gradients that are tested against `limit` below.
            const V a = Mul(wFirst, Set(0.125f));
            const V b = Mul(wSecond, Set(0.125f));
            firstWeight = Add(firstWeight, Mul(a, wFirst));
            gx.r = Add(gx.r, Mul(a, e.r));
            gx.g = Add(gx.g, Mul(a, e.g));
            gx.b = Add(gx.b, Mul(a, e.b));
            secondWeight = Add(secondWeight, Mul(b, wSecond));
            gy.r = Add(gy.r, Mul(b, e.r));
            gy.g = Add(gy.g, Mul(b, e.g));
            gy.b = Add(gy.b, Mul(b, e.b));
        }
        // Each endpoint takes one Newton step using its own gradient and summed squared weight.
        // This happens only in active lanes where that weight is positive, so a zero total leaves
        // the endpoint in place and avoids a division by zero.
        const V moveX = _mm256_and_ps(active, Greater(firstWeight, _mm256_setzero_ps()));
        const V moveY = _mm256_and_ps(active, Greater(secondWeight, _mm256_setzero_ps()));
        x = Select(moveX,
                   Rgb{Sub(x.r, Div(gx.r, firstWeight)), Sub(x.g, Div(gx.g, firstWeight)),
                       Sub(x.b, Div(gx.b, firstWeight))},
                   x);
        y = Select(moveY,
                   Rgb{Sub(y.r, Div(gy.r, secondWeight)), Sub(y.g, Div(gy.g, secondWeight)),
                       Sub(y.b, Div(gy.b, secondWeight))},
                   y);
        // A lane settles when every squared gradient component is under 1/65536. The endpoints
        // moved in this pass are kept.
        V settled = Less(Mul(gx.r, gx.r), limit);
        settled = _mm256_and_ps(settled, Less(Mul(gx.g, gx.g), limit));
        settled = _mm256_and_ps(settled, Less(Mul(gx.b, gx.b), limit));
        settled = _mm256_and_ps(settled, Less(Mul(gy.r, gy.r), limit));
        settled = _mm256_and_ps(settled, Less(Mul(gy.g, gy.g), limit));
        settled = _mm256_and_ps(settled, Less(Mul(gy.b, gy.b), limit));
        active = _mm256_andnot_ps(settled, active);
    }
    *firstOut = x;
    *secondOut = y;
}

// Writes lane k's 8 bytes (c0, c1, index word) at out + k x stride.
void StoreColorBlocks(const uint32_t* c0, const uint32_t* c1, const uint32_t* indices, BYTE* out,
                      size_t stride) {
    // Bytes are written low first, so c0 and c1 are stored little-endian in bytes 0–3, and pixel
    // i's two-bit code lands at bit 2i of bytes 4–7.
    for (int k = 0; k < kLanes; ++k) {
        BYTE* block = out + k * stride;
        block[0] = BYTE(c0[k]);
        block[1] = BYTE(c0[k] >> 8);
        block[2] = BYTE(c1[k]);
        block[3] = BYTE(c1[k] >> 8);
        for (int i = 0; i < 4; ++i)
            block[4 + i] = BYTE(indices[k] >> (8 * i));
    }
}

// AllowTransparent enables DXT1's three-colour mode with transparent pixels. Without it, `count`
// stays 0, every lane uses four colours, and `transparent` is never read.
template <bool AllowTransparent>
TX_TARGET_AVX2 void EncodeColors(const Group& in, BYTE* out, size_t stride) {
    const V zeroV = _mm256_setzero_ps();
    const VI zero = _mm256_setzero_si256();

    // 1. Mode.
    V transparent[16];
    // Each comparison mask is −1 for a transparent pixel, so subtracting the masks counts the
    // transparent pixels in each lane, from 0 to 16.
    VI count = zero;
    if (AllowTransparent) {
        for (int i = 0; i < 16; ++i) {
            transparent[i] = Less(in.a[i], Set(0.5f));
            count = _mm256_sub_epi32(count, _mm256_castps_si256(transparent[i]));
        }
    }
    // Any transparent pixel forces three-colour mode for that block. A block with all 16 pixels
    // transparent is later replaced by the fixed transparent block.
    const V three = AsMask(_mm256_cmpgt_epi32(count, zero));
    const V allTransparent = AsMask(_mm256_cmpeq_epi32(count, _mm256_set1_epi32(16)));

    // 2. Quantisation with error diffusion.
    Rgb working[16];
    {
        V er[16], eg[16], eb[16];
        for (int i = 0; i < 16; ++i)
            er[i] = eg[i] = eb[i] = zeroV;
        // Pixels are quantised to the 5:6:5 grid in raster order, each carrying the error diffused
        // from earlier pixels. The weighted quantised colours are what the endpoint search fits.
        for (int i = 0; i < 16; ++i) {
            const V vr = Add(in.r[i], er[i]);
            const V vg = Add(in.g[i], eg[i]);
            const V vb = Add(in.b[i], eb[i]);
            const V qr = Mul(_mm256_cvtepi32_ps(Round(Mul(vr, Set(31.0f)))), Set(kUnorm5Factor));
            const V qg = Mul(_mm256_cvtepi32_ps(Round(Mul(vg, Set(63.0f)))), Set(kUnorm6Factor));
            const V qb = Mul(_mm256_cvtepi32_ps(Round(Mul(vb, Set(31.0f)))), Set(kUnorm5Factor));
            Diffuse<false>(er, i, Sub(vr, qr));
            Diffuse<false>(eg, i, Sub(vg, qg));
            Diffuse<false>(eb, i, Sub(vb, qb));
            working[i] = {Mul(qr, Set(kDxtWeights.r)), Mul(qg, Set(kDxtWeights.g)),
                          Mul(qb, Set(kDxtWeights.b))};
        }
    }

    // 3. Endpoints.
    Rgb a, b;
    // The endpoints are fitted to the quantised colours, while the index choice below works on the
    // sanitised input colours.
    OptimizeEndpoints(working, three, &a, &b);
    const VI e0 = To565(a);
    const VI e1 = To565(b);
    // Equal 565 codes make a one-colour block in four-colour lanes. Three-colour lanes keep their
    // mode so their transparent pixels are preserved.
    const V equal = AsMask(_mm256_cmpeq_epi32(e0, e1));
    const V solid = _mm256_andnot_ps(three, equal);

    // 5, 6. Order of the endpoints.
    const Rgb p0 = WeightedFrom565(e0);
    const Rgb p1 = WeightedFrom565(e1);
    // DXT1 decoders read c0 > c1 as four colours and c0 <= c1 as three, and the XOR flips the test
    // for three-colour lanes. Example: e0 = 0x1234 and e1 = 0x2000 are swapped in a four-colour
    // lane and kept in order in a three-colour lane.
    const V keep = _mm256_xor_ps(AsMask(_mm256_cmpgt_epi32(e0, e1)), three);
    const VI c0 = Select(keep, e0, e1);
    const VI c1 = Select(keep, e1, e0);
    const Rgb first = Select(keep, p0, p1);
    const Rgb second = Select(keep, p1, p0);

    // 7. Palette in step order.
    Rgb palette[4];
    palette[0] = first;
    // Three-colour lanes have the midpoint at step 1 and the second endpoint at step 2; palette[3]
    // is reached only in four-colour lanes.
    palette[1] = Between(first, second, Select(three, Set(0.5f), Set(0.33333334f)));
    palette[2] = Select(three, second, Between(first, second, Set(0.6666667f)));
    palette[3] = second;
    const Rgb d = Sub(second, first);
    const V steps = Select(three, Set(2.0f), Set(3.0f));
    const VI last = Select(three, _mm256_set1_epi32(2), _mm256_set1_epi32(3));
    // With equal endpoints the scale is 0, so every t is 0 and every pixel takes step 0. The
    // division still runs, but its result is discarded.
    const V scale = Select(equal, zeroV, Div(steps, Dot(d, d)));
    // Maps a step to the two-bit code stored for it: entries 0–3 serve four colours and entries
    // 4–6 serve three.
    const VI indexTable = _mm256_setr_epi32(
        kDxtColorIndex4[0], kDxtColorIndex4[1], kDxtColorIndex4[2], kDxtColorIndex4[3],
        kDxtColorIndex3[0], kDxtColorIndex3[1], kDxtColorIndex3[2], 0);
    const VI tableOffset = Select(three, _mm256_set1_epi32(4), zero);

    // 8. Indices with error diffusion.
    V er[16], eg[16], eb[16];
    for (int i = 0; i < 16; ++i)
        er[i] = eg[i] = eb[i] = zeroV;
    VI indices = zero;
    for (int i = 0; i < 16; ++i) {
        // Each input colour is weighted and gets the error diffused from pixels already encoded.
        const V vr = Add(Mul(in.r[i], Set(kDxtWeights.r)), er[i]);
        const V vg = Add(Mul(in.g[i], Set(kDxtWeights.g)), eg[i]);
        const V vb = Add(Mul(in.b[i], Set(kDxtWeights.b)), eb[i]);
        const Rgb v = {vr, vg, vb};
        const V t = Mul(Dot(Sub(v, first), d), scale);
        // Rounding picks the nearest step. A t at or past `steps`, or NaN, takes the last step,
        // and a t at or below 0 takes step 0.
        VI step = Clamp(Round(t), zero, last);
        step = Select(Less(t, steps), step, last);
        step = Select(_mm256_cmp_ps(t, zeroV, _CMP_LE_OQ), zero, step);
        VI index = _mm256_permutevar8x32_epi32(indexTable, _mm256_add_epi32(step, tableOffset));
        // The colour for the chosen step is gathered with selects, so the error passed on is
        // measured against the palette entry behind the stored code.
        Rgb point = palette[0];
        point = Select(AsMask(_mm256_cmpeq_epi32(step, _mm256_set1_epi32(1))), palette[1], point);
        point = Select(AsMask(_mm256_cmpeq_epi32(step, _mm256_set1_epi32(2))), palette[2], point);
        point = Select(AsMask(_mm256_cmpeq_epi32(step, _mm256_set1_epi32(3))), palette[3], point);
        const Rgb e = Sub(v, point);
        V skip = zeroV;
        if (AllowTransparent) {
            // Transparent pixels in three-colour lanes take code 3 and pass no error on, so their
            // colour does not pull on their neighbours.
            skip = _mm256_and_ps(three, transparent[i]);
            index = Select(skip, _mm256_set1_epi32(3), index);
        }
        // The masked diffusion runs only when some lane skips. Otherwise the unmasked path gives
        // the same result in every lane.
        if (AllowTransparent && _mm256_movemask_ps(skip) != 0) {
            Diffuse<true>(er, i, e.r, skip);
            Diffuse<true>(eg, i, e.g, skip);
            Diffuse<true>(eb, i, e.b, skip);
        } else {
            Diffuse<false>(er, i, e.r);
            Diffuse<false>(eg, i, e.g);
            Diffuse<false>(eb, i, e.b);
        }
        // Pixel i's two-bit code goes to bits 2i and 2i + 1, so pixel 15 fills bits 30–31.
        indices = _mm256_or_si256(indices, Shift(index, 2 * i));
    }

    // 9, with the one-colour and the transparent blocks.
    VI outC0 = Select(solid, e0, c0);
    VI outC1 = Select(solid, e0, c1);
    indices = Select(solid, zero, indices);
    if (AllowTransparent) {
        // A fully transparent block stores c0 = 0 and c1 = 0xFFFF, which selects three-colour
        // mode, with code 3 for every pixel.
        outC0 = Select(allTransparent, zero, outC0);
        outC1 = Select(allTransparent, _mm256_set1_epi32(0xFFFF), outC1);
        indices = Select(allTransparent, _mm256_set1_epi32(-1), indices);
    }
    // Each vector is written out to memory so that every block's bytes can be placed at its own
    // stride.
    alignas(32) uint32_t c0Lanes[kLanes], c1Lanes[kLanes], indexLanes[kLanes];
    StoreLanes(outC0, c0Lanes);
    StoreLanes(outC1, c1Lanes);
    StoreLanes(indices, indexLanes);
    StoreColorBlocks(c0Lanes, c1Lanes, indexLanes, out, stride);
}

// EncodeExplicitAlphaBlock for eight blocks.
TX_TARGET_AVX2 void EncodeExplicitAlpha(const Group& in, BYTE* out, size_t stride) {
    // Each pixel's alpha plus its diffused error is rounded to 0..15 and stored as a 4-bit value.
    V error[16];
    for (V& e : error)
        e = _mm256_setzero_ps();
    VI low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
    for (int i = 0; i < 16; ++i) {
        const V v = Add(in.a[i], error[i]);
        const VI q =
            Clamp(Round(Mul(v, Set(15.0f))), _mm256_setzero_si256(), _mm256_set1_epi32(15));
        // Pixels 0–7 fill `low` and pixels 8–15 fill `high`, with pixel i at bit 4·(i mod 8).
        // Example: pixel 9 occupies bits 4–7 of high.
        if (i < 8)
            low = _mm256_or_si256(low, Shift(q, 4 * i));
        else
            high = _mm256_or_si256(high, Shift(q, 4 * (i - 8)));
        // The error passed on is measured against the decoded value q × kUnorm4Factor, so any loss
        // from the clamp is also carried forward.
        Diffuse<false>(error, i, Sub(v, Mul(_mm256_cvtepi32_ps(q), Set(kUnorm4Factor))));
    }
    alignas(32) uint32_t lowLanes[kLanes], highLanes[kLanes];
    StoreLanes(low, lowLanes);
    StoreLanes(high, highLanes);
    for (int k = 0; k < kLanes; ++k) {
        std::memcpy(out + k * stride, &lowLanes[k], 4); // little-endian nibbles
        std::memcpy(out + k * stride + 4, &highLanes[k], 4);
    }
}

// Table lookups per lane: entry k of the eight-step table, or of the
// six-step table in the lanes marked `six`.
TX_TARGET_AVX2 inline V Lookup(const float* eight, const float* sixTable, VI k, V six) {
    // k must lie in 0..7. Six-step lanes use entries up to 5, and entries 6 and 7 of the six-step
    // vector are zero padding.
    const V a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(eight), k);
    const V b =
        _mm256_permutevar8x32_ps(_mm256_setr_ps(sixTable[0], sixTable[1], sixTable[2], sixTable[3],
                                                sixTable[4], sixTable[5], 0.0f, 0.0f),
                                 k);
    return Select(six, b, a);
}

// OptimizeAlphaEndpoints for eight blocks; `six` marks the lanes with n = 6.
TX_TARGET_AVX2 void OptimizeAlpha(const V* values, V six, V* loOut, V* hiOut) {
    const V zeroV = _mm256_setzero_ps();
    const V one = Set(1.0f);
    // Eight-step lanes take the plain minimum and maximum. Six-step lanes consider only values
    // strictly between 0 and 1; if there are none, lo6 stays 1 and hi6 stays 0.
    V lo8 = values[0], hi8 = values[0];
    V lo6 = one, hi6 = zeroV;
    for (int i = 0; i < 16; ++i) {
        const V v = values[i];
        if (i > 0) {
            lo8 = _mm256_min_ps(v, lo8); // v < lo ? v : lo
            hi8 = _mm256_max_ps(v, hi8); // v > hi ? v : hi
        }
        lo6 = Select(_mm256_and_ps(Greater(v, zeroV), Less(v, lo6)), v, lo6);
        hi6 = Select(_mm256_and_ps(Less(v, one), Greater(v, hi6)), v, hi6);
    }
    V lo = Select(six, lo6, lo8);
    V hi = Select(six, hi6, hi8);

    const V steps = Select(six, Set(5.0f), Set(7.0f));
    const VI last = Select(six, _mm256_set1_epi32(5), _mm256_set1_epi32(7));
    const VI zero = _mm256_setzero_si256();
    const V limit = Set(1.0f / 64.0f);
    V active = AsMask(_mm256_set1_epi32(-1));
    for (int iteration = 0; iteration < 8; ++iteration) {
        // A lane stops once hi − lo falls below 1/256, turns negative or becomes NaN, so an
        // inverted six-step range never refines.
        active = _mm256_and_ps(active, _mm256_cmp_ps(Sub(hi, lo), Set(1.0f / 256.0f), _CMP_GE_OQ));
        if (_mm256_movemask_ps(active) == 0) break;
        const V f = Div(steps, Sub(hi, lo));
        // highCut and lowCut are the midpoints between an endpoint and the fixed 1 or 0 of
        // six-step mode. Values beyond them are the ones that mode stores as 1 or 0.
        const V highCut = Mul(Add(hi, one), Set(0.5f));
        const V lowCut = Mul(lo, Set(0.5f));
        V gA = zeroV, hA = zeroV, gB = zeroV, hB = zeroV;
        for (int i = 0; i < 16; ++i) {
            const V v = values[i];
            const V t = Mul(Sub(v, lo), f);
            // Each value is classed as inside (0, steps), at or above steps, or otherwise below,
            // which includes NaN. Below takes step 0 and above takes the last step.
            const V inside = _mm256_and_ps(Greater(t, zeroV), Less(t, steps));
            const V above = _mm256_andnot_ps(inside, _mm256_cmp_ps(t, steps, _CMP_GE_OQ));
            const V below =
                _mm256_andnot_ps(_mm256_or_ps(inside, above), AsMask(_mm256_set1_epi32(-1)));
            VI k = Select(inside, Clamp(Round(t), zero, last), zero);
            k = Select(above, last, k);
            // Values the six-step mode stores as 0 or 1 take no part.
            const V skip = _mm256_and_ps(
                six, _mm256_or_ps(_mm256_and_ps(above, _mm256_cmp_ps(v, highCut, _CMP_GE_OQ)),
                                  _mm256_and_ps(below, _mm256_cmp_ps(v, lowCut, _CMP_LE_OQ))));
            const V wFirst = Lookup(kDxtAlphaFirst8, kDxtAlphaFirst6, k, six);
            const V wSecond = Lookup(kDxtAlphaSecond8, kDxtAlphaSecond6, k, six);
            // e is the value minus the interpolated result for its step. gA and gB sum e times
            // each endpoint's weight, and hA and hB sum the squared weights, over the values that
            // take part.
            const V e = Sub(v, Add(Mul(lo, wFirst), Mul(hi, wSecond)));
            gA = Select(skip, gA, Add(gA, Mul(e, wFirst)));
            hA = Select(skip, hA, Add(hA, Mul(wFirst, wFirst)));
            gB = Select(skip, gB, Add(gB, Mul(e, wSecond)));
            hB = Select(skip, hB, Add(hB, Mul(wSecond, wSecond)));
        }
        // Only active lanes with a positive summed squared weight move. The endpoints are then
        // reordered so that lo <= hi.
        lo = Select(_mm256_and_ps(active, Greater(hA, zeroV)), Sub(lo, Div(gA, hA)), lo);
        hi = Select(_mm256_and_ps(active, Greater(hB, zeroV)), Sub(hi, Div(gB, hB)), hi);
        const V swap = _mm256_and_ps(active, Less(hi, lo));
        const V swappedLo = Select(swap, hi, lo);
        hi = Select(swap, lo, hi);
        lo = swappedLo;
        // A lane settles when both squared gradients are below 1/64. The endpoints returned are
        // clamped to 0..1.
        const V settled = _mm256_and_ps(Less(Mul(gA, gA), limit), Less(Mul(gB, gB), limit));
        active = _mm256_andnot_ps(settled, active);
    }
    *loOut = Unit(lo);
    *hiOut = Unit(hi);
}

// EncodeInterpolatedAlphaBlock for eight blocks.
TX_TARGET_AVX2 void EncodeInterpolatedAlpha(const Group& in, BYTE* out, size_t stride) {
    const V zeroV = _mm256_setzero_ps();
    const VI zero = _mm256_setzero_si256();
    // 1. Quantisation to 8 bits with error diffusion, tracking the range.
    V quantised[16];
    {
        V error[16];
        for (V& e : error)
            e = zeroV;
        // lo and hi start from the first raw alpha and then follow the quantised values; `above`
        // excludes lanes already caught by `below`.
        V lo = in.a[0], hi = in.a[0];
        for (int i = 0; i < 16; ++i) {
            const V v = Add(in.a[i], error[i]);
            // Alpha is quantised to 8 bits. Example: 0.5 scales to 127.5, Round gives 128, and the
            // stored value is 128 × kUnorm8Factor.
            const V q = Mul(_mm256_cvtepi32_ps(Round(Mul(v, Set(255.0f)))), Set(kUnorm8Factor));
            quantised[i] = q;
            Diffuse<false>(error, i, Sub(v, q));
            const V below = Less(q, lo);
            const V above = _mm256_andnot_ps(below, Greater(q, hi));
            lo = Select(below, q, lo);
            hi = Select(above, q, hi);
        }
        // A lane whose smallest quantised alpha is exactly 1 is fully opaque. When all eight lanes
        // are opaque, every block gets the fixed opaque encoding and nothing else runs.
        const V opaque = _mm256_cmp_ps(lo, Set(1.0f), _CMP_EQ_OQ);
        if (_mm256_movemask_ps(opaque) == 0xFF) {
            static const BYTE kOpaque[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
            for (int k = 0; k < kLanes; ++k)
                std::memcpy(out + k * stride, kOpaque, 8);
            return;
        }
        // Six-value mode is chosen when the quantised range reaches exactly 0 or 1, because that
        // mode has fixed codes for those values.
        const V six = _mm256_or_ps(_mm256_cmp_ps(lo, zeroV, _CMP_EQ_OQ),
                                   _mm256_cmp_ps(hi, Set(1.0f), _CMP_EQ_OQ));
        // 2. Endpoints and mode.
        V loEnd, hiEnd;
        OptimizeAlpha(quantised, six, &loEnd, &hiEnd);
        const VI byteMask = _mm256_set1_epi32(0xFF);
        // Endpoints become bytes by multiplying by 255 and rounding; the mask keeps bits 0–7.
        const VI a0 = _mm256_and_si256(Round(Mul(loEnd, Set(255.0f))), byteMask);
        const VI a1 = _mm256_and_si256(Round(Mul(hiEnd, Set(255.0f))), byteMask);
        // Eight-value lanes whose two bytes are equal become one-value blocks with zero indices.
        const V flat = _mm256_andnot_ps(six, AsMask(_mm256_cmpeq_epi32(a0, a1)));
        // Six-value lanes store the low byte first and eight-value lanes store the high byte
        // first, since DXT5 decoders use eight values only when byte0 > byte1.
        const VI byte0 = Select(six, a0, a1);
        const VI byte1 = Select(six, a1, a0);

        // The values as the decoder computes them from the two bytes.
        const V first = Mul(_mm256_cvtepi32_ps(byte0), Set(kUnorm8Factor));
        const V second = Mul(_mm256_cvtepi32_ps(byte1), Set(kUnorm8Factor));
        // The set of values is taken from the stored bytes: byte1 >= byte0 gives the six-value
        // set.
        const V sixValues = AsMask(
            _mm256_or_si256(_mm256_cmpgt_epi32(byte1, byte0), _mm256_cmpeq_epi32(byte1, byte0)));
        V values[8];
        values[0] = first;
        values[1] = second;
        // Codes 2..7 in eight-value lanes are ((7 − i)·first + i·second)/7, so code 2 is (6·first
        // + second)/7. Six-value lanes use fifths for codes 2–5 and the fixed values 0 and 1 for
        // codes 6 and 7.
        for (int i = 1; i <= 6; ++i) {
            const V eight = Mul(Add(Mul(Set(float(7 - i)), first), Mul(Set(float(i)), second)),
                                Set(0.14285715f));
            V sixValue;
            if (i <= 4)
                sixValue =
                    Mul(Add(Mul(Set(float(5 - i)), first), Mul(Set(float(i)), second)), Set(0.2f));
            else
                sixValue = i == 5 ? zeroV : Set(1.0f);
            values[1 + i] = Select(sixValues, sixValue, eight);
        }

        // 3. Indices with error diffusion on the unquantised alphas.
        const V lastValue = values[1];
        // t runs from 0 at the first endpoint to `steps` at the second, whatever their order, so
        // span is negative in eight-value lanes.
        const V span = Sub(lastValue, first);
        const V equal = _mm256_cmp_ps(lastValue, first, _CMP_EQ_OQ);
        const V steps = Select(six, Set(5.0f), Set(7.0f));
        const VI lastStep = Select(six, _mm256_set1_epi32(5), _mm256_set1_epi32(7));
        const VI table8 = _mm256_setr_epi32(
            kDxtAlphaIndex8[0], kDxtAlphaIndex8[1], kDxtAlphaIndex8[2], kDxtAlphaIndex8[3],
            kDxtAlphaIndex8[4], kDxtAlphaIndex8[5], kDxtAlphaIndex8[6], kDxtAlphaIndex8[7]);
        const VI table6 =
            _mm256_setr_epi32(kDxtAlphaIndex6[0], kDxtAlphaIndex6[1], kDxtAlphaIndex6[2],
                              kDxtAlphaIndex6[3], kDxtAlphaIndex6[4], kDxtAlphaIndex6[5], 0, 0);
        const V highCut = Mul(Add(lastValue, Set(1.0f)), Set(0.5f));
        const V lowCut = Mul(first, Set(0.5f));
        V indexError[16];
        for (V& e : indexError)
            e = zeroV;
        VI low = zero, high = zero;
        for (int i = 0; i < 16; ++i) {
            const V v = Add(in.a[i], indexError[i]);
            // When both endpoints decode to the same value, t is forced to 0 and the division's
            // result is discarded.
            const V t = Select(equal, zeroV, Div(Mul(Sub(v, first), steps), span));
            const VI step = Clamp(Round(t), zero, lastStep);
            const VI inTable = Select(six, _mm256_permutevar8x32_epi32(table6, step),
                                      _mm256_permutevar8x32_epi32(table8, step));
            // Past the second endpoint, six-value lanes nearer to 1 take code 7, and all other
            // lanes take code 1, the second endpoint.
            const VI beyond = Select(_mm256_and_ps(six, _mm256_cmp_ps(v, highCut, _CMP_GE_OQ)),
                                     _mm256_set1_epi32(7), _mm256_set1_epi32(1));
            // At or before the first endpoint, six-value lanes nearer to 0 take code 6, and all
            // other lanes take code 0.
            VI before = Select(_mm256_and_ps(six, _mm256_cmp_ps(v, lowCut, _CMP_LE_OQ)),
                               _mm256_set1_epi32(6), zero);
            // One inner value for both endpoints: 1 keeps its own code.
            before = Select(_mm256_and_ps(_mm256_and_ps(six, equal),
                                          _mm256_cmp_ps(v, highCut, _CMP_GE_OQ)),
                            _mm256_set1_epi32(7), before);
            const V positive = Greater(t, zeroV);
            VI index = Select(Less(t, steps), inTable, beyond);
            index = Select(positive, index, before);
            // The value decoded for the chosen code is gathered with selects. The error between it
            // and the unquantised alpha feeds later pixels.
            V value = values[0];
            for (int j = 1; j < 8; ++j)
                value = Select(AsMask(_mm256_cmpeq_epi32(index, _mm256_set1_epi32(j))), values[j],
                               value);
            Diffuse<false>(indexError, i, Sub(v, value));
            // Each pixel uses 3 bits: pixels 0–7 fill bits 0–23 of `low` and pixels 8–15 those of
            // `high`. These 24-bit words become bytes 2–4 and 5–7.
            if (i < 8)
                low = _mm256_or_si256(low, Shift(index, 3 * i));
            else
                high = _mm256_or_si256(high, Shift(index, 3 * (i - 8)));
        }

        // Output, with the opaque and the one-value blocks.
        alignas(32) uint32_t b0[kLanes], b1[kLanes], lowLanes[kLanes], highLanes[kLanes];
        StoreLanes(byte0, b0);
        StoreLanes(byte1, b1);
        StoreLanes(low, lowLanes);
        StoreLanes(high, highLanes);
        // Per-lane masks pick each block's form: opaque lanes get the fixed block, one-value lanes
        // their two bytes with zero indices, and all other lanes the full encoding.
        const int opaqueLanes = _mm256_movemask_ps(opaque);
        const int flatLanes = _mm256_movemask_ps(flat);
        for (int k = 0; k < kLanes; ++k) {
            BYTE* block = out + k * stride;
            if (opaqueLanes & (1 << k)) {
                static const BYTE kOpaque[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
                std::memcpy(block, kOpaque, 8);
                continue;
            }
            block[0] = BYTE(b0[k]);
            block[1] = BYTE(b1[k]);
            if (flatLanes & (1 << k)) {
                std::memset(block + 2, 0, 6);
                continue;
            }
            for (int j = 0; j < 3; ++j) {
                block[2 + j] = BYTE(lowLanes[k] >> (8 * j));
                block[5 + j] = BYTE(highLanes[k] >> (8 * j));
            }
        }
    }
}

} // namespace

// Encodes only whole groups of eight blocks and returns the number of blocks written, which is
// count rounded down to a multiple of 8; the last count % 8 blocks are not touched. Each block
// reads 16 consecutive pixels and writes row.blockBytes bytes.
TX_TARGET_AVX2 size_t EncodeDxtBlocksAvx2(const DxtFormatRow& row, BYTE* out, const ColorF* pixels,
                                          size_t count) {
    const size_t groups = count / kLanes;
    const size_t stride = row.blockBytes;
    // DXT2 and DXT4 premultiply colour by alpha. DXT2 and DXT3 store explicit 4-bit alpha, and the
    // other alpha formats store interpolated alpha.
    const bool premultiply = row.format == D3DFMT_DXT2 || row.format == D3DFMT_DXT4;
    const bool explicitAlpha = row.format == D3DFMT_DXT2 || row.format == D3DFMT_DXT3;
    Group in;
    for (size_t g = 0; g < groups; ++g) {
        const ColorF* blocks = pixels + g * kLanes * 16;
        BYTE* group = out + g * kLanes * stride;
        LoadGroup(blocks, premultiply, &in);
        // DXT1 writes only the colour block, which may use its transparent mode.
        if (row.format == D3DFMT_DXT1) {
            EncodeColors<true>(in, group, stride);
            continue;
        }
        if (explicitAlpha)
            EncodeExplicitAlpha(in, group, stride);
        else
            EncodeInterpolatedAlpha(in, group, stride);
        // In the alpha formats the alpha block fills the first 8 bytes, and the colour block,
        // limited to four colours, follows at offset 8.
        EncodeColors<false>(in, group + 8, stride);
    }
    return groups * kLanes;
}

} // namespace txlib

#endif
