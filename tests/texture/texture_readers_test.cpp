// Texture creation from the files of every reader: the texture takes the
// file's format (palettes widened) and its pixels arrive unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagefile/image_file.h"
#include "imagefile/tga_builder.h"
#include "mathlib/processor_internal.h"
#include "tx/win32_system.h"
#include "support/image_encoders.h"
#include "tx/texture.h"
#include "texture_test_device.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using txtest::Bytes;

// Level 0 of a texture, each texel as the little-endian value of its bytes.
std::vector<DWORD> ReadTexels(IDirect3DTexture8* texture, UINT bytesPerTexel) {
    // The description gives the width and height the loops walk; each row starts at its own Pitch
    // offset, which may be larger than Width times bytesPerTexel.
    D3DSURFACE_DESC desc;
    EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    D3DLOCKED_RECT locked;
    std::vector<DWORD> texels;
    // A failed lock returns an empty vector, so the caller's comparison against the expected
    // texels fails instead of reading through an invalid pointer.
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return texels;
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x) {
            DWORD v = 0;
            // Only bytesPerTexel bytes are copied into the low end of v, and the rest stays zero;
            // on a little-endian host, an A8L8 texel stored as 0xAA, 0x07 reads 0x07AA.
            std::memcpy(&v,
                        static_cast<const BYTE*>(locked.pBits) + size_t(y) * locked.Pitch +
                            size_t(x) * bytesPerTexel,
                        bytesPerTexel);
            texels.push_back(v);
        }
    texture->UnlockRect(0);
    return texels;
}

// A binary PPM whose header gives 2 by 2 pixels with a maximum sample of 255, ended by a single
// newline. The twelve bytes that follow are four RGB pixels row by row: red, green, blue and (10,
// 20, 30), which is fourColors in the test.
Bytes Ppm() {
    Bytes file = {'P', '6', ' ', '2', ' ', '2', ' ', '2', '5', '5', '\n'};
    for (BYTE sample : {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30})
        file.push_back(sample);
    return file;
}

// A 2 by 2 PNG description; samples hold every channel of every pixel in row order. colorType
// takes the PNG standard's numbers (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA), which the
// cases pass as plain numbers.
txtest::PngSpec Png(int colorType, std::vector<uint16_t> samples) {
    txtest::PngSpec spec;
    spec.colorType = colorType;
    spec.width = spec.height = 2;
    spec.samples = std::move(samples);
    return spec;
}

// Indices 0, 1, 2, 1 select red, green, blue, green. alpha gives per-entry transparency from the
// first palette entry on: empty means none, which gives an X8R8G8B8 texture. {255, 0} makes red
// opaque and green clear, and leaves blue, which has no entry, at 255, as the expected 0xFF0000FF
// shows.
Bytes PalettePng(std::vector<uint8_t> alpha) {
    txtest::PngSpec spec = Png(PNG_COLOR_TYPE_PALETTE, {0, 1, 2, 1});
    spec.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    spec.paletteAlpha = std::move(alpha);
    return txtest::EncodePng(spec);
}

// A flat grey picture: every decoder gives 128 back exactly.
Bytes FlatJpeg(J_COLOR_SPACE space) {
    txtest::JpegSpec spec;
    spec.width = spec.height = 2;
    spec.inputSpace = space;
    // Four grey samples, or twelve RGB ones (3 channels times 4 pixels), all 128.
    spec.samples.assign(space == JCS_GRAYSCALE ? 4 : 12, 128);
    spec.quality = 100;
    return txtest::EncodeJpeg(spec);
}

// The default descriptor 0x20 sets the TGA top-left origin bit, so pixels are stored top row
// first. A colour map, when given, is taken as 24-bit entries of three bytes each, stored blue,
// green, red, and its length is the byte count divided by 3.
Bytes Tga(uint8_t imageType, uint8_t depth, Bytes pixels, uint8_t descriptor = 0x20,
          Bytes colorMap = {}) {
    tgatest::Tga tga;
    tga.imageType = imageType;
    tga.pixelDepth = depth;
    tga.width = tga.height = 2;
    tga.descriptor = descriptor;
    tga.pixels = std::move(pixels);
    if (!colorMap.empty()) {
        tga.colorMapType = 1;
        tga.colorMapEntrySize = 24;
        tga.colorMapLength = uint16_t(colorMap.size() / 3);
        tga.colorMap = std::move(colorMap);
    }
    return tga.Build();
}

