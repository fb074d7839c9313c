// Colour endpoint fitting of the quality levels, for a group of blocks side
// by side in lanes (dxt_lanes.h): the principal axis, the cluster fit over
// every cut of the points sorted along it, least-squares refits, rounding of
// the endpoints to the 5:6:5 grid that is optimal for the indices, index
// choice against the palette as hardware decodes it, and final moves of
// each channel's two endpoint fields.
//
// Distances are in 8-bit levels: endpoints expand by bit replication and the
// steps between them are exact thirds (or halves), so the error minimised is
// the one a decoder of current hardware shows. Each channel is multiplied by
// the square root of its weight (1 by default), so that plain squared
// distances are the weighted error; endpoints are scaled back before they
// are rounded to their fields. Every candidate is scored by that error with
// its best indices, and a block keeps the best; lanes never branch apart, so
// every block takes the same steps on both paths.
#pragma once

#include "codec/dxt_level_jobs.h"

namespace txlib {
namespace dxtq {

// The comparators of Batcher's odd-even merge sort of 16 values.
struct SortNetwork {
    int count;
    int8_t low[64];
    int8_t high[64];
};

constexpr SortNetwork MakeSortNetwork16() {
    SortNetwork n{};
    constexpr int kN = 16;
    for (int p = 1; p < kN; p <<= 1) {
        for (int k = p; k >= 1; k >>= 1) {
            for (int j = k % p; j + k < kN; j += 2 * k) {
                for (int i = 0; i < k && i < kN - j - k; ++i) {
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) {
                        n.low[n.count] = static_cast<int8_t>(i + j);
                        n.high[n.count] = static_cast<int8_t>(i + j + k);
                        ++n.count;
                    }
                }
            }
        }
    }
    return n;
}

inline constexpr SortNetwork kSortNetwork16 = MakeSortNetwork16();
static_assert(kSortNetwork16.count == 63, "odd-even merge sort of 16 has 63 comparators");

template <class L>
class ColorFit {
public:
    using F = typename L::F;
    using I = typename L::I;
    using M = typename L::M;
    static constexpr int kWidth = L::kWidth;

    // Endpoints as stored: 5-, 6- and 5-bit fields, the first and second.
    struct Endpoints {
        I q[2][3];
    };
    struct Solution {
        Endpoints e;
        F error;
        I indices; // 2 bits per pixel, pixel 0 lowest; step k in the order first,
                   // second, then the steps between
        // Weight of the first endpoint in each pixel's step; -1 for pixels
        // off the line (transparent, or black in the three-colour mode).
        F alpha[16];
    };

    // Blocks first .. first + kWidth - 1 (first a multiple of kWidth).
    ColorFit(const ColorJob& job, size_t first) : job_(job) {
        const PreparedGroup& group = job.groups[first / kGroupBlocks];
        const size_t lane = first % kGroupBlocks;
        for (int c = 0; c < 3; ++c)
            s_[c] = L::Set(job.scales[c]);
        for (int i = 0; i < 16; ++i) {
            for (int c = 0; c < 3; ++c)
                x_[c][i] = L::Mul(L::Load(&group.channel[c][i][lane]), s_[c]);
            opaque_[i] = job.dxt1 ? L::AndNot(L::LoadMask(&group.transparent[i][lane]), L::True())
                                  : L::True();
            darkness_[i] = L::Add(L::Add(L::Mul(x_[0][i], x_[0][i]), L::Mul(x_[1][i], x_[1][i])),
                                  L::Mul(x_[2][i], x_[2][i]));
        }
        black_ = job.dxt1 && job.black;
        anyTransparent_ = L::AndNot(opaque_[0], L::True());
        allTransparent_ = anyTransparent_;
        for (int i = 1; i < 16; ++i) {
            const M t = L::AndNot(opaque_[i], L::True());
            anyTransparent_ = L::Or(anyTransparent_, t);
            allTransparent_ = L::And(allTransparent_, t);
        }
    }

    // Fits the group and writes its colour blocks.
    void Run(size_t first) {
        const LevelSettings& set = *job_.settings;
        F mean[3], axis[3];
        PrincipalAxis(opaque_, mean, axis, set.axisIterations);

        Sorted sorted;
        if (set.clusterFit) SortAlong(mean, axis, sorted);

        Solution best4 = Fit<false>(mean, axis, sorted, set);
        Solution best = best4;
        M three = L::AndNot(L::True(), L::True());
        // Black lives in the three-colour mode: asking for it searches it.
        const bool searchThree = set.threeColorSearch || black_;
        if (job_.dxt1 && (searchThree || L::Any(anyTransparent_))) {
            // Blocks with transparent pixels need this mode even where the
            // level searches only the other.
            LevelSettings threeSet = set;
            threeSet.clusterFit = set.clusterFit && set.threeColorSearch;
            const Solution best3 = Fit<true>(mean, axis, sorted, threeSet);
            // Opaque blocks take it only where the level searches it, whatever
            // the blocks beside them in other lanes need.
            three = anyTransparent_;
            if (searchThree) three = L::Or(three, L::Less(best3.error, best4.error));
            Keep(three, best, best3);
        }
        Write(first, best, three);
    }

private:
    static F Zero() { return L::Set(0.0f); }
    static int Top(int c) { return c == 1 ? 63 : 31; }

