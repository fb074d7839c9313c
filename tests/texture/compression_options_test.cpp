// TxSetCompressionOptions and TxGetCompressionOptions: what they accept,
// that each thread has its own, and that the texture operations compress at
// the level asked, the legacy level to the very bytes it always made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/png_reference.h"
#include "support/test_support.h"
#include "surface_test_device.h"
#include "texture/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// Restores the thread's defaults after each test.
class CompressionOptionsTest : public surfacetest::DeviceTest {
protected:
    void TearDown() override {
        // Null restores this thread's defaults, so options a test sets cannot carry into the next
        // test run on the same thread.
        TxSetCompressionOptions(nullptr);
        surfacetest::DeviceTest::TearDown();
    }

    // Loads A8R8G8B8 pixels into a new managed DXT texture level (released
    // with the fixture) and returns its blocks, block row after block row.
    std::vector<BYTE> Compress(D3DFORMAT format, const std::vector<DWORD>& pixels, UINT w, UINT h) {
        IDirect3DTexture8* texture = Texture(w, h, 1, 0, format, D3DPOOL_MANAGED);
        IDirect3DSurface8* surface = Level(texture);
        const RECT source = {0, 0, LONG(w), LONG(h)};
        // The whole w x h rectangle is copied unfiltered, with a pitch of w * 4 for four-byte
        // pixels, so the encoder alone decides the stored blocks.
        EXPECT_EQ(TxLoadSurfaceFromMemory(surface, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8,
                                          w * 4, nullptr, &source, TX_FILTER_NONE, 0),
                  S_OK);
        std::vector<BYTE> blocks;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Each 4x4 block takes 8 bytes in DXT1 and 16 in the other formats used here, and widths
        // round up: w = 6 gives 2 blocks, 16 bytes per DXT1 block row.
        const size_t rowBytes = size_t((w + 3) / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
        for (UINT by = 0; by < (h + 3) / 4; ++by) {
            // Rows are copied one by one because the locked pitch can exceed the packed row, and
            // dropping that padding lets results compare byte for byte.
            const BYTE* row = static_cast<const BYTE*>(locked.pBits) + size_t(by) * locked.Pitch;
            blocks.insert(blocks.end(), row, row + rowBytes);
        }
        surface->UnlockRect();
        return blocks;
    }
};

// Unspecified weights default to 1 and flags to 0, in the struct's order of level, weights, flags.
TxCompressionOptions Options(TxCompressionLevel level, float r = 1, float g = 1, float b = 1,
                             DWORD flags = 0) {
    return {level, {r, g, b}, flags};
}

TEST_F(CompressionOptionsTest, DefaultsAreTheLegacyEncoderWithPlainWeights) {
    // Non-default values are placed in the output first, so the checks show that Get overwrites
    // every field.
    TxCompressionOptions options = Options(TX_COMPRESSION_MAX, 2, 3, 4, TX_COMPRESSION_DXT1_BLACK);
    ASSERT_EQ(TxGetCompressionOptions(&options), S_OK);
    EXPECT_EQ(options.level, TX_COMPRESSION_LEGACY);
    EXPECT_EQ(options.channelWeights[0], 1.0f);
    EXPECT_EQ(options.channelWeights[1], 1.0f);
    EXPECT_EQ(options.channelWeights[2], 1.0f);
    EXPECT_EQ(options.flags, 0u);
    // A null output is refused and leaves a message for TxGetLastErrorString.
    EXPECT_EQ(TxGetCompressionOptions(nullptr), D3DERR_INVALIDCALL);
    EXPECT_STRNE(TxGetLastErrorString(), "");
}

TEST_F(CompressionOptionsTest, SetOptionsComeBackAndNullRestoresTheDefaults) {
    const TxCompressionOptions set =
        Options(TX_COMPRESSION_HIGH, 0.299f, 0.587f, 0.114f, TX_COMPRESSION_DXT1_BLACK);
    ASSERT_EQ(TxSetCompressionOptions(&set), S_OK);
    TxCompressionOptions got = {};
    ASSERT_EQ(TxGetCompressionOptions(&got), S_OK);
    EXPECT_EQ(got.level, TX_COMPRESSION_HIGH);
    EXPECT_EQ(got.channelWeights[0], 0.299f);
    EXPECT_EQ(got.channelWeights[1], 0.587f);
    EXPECT_EQ(got.channelWeights[2], 0.114f);
    EXPECT_EQ(got.flags, TX_COMPRESSION_DXT1_BLACK);
    ASSERT_EQ(TxSetCompressionOptions(nullptr), S_OK);
    ASSERT_EQ(TxGetCompressionOptions(&got), S_OK);
    EXPECT_EQ(got.level, TX_COMPRESSION_LEGACY);
    EXPECT_EQ(got.flags, 0u);
}

TEST_F(CompressionOptionsTest, BadOptionsAreRefusedAndChangeNothing) {
    const TxCompressionOptions kept = Options(TX_COMPRESSION_FAST, 1, 2, 3);
    ASSERT_EQ(TxSetCompressionOptions(&kept), S_OK);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    // Refused cases are levels 4 and -1, a zero, negative, NaN or infinite weight, a weight of
    // 1001, and the flag value 0x2.
    const TxCompressionOptions bad[] = {
        Options(static_cast<TxCompressionLevel>(4)), Options(static_cast<TxCompressionLevel>(-1)),
        Options(TX_COMPRESSION_HIGH, 0, 1, 1),       Options(TX_COMPRESSION_HIGH, 1, -1, 1),
        Options(TX_COMPRESSION_HIGH, 1, 1, kNaN),    Options(TX_COMPRESSION_HIGH, kInf, 1, 1),
        Options(TX_COMPRESSION_HIGH, 1, 1001, 1),    Options(TX_COMPRESSION_HIGH, 1, 1, 1, 0x2),
    };
    for (const TxCompressionOptions& options : bad) {
        EXPECT_EQ(TxSetCompressionOptions(&options), D3DERR_INVALIDCALL)
            << "level " << int(options.level) << " flags " << options.flags;
        EXPECT_STRNE(TxGetLastErrorString(), "");
        TxCompressionOptions got = {};
        ASSERT_EQ(TxGetCompressionOptions(&got), S_OK);
        // After each refusal the earlier FAST options, with blue weight 3, must still be in force,
        // so a refused set changes nothing.
        EXPECT_EQ(got.level, TX_COMPRESSION_FAST);
        EXPECT_EQ(got.channelWeights[2], 3.0f);
    }
    // The bounds themselves are accepted.
    const TxCompressionOptions edge = Options(TX_COMPRESSION_MAX, 1000, 1e-30f, 1);
    // A weight of 1000 and one as small as 1e-30 both pass, so 1000 is an inclusive upper bound.
    EXPECT_EQ(TxSetCompressionOptions(&edge), S_OK);
}

TEST_F(CompressionOptionsTest, EachThreadHasItsOwn) {
    const TxCompressionOptions mine = Options(TX_COMPRESSION_MAX);
    ASSERT_EQ(TxSetCompressionOptions(&mine), S_OK);
    // Seeded with values the other thread must overwrite, so an unchanged variable would reveal
    // that its calls never took effect.
    TxCompressionLevel seen = TX_COMPRESSION_MAX;
    TxCompressionLevel afterSet = TX_COMPRESSION_LEGACY;
    std::thread other([&] {
        TxCompressionOptions got = {};
        TxGetCompressionOptions(&got);
        seen = got.level;
        const TxCompressionOptions theirs = Options(TX_COMPRESSION_FAST);
        TxSetCompressionOptions(&theirs);
        TxGetCompressionOptions(&got);
        afterSet = got.level;
    });
    // join orders the thread's writes before these checks: the new thread starts at LEGACY, its
    // own set reaches FAST, and this thread's MAX stays.
    other.join();
    EXPECT_EQ(seen, TX_COMPRESSION_LEGACY);
    EXPECT_EQ(afterSet, TX_COMPRESSION_FAST);
    TxCompressionOptions got = {};
    ASSERT_EQ(TxGetCompressionOptions(&got), S_OK);
    EXPECT_EQ(got.level, TX_COMPRESSION_MAX);
}

// A smooth picture with detail: every level stores it with less error
// than the legacy encoder, and legacy asked for is the default.
TEST_F(CompressionOptionsTest, TextureOperationsCompressAtTheThreadsLevel) {
    constexpr UINT kSize = 32;
    std::vector<DWORD> pixels;
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            // Red ramps 0..255 across x and green 0..200 down y, while blue adds detail: at x = 31
            // red is 255, and at x = y = 5 blue is 175 (175 & 255).
            const DWORD r = (x * 255) / (kSize - 1), g = (y * 200) / (kSize - 1);
            const DWORD b = ((x * y) * 7) & 255;
            pixels.push_back(0xFF000000u | (r << 16) | (g << 8) | b);
        }
    const std::vector<BYTE> byDefault = Compress(D3DFMT_DXT1, pixels, kSize, kSize);
    // Legacy with weights of 5 must give the default bytes, so the check requires the legacy
    // output here not to depend on the weights.
    const TxCompressionOptions legacy = Options(TX_COMPRESSION_LEGACY, 5, 5, 5);
    ASSERT_EQ(TxSetCompressionOptions(&legacy), S_OK);
    EXPECT_EQ(Compress(D3DFMT_DXT1, pixels, kSize, kSize), byDefault);

