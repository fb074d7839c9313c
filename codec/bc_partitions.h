// The partition tables of BC6H and BC7 and the bit cursor their decoders
// read a block with. A partition says for each of the 16 pixels of a block
// (in row order) which subset it belongs to; the anchor of a subset is the
// pixel whose index is stored with one bit less (its top bit is 0). Subset
// 0's anchor is always pixel 0.
#pragma once

#include <cstdint>

#include "tx/win32_types.h"

namespace txlib {

// Two subsets: bit i is pixel i's subset (BC6H uses the first 32).
extern const uint16_t kTwoSubsetPartitions[64];
// Three subsets: bits 2i and 2i + 1 are pixel i's subset.
extern const uint32_t kThreeSubsetPartitions[64];
// The anchors of subset 1 of two, and of subsets 1 and 2 of three.
extern const BYTE kTwoSubsetAnchor[64];
extern const BYTE kThreeSubsetAnchor1[64];
extern const BYTE kThreeSubsetAnchor2[64];

// Pixel i's subset in partition p of `subsets` (1, 2 or 3) subsets.
inline unsigned SubsetOf(unsigned subsets, unsigned p, unsigned i) {
    if (subsets == 2) return (kTwoSubsetPartitions[p] >> i) & 1u;
    if (subsets == 3) return (kThreeSubsetPartitions[p] >> (2 * i)) & 3u;
    return 0;
}

// Whether pixel i is the anchor of its subset in partition p.
inline bool IsAnchor(unsigned subsets, unsigned p, unsigned i) {
    if (i == 0) return true;
    if (subsets == 2) return i == kTwoSubsetAnchor[p];
    if (subsets == 3) return i == kThreeSubsetAnchor1[p] || i == kThreeSubsetAnchor2[p];
    return false;
}

// Reads a 16-byte block from its lowest bit up. A read past bit 127 gives
// zeros: nothing outside the block is ever touched.
class BlockBits {
public:
    explicit BlockBits(const BYTE* block) {
        for (int i = 0; i < 8; ++i) {
            low_ |= uint64_t(block[i]) << (8 * i);
            high_ |= uint64_t(block[8 + i]) << (8 * i);
        }
    }

    // The next `count` bits (at most 32), the first read in the lowest bit.
    uint32_t Read(unsigned count) {
        uint64_t v = 0;
        if (position_ < 64) {
            v = low_ >> position_;
            if (position_ > 0) v |= high_ << (64 - position_);
        } else if (position_ < 128) {
            v = high_ >> (position_ - 64);
        }
        position_ += count;
        return uint32_t(v & ((uint64_t(1) << count) - 1));
    }
    uint32_t Bit() { return Read(1); }
    unsigned Position() const { return position_; }

private:
    uint64_t low_ = 0;
    uint64_t high_ = 0;
    unsigned position_ = 0;
};

// The interpolation weights of 2-, 3- and 4-bit indices, over 64.
extern const BYTE kIndexWeights2[4];
extern const BYTE kIndexWeights3[8];
extern const BYTE kIndexWeights4[16];

// The weights of indices of `bits` bits (2, 3 or 4).
inline const BYTE* IndexWeights(unsigned bits) {
    return bits == 2 ? kIndexWeights2 : bits == 3 ? kIndexWeights3 : kIndexWeights4;
}

} // namespace txlib
