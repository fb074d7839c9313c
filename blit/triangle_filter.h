// Contribution lists and accumulators of the triangle (tent) filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/pixel_codec.h"

namespace txlib {

// A contribution list for one axis: a block of 32-bit words. Word 0 holds the
// size of the block in bytes; then, for each source index in order, a record
// whose first word is its own size in bytes (that word included), followed by
// pairs of (destination index: int32, weight: float). A record may hold no
// pairs.
using ContributionList = std::unique_ptr<uint32_t[]>;

// One (destination index, weight) pair of a record.
struct Contribution {
    int32_t index;
    float weight;
};

// The list for a source extent and a destination extent, each source pixel's
// tent integrated over the destination pixels it covers. `wrap` carries the
// part of a tent beyond one edge over to the other edge; without it that part
// is folded back onto the edge pixel. Null when either extent is 0, when the
// list would not fit in 4 GiB, or when memory runs out.
ContributionList BuildTriangleLists(UINT sourceExtent, UINT destExtent, bool wrap);

// The records of a list unpacked for the filter's inner loops: the pairs of
// source index j are pairs[start[j]] .. pairs[start[j + 1] - 1].
struct ContributionTable {
    std::unique_ptr<Contribution[]> pairs;
    std::unique_ptr<size_t[]> start; // sourceExtent + 1 entries
    std::unique_ptr<bool[]> repeats; // record j names one destination index twice
    UINT sourceExtent = 0;
    bool coversDestination = false; // every destination index has a pair

    const Contribution* begin(UINT j) const { return pairs.get() + start[j]; }
    const Contribution* end(UINT j) const { return pairs.get() + start[j + 1]; }
};

// Unpacks `list`, whose destination indices must lie below destExtent; false
// when memory runs out or the list is malformed.
bool ReadContributionList(const uint32_t* list, UINT destExtent, ContributionTable* table);

// One pair of a contribution table seen from the destination side: the
// source index it comes from and its weight.
struct Gathered {
    UINT source;
    float weight;
};

// The pairs of a contribution table regrouped by destination index: those of
// destination index r are pairs[start[r]] .. pairs[start[r + 1] - 1], by
// source index and, within one source index, in record order. That is the
// order in which the source-major scatter adds them into any one pixel, so a
// destination row made from its gathered pairs has the same bits.
struct GatherTable {
    std::unique_ptr<Gathered[]> pairs;
    std::unique_ptr<size_t[]> start; // destExtent + 1 entries

    const Gathered* begin(UINT r) const { return pairs.get() + start[r]; }
    const Gathered* end(UINT r) const { return pairs.get() + start[r + 1]; }
};

// Regroups `table`, whose indices lie below destExtent; false when memory
// runs out.
bool GatherByDestination(const ContributionTable& table, UINT destExtent, GatherTable* gather);

// Decoded source rows (2-D) or slices (3-D) of `count` pixels each, kept from
// their first use to their last, so that each is decoded once while only the
// few that the current destination row needs are held.
class DecodedSourceCache {
public:
    // Counts the uses: one per run of pairs of one source index in `gather`,
    // for destination indices firstDest .. endDest - 1. False when memory
    // runs out.
    bool Prepare(const GatherTable& gather, UINT firstDest, UINT endDest, UINT sourceExtent,
                 size_t count);

    // The pixels of source index i, decoded by decode(i, pixels) on its first
    // use; null when memory runs out.
    template <typename Decode>
    const ColorF* Acquire(UINT i, Decode decode) {
        if (!entries_[i]) {
            if (!TakeBuffer(&entries_[i])) return nullptr;
            decode(i, entries_[i].get());
        }
        return entries_[i].get();
    }
    // Ends one use of source index i; after its last the buffer serves the
    // next source index.
    void Release(UINT i);

private:
    bool TakeBuffer(std::unique_ptr<ColorF[]>* buffer);

    std::unique_ptr<std::unique_ptr<ColorF[]>[]> entries_; // by source index
    std::unique_ptr<std::unique_ptr<ColorF[]>[]> spare_;   // released buffers
    std::unique_ptr<UINT[]> uses_;                         // uses left, by source index
    size_t spareCount_ = 0;
    size_t count_ = 0;
};

// Sums scattered into one destination row (2-D) or slice (3-D).
struct AccumulatorRow {
    std::unique_ptr<ColorF[]> pixels; // null until the first contribution
    AccumulatorRow* nextFree = nullptr;
    UINT pending = 0; // source rows (slices) still to contribute
};

// Finished accumulators whose buffers can serve the next destination row.
class AccumulatorFreeList {
public:
    // Gives `row` a buffer of `count` zeroed pixels: the buffer of the most
    // recently finished accumulator when there is one, else a new one. False
    // when memory runs out.
    bool Open(AccumulatorRow& row, size_t count);
    // Puts a finished accumulator, still holding its buffer, on the list.
    void Finish(AccumulatorRow& row);

private:
    AccumulatorRow* head_ = nullptr;
};

} // namespace txlib
