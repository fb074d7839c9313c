// Blocks of the BC6H and BC7 tests written by hand: fields put from the
// lowest bit of the 16 bytes up, as those formats lay them out.
#pragma once

#include <array>

#include "tx/win32_types.h"

namespace codectest {

struct BlockWriter {
    std::array<BYTE, 16> bytes{};
    unsigned position = 0;

    void Put(unsigned value, unsigned bits) {
        for (unsigned k = 0; k < bits; ++k, ++position)
            if ((value >> k) & 1u) bytes[position / 8] |= BYTE(1u << (position % 8));
    }
    // Bits `first` to `last` of `value`, highest first.
    void PutReversed(unsigned value, unsigned first, unsigned last) {
        for (unsigned bit = last + 1; bit-- > first;)
            Put((value >> bit) & 1u, 1);
    }
};

} // namespace codectest