    static F Expand(I q, int c) {
        const I e = c == 1 ? L::OrI(L::template ShiftLeft<2>(q), L::template ShiftRight<4>(q))
                           : L::OrI(L::template ShiftLeft<3>(q), L::template ShiftRight<2>(q));
        return L::ToFloat(e);
    }
    // The stored field as a level of the scaled space the fits work in.
    F Level(I q, int c) const { return L::Mul(Expand(q, c), s_[c]); }
    // A value of the scaled space back in 8-bit levels.
    F Unscaled(F v, int c) const { return L::Div(v, s_[c]); }

    // The grid value at or below v (in 8-bit levels), within the field.
    static I FloorToGrid(F v, int c) {
        const float top = static_cast<float>(Top(c));
        const F scaled = L::Mul(v, L::Set(top / 255.0f));
        return L::Truncate(L::Min(L::Max(scaled, Zero()), L::Set(top)));
    }
    static I NearestGrid(F v, int c) {
        const float top = static_cast<float>(Top(c));
        const F scaled = L::Add(L::Mul(v, L::Set(top / 255.0f)), L::Set(0.5f));
        return L::Truncate(L::Min(L::Max(scaled, Zero()), L::Set(top)));
    }

    // Error, indices and step weights of the endpoints. The palette's
    // points lie on the line from the first endpoint to the second at the
    // fractions 0, 1/3, 2/3, 1 (three colours: 0, 1/2, 1), so a pixel's
    // nearest point is the fraction nearest to its projection on the line,
    // and its squared distance |e|^2 - 2 f (e . d) + f^2 |d|^2 for e = pixel -
    // first and d = second - first. Ties go to the fraction nearer the first
    // endpoint.
    template <bool kThree>
    void Score(Solution& s) const {
        F p0[3], d[3];
        F dd = Zero();
        for (int c = 0; c < 3; ++c) {
            p0[c] = Level(s.e.q[0][c], c);
            d[c] = L::Sub(Level(s.e.q[1][c], c), p0[c]);
            dd = L::Add(dd, L::Mul(d[c], d[c]));
        }
        const float steps = kThree ? 2.0f : 3.0f;
        const M line = L::Greater(dd, Zero());
        const F scale =
            L::Select(line, L::Div(L::Set(steps), L::Select(line, dd, L::Set(1.0f))), Zero());
        F error = Zero();
        I indices = L::SetI(0);
        for (int i = 15; i >= 0; --i) {
            const F er = L::Sub(x_[0][i], p0[0]);
            const F eg = L::Sub(x_[1][i], p0[1]);
            const F eb = L::Sub(x_[2][i], p0[2]);
            const F dot = L::Add(L::Add(L::Mul(er, d[0]), L::Mul(eg, d[1])), L::Mul(eb, d[2]));
            const F norm = L::Add(L::Add(L::Mul(er, er), L::Mul(eg, eg)), L::Mul(eb, eb));
            const F t = L::Mul(dot, scale);
            F f;
            I index;
            const M past1 = L::Greater(t, L::Set(0.5f));
            const M past2 = L::Greater(t, L::Set(1.5f));
            if (kThree) {
                f = L::Select(past2, L::Set(1.0f), L::Select(past1, L::Set(0.5f), Zero()));
                index = L::Select(past2, L::SetI(1), L::Select(past1, L::SetI(2), L::SetI(0)));
            } else {
                const M past3 = L::Greater(t, L::Set(2.5f));
                f = L::Select(past3, L::Set(1.0f),
                              L::Select(past2, L::Set(0.6666667f),
                                        L::Select(past1, L::Set(0.33333334f), Zero())));
                index = L::Select(
                    past3, L::SetI(1),
                    L::Select(past2, L::SetI(3), L::Select(past1, L::SetI(2), L::SetI(0))));
            }
            const F along = L::Mul(L::Mul(f, L::Set(2.0f)), dot);
            F distance = L::Max(L::Add(L::Sub(norm, along), L::Mul(L::Mul(f, f), dd)), Zero());
            M onLine = opaque_[i];
            if (kThree) {
                if (black_) {
                    // Black (step 3) where it is as near, in blocks that store
                    // no transparent pixel; on ties black, so that the pixels
                    // it holds leave the line to the others.
                    const M dark = L::AndNot(anyTransparent_, L::LessEqual(darkness_[i], distance));
                    distance = L::Select(dark, darkness_[i], distance);
                    index = L::Select(dark, L::SetI(3), index);
                    onLine = L::AndNot(dark, onLine);
                }
                // Transparent pixels take the transparent step.
                index = L::Select(opaque_[i], index, L::SetI(3));
            }
            // Transparent pixels count nothing.
            error = L::Add(error, L::Select(opaque_[i], distance, Zero()));
            indices = L::OrI(L::template ShiftLeft<2>(indices), index);
            s.alpha[i] = L::Select(onLine, L::Sub(L::Set(1.0f), f), L::Set(-1.0f));
        }
        s.error = error;
        s.indices = indices;
    }