// Image type 10 is run-length true colour, and descriptor 0x00 leaves the origin at the bottom
// left. Each pixel is blue, green, red, alpha. The run of 3 gives 0x80FF0000 to both bottom texels
// and to the first top texel, crossing the row end; the literal gives 0xFF0A141E to the second top
// texel. Level 0 therefore reads 0x80FF0000, 0xFF0A141E, 0x80FF0000, 0x80FF0000.
Bytes TgaRunsBottomUp() {
    Bytes packets;
    tgatest::PutRun(packets, 3, {0, 0, 255, 0x80}); // bottom row, then one of the top row
    tgatest::PutLiterals(packets, 1, {30, 20, 10, 0xFF});
    return Tga(10, 32, packets, 0x00);
}

// Devices come from the profile fixture, which releases everything passed to Keep at teardown,
// latest first.
class TextureFromEveryReader : public texturetest::ProfileDeviceTest {};

TEST_F(TextureFromEveryReader, FormatAndPixelsOfLevelZero) {
    struct Case {
        const char* name;
        Bytes file;
        TxImageFileFormat fileFormat;
        D3DFORMAT format;
        // The size of one texel of format, used as the stride by ReadTexels.
        UINT bytes;
        DWORD mask; // the bits that carry colour
        std::vector<DWORD> texels;
    };
    // (10, 20, 30) is 0x0A141E; its three channels differ, so a swap of red and blue shows.
    const std::vector<DWORD> fourColors = {0xFF0000, 0x00FF00, 0x0000FF, 0x0A141E};
    // Expected texels are ARGB values read as integers. The RGBA PNG's first pixel (255, 0, 0,
    // 128) is 0x80FF0000. Grey-and-alpha pairs (luminance, alpha) put alpha in the high byte, so
    // (0, 255) is 0xFF00. The 16-bit TGA bytes 0x1F, 0x80 are 0x801F: full blue with the alpha bit
    // set.
    const Case cases[] = {
        {"PPM", Ppm(), TX_IFF_PPM, D3DFMT_X8R8G8B8, 4, 0xFFFFFF, fourColors},
        {"PNG, RGB", txtest::EncodePng(Png(2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30})),
         TX_IFF_PNG, D3DFMT_X8R8G8B8, 4, 0xFFFFFF, fourColors},
        {"PNG, RGBA",
         txtest::EncodePng(Png(6, {255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 0, 10, 20, 30, 1})),
         TX_IFF_PNG,
         D3DFMT_A8R8G8B8,
         4,
         0xFFFFFFFF,
         {0x80FF0000, 0xFF00FF00, 0x000000FF, 0x010A141E}},
        {"PNG, grey",
         txtest::EncodePng(Png(0, {0, 85, 170, 255})),
         TX_IFF_PNG,
         D3DFMT_L8,
         1,
         0xFF,
         {0, 85, 170, 255}},
        {"PNG, grey and alpha",
         txtest::EncodePng(Png(4, {0, 255, 85, 0, 170, 7, 255, 128})),
         TX_IFF_PNG,
         D3DFMT_A8L8,
         2,
         0xFFFF,
         {0xFF00, 0x0055, 0x07AA, 0x80FF}},
        {"PNG, palette",
         PalettePng({}),
         TX_IFF_PNG,
         D3DFMT_X8R8G8B8,
         4,
         0xFFFFFF,
         {0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00}},
        {"PNG, palette with transparency",
         PalettePng({255, 0}),
         TX_IFF_PNG,
         D3DFMT_A8R8G8B8,
         4,
         0xFFFFFFFF,
         {0xFFFF0000, 0x0000FF00, 0xFF0000FF, 0x0000FF00}},
        {"JPEG, grey",
         FlatJpeg(JCS_GRAYSCALE),
         TX_IFF_JPG,
         D3DFMT_L8,
         1,
         0xFF,
         {128, 128, 128, 128}},
        {"JPEG, colour",
         FlatJpeg(JCS_RGB),
         TX_IFF_JPG,
         D3DFMT_X8R8G8B8,
         4,
         0xFFFFFF,
         {0x808080, 0x808080, 0x808080, 0x808080}},
        {"TGA, 32 bits, runs, bottom-up",
         TgaRunsBottomUp(),
         TX_IFF_TGA,
         D3DFMT_A8R8G8B8,
         4,
         0xFFFFFFFF,
         {0x80FF0000, 0xFF0A141E, 0x80FF0000, 0x80FF0000}},
        {"TGA, 16 bits",
         Tga(2, 16, {0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x80, 0xFF, 0xFF}),
         TX_IFF_TGA,
         D3DFMT_A1R5G5B5,
         2,
         0xFFFF,
         {0xFC00, 0x03E0, 0x801F, 0xFFFF}},
        {"TGA, colour-mapped",
         Tga(1, 8, {0, 1, 2, 1}, 0x20, {0, 0, 255, 0, 255, 0, 255, 0, 0}),
         TX_IFF_TGA,
         D3DFMT_X8R8G8B8,
         4,
         0xFFFFFF,
         {0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00}},
    };
    IDirect3DDevice8* device = Device();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty buffer means an encoder failed; stopping here keeps that from showing up as a
        // misleading load error.
        ASSERT_FALSE(c.file.empty());
        IDirect3DTexture8* texture = nullptr;
        ImageInfo info = {};
        // Default size, levels and filters, with D3DFMT_UNKNOWN, leave every choice to the file,
        // so the texture takes the file's 2 by 2 size and format; info receives the detected file
        // format.
        ASSERT_EQ(TxCreateTextureFromFileInMemoryEx(device, c.file.data(), UINT(c.file.size()),
                                                    TX_DEFAULT, TX_DEFAULT, TX_DEFAULT, 0,
                                                    D3DFMT_UNKNOWN, D3DPOOL_MANAGED, TX_DEFAULT,
                                                    TX_DEFAULT, 0, &info, nullptr, &texture),
                  S_OK);
        Keep(texture);
        EXPECT_EQ(info.ImageFileFormat, c.fileFormat);
        // Two levels, 2x2 and 1x1, are the full chain of a 2 by 2 image, which the default level
        // count gives.
        EXPECT_EQ(texture->GetLevelCount(), 2u);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Width, 2u);
        EXPECT_EQ(desc.Height, 2u);
        std::vector<DWORD> texels = ReadTexels(texture, c.bytes);
        // Masking drops the X byte of X8R8G8B8 texels, whose content the test does not fix, while
        // masks of all ones keep alpha under test.
        for (DWORD& texel : texels)
            texel &= c.mask;
        EXPECT_EQ(texels, c.texels);
    }
}

