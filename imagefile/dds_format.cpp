#include "imagefile/dds_format.h"

namespace txlib {

const DdsFormatRow* FindDdsFormat(D3DFORMAT format) {
    for (const DdsFormatRow& row : DdsFormatTable)
        if (row.format == format) return &row;
    return nullptr;
}

bool MatchesDdsFormat(const DdsPixelFormat& file, const DdsPixelFormat& row) {
    // Which fields each kind of format uses: bit count for alpha, palette,
    // RGB, depth and bump formats; masks by the channels the flags name.
    constexpr DWORD kUsesBitCount = 0xC4462;
    constexpr DWORD kUsesRedMask = 0xE4040;
    constexpr DWORD kUsesGreenMask = 0xC4440;
    constexpr DWORD kUsesBlueMask = 0xC4040;
    constexpr DWORD kUsesAlphaMask = 0x80003;
    const DWORD f = row.flags;
    return file.size == 32 && file.flags == f &&
           (!(f & kDdpfFourCC) || file.fourCC == row.fourCC) &&
           (!(f & kUsesBitCount) || file.bitCount == row.bitCount) &&
           (!(f & kUsesRedMask) || file.redMask == row.redMask) &&
           (!(f & kUsesGreenMask) || file.greenMask == row.greenMask) &&
           (!(f & kUsesBlueMask) || file.blueMask == row.blueMask) &&
           (!(f & kUsesAlphaMask) || file.alphaMask == row.alphaMask);
}

} // namespace txlib