    static void Keep(M better, Solution& best, const Solution& c) {
        for (int e = 0; e < 2; ++e)
            for (int ch = 0; ch < 3; ++ch)
                best.e.q[e][ch] = L::Select(better, c.e.q[e][ch], best.e.q[e][ch]);
        best.error = L::Select(better, c.error, best.error);
        best.indices = L::Select(better, c.indices, best.indices);
        for (int i = 0; i < 16; ++i)
            best.alpha[i] = L::Select(better, c.alpha[i], best.alpha[i]);
    }

    // Sums of the least-squares problem for fixed step weights.
    struct Sums {
        F a, b, c;
        F x[3], y[3];
    };

    // The least-squares endpoints of points with step weights `alpha`
    // (pixels of weight -1 left out), into first and second; false in the
    // lanes where every pixel has the same step, which fixes nothing.
    static M LeastSquares(const F (*points)[16], const F* alpha, F* first, F* second, Sums* sums) {
        F a = Zero(), b = Zero(), c = Zero();
        F x[3] = {Zero(), Zero(), Zero()}, y[3] = {Zero(), Zero(), Zero()};
        for (int i = 0; i < 16; ++i) {
            const M use = L::Greater(alpha[i], L::Set(-0.5f));
            const F al = L::Select(use, alpha[i], Zero());
            const F be = L::Select(use, L::Sub(L::Set(1.0f), alpha[i]), Zero());
            a = L::Add(a, L::Mul(al, al));
            b = L::Add(b, L::Mul(be, be));
            c = L::Add(c, L::Mul(al, be));
            for (int ch = 0; ch < 3; ++ch) {
                x[ch] = L::Add(x[ch], L::Mul(al, points[ch][i]));
                y[ch] = L::Add(y[ch], L::Mul(be, points[ch][i]));
            }
        }
        // det is the sum over pairs of the squared differences of their
        // weights: at least 1/9 when two pixels differ in step.
        const F det = L::Sub(L::Mul(a, b), L::Mul(c, c));
        const M ok = L::Greater(det, L::Set(0.05f));
        const F inverse = L::Div(L::Set(1.0f), L::Select(ok, det, L::Set(1.0f)));
        for (int ch = 0; ch < 3; ++ch) {
            first[ch] = L::Mul(L::Sub(L::Mul(x[ch], b), L::Mul(y[ch], c)), inverse);
            second[ch] = L::Mul(L::Sub(L::Mul(y[ch], a), L::Mul(x[ch], c)), inverse);
            sums->x[ch] = x[ch];
            sums->y[ch] = y[ch];
        }
        sums->a = a;
        sums->b = b;
        sums->c = c;
        return ok;
    }

    // Of the grid values around the least-squares endpoints, the pair that
    // leaves the least error with the same step weights: the error is
    // separable by channel, so each channel picks its own of four pairs.
    Endpoints RoundForSteps(const F* first, const F* second, const Sums& s) const {
        Endpoints e;
        for (int ch = 0; ch < 3; ++ch) {
            const I top = L::SetI(Top(ch));
            const I f0 = FloorToGrid(Unscaled(first[ch], ch), ch);
            const I f1 = FloorToGrid(Unscaled(second[ch], ch), ch);
            const I c0[2] = {f0, L::MinI(L::AddI(f0, L::SetI(1)), top)};
            const I c1[2] = {f1, L::MinI(L::AddI(f1, L::SetI(1)), top)};
            const F l0[2] = {Level(c0[0], ch), Level(c0[1], ch)};
            const F l1[2] = {Level(c1[0], ch), Level(c1[1], ch)};
            F best = Zero();
            I b0 = f0, b1 = f1;
            for (int u = 0; u < 2; ++u) {
                for (int v = 0; v < 2; ++v) {
                    const F e0 = l0[u];
                    const F e1 = l1[v];
                    const F quadratic =
                        L::Add(L::Add(L::Mul(L::Mul(e0, e0), s.a), L::Mul(L::Mul(e1, e1), s.b)),
                               L::Mul(L::Mul(L::Mul(e0, e1), s.c), L::Set(2.0f)));
                    const F linear =
                        L::Mul(L::Add(L::Mul(e0, s.x[ch]), L::Mul(e1, s.y[ch])), L::Set(2.0f));
                    const F error = L::Sub(quadratic, linear);
                    if (u == 0 && v == 0) {
                        best = error;
                        continue;
                    }
                    const M better = L::Less(error, best);
                    best = L::Select(better, error, best);
                    b0 = L::Select(better, c0[u], b0);
                    b1 = L::Select(better, c1[v], b1);
                }
            }
            e.q[0][ch] = b0;
            e.q[1][ch] = b1;
        }
        return e;
    }

