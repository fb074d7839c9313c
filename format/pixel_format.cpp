// The pixel format table and format matching.
#include "format/pixel_format.h"

#include "format/debug_mute.h"
#include "platform/block_layout.h"

namespace txlib {

namespace {

constexpr DWORD kColor = FORMAT_KIND_COLOR;
constexpr DWORD kPalettized = FORMAT_KIND_PALETTIZED;
constexpr DWORD kLuminance = FORMAT_KIND_LUMINANCE;
constexpr DWORD kSigned = FORMAT_KIND_SIGNED;
constexpr DWORD kDepth = FORMAT_KIND_DEPTH;

// A row whose bit counts come from the format's pixel layout.
constexpr FormatInfo Described(D3DFORMAT format, DWORD kind, DWORD device) {
    const FormatBits b = FormatBitsOf(PixelLayoutOf(format), kind);
    return {static_cast<DWORD>(format),
            kind,
            b.bitsPerPixel,
            b.extraBits,
            b.alphaBits,
            b.redBits,
            b.greenBits,
            b.blueBits,
            device};
}

// A row whose channels come from the format's block layout
// (platform/block_layout.h): 16 nominal bits per pixel, as every block
// format has always had here, and never a substitute for another format.
constexpr FormatInfo Blocked(D3DFORMAT format) {
    const txplatform::BlockLayout& l = txplatform::BlockLayoutOf(format);
    const txplatform::BlockChannels& c = l.channels;
    return {static_cast<DWORD>(format),
            c.kind,
            16,
            0,
            c.alphaBits,
            c.redBits,
            c.greenBits,
            c.blueBits,
            0};
}

// The channel fields hold bit counts by position, whatever the channel is
// called in the format: luminance rows repeat L in red, green and blue;
// signed rows hold W, V, U there; depth rows hold stencil in green and depth
// in blue. Row order decides ties between candidates of equal cost. Formats
// with a pixel layout take their bits from it; the others (palette, YUV, DXT,
// depth) are written out.
// clang-format off
constexpr FormatInfo kFormats[] = {
    Described(D3DFMT_R8G8B8, kColor, 0),
    Described(D3DFMT_A8R8G8B8, kColor, 1),
    Described(D3DFMT_X8R8G8B8, kColor, 1),
    Described(D3DFMT_R5G6B5, kColor, 1),
    Described(D3DFMT_X1R5G5B5, kColor, 1),
    // format              kind         bpp  extra alpha red green blue device
    {D3DFMT_A8P8,          kPalettized, 16,  0,    8,    8,  8,    8,   1},
    {D3DFMT_P8,            kPalettized, 8,   0,    8,    8,  8,    8,   1},
    Described(D3DFMT_A1R5G5B5, kColor, 1),
    Described(D3DFMT_A4R4G4B4, kColor, 1),
    Described(D3DFMT_R3G3B2, kColor, 1),
    Described(D3DFMT_A8, kColor, 1),
    Described(D3DFMT_A8R3G3B2, kColor, 1),
    Described(D3DFMT_X4R4G4B4, kColor, 1),
    Described(D3DFMT_A2B10G10R10, kColor, 1),
    Described(D3DFMT_G16R16, kColor, 1),
    Described(D3DFMT_L8, kLuminance, 1),
    Described(D3DFMT_A8L8, kLuminance, 1),
    Described(D3DFMT_A4L4, kLuminance, 1),
    Described(D3DFMT_V8U8, kSigned, 1),
    Described(D3DFMT_L6V5U5, kSigned, 1),
    Described(D3DFMT_X8L8V8U8, kSigned, 1),
    Described(D3DFMT_Q8W8V8U8, kSigned, 1),
    Described(D3DFMT_V16U16, kSigned, 1),
    Described(D3DFMT_W11V11U10, kSigned, 1),
    Described(D3DFMT_A2W10V10U10, kSigned, 1),
    // YUV and the block formats: nominal sizes; exact matches only, never
    // substitutes.
    // format              kind         bpp  extra alpha red green blue device
    {D3DFMT_UYVY,          kColor,      16,  0,    0,    8,  8,    8,   0},
    {D3DFMT_YUY2,          kColor,      16,  0,    0,    8,  8,    8,   0},
    Blocked(D3DFMT_DXT1),
    Blocked(D3DFMT_DXT2),
    Blocked(D3DFMT_DXT3),
    Blocked(D3DFMT_DXT4),
    Blocked(D3DFMT_DXT5),
    // Depth: the extra bit of D16_LOCKABLE marks it lockable.
    {D3DFMT_D16_LOCKABLE,  kDepth,      16,  1,    0,    0,  0,    16,  1},
    {D3DFMT_D32,           kDepth,      32,  0,    0,    0,  0,    32,  1},
    {D3DFMT_D15S1,         kDepth,      16,  0,    0,    0,  1,    15,  1},
    {D3DFMT_D24S8,         kDepth,      32,  0,    0,    0,  8,    24,  1},
    {D3DFMT_D16,           kDepth,      16,  0,    0,    0,  0,    16,  1},
    {D3DFMT_D24X8,         kDepth,      32,  0,    0,    0,  0,    24,  1},
    {D3DFMT_D24X4S4,       kDepth,      32,  0,    0,    0,  4,    24,  1},
    // Extended 16-bit-channel formats of the image readers.
    Described(TXFMT_L16, kLuminance, 0),
    Described(TXFMT_A16L16, kLuminance, 0),
    Described(TXFMT_R16G16B16, kColor, 0),
    Described(TXFMT_A16R16G16B16, kColor, 0),
    // Extended block formats of the DDS reader, and the float format that
    // half and float channels are read into.
    Blocked(TXFMT_BC4),
    Blocked(TXFMT_BC5),
    Blocked(TXFMT_RXGB),
    Blocked(TXFMT_BC6H_UF16),
    Blocked(TXFMT_BC6H_SF16),
    Blocked(TXFMT_BC7),
    {TXFMT_A32B32G32R32F,  kColor,      128, 0,    32,   32, 32,   32,  0},
};
// clang-format on

// Every pixel layout has its row here, of the layout's size: a layout added
// without one does not compile.
constexpr bool EveryLayoutHasARow() {
    for (const PixelLayout& layout : kPixelLayouts) {
        bool found = false;
        for (const FormatInfo& row : kFormats)
            found = found || (row.format == static_cast<DWORD>(layout.format) &&
                              row.bitsPerPixel == 8 * layout.bytesPerPixel);
        if (!found) return false;
    }
    return true;
}
static_assert(EveryLayoutHasARow(), "a pixel layout without its row in the format table");

// The same for the block layouts.
constexpr bool EveryBlockLayoutHasARow() {
    for (const txplatform::BlockLayout& layout : txplatform::kBlockLayouts) {
        bool found = false;
        for (const FormatInfo& row : kFormats)
            found = found || row.format == static_cast<DWORD>(layout.format);
        if (!found) return false;
    }
    return true;
}
static_assert(EveryBlockLayoutHasARow(), "a block layout without its row in the format table");

// For every format outside the table: a 32-bit format with alpha when it is
// wanted; never a candidate (its format is 0).
constexpr FormatInfo kFallback = {D3DFMT_UNKNOWN, kColor, 32, 0, 8, 8, 8, 8, 0};

// kAllowedKinds[wanted kind][candidate kind].
// clang-format off
constexpr bool kAllowedKinds[5][5] = {
    //                 colour palettized luminance signed depth
    /* colour     */ {true,  false,     false,    false, false},
    /* palettized */ {true,  true,      false,    false, false},
    /* luminance  */ {true,  false,     true,     false, false},
    /* signed     */ {false, false,     false,    true,  false},
    /* depth      */ {false, false,     false,    false, true},
};
// clang-format on

constexpr DWORD kCannotHold = 0xFFFFFFFFu;
constexpr DWORD kMissingChannel = 0x1000000u; // outweighs any number of missing bits
constexpr DWORD kMissingBit = 0x10000u;       // outweighs any unwanted channels
constexpr DWORD kUnwantedChannel = 0x100u;    // outweighs any surplus bits

bool KindAllowed(DWORD wanted, DWORD candidate) {
    return wanted < 5 && candidate < 5 && kAllowedKinds[wanted][candidate];
}

// Whether `candidate` (cost `cost`) is better than the best so far: cheaper,
// or as cheap with fewer bits per pixel. Equal in both keeps the earlier one.
bool Improves(const FormatInfo& candidate, DWORD cost, const FormatInfo& best, DWORD bestCost) {
    if (cost == kCannotHold || cost > bestCost) return false;
    return cost < bestCost || candidate.bitsPerPixel < best.bitsPerPixel;
}

// Hands back the Direct3D reference and the runtime's debug output on every
// path out of the device-format search.
class DeviceProbe {
public:
    DeviceProbe() { DebugMute(TRUE); }
    ~DeviceProbe() {
        if (direct3d) direct3d->Release();
        DebugMute(FALSE);
    }
    DeviceProbe(const DeviceProbe&) = delete;
    DeviceProbe& operator=(const DeviceProbe&) = delete;

