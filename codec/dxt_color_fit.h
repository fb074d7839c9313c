// Colour endpoint fitting of the quality levels, for a group of blocks side
// by side in lanes (dxt_lanes.h): the principal axis, the cluster fit over
// every cut of the points sorted along it, least-squares refits, rounding of
// the endpoints to the 5:6:5 grid that is optimal for the indices, index
// choice against the palette as hardware decodes it, and a final nudge of
// every endpoint field.
//
// Distances are in 8-bit levels: endpoints expand by bit replication and the
// steps between them are exact thirds (or halves), so the error minimised is
// the one a decoder of current hardware shows. Every candidate is scored by
// that error with its best indices, and a block keeps the best; lanes never
// branch apart, so every block takes the same steps on both paths.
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
        F alpha[16]; // weight of the first endpoint in each pixel's step
    };

    ColorFit(const ColorJob& job, size_t first) : job_(job) {
        float lanes[kWidth];
        int32_t flags[kWidth];
        for (int c = 0; c < 3; ++c) {
            w_[c] = L::Set(job.weights[c]);
            s_[c] = L::Set(job.scales[c]);
        }
        for (int i = 0; i < 16; ++i) {
            for (int c = 0; c < 3; ++c) {
                for (int k = 0; k < kWidth; ++k)
                    lanes[k] = Block(first, k).rgb[c][i];
                x_[c][i] = L::Load(lanes);
            }
            for (int k = 0; k < kWidth; ++k)
                flags[k] = job.dxt1 ? Block(first, k).transparent[i] : 0;
            opaque_[i] = L::AndNot(L::LoadMask(flags), L::True());
        }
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
        PrincipalAxis(mean, axis, set.axisIterations);

        Solution best4 = FitFour(mean, axis, set);
        Solution best = best4;
        M three = L::AndNot(L::True(), L::True());
        if (job_.dxt1 && (set.threeColorSearch || L::Any(anyTransparent_))) {
            const Solution best3 = FitThree(mean, axis, set);
            three = L::Or(anyTransparent_, L::Less(best3.error, best4.error));
            Keep(three, best, best3);
        }
        Write(first, best, three);
    }