    static Endpoints SelectEndpoints(M m, const Endpoints& a, const Endpoints& b) {
        Endpoints e;
        for (int k = 0; k < 2; ++k)
            for (int ch = 0; ch < 3; ++ch)
                e.q[k][ch] = L::Select(m, a.q[k][ch], b.q[k][ch]);
        return e;
    }

    // Least squares on the indices of `best`, optimal rounding, new indices;
    // kept where the error falls. A pass that improves no block would be
    // repeated unchanged by the next one, so stopping there gives every
    // block the bytes of all passes.
    template <bool kThree>
    void Refine(Solution& best, int passes) const {
        for (int pass = 0; pass < passes; ++pass) {
            F first[3], second[3];
            Sums sums;
            const M ok = LeastSquares(x_, best.alpha, first, second, &sums);
            Solution c;
            c.e = SelectEndpoints(ok, RoundForSteps(first, second, sums), best.e);
            Score<kThree>(c);
            const M better = L::Less(c.error, best.error);
            Keep(better, best, c);
            if (!L::Any(better)) break;
        }
    }

    // Mean and principal axis of the pixels that count, in the scaled space.
    void PrincipalAxis(const M* use, F* mean, F* axis, int iterations) const {
        F count = Zero();
        F sum[3] = {Zero(), Zero(), Zero()};
        for (int i = 0; i < 16; ++i) {
            count = L::Add(count, L::Select(use[i], L::Set(1.0f), Zero()));
            for (int c = 0; c < 3; ++c)
                sum[c] = L::Add(sum[c], L::Select(use[i], x_[c][i], Zero()));
        }
        const F inverse = L::Div(L::Set(1.0f), L::Max(count, L::Set(1.0f)));
        for (int c = 0; c < 3; ++c)
            mean[c] = L::Mul(sum[c], inverse);
        F cov[6] = {Zero(), Zero(), Zero(), Zero(), Zero(), Zero()}; // rr rg rb gg gb bb
        for (int i = 0; i < 16; ++i) {
            F d[3];
            for (int c = 0; c < 3; ++c)
                d[c] = L::Select(use[i], L::Sub(x_[c][i], mean[c]), Zero());
            cov[0] = L::Add(cov[0], L::Mul(d[0], d[0]));
            cov[1] = L::Add(cov[1], L::Mul(d[0], d[1]));
            cov[2] = L::Add(cov[2], L::Mul(d[0], d[2]));
            cov[3] = L::Add(cov[3], L::Mul(d[1], d[1]));
            cov[4] = L::Add(cov[4], L::Mul(d[1], d[2]));
            cov[5] = L::Add(cov[5], L::Mul(d[2], d[2]));
        }
        // Start from the covariance's column of the largest variance, which
        // is never orthogonal to the axis.
        F v[3] = {cov[0], cov[1], cov[2]};
        F largest = cov[0];
        M greenWins = L::Greater(cov[3], largest);
        largest = L::Select(greenWins, cov[3], largest);
        v[0] = L::Select(greenWins, cov[1], v[0]);
        v[1] = L::Select(greenWins, cov[3], v[1]);
        v[2] = L::Select(greenWins, cov[4], v[2]);
        const M blueWins = L::Greater(cov[5], largest);
        v[0] = L::Select(blueWins, cov[2], v[0]);
        v[1] = L::Select(blueWins, cov[4], v[1]);
        v[2] = L::Select(blueWins, cov[5], v[2]);
        for (int it = 0; it < iterations; ++it) {
            F n[3];
            n[0] = L::Add(L::Add(L::Mul(cov[0], v[0]), L::Mul(cov[1], v[1])), L::Mul(cov[2], v[2]));
            n[1] = L::Add(L::Add(L::Mul(cov[1], v[0]), L::Mul(cov[3], v[1])), L::Mul(cov[4], v[2]));
            n[2] = L::Add(L::Add(L::Mul(cov[2], v[0]), L::Mul(cov[4], v[1])), L::Mul(cov[5], v[2]));
            F size = Zero();
            for (int c = 0; c < 3; ++c)
                size = L::Max(size, L::Max(n[c], L::Sub(Zero(), n[c])));
            const M some = L::Greater(size, Zero());
            const F inv = L::Div(L::Set(1.0f), L::Select(some, size, L::Set(1.0f)));
            for (int c = 0; c < 3; ++c)
                v[c] = L::Select(some, L::Mul(n[c], inv), v[c]);
        }
        for (int c = 0; c < 3; ++c)
            axis[c] = v[c];
    }

