// The interpolated single-channel block of the quality levels (the alpha
// of DXT4 and DXT5, and any channel stored the same way), for a group of
// blocks side by side in lanes (dxt_lanes.h).
//
// Both modes are fitted: eight values between the endpoints (first byte
// above the second), and six between them plus 0 and 255 (first byte at or
// below the second). Each starts from the range of the values, is refitted
// by least squares on its indices, and searches the endpoints within a
// reach around the fit; every candidate is scored with its best indices
// against the values as a decoder computes them (exact interpolation of the
// bytes), and the block keeps the best.
#pragma once

#include "codec/dxt_level_jobs.h"

namespace txlib {
namespace dxtq {

template <class L>
class AlphaFit {
public:
    using F = typename L::F;
    using I = typename L::I;
    using M = typename L::M;
    static constexpr int kWidth = L::kWidth;

    // Blocks first .. first + kWidth - 1 (first a multiple of kWidth).
    AlphaFit(const AlphaJob& job, size_t first) : job_(job) {
        const float* group = job.values + (first / kGroupBlocks) * job.groupStride;
        const size_t lane = first % kGroupBlocks;
        for (int i = 0; i < 16; ++i)
            v_[i] = L::Load(group + size_t(i) * kGroupBlocks + lane);
    }

    void Run(size_t first) {
        const LevelSettings& set = *job_.settings;
        // Eight values: the range of all values.
        F lo = v_[0], hi = v_[0];
        // Six values: the range of those that 0 and 255 do not hold.
        F innerLo = L::Set(255.0f), innerHi = L::Set(0.0f);
        for (int i = 0; i < 16; ++i) {
            lo = L::Min(lo, v_[i]);
            hi = L::Max(hi, v_[i]);
            const M inner = L::And(L::Greater(v_[i], L::Set(0.0f)), L::Less(v_[i], L::Set(255.0f)));
            innerLo = L::Select(inner, L::Min(innerLo, v_[i]), innerLo);
            innerHi = L::Select(inner, L::Max(innerHi, v_[i]), innerHi);
        }
        const M none = L::Greater(innerLo, innerHi);
        innerLo = L::Select(none, L::Set(0.0f), innerLo);
        innerHi = L::Select(none, L::Set(0.0f), innerHi);

        Solution eight;
        eight.e0 = Round(hi);
        eight.e1 = Round(lo);
        Score(eight);
        Improve<true>(eight, set);

        Solution six;
        six.e0 = Round(innerLo);
        six.e1 = Round(innerHi);
        Score(six);
        Improve<false>(six, set);

        Keep(L::Less(six.error, eight.error), eight, six);
        Write(first, eight);
    }

private:
    struct Solution {
        I e0, e1; // the two bytes
        F error;
        I low, high; // 3-bit indices of pixels 0..7 and 8..15
        F alpha[16]; // weight of the first byte in each pixel's value
        M use[16];   // pixels on a value between the bytes (not on 0 or 255)
    };

    static I Round(F v) {
        return L::Truncate(L::Min(L::Max(L::Add(v, L::Set(0.5f)), L::Set(0.0f)), L::Set(255.0f)));
    }

    void Score(Solution& s) const {
        const F a0 = L::ToFloat(s.e0);
        const F a1 = L::ToFloat(s.e1);
        const M eight = L::LessI(s.e1, s.e0);
        F value[8], weight[8];
        M between[8];
        value[0] = a0, weight[0] = L::Set(1.0f), between[0] = L::True();
        value[1] = a1, weight[1] = L::Set(0.0f), between[1] = L::True();
        for (int k = 2; k < 8; ++k) {
            const F of8 =
                L::Div(L::Add(L::Mul(L::Set(float(8 - k)), a0), L::Mul(L::Set(float(k - 1)), a1)),
                       L::Set(7.0f));
            F of6;
            if (k < 6)
                of6 = L::Div(
                    L::Add(L::Mul(L::Set(float(6 - k)), a0), L::Mul(L::Set(float(k - 1)), a1)),
                    L::Set(5.0f));
            else
                of6 = L::Set(k == 6 ? 0.0f : 255.0f);
            value[k] = L::Select(eight, of8, of6);
            weight[k] = L::Select(eight, L::Set(float(8 - k) / 7.0f),
                                  L::Set(k < 6 ? float(6 - k) / 5.0f : 0.0f));
            between[k] = k < 6 ? L::True() : eight;
        }
        F error = L::Set(0.0f);
        I low = L::SetI(0), high = L::SetI(0);
        for (int i = 15; i >= 0; --i) {
            F d = L::Sub(v_[i], value[0]);
            F best = L::Mul(d, d);
            I index = L::SetI(0);
            F alpha = weight[0];
            M use = between[0];
            for (int k = 1; k < 8; ++k) {
                d = L::Sub(v_[i], value[k]);
                const F e = L::Mul(d, d);
                const M closer = L::Less(e, best);
                best = L::Select(closer, e, best);
                index = L::Select(closer, L::SetI(k), index);
                alpha = L::Select(closer, weight[k], alpha);
                use = L::Select(closer, between[k], use);
            }
            error = L::Add(error, best);
            if (i >= 8)
                high = L::OrI(L::template ShiftLeft<3>(high), index);
            else
                low = L::OrI(L::template ShiftLeft<3>(low), index);
            s.alpha[i] = alpha;
            s.use[i] = use;
        }
        s.error = error;
        s.low = low;
        s.high = high;
    }