    for (TxCompressionLevel level :
         {TX_COMPRESSION_FAST, TX_COMPRESSION_HIGH, TX_COMPRESSION_MAX}) {
        const TxCompressionOptions options = Options(level);
        ASSERT_EQ(TxSetCompressionOptions(&options), S_OK);
        const std::vector<BYTE> blocks = Compress(D3DFMT_DXT1, pixels, kSize, kSize);
        // Each other level must change the blocks, not just match legacy.
        EXPECT_NE(blocks, byDefault) << "level " << level;
        // Decoded by the library, the level's blocks are nearer the picture.
        auto error = [&](const std::vector<BYTE>& b) {
            IDirect3DTexture8* texture = Texture(kSize, kSize, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
            IDirect3DSurface8* surface = Level(texture);
            D3DLOCKED_RECT locked;
            EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
            // Each block row in b holds 8 blocks of 8 bytes, 64 bytes, placed at the locked pitch,
            // which undoes the packing done in Compress.
            for (UINT by = 0; by < kSize / 4; ++by)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + size_t(by) * locked.Pitch,
                            b.data() + size_t(by) * (kSize / 4) * 8, (kSize / 4) * 8);
            surface->UnlockRect();
            IDirect3DSurface8* plain = ImageSurface(kSize, kSize, D3DFMT_A8R8G8B8);
            EXPECT_EQ(TxLoadSurfaceFromSurface(plain, nullptr, nullptr, surface, nullptr, nullptr,
                                               TX_FILTER_NONE, 0),
                      S_OK);
            const std::vector<DWORD> decoded = Read32(plain);
            double sum = 0;
            for (size_t i = 0; i < pixels.size(); ++i)
                for (int shift = 0; shift < 24; shift += 8) {
                    const double d =
                        double((decoded[i] >> shift) & 255) - double((pixels[i] >> shift) & 255);
                    sum += d * d;
                }
            return sum;
        };
        EXPECT_LT(error(blocks), error(byDefault)) << "level " << level;
    }
}