    // Position of pixel i along the axis (not normalised).
    F Project(int i, const F* mean, const F* axis) const {
        F t = Zero();
        for (int c = 0; c < 3; ++c)
            t = L::Add(t, L::Mul(L::Sub(x_[c][i], mean[c]), axis[c]));
        return t;
    }

    // Endpoints at the extreme projections of the pixels that count.
    Endpoints Extremes(const M* use, const F* mean, const F* axis) const {
        F lo = L::Set(3.0e38f), hi = L::Set(-3.0e38f);
        for (int i = 0; i < 16; ++i) {
            const F t = Project(i, mean, axis);
            lo = L::Select(use[i], L::Min(lo, t), lo);
            hi = L::Select(use[i], L::Max(hi, t), hi);
        }
        F length = Zero();
        for (int c = 0; c < 3; ++c)
            length = L::Add(length, L::Mul(axis[c], axis[c]));
        const M some = L::And(L::Greater(length, Zero()), L::LessEqual(lo, hi));
        const F inv = L::Div(L::Set(1.0f), L::Select(some, length, L::Set(1.0f)));
        Endpoints e;
        for (int c = 0; c < 3; ++c) {
            const F step = L::Mul(axis[c], inv);
            const F first = L::Select(some, L::Add(mean[c], L::Mul(hi, step)), mean[c]);
            const F second = L::Select(some, L::Add(mean[c], L::Mul(lo, step)), mean[c]);
            e.q[0][c] = NearestGrid(Unscaled(first, c), c);
            e.q[1][c] = NearestGrid(Unscaled(second, c), c);
        }
        return e;
    }

    // The mean colour through the single-colour tables.
    template <bool kThree>
    Endpoints SingleColor(const F* mean) const {
        const SingleColorTables& t = *job_.single;
        Endpoints e;
        for (int c = 0; c < 3; ++c) {
            const F level = L::Add(Unscaled(mean[c], c), L::Set(0.5f));
            const F v = L::Min(L::Max(level, Zero()), L::Set(255.0f));
            const int32_t* table =
                kThree ? (c == 1 ? t.half6 : t.half5) : (c == 1 ? t.third6 : t.third5);
            const I entry = L::Gather(table, L::Truncate(v));
            e.q[0][c] = L::template ShiftRight<24>(L::template ShiftLeft<24>(entry));
            e.q[1][c] = L::template ShiftRight<8>(entry);
        }
        return e;
    }

    static constexpr int kMaxCuts = 4;

    // The error (less the constant sum of the squared points) that a cut
    // leaves with its least-squares endpoints rounded for its steps, from
    // X' = f X and Y' = f Y per channel.
    F RoundedCutError(const ClusterCut& cut, const F* xs, const F* ys, float overF) const {
        F total = Zero();
        const F a = L::Set(cut.a), b = L::Set(cut.b), c2 = L::Set(2.0f * cut.c);
        for (int ch = 0; ch < 3; ++ch) {
            const F x = L::Mul(xs[ch], L::Set(overF));
            const F y = L::Mul(ys[ch], L::Set(overF));
            const F first =
                L::Sub(L::Mul(x, L::Set(cut.overDetB)), L::Mul(y, L::Set(cut.overDetC)));
            const F second =
                L::Sub(L::Mul(y, L::Set(cut.overDetA)), L::Mul(x, L::Set(cut.overDetC)));
            const I top = L::SetI(Top(ch));
            const I f0 = FloorToGrid(Unscaled(first, ch), ch);
            const I f1 = FloorToGrid(Unscaled(second, ch), ch);
            const F lo0 = Level(f0, ch), hi0 = Level(L::MinI(L::AddI(f0, L::SetI(1)), top), ch);
            const F lo1 = Level(f1, ch), hi1 = Level(L::MinI(L::AddI(f1, L::SetI(1)), top), ch);
            const F x2 = L::Add(x, x), y2 = L::Add(y, y);
            F best = L::Set(3.0e38f);
            for (int u = 0; u < 2; ++u) {
                const F e0 = u ? hi0 : lo0;
                const F p0 = L::Sub(L::Mul(L::Mul(e0, e0), a), L::Mul(e0, x2));
                for (int v = 0; v < 2; ++v) {
                    const F e1 = v ? hi1 : lo1;
                    const F error = L::Add(L::Add(p0, L::Mul(L::Mul(e1, e1), b)),
                                           L::Sub(L::Mul(L::Mul(e0, e1), c2), L::Mul(e1, y2)));
                    best = L::Min(best, error);
                }
            }
            total = L::Add(total, best);
        }
        return total;
    }