private:
    const PreparedBlock& Block(size_t first, int lane) const {
        size_t b = first + static_cast<size_t>(lane);
        if (b >= job_.count) b = job_.count - 1; // idle lanes repeat the last block
        return job_.blocks[b];
    }

    static F Zero() { return L::Set(0.0f); }
    static int Top(int c) { return c == 1 ? 63 : 31; }

    static F Expand(I q, int c) {
        const I e = c == 1 ? L::OrI(L::template ShiftLeft<2>(q), L::template ShiftRight<4>(q))
                           : L::OrI(L::template ShiftLeft<3>(q), L::template ShiftRight<2>(q));
        return L::ToFloat(e);
    }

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

    F Distance(int i, const F* p) const {
        const F dr = L::Sub(x_[0][i], p[0]);
        const F dg = L::Sub(x_[1][i], p[1]);
        const F db = L::Sub(x_[2][i], p[2]);
        return L::Add(L::Add(L::Mul(w_[0], L::Mul(dr, dr)), L::Mul(w_[1], L::Mul(dg, dg))),
                      L::Mul(w_[2], L::Mul(db, db)));
    }

    // Error, indices and step weights of the endpoints.
    template <bool kThree>
    void Score(Solution& s) const {
        constexpr int n = kThree ? 3 : 4;
        const float alphas[4] = {1.0f, 0.0f, kThree ? 0.5f : 0.6666667f, 0.33333334f};
        F p[4][3];
        for (int c = 0; c < 3; ++c) {
            const F e0 = Expand(s.e.q[0][c], c);
            const F e1 = Expand(s.e.q[1][c], c);
            p[0][c] = e0;
            p[1][c] = e1;
            if (kThree) {
                p[2][c] = L::Mul(L::Add(e0, e1), L::Set(0.5f));
            } else {
                p[2][c] = L::Div(L::Add(L::Add(e0, e0), e1), L::Set(3.0f));
                p[3][c] = L::Div(L::Add(e0, L::Add(e1, e1)), L::Set(3.0f));
            }
        }
        F error = Zero();
        I indices = L::SetI(0);
        for (int i = 15; i >= 0; --i) {
            F best = Distance(i, p[0]);
            I index = L::SetI(0);
            F alpha = L::Set(1.0f);
            for (int k = 1; k < n; ++k) {
                const F d = Distance(i, p[k]);
                const M closer = L::Less(d, best);
                best = L::Select(closer, d, best);
                index = L::Select(closer, L::SetI(k), index);
                alpha = L::Select(closer, L::Set(alphas[k]), alpha);
            }
            // Transparent pixels take the transparent step and count nothing.
            best = L::Select(opaque_[i], best, Zero());
            if (kThree) index = L::Select(opaque_[i], index, L::SetI(3));
            error = L::Add(error, best);
            indices = L::OrI(L::template ShiftLeft<2>(indices), index);
            s.alpha[i] = alpha;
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
    // (pixels outside `use` left out), into first and second; false in the
    // lanes where every pixel has the same step, which fixes nothing.
    static M LeastSquares(const F (*points)[16], const F* alpha, const M* use, F* first,
                          F* second, Sums* sums) {
        F a = Zero(), b = Zero(), c = Zero();
        F x[3] = {Zero(), Zero(), Zero()}, y[3] = {Zero(), Zero(), Zero()};
        for (int i = 0; i < 16; ++i) {
            const F al = L::Select(use[i], alpha[i], Zero());
            const F be = L::Select(use[i], L::Sub(L::Set(1.0f), alpha[i]), Zero());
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
    static Endpoints RoundForSteps(const F* first, const F* second, const Sums& s) {
        Endpoints e;
        for (int ch = 0; ch < 3; ++ch) {
            const I top = L::SetI(Top(ch));
            const I f0 = FloorToGrid(first[ch], ch);
            const I f1 = FloorToGrid(second[ch], ch);
            const I c0[2] = {f0, L::MinI(L::AddI(f0, L::SetI(1)), top)};
            const I c1[2] = {f1, L::MinI(L::AddI(f1, L::SetI(1)), top)};
            F best = Zero();
            I b0 = f0, b1 = f1;
            for (int u = 0; u < 2; ++u) {
                for (int v = 0; v < 2; ++v) {
                    const F e0 = Expand(c0[u], ch);
                    const F e1 = Expand(c1[v], ch);
                    const F quadratic =
                        L::Add(L::Add(L::Mul(L::Mul(e0, e0), s.a), L::Mul(L::Mul(e1, e1), s.b)),
                               L::Mul(L::Mul(L::Mul(e0, e1), s.c), L::Set(2.0f)));
                    const F linear = L::Mul(
                        L::Add(L::Mul(e0, s.x[ch]), L::Mul(e1, s.y[ch])), L::Set(2.0f));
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
    // kept where the error falls.
    template <bool kThree>
    void Refine(Solution& best, int passes) const {
        for (int pass = 0; pass < passes; ++pass) {
            F first[3], second[3];
            Sums sums;
            const M ok = LeastSquares(x_, best.alpha, opaque_, first, second, &sums);
            Solution c;
            c.e = SelectEndpoints(ok, RoundForSteps(first, second, sums), best.e);
            Score<kThree>(c);
            Keep(L::Less(c.error, best.error), best, c);
        }
    }

    // Mean and principal axis (in channels scaled by the square roots of the
    // weights) of the pixels that count.
    void PrincipalAxis(F* mean, F* axis, int iterations) const {
        F count = Zero();
        F sum[3] = {Zero(), Zero(), Zero()};
        for (int i = 0; i < 16; ++i) {
            count = L::Add(count, L::Select(opaque_[i], L::Set(1.0f), Zero()));
            for (int c = 0; c < 3; ++c)
                sum[c] = L::Add(sum[c], L::Select(opaque_[i], x_[c][i], Zero()));
        }
        const F inverse = L::Div(L::Set(1.0f), L::Max(count, L::Set(1.0f)));
        for (int c = 0; c < 3; ++c)
            mean[c] = L::Mul(sum[c], inverse);
        F cov[6] = {Zero(), Zero(), Zero(), Zero(), Zero(), Zero()}; // rr rg rb gg gb bb
        for (int i = 0; i < 16; ++i) {
            F d[3];
            for (int c = 0; c < 3; ++c)
                d[c] = L::Select(opaque_[i], L::Mul(L::Sub(x_[c][i], mean[c]), s_[c]), Zero());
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

    // Position of pixel i along the axis (scaled channels, not normalised).
    F Project(int i, const F* mean, const F* axis) const {
        F t = Zero();
        for (int c = 0; c < 3; ++c)
            t = L::Add(t, L::Mul(L::Mul(L::Sub(x_[c][i], mean[c]), s_[c]), axis[c]));
        return t;
    }

    // Endpoints at the extreme projections of the pixels that count.
    Endpoints Extremes(const F* mean, const F* axis) const {
        F lo = L::Set(3.0e38f), hi = L::Set(-3.0e38f);
        for (int i = 0; i < 16; ++i) {
            const F t = Project(i, mean, axis);
            lo = L::Select(opaque_[i], L::Min(lo, t), lo);
            hi = L::Select(opaque_[i], L::Max(hi, t), hi);
        }
        F length = Zero();
        for (int c = 0; c < 3; ++c)
            length = L::Add(length, L::Mul(axis[c], axis[c]));
        const M some = L::And(L::Greater(length, Zero()), L::LessEqual(lo, hi));
        const F inv = L::Div(L::Set(1.0f), L::Select(some, length, L::Set(1.0f)));
        Endpoints e;
        for (int c = 0; c < 3; ++c) {
            const F step = L::Div(L::Mul(axis[c], inv), s_[c]);
            e.q[0][c] = NearestGrid(L::Select(some, L::Add(mean[c], L::Mul(hi, step)), mean[c]), c);
            e.q[1][c] = NearestGrid(L::Select(some, L::Add(mean[c], L::Mul(lo, step)), mean[c]), c);
        }
        return e;
    }

    // The mean colour through the single-colour tables.
    template <bool kThree>
    Endpoints SingleColor(const F* mean) const {
        const SingleColorTables& t = *job_.single;
        Endpoints e;
        for (int c = 0; c < 3; ++c) {
            const F v = L::Min(L::Max(L::Add(mean[c], L::Set(0.5f)), Zero()), L::Set(255.0f));
            const int32_t* table = kThree ? (c == 1 ? t.half6 : t.half5)
                                          : (c == 1 ? t.third6 : t.third5);
            const I entry = L::Gather(table, L::Truncate(v));
            e.q[0][c] = L::template ShiftRight<24>(L::template ShiftLeft<24>(entry));
            e.q[1][c] = L::template ShiftRight<8>(entry);
        }
        return e;
    }

    // The cluster fit along `axis`: the best cut of the sorted pixels, its
    // least-squares endpoints rounded for its steps. Only for blocks whose
    // pixels all count (the others take another candidate).
    template <bool kThree>
    Endpoints ClusterFit(const F* mean, const F* axis) const {
        F key[16], p[3][16];
        for (int i = 0; i < 16; ++i) {
            key[i] = Project(i, mean, axis);
            for (int c = 0; c < 3; ++c)
                p[c][i] = x_[c][i];
        }
        for (int n = 0; n < kSortNetwork16.count; ++n) {
            const int a = kSortNetwork16.low[n], b = kSortNetwork16.high[n];
            const M swap = L::Greater(key[a], key[b]);
            const F ka = key[a];
            key[a] = L::Select(swap, key[b], ka);
            key[b] = L::Select(swap, ka, key[b]);
            for (int c = 0; c < 3; ++c) {
                const F pa = p[c][a];
                p[c][a] = L::Select(swap, p[c][b], pa);
                p[c][b] = L::Select(swap, pa, p[c][b]);
            }
        }
        // Prefix sums of the scaled points; X' = f X and Y' = f Y for the
        // step count's denominator f, which scales every cut alike.
        F prefix[17][3];
        for (int c = 0; c < 3; ++c)
            prefix[0][c] = Zero();
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c)
                prefix[i + 1][c] = L::Add(prefix[i][c], L::Mul(p[c][i], s_[c]));
        const float f = kThree ? 2.0f : 3.0f;
        F total[3];
        for (int c = 0; c < 3; ++c)
            total[c] = L::Mul(prefix[16][c], L::Set(f));

        const ClusterTable& table = kThree ? *job_.three : *job_.four;
        F bestQ = L::Set(-1.0f);
        I bestCut = L::SetI(0);
        int t = 0;
        for (int i = 0; i <= 16; ++i) {
            for (int j = i; j <= 16; ++j) {
                F pair[3];
                for (int c = 0; c < 3; ++c)
                    pair[c] = L::Add(prefix[i][c], prefix[j][c]);
                const int kFirst = kThree ? 16 : j;
                for (int k = kFirst; k <= 16; ++k, ++t) {
                    F xx = Zero(), xy = Zero(), yy = Zero();
                    for (int c = 0; c < 3; ++c) {
                        const F x = kThree ? pair[c] : L::Add(pair[c], prefix[k][c]);
                        const F y = L::Sub(total[c], x);
                        xx = L::Add(xx, L::Mul(x, x));
                        xy = L::Add(xy, L::Mul(x, y));
                        yy = L::Add(yy, L::Mul(y, y));
                    }
                    const ClusterCut& cut = table.cuts[t];
                    const F q = L::Add(L::Sub(L::Mul(L::Set(cut.overDetB), xx),
                                              L::Mul(L::Set(cut.overDet2C), xy)),
                                       L::Mul(L::Set(cut.overDetA), yy));
                    const M better = L::Greater(q, bestQ);
                    bestQ = L::Select(better, q, bestQ);
                    bestCut = L::Select(better, L::SetI(t), bestCut);
                }
            }
        }
        const I bounds = L::Gather(table.bounds, bestCut);
        const I first = L::template ShiftRight<24>(L::template ShiftLeft<24>(bounds));
        const I second = L::template ShiftRight<24>(L::template ShiftLeft<16>(bounds));
        const I third = L::template ShiftRight<16>(bounds);
        F alpha[16];
        M all[16];
        for (int i = 0; i < 16; ++i) {
            const I at = L::SetI(i);
            const F late = L::Select(L::LessI(at, third), L::Set(0.33333334f), Zero());
            const F middle = L::Set(kThree ? 0.5f : 0.6666667f);
            alpha[i] = L::Select(L::LessI(at, first), L::Set(1.0f),
                                 L::Select(L::LessI(at, second), middle, late));
            all[i] = L::True();
        }
        F a[3], b[3];
        Sums sums;
        const M ok = LeastSquares(p, alpha, all, a, b, &sums);
        const Endpoints fallback = Extremes(mean, axis);
        return SelectEndpoints(ok, RoundForSteps(a, b, sums), fallback);
    }

    // +-1 on each endpoint field in turn, kept where the error falls.
    template <bool kThree>
    void Nudge(Solution& best, int passes) const {
        for (int pass = 0; pass < passes; ++pass) {
            for (int c = 0; c < 3; ++c) {
                for (int end = 0; end < 2; ++end) {
                    for (int d = -1; d <= 1; d += 2) {
                        Solution s;
                        s.e = best.e;
                        const I moved = L::AddI(best.e.q[end][c], L::SetI(d));
                        s.e.q[end][c] = L::MinI(L::MaxI(moved, L::SetI(0)), L::SetI(Top(c)));
                        Score<kThree>(s);
                        Keep(L::Less(s.error, best.error), best, s);
                    }
                }
            }
        }
    }

    // The direction from the second endpoint to the first, scaled.
    void AxisOf(const Solution& s, F* axis) const {
        for (int c = 0; c < 3; ++c)
            axis[c] = L::Mul(L::Sub(Expand(s.e.q[0][c], c), Expand(s.e.q[1][c], c)), s_[c]);
    }

    template <bool kThree>
    Solution Fit(const F* mean, const F* startAxis, const LevelSettings& set) const {
        Solution best;
        best.e = Extremes(mean, startAxis);
        Score<kThree>(best);
        Refine<kThree>(best, set.refinePasses);
        Solution single;
        single.e = SingleColor<kThree>(mean);
        Score<kThree>(single);
        Keep(L::Less(single.error, best.error), best, single);
        if (set.clusterFit) {
            F axis[3] = {startAxis[0], startAxis[1], startAxis[2]};
            for (int round = 0; round < set.clusterRounds; ++round) {
                Solution c;
                c.e = ClusterFit<kThree>(mean, axis);
                Score<kThree>(c);
                Refine<kThree>(c, set.refinePasses);
                // Blocks with transparent pixels keep the other candidates:
                // their cut would count pixels that do not.
                Keep(L::AndNot(anyTransparent_, L::Less(c.error, best.error)), best, c);
                AxisOf(best, axis);
            }
        }
        Nudge<kThree>(best, set.nudgePasses);
        return best;
    }

    Solution FitFour(const F* mean, const F* axis, const LevelSettings& set) const {
        return Fit<false>(mean, axis, set);
    }
    Solution FitThree(const F* mean, const F* axis, const LevelSettings& set) const {
        LevelSettings threeSet = set;
        threeSet.clusterFit = set.clusterFit && set.threeColorSearch;
        return Fit<true>(mean, axis, threeSet);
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
    F x_[3][16];
    M opaque_[16];
    M anyTransparent_;
    M allTransparent_;
    F w_[3];
    F s_[3];
};

template <class L>
void EncodeColorGroups(const ColorJob& job) {
    for (size_t first = 0; first < job.count; first += L::kWidth) {
        ColorFit<L> fit(job, first);
        fit.Run(first);
    }
}

} // namespace dxtq
} // namespace txlib
