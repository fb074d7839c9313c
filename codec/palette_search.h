// The nearest palette entry without visiting all 256 entries for every pixel.
//
// The palette encoders want, for each pixel, the entry at the smallest
// squared distance (red, green, blue and, with alpha, alpha; each operation
// in single precision in the caller's rounding mode), the lowest index on
// ties. A full search costs 256 distances a pixel. This one divides the cube
// of channel values 0..1 into cells and lists, once per cell and only when a
// pixel first lands in it, the entries that can be nearest to some point of
// the cell; a pixel then visits only its cell's list, in index order, with
// the same distance arithmetic, so it finds the same entry. A small cache
// of recent colours answers repeated colours without any search.
//
// Why the lists hold the answer: for a pixel p in cell C, the nearest entry
// n satisfies d(p, n) <= d(p, j) <= maxdist(C, j) for every entry j, so
// mindist(C, n) <= min over j of maxdist(C, j). The rounding of the single
// precision distances (a few units in the last place in any rounding mode)
// is covered by a relative margin far above it. Entries that repeat the
// colour of a lower index are dropped first: they tie with it everywhere
// and never win.
//
// Pixels with a compared channel outside 0..1 (or NaN) are not searched
// here: Find reports that, and the caller runs the full search; so it does
// when a cell's list finds no memory. The constructor throws std::bad_alloc
// when it finds none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/pixel_codec.h"

namespace txlib {

class PaletteSearch {
public:
    // `palette` is the codec's 256 entries; `withAlpha` compares alpha too.
    PaletteSearch(const ColorF* palette, bool withAlpha);

    // Sets *index to the nearest entry to c and returns true, or returns
    // false for a colour outside the grid (the caller searches in full).
    bool Find(const ColorF& c, BYTE* index);

    // Cells per channel.
    static constexpr int kCellsPerChannel = 16;

private:
    struct Candidate {
        float r, g, b, a;
        uint32_t index;
    };
    struct CacheSlot {
        uint32_t key[4];
        uint32_t index; // kEmptySlot until filled
    };
    static constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
    static constexpr size_t kCacheSlots = 4096;

    uint32_t CellOf(const ColorF& c) const;
    // Lists the candidates of a cell and returns where its list starts.
    uint32_t BuildCell(uint32_t cell);
    BYTE Scan(const Candidate* list, uint32_t length, const ColorF& c) const;

    bool withAlpha_;
    // The distinct colours (first index of each), one channel per array.
    std::vector<float> r_, g_, b_, a_;
    std::vector<uint32_t> index_;
    // For each cell, 1 + the start of its list in lists_, or 0 while the
    // cell has no list yet, and the length of the list.
    std::unique_ptr<uint32_t[]> cellStart_;
    std::unique_ptr<uint16_t[]> cellLength_;
    std::vector<Candidate> lists_;
    std::unique_ptr<CacheSlot[]> cache_;
};

} // namespace txlib