    // The pixels sorted along an axis, and the prefix sums of the sorted
    // points, from which every cut's sums follow.
    struct Sorted {
        F p[3][16];
        F prefix[17][3];
    };

    void SortAlong(const F* mean, const F* axis, Sorted& s) const {
        F key[16];
        for (int i = 0; i < 16; ++i) {
            key[i] = Project(i, mean, axis);
            for (int c = 0; c < 3; ++c)
                s.p[c][i] = x_[c][i];
        }
        for (int n = 0; n < kSortNetwork16.count; ++n) {
            const int a = kSortNetwork16.low[n], b = kSortNetwork16.high[n];
            const M swap = L::Greater(key[a], key[b]);
            const F ka = key[a];
            key[a] = L::Select(swap, key[b], ka);
            key[b] = L::Select(swap, ka, key[b]);
            for (int c = 0; c < 3; ++c) {
                const F pa = s.p[c][a];
                s.p[c][a] = L::Select(swap, s.p[c][b], pa);
                s.p[c][b] = L::Select(swap, pa, s.p[c][b]);
            }
        }
        for (int c = 0; c < 3; ++c)
            s.prefix[0][c] = Zero();
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c)
                s.prefix[i + 1][c] = L::Add(s.prefix[i][c], s.p[c][i]);
    }

    // The kKeep best cuts of the sorted pixels, best first: ranked by the
    // error their least-squares endpoints leave, or with kRounded by the
    // error those endpoints leave once rounded for the cut's steps. With X'
    // = f X and Y' = f Y for the steps' denominator f, which scales every
    // cut alike.
    template <bool kThree, int kKeep, bool kRounded>
    void SearchCuts(const Sorted& s, I* out) const {
        const float f = kThree ? 2.0f : 3.0f;
        F total[3];
        F tt = Zero();
        for (int c = 0; c < 3; ++c) {
            total[c] = L::Mul(s.prefix[16][c], L::Set(f));
            tt = L::Add(tt, L::Mul(total[c], total[c]));
        }
        const ClusterTable& table = kThree ? *job_.three : *job_.four;
        // The ranking of cut t, whose first sums are `pair`.
        auto rank = [&](int t, const F* pair, int k) {
            F xs[3];
            for (int c = 0; c < 3; ++c)
                xs[c] = kThree ? pair[c] : L::Add(pair[c], s.prefix[k][c]);
            const ClusterCut& cut = table.cuts[t];
            if (kRounded) {
                F ys[3];
                for (int c = 0; c < 3; ++c)
                    ys[c] = L::Sub(total[c], xs[c]);
                return L::Sub(Zero(), RoundedCutError(cut, xs, ys, 1.0f / f));
            }
            const F xx =
                L::Add(L::Add(L::Mul(xs[0], xs[0]), L::Mul(xs[1], xs[1])), L::Mul(xs[2], xs[2]));
            const F xt = L::Add(L::Add(L::Mul(xs[0], total[0]), L::Mul(xs[1], total[1])),
                                L::Mul(xs[2], total[2]));
            return L::Add(L::Sub(L::Mul(L::Set(cut.ofXX), xx), L::Mul(L::Set(cut.ofXT), xt)),
                          L::Mul(L::Set(cut.ofTT), tt));
        };
        // kKeep lists, each sorted, that take the cuts in turn, so that the
        // comparisons of neighbouring cuts do not wait for each other with
        // a single list; merged at the end with ties to the earlier cut.
        constexpr int kLists = kKeep == 1 ? 2 : 1;
        F bestQ[kLists][kKeep];
        I bestCut[kLists][kKeep];
        for (int l = 0; l < kLists; ++l) {
            for (int n = 0; n < kKeep; ++n) {
                bestQ[l][n] = L::Set(-3.0e38f);
                bestCut[l][n] = L::SetI(0);
            }
        }
        auto insert = [&](int l, F q, int t) {
            I cut = L::SetI(t);
            for (int n = 0; n < kKeep; ++n) {
                const M better = L::Greater(q, bestQ[l][n]);
                const F q0 = bestQ[l][n];
                const I c0 = bestCut[l][n];
                bestQ[l][n] = L::Select(better, q, q0);
                bestCut[l][n] = L::Select(better, cut, c0);
                if (n + 1 < kKeep) {
                    q = L::Select(better, q0, q);
                    cut = L::Select(better, c0, cut);
                }
            }
        };
        int t = 0;
        for (int i = 0; i <= 16; ++i) {
            for (int j = i; j <= 16; ++j) {
                F pair[3];
                for (int c = 0; c < 3; ++c)
                    pair[c] = L::Add(s.prefix[i][c], s.prefix[j][c]);
                int k = kThree ? 16 : j;
                for (; k + 1 <= 16; k += 2, t += 2) {
                    const F a = rank(t, pair, k);
                    const F b = rank(t + 1, pair, k + 1);
                    insert(0, a, t);
                    insert(kLists - 1, b, t + 1);
                }
                if (k <= 16) {
                    insert(0, rank(t, pair, k), t);
                    ++t;
                }
            }
        }
        if (kLists == 2) {
            const M second = L::Or(L::Greater(bestQ[1][0], bestQ[0][0]),
                                   L::And(L::LessEqual(bestQ[1][0], bestQ[0][0]),
                                          L::And(L::LessEqual(bestQ[0][0], bestQ[1][0]),
                                                 L::LessI(bestCut[1][0], bestCut[0][0]))));
            out[0] = L::Select(second, bestCut[1][0], bestCut[0][0]);
            return;
        }
        for (int n = 0; n < kKeep; ++n)
            out[n] = bestCut[0][n];
    }

