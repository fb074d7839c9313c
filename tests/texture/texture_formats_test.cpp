// Textures from images of the signed, depth, wide-channel and video formats:
// the format that creation chooses, the top level as the image converted,
// and the mipmap levels filtered down through the same codecs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pixel_layout.h"
#include "texture/texture_create.h"
#include "texture_test_device.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

struct FormatCase {
    const char* name;
    D3DFORMAT image;
    UINT bytes;        // per pixel (per pixel of a pair for the video formats)
    D3DFORMAT texture; // what creation chooses on the default profile
};

// The device formats come as they are (the default profile also makes
// textures of the lockable depth format); the extended 16-bit formats, which
// no device holds, become the nearest format of their kind.
const FormatCase kCases[] = {
    {"A2B10G10R10", D3DFMT_A2B10G10R10, 4, D3DFMT_A2B10G10R10},
    {"G16R16", D3DFMT_G16R16, 4, D3DFMT_G16R16},
    {"V8U8", D3DFMT_V8U8, 2, D3DFMT_V8U8},
    {"L6V5U5", D3DFMT_L6V5U5, 2, D3DFMT_L6V5U5},
    {"X8L8V8U8", D3DFMT_X8L8V8U8, 4, D3DFMT_X8L8V8U8},
    {"Q8W8V8U8", D3DFMT_Q8W8V8U8, 4, D3DFMT_Q8W8V8U8},
    {"V16U16", D3DFMT_V16U16, 4, D3DFMT_V16U16},
    {"W11V11U10", D3DFMT_W11V11U10, 4, D3DFMT_W11V11U10},
    {"A2W10V10U10", D3DFMT_A2W10V10U10, 4, D3DFMT_A2W10V10U10},
    {"D16_LOCKABLE", D3DFMT_D16_LOCKABLE, 2, D3DFMT_D16_LOCKABLE},
    {"L16", TXFMT_L16, 2, D3DFMT_L8},
    {"A16L16", TXFMT_A16L16, 4, D3DFMT_A8L8},
    {"R16G16B16", TXFMT_R16G16B16, 6, D3DFMT_X8R8G8B8},
    {"A16R16G16B16", TXFMT_A16R16G16B16, 8, D3DFMT_A8R8G8B8},
    {"UYVY", D3DFMT_UYVY, 2, D3DFMT_UYVY},
    {"YUY2", D3DFMT_YUY2, 2, D3DFMT_YUY2},
};

constexpr UINT kSize = 8;

// Bytes of a surface of any format, row by row (whole pairs and pixels).
std::vector<BYTE> ReadBytes(IDirect3DSurface8* surface, UINT bytesPerPixel) {
    D3DSURFACE_DESC desc;
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    D3DLOCKED_RECT locked;
    std::vector<BYTE> bytes;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const UINT width = D3DIsYuvFormat(desc.Format) ? (desc.Width + 1) & ~1u : desc.Width;
    for (UINT y = 0; y < desc.Height; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + size_t(y) * locked.Pitch;
        bytes.insert(bytes.end(), row, row + size_t(width) * bytesPerPixel);
    }
    surface->UnlockRect();
    return bytes;
}

UINT TextureBytesPerPixel(D3DFORMAT format) {
    if (D3DIsYuvFormat(format)) return 2;
    return FindPixelLayout(format)->bytesPerPixel;
}

class TextureFormatsTest : public texturetest::ProfileDeviceTest {};

// Each image becomes a texture of the expected format with a full chain.
// The top level holds the image as the blit stores it in that format (the
// very bytes where the format is the image's own: copied, or for the video
// formats converted there and back, which gives pairs inside the colour
// cube exactly), and each further level is what filtering the texture by
// hand gives.
TEST_F(TextureFormatsTest, ImagesOfEveryNewFormatMakeTextures) {
    IDirect3DDevice8* device = Device();
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> pixels(size_t(kSize) * kSize * c.bytes);
        DWORD state = c.image;
        for (BYTE& b : pixels) {
            state = state * 1664525u + 1013904223u;
            b = BYTE(state >> 24);
        }
        if (D3DIsYuvFormat(c.image)) {
            // Luma 64 to 191 and chroma 120 to 135 decode inside the cube.
            const bool lumaFirst = c.image == D3DFMT_YUY2;
            for (size_t i = 0; i < pixels.size(); ++i) {
                const bool luma = (i % 2 == 0) == lumaFirst;
                pixels[i] = BYTE(luma ? 64 + pixels[i] % 128 : 120 + pixels[i] % 16);
            }
        }
        ImageFile image;
        image.format = c.image;
        image.pixels = pixels.data();
        image.width = image.height = kSize;
        image.depth = 1;
        image.box = D3DBOX{0, 0, kSize, kSize, 0, 1};
        image.rowPitch = kSize * c.bytes;

        IDirect3DBaseTexture8* created = nullptr;
        ASSERT_EQ(CreateResourceFromImage(device, image, ResourceRequest{}, &created), S_OK);
        Keep(created);
        ASSERT_EQ(created->GetType(), D3DRTYPE_TEXTURE);
        auto* texture = static_cast<IDirect3DTexture8*>(created);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.texture);
        ASSERT_EQ(texture->GetLevelCount(), 4u);

        const UINT bytes = TextureBytesPerPixel(desc.Format);
        if (c.texture == c.image) {
            EXPECT_EQ(ReadBytes(Level(texture, 0), bytes), pixels);
        }

        // The same by hand: the image loaded with the default filter, the
        // levels filtered with the default one.
        IDirect3DTexture8* byHand = Texture(device, kSize, kSize, 4, desc.Format);
        const RECT rect = {0, 0, LONG(kSize), LONG(kSize)};
        ASSERT_EQ(TxLoadSurfaceFromMemory(Level(byHand, 0), nullptr, nullptr, pixels.data(),
                                          c.image, kSize * c.bytes, nullptr, &rect,
                                          TX_FILTER_TRIANGLE | TX_FILTER_DITHER, 0),
                  S_OK);
        ASSERT_EQ(TxFilterTexture(byHand, nullptr, 0, TX_FILTER_BOX), S_OK);
        for (UINT level = 0; level < 4; ++level) {
            EXPECT_EQ(ReadBytes(Level(texture, level), bytes),
                      ReadBytes(Level(byHand, level), bytes))
                << "level " << level;
        }
    }
}

// A depth image asked for as a colour texture is read as luminance.
TEST_F(TextureFormatsTest, DepthImagesReadAsLuminance) {
    IDirect3DDevice8* device = Device();
    std::vector<BYTE> pixels(size_t(kSize) * kSize * 2, 0x80);
    ImageFile image;
    image.format = D3DFMT_D16_LOCKABLE;
    image.pixels = pixels.data();
    image.width = image.height = kSize;
    image.depth = 1;
    image.box = D3DBOX{0, 0, kSize, kSize, 0, 1};
    image.rowPitch = kSize * 2;
    ResourceRequest request;
    request.format = D3DFMT_L8;
    IDirect3DBaseTexture8* created = nullptr;
    ASSERT_EQ(CreateResourceFromImage(device, image, request, &created), S_OK);
    Keep(created);
    auto* texture = static_cast<IDirect3DTexture8*>(created);
    const std::vector<BYTE> level = ReadBytes(Level(texture, 0), 1);
    // 0x8080 / 65535 of 255, rounded: 128.
    EXPECT_EQ(level, std::vector<BYTE>(level.size(), 128));
}

} // namespace