// Level 0 of a texture from a colour JPEG, decoded straight into the level
// when it takes the image as it is, against the pixels the reader gives
// loaded into the level by the blit engine: the same bits in X8R8G8B8 and
// A8R8G8B8, for baseline and progressive files, files whose data end early,
// one level and a full chain, with the transform chosen with MMX and
// without.
TEST_F(TextureFromEveryReader, JpegStraightIntoTheLevelGivesTheLoadedPixels) {
    IDirect3DDevice8* device = Device();
    // An x86-64 processor, whatever processor the test program presents;
    // DisableMMX then takes MMX away.
    txplatform::SetProcessorOverride({true, true, true, false, false, false});
    // Detection is reset after the override is set, and again after it is cleared at the end, so
    // each detection reads the override then in force.
    txmath::ResetProcessorDetection();
    struct Variant {
        bool progressive;
        size_t cut; // bytes dropped from the end
    };
    // The first pass runs with MMX; the second sets DisableMMX in the registry first and removes
    // it at the end of that pass.
    for (bool withoutMmx : {false, true}) {
        if (withoutMmx)
            txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "DisableMMX", 1);
        // Baseline, progressive, and baseline with its last 700 bytes gone, so the decoders also
        // meet data that end early.
        for (const Variant v : {Variant{false, 0}, Variant{true, 0}, Variant{false, 700}}) {
            txtest::JpegSpec spec;
            spec.width = 72;
            spec.height = 56;
            spec.samples = txtest::GradientSamples(72, 56, 3);
            spec.progressive = v.progressive;
            txtest::Bytes file = txtest::EncodeJpeg(spec);
            ASSERT_GT(file.size(), v.cut + 400);
            file.resize(file.size() - v.cut);

            ImageFile image;
            // The reader's own decode of this exact file, cut or not, is the reference for every
            // format and level count below.
            ASSERT_EQ(image.Load(file.data(), UINT(file.size()), nullptr, TRUE), S_OK);
            for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
                // 1 asks for a single level, 0 for the full chain.
                for (UINT levels : {1u, 0u}) {
                    SCOPED_TRACE(testing::Message()
                                 << "MMX " << !withoutMmx << " progressive " << v.progressive
                                 << " cut " << v.cut << " format " << format << " levels "
                                 << levels);
                    IDirect3DTexture8* direct = nullptr;
                    ASSERT_EQ(TxCreateTextureFromFileInMemoryEx(
                                  device, file.data(), UINT(file.size()), TX_DEFAULT, TX_DEFAULT,
                                  levels, 0, format, D3DPOOL_MANAGED, TX_DEFAULT, TX_DEFAULT, 0,
                                  nullptr, nullptr, &direct),
                              S_OK);
                    Keep(direct);
                    IDirect3DTexture8* loaded = nullptr;
                    // The reference texture needs only one level, since only level 0 is compared.
                    ASSERT_EQ(device->CreateTexture(72, 56, 1, 0, format, D3DPOOL_MANAGED, &loaded),
                              S_OK);
                    Keep(loaded);
                    IDirect3DSurface8* surface = nullptr;
                    ASSERT_EQ(loaded->GetSurfaceLevel(0, &surface), S_OK);
                    const RECT all = {0, 0, 72, 56};
                    // The whole 72 by 56 rectangle of decoded pixels goes through the blit engine
                    // with the default filter.
                    EXPECT_EQ(TxLoadSurfaceFromMemory(surface, nullptr, nullptr, image.pixels,
                                                      image.format, image.rowPitch, nullptr, &all,
                                                      TX_DEFAULT, 0),
                              S_OK);
                    // GetSurfaceLevel added a reference, which is dropped here; the texture itself
                    // stays with Keep.
                    surface->Release();

                    D3DLOCKED_RECT a, b;
                    ASSERT_EQ(direct->LockRect(0, &a, nullptr, D3DLOCK_READONLY), S_OK);
                    ASSERT_EQ(loaded->LockRect(0, &b, nullptr, D3DLOCK_READONLY), S_OK);
                    // Rows are compared one at a time because the two pitches may differ. 72 * 4
                    // bytes covers a row in both formats, alpha byte included, so A8R8G8B8 also
                    // demands equal alpha.
                    for (UINT y = 0; y < 56; ++y)
                        ASSERT_EQ(std::memcmp(static_cast<BYTE*>(a.pBits) + y * a.Pitch,
                                              static_cast<BYTE*>(b.pBits) + y * b.Pitch, 72 * 4),
                                  0)
                            << "row " << y;
                    direct->UnlockRect(0);
                    loaded->UnlockRect(0);
                }
            }
        }
        // Removing the value keeps it from reaching later passes and tests.
        if (withoutMmx)
            txplatform::RegistryRemoveValue(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "DisableMMX");
    }
    // A bad filter word is refused as before, though level 0 needs no filter.
    txtest::JpegSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.samples = txtest::GradientSamples(16, 16, 3);
    const txtest::Bytes file = txtest::EncodeJpeg(spec);
    IDirect3DTexture8* refused = nullptr;
    // The request is otherwise valid and asks for one level, so no mipmap filtering is needed, yet
    // the filter word alone makes the call fail with D3DERR_INVALIDCALL.
    EXPECT_EQ(TxCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), TX_DEFAULT,
                                                TX_DEFAULT, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                                TX_FILTER_TRIANGLE | 0x100, TX_DEFAULT, 0, nullptr,
                                                nullptr, &refused),
              D3DERR_INVALIDCALL);
    // No texture is handed out on refusal.
    EXPECT_EQ(refused, nullptr);
    // Restores the real processor description for later tests.
    txplatform::ClearProcessorOverride();
    txmath::ResetProcessorDetection();
}

} // namespace