    template <bool kThree, bool kRounded>
    void SearchCuts(const Sorted& s, int keep, I* cuts) const {
        if (keep <= 1)
            SearchCuts<kThree, 1, kRounded>(s, cuts);
        else if (keep == 2)
            SearchCuts<kThree, 2, kRounded>(s, cuts);
        else
            SearchCuts<kThree, kMaxCuts, kRounded>(s, cuts);
    }

    // A cut's least-squares endpoints rounded for its steps (the fallback
    // where its points all take one step).
    template <bool kThree>
    Endpoints CutEndpoints(const Sorted& s, I cut, const Endpoints& fallback) const {
        const ClusterTable& table = kThree ? *job_.three : *job_.four;
        const I bounds = L::Gather(table.bounds, cut);
        const I first = L::template ShiftRight<24>(L::template ShiftLeft<24>(bounds));
        const I second = L::template ShiftRight<24>(L::template ShiftLeft<16>(bounds));
        const I third = L::template ShiftRight<16>(bounds);
        F alpha[16];
        for (int i = 0; i < 16; ++i) {
            const I at = L::SetI(i);
            const F late = L::Select(L::LessI(at, third), L::Set(0.33333334f), Zero());
            const F middle = L::Set(kThree ? 0.5f : 0.6666667f);
            alpha[i] = L::Select(L::LessI(at, first), L::Set(1.0f),
                                 L::Select(L::LessI(at, second), middle, late));
        }
        F a[3], b[3];
        Sums sums;
        const M ok = LeastSquares(s.p, alpha, a, b, &sums);
        return SelectEndpoints(ok, RoundForSteps(a, b, sums), fallback);
    }

    // The cluster fit on sorted pixels: the best cuts (by both rankings
    // where the level asks), each refined and scored, kept where better.
    // Blocks with transparent pixels keep the other candidates: their cuts
    // would count pixels that do not.
    template <bool kThree>
    void TryCuts(const Sorted& s, const Endpoints& fallback, const LevelSettings& set,
                 Solution& best) const {
        const int keep = set.clusterCuts < kMaxCuts ? set.clusterCuts : kMaxCuts;
        for (int ranking = 0; ranking < (set.clusterRounded ? 2 : 1); ++ranking) {
            I cuts[kMaxCuts];
            if (ranking == 0)
                SearchCuts<kThree, false>(s, keep, cuts);
            else
                SearchCuts<kThree, true>(s, keep, cuts);
            for (int n = 0; n < keep; ++n) {
                Solution c;
                c.e = CutEndpoints<kThree>(s, cuts[n], fallback);
                Score<kThree>(c);
                Refine<kThree>(c, set.refinePasses);
                Keep(L::AndNot(anyTransparent_, L::Less(c.error, best.error)), best, c);
            }
        }
    }

    // Each channel's two fields moved by -1, 0 or +1 together (the eight
    // moves but none), channel after channel; kept where the error falls.
    template <bool kThree>
    void Nudge(Solution& best, int passes) const {
        for (int pass = 0; pass < passes; ++pass) {
            for (int c = 0; c < 3; ++c) {
                const I top = L::SetI(Top(c));
                const I at0 = best.e.q[0][c], at1 = best.e.q[1][c];
                for (int d0 = -1; d0 <= 1; ++d0) {
                    for (int d1 = -1; d1 <= 1; ++d1) {
                        if (d0 == 0 && d1 == 0) continue;
                        Solution s;
                        s.e = best.e;
                        s.e.q[0][c] = L::MinI(L::MaxI(L::AddI(at0, L::SetI(d0)), L::SetI(0)), top);
                        s.e.q[1][c] = L::MinI(L::MaxI(L::AddI(at1, L::SetI(d1)), L::SetI(0)), top);
                        Score<kThree>(s);
                        Keep(L::Less(s.error, best.error), best, s);
                    }
                }
            }
        }
    }

