#include "imagefile/dds_reading.h"

#include <cstring>

#include "codec/bc_blocks.h" // HalfToFloat
#include "format/pixel_format.h"

namespace txlib {

namespace {

constexpr Reading As(D3DFORMAT format, Conversion conversion = Conversion::None) {
    return {format, conversion};
}
// Half (2) or single (4) floats, `channels` of them, into the float format.
constexpr Reading Floats(unsigned bytes, unsigned channels, float missing) {
    return {TXFMT_A32B32G32R32F, Conversion::Float, bytes, channels, missing};
}

// Mask layouts that current tools write and that hold exactly a format of
// the table, tried after the table: the byte orders with red first, one or
// two channels named red (with alpha) which luminance formats hold, 16-bit
// channels, A2B10G10R10 with its masks the right way round, an 8-bit
// luminance whose mask names a byte outside the pixel, and palette files
// whose bit count gives their entries' colour. A file whose flags leave the
// alpha mask out matches the X8 row, as in the table.
struct MaskVariant {
    Reading reading;
    DdsPixelFormat pixelFormat;
};
// clang-format off
constexpr MaskVariant kMaskVariants[] = {
    // A8B8G8R8, X8B8G8R8 and B8G8R8 (red in the lowest byte)
    {As(D3DFMT_A8R8G8B8, Conversion::SwapRedBlue),  {32, 0x41,    0, 32, 0xFF,       0xFF00,  0xFF0000,   0xFF000000}},
    {As(D3DFMT_X8R8G8B8, Conversion::SwapRedBlue),  {32, 0x40,    0, 32, 0xFF,       0xFF00,  0xFF0000,   0}},
    {As(D3DFMT_R8G8B8, Conversion::SwapRedBlue),    {32, 0x40,    0, 24, 0xFF,       0xFF00,  0xFF0000,   0}},
    {As(D3DFMT_A2B10G10R10),                        {32, 0x41,    0, 32, 0x3FF,      0xFFC00, 0x3FF00000, 0xC0000000}},
    // R8, A8R8, A4R4, R16, A16R16: one channel in red, alpha beside it
    {As(D3DFMT_L8),                                 {32, 0x40,    0, 8,  0xFF,       0,       0,          0}},
    {As(D3DFMT_A8L8),                               {32, 0x41,    0, 16, 0xFF,       0,       0,          0xFF00}},
    {As(D3DFMT_A4L4),                               {32, 0x41,    0, 8,  0xF,        0,       0,          0xF0}},
    {As(TXFMT_L16),                                 {32, 0x40,    0, 16, 0xFFFF,     0,       0,          0}},
    {As(TXFMT_A16L16),                              {32, 0x41,    0, 32, 0xFFFF,     0,       0,          0xFFFF0000}},
    // 16-bit luminance, with alpha
    {As(TXFMT_L16),                                 {32, 0x20000, 0, 16, 0xFFFF,     0,       0,          0}},
    {As(TXFMT_A16L16),                              {32, 0x20001, 0, 32, 0xFFFF,     0,       0,          0xFFFF0000}},
    // G16R16 with red in the high word
    {As(D3DFMT_G16R16, Conversion::SwapWords16),    {32, 0x40,    0, 32, 0xFFFF0000, 0xFFFF,  0,          0}},
    // 8-bit luminance whose mask names the top byte of a 32-bit word
    {As(D3DFMT_L8),                                 {32, 0x20000, 0, 8,  0xFF000000, 0,       0,          0}},
    // palette indices whose bit count is that of the entries' colour
    {As(D3DFMT_P8),                                 {32, 0x20,    0, 24, 0,          0,       0,          0}},
};
// clang-format on

// Direct3D format numbers that a FourCC may hold beyond the table's own:
// A8B8G8R8 and X8B8G8R8, A16B16G16R16, L16, and the half and float formats,
// whose missing channels read as 1 as they always have in these formats.
struct NumberVariant {
    DWORD number;
    Reading reading;
};
constexpr NumberVariant kNumberVariants[] = {
    {32, As(D3DFMT_A8R8G8B8, Conversion::SwapRedBlue)},
    {33, As(D3DFMT_X8R8G8B8, Conversion::SwapRedBlue)},
    {36, As(TXFMT_A16R16G16B16, Conversion::SwapRedBlue16)},
    {81, As(TXFMT_L16)},
    {111, Floats(2, 1, 1.0f)}, // R16F
    {112, Floats(2, 2, 1.0f)}, // G16R16F
    {113, Floats(2, 4, 1.0f)}, // A16B16G16R16F
    {114, Floats(4, 1, 1.0f)}, // R32F
    {115, Floats(4, 2, 1.0f)}, // G32R32F
    {116, Floats(4, 4, 1.0f)}, // A32B32G32R32F
};

// FourCCs of block formats beyond the table's: the names other writers give
// BC4 and BC5.
struct FourCCVariant {
    DWORD fourCC;
    Reading reading;
};
constexpr FourCCVariant kFourCCVariants[] = {
    {MAKEFOURCC('B', 'C', '4', 'U'), As(TXFMT_BC4)},
    {MAKEFOURCC('B', 'C', '5', 'U'), As(TXFMT_BC5)},
};

// The extended header's formats that are a format the library holds, bit
// for bit or by a conversion. The sRGB forms hold the same bytes: the
// library keeps no colour space, as the table's formats do not; typeless
// forms read as their unsigned one. Block formats with premultiplied alpha
// become DXT2 and DXT4 (dds_file.cpp). Missing channels of the float
// formats read as 0, alpha 1.
struct ExtendedFormat {
    DWORD dxgiFormat;
    Reading reading;
};
// clang-format off
constexpr ExtendedFormat kExtendedFormats[] = {
    {2,   Floats(4, 4, 0.0f)},                                // R32G32B32A32_FLOAT
    {6,   Floats(4, 3, 0.0f)},                                // R32G32B32_FLOAT
    {10,  Floats(2, 4, 0.0f)},                                // R16G16B16A16_FLOAT
    {11,  As(TXFMT_A16R16G16B16, Conversion::SwapRedBlue16)}, // R16G16B16A16_UNORM
    {16,  Floats(4, 2, 0.0f)},                                // R32G32_FLOAT
    {24,  As(D3DFMT_A2B10G10R10)},                            // R10G10B10A2_UNORM
    {28,  As(D3DFMT_A8R8G8B8, Conversion::SwapRedBlue)},      // R8G8B8A8_UNORM
    {29,  As(D3DFMT_A8R8G8B8, Conversion::SwapRedBlue)},      // R8G8B8A8_UNORM_SRGB
    {31,  As(D3DFMT_Q8W8V8U8)},                               // R8G8B8A8_SNORM
    {34,  Floats(2, 2, 0.0f)},                                // R16G16_FLOAT
    {35,  As(D3DFMT_G16R16)},                                 // R16G16_UNORM
    {37,  As(D3DFMT_V16U16)},                                 // R16G16_SNORM
    {41,  Floats(4, 1, 0.0f)},                                // R32_FLOAT
    {49,  As(D3DFMT_G16R16, Conversion::WidenRedGreen)},      // R8G8_UNORM
    {51,  As(D3DFMT_V8U8)},                                   // R8G8_SNORM
    {54,  Floats(2, 1, 0.0f)},                                // R16_FLOAT
    {56,  As(TXFMT_L16)},                                     // R16_UNORM
    {61,  As(D3DFMT_L8)},                                     // R8_UNORM
    {65,  As(D3DFMT_A8)},                                     // A8_UNORM
    {71,  As(D3DFMT_DXT1)},                                   // BC1_UNORM
    {72,  As(D3DFMT_DXT1)},                                   // BC1_UNORM_SRGB
    {74,  As(D3DFMT_DXT3)},                                   // BC2_UNORM
    {75,  As(D3DFMT_DXT3)},                                   // BC2_UNORM_SRGB
    {77,  As(D3DFMT_DXT5)},                                   // BC3_UNORM
    {78,  As(D3DFMT_DXT5)},                                   // BC3_UNORM_SRGB
    {79,  As(TXFMT_BC4)},                                     // BC4_TYPELESS
    {80,  As(TXFMT_BC4)},                                     // BC4_UNORM
    {82,  As(TXFMT_BC5)},                                     // BC5_TYPELESS
    {83,  As(TXFMT_BC5)},                                     // BC5_UNORM
    {85,  As(D3DFMT_R5G6B5)},                                 // B5G6R5_UNORM
    {86,  As(D3DFMT_A1R5G5B5)},                               // B5G5R5A1_UNORM
    {87,  As(D3DFMT_A8R8G8B8)},                               // B8G8R8A8_UNORM
    {88,  As(D3DFMT_X8R8G8B8)},                               // B8G8R8X8_UNORM
    {91,  As(D3DFMT_A8R8G8B8)},                               // B8G8R8A8_UNORM_SRGB
    {93,  As(D3DFMT_X8R8G8B8)},                               // B8G8R8X8_UNORM_SRGB
    {94,  As(TXFMT_BC6H_UF16)},                               // BC6H_TYPELESS
    {95,  As(TXFMT_BC6H_UF16)},                               // BC6H_UF16
    {96,  As(TXFMT_BC6H_SF16)},                               // BC6H_SF16
    {97,  As(TXFMT_BC7)},                                     // BC7_TYPELESS
    {98,  As(TXFMT_BC7)},                                     // BC7_UNORM
    {99,  As(TXFMT_BC7)},                                     // BC7_UNORM_SRGB
    {115, As(D3DFMT_A4R4G4B4)},                               // B4G4R4A4_UNORM
};
// clang-format on

// Formats the reader knows by name and does not read.
struct Refused {
    DWORD code;
    const char* name;
};
constexpr Refused kRefusedFourCCs[] = {
    {MAKEFOURCC('B', 'C', '4', 'S'), "BC4 (signed)"},
    {MAKEFOURCC('B', 'C', '5', 'S'), "BC5 (signed)"},
    {MAKEFOURCC('A', 'T', 'C', ' '), "ATC"},
    {MAKEFOURCC('E', 'T', 'C', '1'), "ETC1"},
};
constexpr Refused kRefusedDxgi[] = {
    {81, "BC4 (signed)"},
    {84, "BC5 (signed)"},
    {26, "R11G11B10 float"},
    {67, "R9G9B9E5 shared exponent"},
};

float LoadChannel(const BYTE* p, unsigned bytes) {
    if (bytes == 2) return HalfToFloat(uint16_t(p[0] | (p[1] << 8)));
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

} // namespace

unsigned StoredPixelBytes(const Reading& reading) {
    if (reading.conversion == Conversion::WidenRedGreen) return 2;
    if (reading.conversion == Conversion::Float) return reading.channelBytes * reading.channels;
    return 0;
}

const Reading* FindMaskVariant(const DdsPixelFormat& pf) {
    // The bit count too, which the table's matching leaves out for
    // luminance formats.
    for (const MaskVariant& variant : kMaskVariants)
        if (MatchesDdsFormat(pf, variant.pixelFormat) &&
            pf.bitCount == variant.pixelFormat.bitCount)
            return &variant.reading;
    return nullptr;
}

const Reading* FindNumberVariant(DWORD number) {
    for (const NumberVariant& variant : kNumberVariants)
        if (variant.number == number) return &variant.reading;
    return nullptr;
}

const Reading* FindFourCCVariant(DWORD fourCC) {
    for (const FourCCVariant& variant : kFourCCVariants)
        if (variant.fourCC == fourCC) return &variant.reading;
    return nullptr;
}

const Reading* FindExtendedFormat(DWORD dxgiFormat) {
    for (const ExtendedFormat& e : kExtendedFormats)
        if (e.dxgiFormat == dxgiFormat) return &e.reading;
    return nullptr;
}

const char* RefusedFourCCName(DWORD fourCC) {
    for (const Refused& r : kRefusedFourCCs)
        if (r.code == fourCC) return r.name;
    return nullptr;
}

const char* RefusedDxgiName(DWORD dxgiFormat) {
    for (const Refused& r : kRefusedDxgi)
        if (r.code == dxgiFormat) return r.name;
    return nullptr;
}

void ConvertRows(const Reading& reading, const BYTE* stored, size_t storedPitch, BYTE* out,
                 size_t outPitch, size_t rows, UINT width) {
    const UINT bytes = FormatInfoOf(reading.format)->bitsPerPixel / 8;
    for (size_t y = 0; y < rows; ++y) {
        const BYTE* s = stored + y * storedPitch;
        BYTE* d = out + y * outPitch;
        switch (reading.conversion) {
        case Conversion::None:
            std::memcpy(d, s, size_t(width) * bytes);
            break;
        case Conversion::WidenRedGreen:
            // Each 8-bit channel v becomes v * 257: the same fraction of its
            // largest value in 16 bits.
            for (UINT x = 0; x < width; ++x) {
                d[4 * x + 0] = d[4 * x + 1] = s[2 * x];
                d[4 * x + 2] = d[4 * x + 3] = s[2 * x + 1];
            }
            break;
        case Conversion::SwapRedBlue:
        case Conversion::SwapRedBlue16:
        case Conversion::SwapWords16: {
            // Two elements of each pixel change places; the rest stay.
            const UINT size = reading.conversion == Conversion::SwapRedBlue ? 1 : 2;
            const UINT second = reading.conversion == Conversion::SwapWords16 ? 1 : 2;
            for (UINT x = 0; x < width; ++x) {
                const BYTE* p = s + size_t(x) * bytes;
                BYTE* q = d + size_t(x) * bytes;
                std::memcpy(q, p, bytes);
                std::memcpy(q, p + second * size, size);
                std::memcpy(q + second * size, p, size);
            }
            break;
        }
        case Conversion::Float:
            for (UINT x = 0; x < width; ++x) {
                const BYTE* p = s + size_t(x) * reading.channels * reading.channelBytes;
                float c[4] = {reading.missing, reading.missing, reading.missing, 1.0f};
                for (unsigned k = 0; k < reading.channels; ++k)
                    c[k] = LoadChannel(p + k * reading.channelBytes, reading.channelBytes);
                std::memcpy(d + size_t(x) * 16, c, sizeof c);
            }
            break;
        }
    }
}

} // namespace txlib