    static void Keep(M better, Solution& best, const Solution& c) {
        best.e0 = L::Select(better, c.e0, best.e0);
        best.e1 = L::Select(better, c.e1, best.e1);
        best.error = L::Select(better, c.error, best.error);
        best.low = L::Select(better, c.low, best.low);
        best.high = L::Select(better, c.high, best.high);
        for (int i = 0; i < 16; ++i) {
            best.alpha[i] = L::Select(better, c.alpha[i], best.alpha[i]);
            best.use[i] = L::Select(better, c.use[i], best.use[i]);
        }
    }

    // Least squares on the indices, then the bytes within the reach.
    template <bool kEight>
    void Improve(Solution& best, const LevelSettings& set) const {
        for (int pass = 0; pass < set.alphaRefinePasses; ++pass) {
            F a = L::Set(0.0f), b = L::Set(0.0f), c = L::Set(0.0f);
            F x = L::Set(0.0f), y = L::Set(0.0f);
            for (int i = 0; i < 16; ++i) {
                const F al = L::Select(best.use[i], best.alpha[i], L::Set(0.0f));
                const F be =
                    L::Select(best.use[i], L::Sub(L::Set(1.0f), best.alpha[i]), L::Set(0.0f));
                a = L::Add(a, L::Mul(al, al));
                b = L::Add(b, L::Mul(be, be));
                c = L::Add(c, L::Mul(al, be));
                x = L::Add(x, L::Mul(al, v_[i]));
                y = L::Add(y, L::Mul(be, v_[i]));
            }
            // det is the sum over pairs of the squared differences of their
            // weights: at least 1/49 when two values differ in step.
            const F det = L::Sub(L::Mul(a, b), L::Mul(c, c));
            const M ok = L::Greater(det, L::Set(0.01f));
            const F inverse = L::Div(L::Set(1.0f), L::Select(ok, det, L::Set(1.0f)));
            const I r0 = Round(L::Mul(L::Sub(L::Mul(x, b), L::Mul(y, c)), inverse));
            const I r1 = Round(L::Mul(L::Sub(L::Mul(y, a), L::Mul(x, c)), inverse));
            // The set of values does not depend on which byte comes first;
            // the order picks the mode.
            Solution s;
            s.e0 = kEight ? L::MaxI(r0, r1) : L::MinI(r0, r1);
            s.e1 = kEight ? L::MinI(r0, r1) : L::MaxI(r0, r1);
            s.e0 = L::Select(ok, s.e0, best.e0);
            s.e1 = L::Select(ok, s.e1, best.e1);
            Score(s);
            const M better = L::Less(s.error, best.error);
            Keep(better, best, s);
            // A pass that improves no block would be repeated unchanged.
            if (!L::Any(better)) break;
        }
        const int reach = set.alphaReach;
        if (reach == 0) return;
        const I centre0 = best.e0, centre1 = best.e1;
        for (int d0 = -reach; d0 <= reach; ++d0) {
            for (int d1 = -reach; d1 <= reach; ++d1) {
                if (d0 == 0 && d1 == 0) continue;
                Solution s;
                s.e0 = L::MinI(L::MaxI(L::AddI(centre0, L::SetI(d0)), L::SetI(0)), L::SetI(255));
                s.e1 = L::MinI(L::MaxI(L::AddI(centre1, L::SetI(d1)), L::SetI(0)), L::SetI(255));
                Score(s);
                Keep(L::Less(s.error, best.error), best, s);
            }
        }
    }

    void Write(size_t first, const Solution& s) const {
        int32_t e0[kWidth], e1[kWidth], low[kWidth], high[kWidth];
        L::StoreI(e0, s.e0);
        L::StoreI(e1, s.e1);
        L::StoreI(low, s.low);
        L::StoreI(high, s.high);
        for (int k = 0; k < kWidth && first + size_t(k) < job_.count; ++k) {
            uint8_t* out = job_.out + (first + size_t(k)) * job_.stride;
            out[0] = uint8_t(e0[k]);
            out[1] = uint8_t(e1[k]);
            for (int b = 0; b < 3; ++b) {
                out[2 + b] = uint8_t(uint32_t(low[k]) >> (8 * b));
                out[5 + b] = uint8_t(uint32_t(high[k]) >> (8 * b));
            }
        }
    }

    const AlphaJob& job_;
    F v_[16];
};

} // namespace dxtq
} // namespace txlib