    // The direction from the second endpoint to the first.
    void AxisOf(const Solution& s, F* axis) const {
        for (int c = 0; c < 3; ++c)
            axis[c] = L::Sub(Level(s.e.q[0][c], c), Level(s.e.q[1][c], c));
    }

    // The best solution of one mode. `sorted` is the pixels sorted along
    // `startAxis` (used only with the cluster fit).
    template <bool kThree>
    Solution Fit(const F* mean, const F* startAxis, const Sorted& sorted,
                 const LevelSettings& set) const {
        Solution best;
        best.e = Extremes(opaque_, mean, startAxis);
        Score<kThree>(best);
        Refine<kThree>(best, set.refinePasses);
        if (kThree && black_) {
            // The line again through the pixels that black leaves to it.
            M onLine[16];
            for (int i = 0; i < 16; ++i)
                onLine[i] = L::Greater(best.alpha[i], L::Set(-0.5f));
            F lineMean[3], lineAxis[3];
            PrincipalAxis(onLine, lineMean, lineAxis, set.axisIterations);
            Solution c;
            c.e = Extremes(onLine, lineMean, lineAxis);
            Score<kThree>(c);
            Refine<kThree>(c, set.refinePasses);
            Keep(L::Less(c.error, best.error), best, c);
        }
        Solution single;
        single.e = SingleColor<kThree>(mean);
        Score<kThree>(single);
        Keep(L::Less(single.error, best.error), best, single);
        if (set.clusterFit) {
            F axis[3] = {startAxis[0], startAxis[1], startAxis[2]};
            for (int round = 0; round < set.clusterRounds; ++round) {
                Sorted resorted;
                if (round > 0) SortAlong(mean, axis, resorted);
                TryCuts<kThree>(round == 0 ? sorted : resorted, Extremes(opaque_, mean, axis), set,
                                best);
                AxisOf(best, axis);
            }
        }
        Nudge<kThree>(best, set.nudgePasses);
        return best;
    }

    void Write(size_t first, const Solution& s, M three) const {
        int32_t q[2][3][kWidth], indices[kWidth], threeFlags[kWidth], empty[kWidth];
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < 3; ++c)
                L::StoreI(q[e][c], s.e.q[e][c]);
        L::StoreI(indices, s.indices);
        L::StoreI(threeFlags, L::Select(three, L::SetI(1), L::SetI(0)));
        L::StoreI(empty, L::Select(allTransparent_, L::SetI(1), L::SetI(0)));
        for (int k = 0; k < kWidth && first + size_t(k) < job_.count; ++k) {
            uint8_t* out = job_.out + (first + size_t(k)) * job_.stride;
            uint32_t c0 = uint32_t((q[0][0][k] << 11) | (q[0][1][k] << 5) | q[0][2][k]);
            uint32_t c1 = uint32_t((q[1][0][k] << 11) | (q[1][1][k] << 5) | q[1][2][k]);
            uint32_t word = uint32_t(indices[k]);
            if (empty[k]) {
                c0 = 0x0000, c1 = 0xFFFF, word = 0xFFFFFFFFu;
            } else if (threeFlags[k]) {
                // c0 <= c1 selects three colours; swapping the endpoints
                // swaps steps 0 and 1 only.
                if (c0 > c1) {
                    const uint32_t t = c0;
                    c0 = c1, c1 = t;
                    word ^= ~(word >> 1) & 0x55555555u;
                }
            } else if (c0 < c1) {
                // c0 > c1 selects four colours; swapping the endpoints swaps
                // steps 0 and 1, and 2 and 3.
                const uint32_t t = c0;
                c0 = c1, c1 = t;
                word ^= 0x55555555u;
            }
            out[0] = uint8_t(c0), out[1] = uint8_t(c0 >> 8);
            out[2] = uint8_t(c1), out[3] = uint8_t(c1 >> 8);
            for (int b = 0; b < 4; ++b)
                out[4 + b] = uint8_t(word >> (8 * b));
        }
    }

    const ColorJob& job_;
    F x_[3][16]; // channels in 8-bit levels times the square roots of their weights
    M opaque_[16];
    M anyTransparent_;
    M allTransparent_;
    F s_[3];
    F darkness_[16]; // squared distance of each pixel from black
    bool black_;     // black for dark pixels in the three-colour mode
};

} // namespace dxtq
} // namespace txlib
