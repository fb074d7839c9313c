// The DDS formats beyond the table's that current tools write: block
// formats by FourCC and DXGI number, 16-bit channels in other orders, one
// or two channels named red, half and float channels, the normal-map flag,
// and a chain of levels that a writer cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dds_builder.h"
#include "imagefile/dds_file.h"
#include "imagefile/image_file.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

using ddstest::Bytes;
using ddstest::Dds;
using ddstest::FourCC;
using ddstest::WithFourCC;
using ddstest::WithMasks;

namespace {

Dds Extended(uint32_t dxgi) {
    Dds dds;
    dds.pixelFormat = WithFourCC(FourCC('D', 'X', '1', '0'));
    dds.extended = true;
    dds.extension.dxgiFormat = dxgi;
    return dds;
}

Dds Masked(ddstest::PixelFormat pf) {
    Dds dds;
    dds.pixelFormat = pf;
    return dds;
}

template <class T>
Bytes BytesOf(std::initializer_list<T> values) {
    Bytes bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// 2 x 2 pixels (or one block) of each: the format they load as, and their
// bytes there (empty: the stored bytes, borrowed from the file).
TEST(DdsFormats, CurrentToolsFormatsLoadAsTheNearestFormatHeld) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Dds dds;
        Bytes stored;
        D3DFORMAT format;
        Bytes expected;
    };
    const Bytes block8(8, 0x5A), block16(16, 0x5A);
    const Case cases[] = {
        // Block formats, by FourCC and by DXGI number, typeless and sRGB
        // forms alike; the DXT5 normal-map flag reads the blocks as stored.
        {"Ati1", Masked(WithFourCC(FourCC('A', 'T', 'I', '1'))), block8, TXFMT_BC4, {}},
        {"Bc4U", Masked(WithFourCC(FourCC('B', 'C', '4', 'U'))), block8, TXFMT_BC4, {}},
        {"Ati2", Masked(WithFourCC(FourCC('A', 'T', 'I', '2'))), block16, TXFMT_BC5, {}},
        {"Bc5U", Masked(WithFourCC(FourCC('B', 'C', '5', 'U'))), block16, TXFMT_BC5, {}},
        {"Rxgb", Masked(WithFourCC(FourCC('R', 'X', 'G', 'B'))), block16, TXFMT_RXGB, {}},
        {"Dxt5Normal",
         Masked([] {
             ddstest::PixelFormat pf = WithFourCC(FourCC('D', 'X', 'T', '5'));
             pf.flags |= 0x80000000;
             return pf;
         }()),
         block16,
         D3DFMT_DXT5,
         {}},
        {"Bc4Unorm", Extended(80), block8, TXFMT_BC4, {}},
        {"Bc5Typeless", Extended(82), block16, TXFMT_BC5, {}},
        {"Bc6hUf16", Extended(95), block16, TXFMT_BC6H_UF16, {}},
        {"Bc6hSf16", Extended(96), block16, TXFMT_BC6H_SF16, {}},
        {"Bc7", Extended(98), block16, TXFMT_BC7, {}},
        {"Bc7Srgb", Extended(99), block16, TXFMT_BC7, {}},
        // One channel named red, with alpha beside it: luminance formats.
        {"R8", Masked(WithMasks(0x40, 8, 0xFF, 0, 0, 0)), Bytes(4, 7), D3DFMT_L8, {}},
        {"R8Dxgi", Extended(61), Bytes(4, 7), D3DFMT_L8, {}},
        {"A8R8", Masked(WithMasks(0x41, 16, 0xFF, 0, 0, 0xFF00)), Bytes(8, 7), D3DFMT_A8L8, {}},
        {"A4R4", Masked(WithMasks(0x41, 8, 0xF, 0, 0, 0xF0)), Bytes(4, 7), D3DFMT_A4L4, {}},
        {"R16", Masked(WithMasks(0x40, 16, 0xFFFF, 0, 0, 0)), Bytes(8, 7), TXFMT_L16, {}},
        {"R16Dxgi", Extended(56), Bytes(8, 7), TXFMT_L16, {}},
        {"L16", Masked(WithMasks(0x20000, 16, 0xFFFF, 0, 0, 0)), Bytes(8, 7), TXFMT_L16, {}},
        {"L16Number", Masked(WithFourCC(81)), Bytes(8, 7), TXFMT_L16, {}},
        {"A16R16",
         Masked(WithMasks(0x41, 32, 0xFFFF, 0, 0, 0xFFFF0000)),
         Bytes(16, 7),
         TXFMT_A16L16,
         {}},
        {"LuminanceInTheTopByte",
         Masked(WithMasks(0x20000, 8, 0xFF000000, 0, 0, 0)),
         Bytes(4, 7),
         D3DFMT_L8,
         {}},
        // 16-bit channels in other orders: the words change places.
        {"G16R16RedHigh",
         Masked(WithMasks(0x40, 32, 0xFFFF0000, 0xFFFF, 0, 0)),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         D3DFMT_G16R16,
         {3, 4, 1, 2, 7, 8, 5, 6, 11, 12, 9, 10, 15, 16, 13, 14}},
        {"R16G16B16A16",
         Extended(11),
         ddstest::Counting(32),
         TXFMT_A16R16G16B16,
         {4,  5,  2,  3,  0,  1,  6,  7,  12, 13, 10, 11, 8,  9,  14, 15,
          20, 21, 18, 19, 16, 17, 22, 23, 28, 29, 26, 27, 24, 25, 30, 31}},
        {"A16B16G16R16Number",
         Masked(WithFourCC(36)),
         ddstest::Counting(32),
         TXFMT_A16R16G16B16,
         {4,  5,  2,  3,  0,  1,  6,  7,  12, 13, 10, 11, 8,  9,  14, 15,
          20, 21, 18, 19, 16, 17, 22, 23, 28, 29, 26, 27, 24, 25, 30, 31}},
        // Half and float channels into four floats: what is stored, exactly,
        // infinities and NaN too; missing channels 1 in the Direct3D formats,
        // 0 in the DXGI ones, alpha 1.
        {"R16F", Masked(WithFourCC(111)), BytesOf<uint16_t>({0x3C00, 0xC000, 0x7C00, 0x0001}),
         TXFMT_A32B32G32R32F,
         BytesOf<float>({1, 1, 1, 1, -2, 1, 1, 1, inf, 1, 1, 1, std::ldexp(1.0f, -24), 1, 1, 1})},
        {"R32F", Masked(WithFourCC(114)), BytesOf<float>({0.25f, -0.0f, 70000.0f, 3}),
         TXFMT_A32B32G32R32F,
         BytesOf<float>({0.25f, 1, 1, 1, -0.0f, 1, 1, 1, 70000.0f, 1, 1, 1, 3, 1, 1, 1})},
        {"G16R16F", Masked(WithFourCC(112)), BytesOf<uint16_t>({0x3800, 0x3400, 0, 0, 0, 0, 0, 0}),
         TXFMT_A32B32G32R32F,
         BytesOf<float>({0.5f, 0.25f, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1})},
        {"R32FloatDxgi", Extended(41), BytesOf<float>({0.5f, 2, -1, 0}), TXFMT_A32B32G32R32F,
         BytesOf<float>({0.5f, 0, 0, 1, 2, 0, 0, 1, -1, 0, 0, 1, 0, 0, 0, 1})},
        {"R16G16B16A16FloatDxgi", Extended(10),
         BytesOf<uint16_t>(
             {0x3C00, 0x3800, 0x3400, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3C00}),
         TXFMT_A32B32G32R32F,
         BytesOf<float>({1, 0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
        {"R32G32B32FloatDxgi", Extended(6), BytesOf<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         TXFMT_A32B32G32R32F, BytesOf<float>({1, 2, 3, 1, 4, 5, 6, 1, 7, 8, 9, 1, 10, 11, 12, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dds dds = c.dds;
        dds.width = 2;
        dds.height = 2;
        dds.pixels = c.stored;
        const Bytes file = dds.Build();
        ImageFile image;
        ASSERT_EQ(image.Load(file.data(), UINT(file.size()), nullptr, TRUE), S_OK);
        EXPECT_EQ(image.format, c.format);
        if (c.expected.empty()) {
            EXPECT_EQ(image.pixels, file.data() + file.size() - c.stored.size());
            continue;
        }
        ASSERT_EQ(size_t(image.slicePitch), c.expected.size());
        EXPECT_EQ(Bytes(image.pixels, image.pixels + image.slicePitch), c.expected);
    }

    // NaN stays NaN.
    Dds nanFile = Masked(WithFourCC(114));
    nanFile.width = nanFile.height = 1;
    nanFile.pixels = BytesOf<float>({nan});
    const Bytes bytes = nanFile.Build();
    ImageFile image;
    ASSERT_EQ(image.Load(bytes.data(), UINT(bytes.size()), nullptr, TRUE), S_OK);
    float red;
    std::memcpy(&red, image.pixels, sizeof red);
    EXPECT_TRUE(std::isnan(red));
}

// Some writers claim a full chain and store the first level alone: a file
// of one face whose data end exactly after a level holds that many. Data
// that end inside a level are still refused.
TEST(DdsFormats, ChainCutShortAfterAWholeLevelHoldsTheLevelsThere) {
    Dds dds = Masked(WithMasks(0x20, 24, 0xFF0000, 0xFF00, 0xFF, 0)); // P8, 24-bit entries
    dds.width = 8;
    dds.height = 8;
    dds.SetLevels(4);
    dds.palette = ddstest::Counting(1024);
    dds.pixels = ddstest::Counting(64 + 16);
    Bytes file = dds.Build();
    ImageFile image;
    ImageInfo info = {};
    ASSERT_EQ(image.Load(file.data(), UINT(file.size()), &info, TRUE), S_OK);
    EXPECT_EQ(image.format, D3DFMT_P8);
    EXPECT_EQ(info.MipLevels, 2u);

    file.pop_back();
    const char* reason = nullptr;
    EXPECT_EQ(CheckDdsFile(file.data(), file.size(), &reason), E_FAIL);
    EXPECT_STREQ(reason, "DDS pixel data shorter than the levels");
}

// The words of a refusal name the format.
TEST(DdsFormats, RefusalsNameTheFormat) {
    struct Case {
        Dds dds;
        const char* words;
    };
    const Case cases[] = {
        {Masked(WithFourCC(FourCC('B', 'C', '4', 'S'))),
         "BC4 (signed) (FourCC 'BC4S') is not read"},
        {Extended(84), "BC5 (signed) (DXGI format 84) is not read"},
        {Extended(26), "R11G11B10 float (DXGI format 26) is not read"},
    };
    for (const Case& c : cases) {
        Dds dds = c.dds;
        dds.pixels = Bytes(64, 0);
        const Bytes file = dds.Build();
        ImageFile image;
        EXPECT_EQ(image.Load(file.data(), UINT(file.size()), nullptr, TRUE), TXERR_INVALIDDATA);
        EXPECT_NE(std::string(TxGetLastErrorString()).find(c.words), std::string::npos)
            << TxGetLastErrorString();
    }
}

} // namespace