    IDirect3D8* direct3d = nullptr;
};

} // namespace

} // namespace txlib

using namespace txlib;

const FormatInfo* txlib::FormatInfoOf(D3DFORMAT format) {
    for (const FormatInfo& row : kFormats) {
        if (row.format == static_cast<DWORD>(format)) return &row;
    }
    return &kFallback;
}

namespace txlib {

const FormatInfo* FormatTableRows(size_t* count) {
    *count = sizeof(kFormats) / sizeof(kFormats[0]);
    return kFormats;
}

DWORD FormatMatchCost(const FormatInfo* wanted, const FormatInfo* candidate) {
    if (!wanted || !candidate || !KindAllowed(wanted->kind, candidate->kind)) return kCannotHold;

    const DWORD wantedBits[5] = {wanted->extraBits, wanted->alphaBits, wanted->redBits,
                                 wanted->greenBits, wanted->blueBits};
    const DWORD candidateBits[5] = {candidate->extraBits, candidate->alphaBits, candidate->redBits,
                                    candidate->greenBits, candidate->blueBits};
    DWORD cost = 0;
    DWORD wantedChannels = 0;
    for (int i = 0; i < 5; ++i) {
        const DWORD w = wantedBits[i];
        const DWORD c = candidateBits[i];
        if (w > 0) ++wantedChannels;
        if (w < c) {
            cost += w == 0 ? kUnwantedChannel : c - w;
        } else if (w > c) {
            cost += c == 0 ? kMissingChannel : (w - c) * kMissingBit;
        }
    }
    // The top byte counts the wanted channels that the candidate lacks; the
    // missing bits of at most five channels of up to 32 bits never reach it.
    // Lacking every wanted channel (or wanting none) holds nothing.
    if (wantedChannels == cost >> 24) return kCannotHold;
    return cost;
}

} // namespace txlib

