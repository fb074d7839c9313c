// The cell lists and the colour cache of the palette search
// (codec/palette_search.h says why they give the full search's entry).
#include "codec/palette_search.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

namespace txlib {

namespace {

// Relative room above the bound for the rounding of single-precision
// distances (a few units in the last place, 1e-7 each, in any rounding
// mode), and absolute room for distances in the subnormal range.
constexpr double kRelativeMargin = 1e-4;
constexpr double kAbsoluteMargin = 1e-30;

// Squared distance from p to the interval [lo, hi]: the nearest and the
// farthest point.
double NearestSquare(double p, double lo, double hi) {
    const double d = p < lo ? lo - p : (p > hi ? p - hi : 0.0);
    return d * d;
}
double FarthestSquare(double p, double lo, double hi) {
    const double d = std::max(p - lo, hi - p);
    return d * d;
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

PaletteSearch::PaletteSearch(const ColorF* palette, bool withAlpha) : withAlpha_(withAlpha) {
    for (uint32_t i = 0; i < 256; ++i) {
        const ColorF& e = palette[i];
        bool repeated = false;
        for (size_t k = 0; k < index_.size() && !repeated; ++k)
            repeated = r_[k] == e.r && g_[k] == e.g && b_[k] == e.b && (!withAlpha || a_[k] == e.a);
        if (repeated) continue;
        r_.push_back(e.r);
        g_.push_back(e.g);
        b_.push_back(e.b);
        a_.push_back(withAlpha ? e.a : 0.0f);
        index_.push_back(i);
    }
    const size_t cells = size_t(kCellsPerChannel) * kCellsPerChannel * kCellsPerChannel *
                         (withAlpha ? kCellsPerChannel : 1);
    cellStart_.reset(new uint32_t[cells]());
    cellLength_.reset(new uint16_t[cells]());
    cache_.reset(new CacheSlot[kCacheSlots]);
    for (size_t s = 0; s < kCacheSlots; ++s)
        cache_[s].index = kEmptySlot;
}

uint32_t PaletteSearch::CellOf(const ColorF& c) const {
    // v * 16 is exact, so v lies within its cell's bounds k / 16 .. (k + 1) / 16.
    auto step = [](float v) {
        return std::min(uint32_t(v * float(kCellsPerChannel)), uint32_t(kCellsPerChannel - 1));
    };
    uint32_t cell = (step(c.r) * kCellsPerChannel + step(c.g)) * kCellsPerChannel + step(c.b);
    if (withAlpha_) cell = cell * kCellsPerChannel + step(c.a);
    return cell;
}

uint32_t PaletteSearch::BuildCell(uint32_t cell) {
    // The cell's bounds along each channel, alpha last.
    uint32_t steps[4] = {0, 0, 0, 0};
    uint32_t rest = cell;
    for (int channel = withAlpha_ ? 3 : 2; channel >= 0; --channel) {
        steps[channel] = rest % kCellsPerChannel;
        rest /= kCellsPerChannel;
    }
    double lo[4], hi[4];
    for (int channel = 0; channel < 4; ++channel) {
        lo[channel] = double(steps[channel]) / kCellsPerChannel;
        hi[channel] = double(steps[channel] + 1) / kCellsPerChannel;
    }
    const size_t entries = index_.size();
    std::vector<double> nearest(entries);
    double bound = DBL_MAX;
    for (size_t k = 0; k < entries; ++k) {
        const double p[4] = {r_[k], g_[k], b_[k], a_[k]};
        double mind = 0, maxd = 0;
        for (int channel = 0; channel < (withAlpha_ ? 4 : 3); ++channel) {
            mind += NearestSquare(p[channel], lo[channel], hi[channel]);
            maxd += FarthestSquare(p[channel], lo[channel], hi[channel]);
        }
        nearest[k] = mind;
        bound = std::min(bound, maxd);
    }
    bound = bound * (1 + kRelativeMargin) + kAbsoluteMargin;

    const uint32_t start = uint32_t(lists_.size());
    for (size_t k = 0; k < entries; ++k) {
        if (nearest[k] <= bound) lists_.push_back({r_[k], g_[k], b_[k], a_[k], index_[k]});
    }
    cellStart_[cell] = start + 1;
    cellLength_[cell] = uint16_t(lists_.size() - start);
    return start;
}

// The full search's arithmetic over the cell's list, in index order.
BYTE PaletteSearch::Scan(const Candidate* list, uint32_t length, const ColorF& c) const {
    uint32_t best = 0;
    float bestDistance = FLT_MAX;
    for (uint32_t k = 0; k < length; ++k) {
        const Candidate& e = list[k];
        const float dr = c.r - e.r;
        const float dg = c.g - e.g;
        const float db = c.b - e.b;
        float d = dr * dr + dg * dg;
        d = d + db * db;
        if (withAlpha_) {
            const float da = c.a - e.a;
            d = d + da * da;
        }
        if (d < bestDistance) {
            best = e.index;
            bestDistance = d;
        }
    }
    return static_cast<BYTE>(best);
}

bool PaletteSearch::Find(const ColorF& c, BYTE* index) {
    const float a = withAlpha_ ? c.a : 0.0f;
    // Written so that NaN fails too.
    if (!(c.r >= 0.0f && c.r <= 1.0f && c.g >= 0.0f && c.g <= 1.0f && c.b >= 0.0f &&
          c.b <= 1.0f && a >= 0.0f && a <= 1.0f))
        return false;
    const uint32_t key[4] = {Bits(c.r), Bits(c.g), Bits(c.b), Bits(a)};
    uint32_t hash = key[0] * 0x9E3779B1u ^ key[1] * 0x85EBCA77u ^ key[2] * 0xC2B2AE3Du ^
                    key[3] * 0x27D4EB2Fu;
    hash ^= hash >> 15;
    CacheSlot& slot = cache_[hash & (kCacheSlots - 1)];
    if (slot.index != kEmptySlot && std::memcmp(slot.key, key, sizeof key) == 0) {
        *index = static_cast<BYTE>(slot.index);
        return true;
    }
    const uint32_t cell = CellOf(c);
    uint32_t start = cellStart_[cell] - 1;
    if (cellStart_[cell] == 0) {
        try {
            start = BuildCell(cell);
        } catch (const std::bad_alloc&) {
            return false; // no memory for the list: the full search serves
        }
    }
    *index = Scan(lists_.data() + start, cellLength_[cell], c);
    std::memcpy(slot.key, key, sizeof key);
    slot.index = *index;
    return true;
}

} // namespace txlib