// The legacy level, asked for or by default, gives the bytes the library
// has always given for the Kodak suite (digests of the releases before the
// levels existed).
TEST_F(CompressionOptionsTest, LegacyLevelKeepsTheKodakBytes) {
    struct Digest {
        D3DFORMAT format;
        uint64_t value;
    };
    const Digest digests[] = {{D3DFMT_DXT1, 0x64c27b4b82e49994ull},
                              {D3DFMT_DXT5, 0xfd042dbbc7dcb6bcull}};
    // The same digests are required with nothing set and with LEGACY set explicitly, so both paths
    // must give identical bytes.
    for (bool asked : {false, true}) {
        if (asked) {
            const TxCompressionOptions legacy = Options(TX_COMPRESSION_LEGACY);
            ASSERT_EQ(TxSetCompressionOptions(&legacy), S_OK);
        }
        for (const Digest& digest : digests) {
            uint64_t h = 1469598103934665603ull; // FNV-1a over every block, picture after picture
            for (int n = 1; n <= 24; ++n) {
                txtest::RgbaImage image;
                // A missing picture skips the test, because a digest needs all 24 pictures.
                if (!txtest::ReadKodakPicture(n, &image))
                    GTEST_SKIP() << "Kodak picture " << n << " absent";
                std::vector<DWORD> pixels;
                // RgbaImage holds R, G, B, A bytes, repacked here into A8R8G8B8 words with alpha
                // in the top byte and blue in the low byte.
                for (size_t i = 0; i < image.rgba.size(); i += 4)
                    pixels.push_back((DWORD(image.rgba[i + 3]) << 24) |
                                     (DWORD(image.rgba[i]) << 16) |
                                     (DWORD(image.rgba[i + 1]) << 8) | image.rgba[i + 2]);
                // One running hash spans all 24 pictures in order, so the digest depends on
                // picture order as well as content.
                for (BYTE b : Compress(digest.format, pixels, image.width, image.height)) {
                    h ^= b;
                    h *= 1099511628211ull;
                }
            }
            EXPECT_EQ(h, digest.value)
                << "format " << digest.format << (asked ? " asked" : " default");
        }
    }
}

} // namespace