D3DFORMAT txlib::ClosestFormat(const D3DFORMAT* candidates, BOOL paletteAvailable,
                               const FormatInfo* wanted) {
    if (!candidates || !wanted) return D3DFMT_UNKNOWN;
    const FormatInfo* best = &kFallback;
    DWORD bestCost = kCannotHold;
    for (const D3DFORMAT* f = candidates; *f != D3DFMT_UNKNOWN; ++f) {
        const FormatInfo* row = FormatInfoOf(*f);
        if (row->format == D3DFMT_UNKNOWN) continue;
        if (row->kind == FORMAT_KIND_PALETTIZED && !paletteAvailable) continue;
        if (row->format == wanted->format) return *f;
        const DWORD cost = FormatMatchCost(wanted, row);
        if (Improves(*row, cost, *best, bestCost)) {
            best = row;
            bestCost = cost;
        }
    }
    return static_cast<D3DFORMAT>(best->format);
}

D3DFORMAT txlib::ClosestDeviceFormat(IDirect3DDevice8* device, DWORD usage,
                                     D3DRESOURCETYPE resourceType, const FormatInfo* wanted) {
    if (!wanted) return D3DFMT_UNKNOWN;
    DeviceProbe probe;

    D3DCAPS8 caps{};
    D3DDISPLAYMODE mode{};
    if (device) {
        // Without the Direct3D object, the caps or the display mode there is
        // nothing to ask the formats of: no format fits.
        if (FAILED(device->GetDirect3D(&probe.direct3d)) || !probe.direct3d ||
            FAILED(device->GetDeviceCaps(&caps)) || FAILED(device->GetDisplayMode(&mode))) {
            return D3DFMT_UNKNOWN;
        }
    }

    const FormatInfo* best = &kFallback;
    DWORD bestCost = kCannotHold;
    for (const FormatInfo& row : kFormats) {
        const D3DFORMAT format = static_cast<D3DFORMAT>(row.format);
        if (probe.direct3d &&
            FAILED(probe.direct3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType,
                                                     mode.Format, usage, resourceType, format))) {
            continue;
        }
        // Exact matches count before the substitute test, so that DXT, YUV,
        // R8G8B8 and the extended formats are given when asked for.
        if (row.format == wanted->format) return format;
        if (!row.isDeviceFormat) continue;
        const DWORD cost = FormatMatchCost(wanted, &row);
        if (Improves(row, cost, *best, bestCost)) {
            best = &row;
            bestCost = cost;
        }
    }
    return static_cast<D3DFORMAT>(best->format);
}

D3DFORMAT txlib::StandardFormatOf(D3DFORMAT format) {
    if (const txplatform::BlockLayout* block = txplatform::FindBlockLayout(format))
        return block->readAs;
    switch (static_cast<DWORD>(format)) {
    case TXFMT_L16:
        return D3DFMT_L8;
    case TXFMT_A16L16:
        return D3DFMT_A8L8;
    case TXFMT_R16G16B16:
        return D3DFMT_R8G8B8;
    case TXFMT_A16R16G16B16:
        return D3DFMT_A8R8G8B8;
    default:
        return format;
    }
}

// The public queries, over the same functions as the library's own callers.
const FormatInfo* TxGetFormatInfo(D3DFORMAT format) {
    return FormatInfoOf(format);
}

D3DFORMAT TxFindClosestFormat(const D3DFORMAT* candidates, BOOL paletteAvailable,
                              const FormatInfo* wanted) {
    return ClosestFormat(candidates, paletteAvailable, wanted);
}

D3DFORMAT TxFindClosestDeviceFormat(IDirect3DDevice8* device, DWORD usage,
                                    D3DRESOURCETYPE resourceType, const FormatInfo* wanted) {
    return ClosestDeviceFormat(device, usage, resourceType, wanted);
}

D3DFORMAT TxMapToStandardFormat(D3DFORMAT format) {
    return StandardFormatOf(format);
}
