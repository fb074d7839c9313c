// The nearest palette entry without visiting all 256 entries for every pixel.
//
// The palette encoders want, for each pixel, the entry at the smallest
// squared distance (red, green, blue and, with alpha, alpha; each operation
// in single precision in the caller's rounding mode), the lowest index on
// ties. A full search costs 256 distances a pixel. This one divides the
// colour cube into 32 cells per channel (alpha into 16 cells below 1 and one
// for exactly 1, where opaque pixels fall) and lists, when a pixel first
// lands in a cell, the entries that can be nearest to some point of the
// cell; a pixel then visits only its cell's list, in index order and eight
// at a time, with the full search's distance arithmetic, so it finds the
// same entry. A cache of recent colours answers repeated colours without a
// search.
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

#include "codec/codec_slots.h"
#include "codec/pixel_codec.h"
#include "tx/win32_types.h"

namespace txlib {

class PaletteSearch {
public:
    // `palette` is the codec's 256 entries; `withAlpha` compares alpha too;
    // `pixels` is about how many pixels will be searched (it sizes the
    // cache).
    PaletteSearch(const ColorF* palette, bool withAlpha, UINT64 pixels);

    // Sets *index to the nearest entry to c and returns true, or returns
    // false for a colour outside the grid (the caller searches in full).
    bool Find(const ColorF& c, BYTE* index);

    // Cells per colour channel; alpha (with withAlpha) has 16 cells below 1
    // and one for exactly 1.
    static constexpr uint32_t kCellsPerChannel = 32;
    static constexpr uint32_t kAlphaCells = 17;

private:
    struct CacheSlot {
        uint32_t key[4];
        uint32_t index; // kEmptySlot until filled
    };
    static constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

    // A cell's list in lists_: `length` candidates (a multiple of kLanes,
    // filled up with entries that are never nearest) stored as `length`
    // reds, then greens, blues, alphas and indices; kUnbuilt until the cell
    // is first met.
    struct CellList {
        uint32_t start;
        uint32_t length;
    };
    static constexpr uint32_t kUnbuilt = 0xFFFFFFFFu;
    static constexpr uint32_t kRgbCells = kCellsPerChannel * kCellsPerChannel * kCellsPerChannel;

    // The cell of c: its red, green and blue cell and its alpha layer (the
    // opaque layer without alpha). Throws std::bad_alloc.
    CellList* CellOf(const ColorF& c, uint32_t* rgb, uint32_t* alpha);
    // Lists the candidates of a cell. Throws std::bad_alloc.
    void BuildCell(uint32_t rgb, uint32_t alpha, CellList* cell);
    static constexpr uint32_t kLanes = 8;

    bool withAlpha_;
    // The distinct colours (first index of each), one channel per array,
    // each array run on to a multiple of 4 with colours nowhere near.
    std::vector<float> r_, g_, b_, a_;
    std::vector<uint32_t> index_;
    // The cells, one layer of red, green and blue cells per alpha cell, each
    // made when a pixel first needs it.
    std::unique_ptr<CellList[]> layers_[kAlphaCells];
    std::vector<float> lists_;
    PaletteListScan scan_; // the scan of the list, for this processor
    std::unique_ptr<CacheSlot[]> cache_;
    size_t cacheMask_;
    // Room for BuildCell's distances.
    std::vector<float> nearest_;
    std::vector<uint32_t> chosen_;
};

} // namespace txlib
