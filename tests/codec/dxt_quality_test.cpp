// Compression quality on the Kodak suite: what the encoders make of real
// photographs must not get worse. RMSE is taken over R, G and B of every
// pixel in 8-bit levels, after decoding with the library's decoders and
// rounding to 8 bits (the legacy encoder), or as hardware decodes (the
// levels, which fit that decoder); PSNR = 20 log10(255 / RMSE).
// bench/dxt_compress prints the same figures beside stb_dxt's and squish's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "codec/dxt_blocks.h"
#include "codec/dxt_hardware_decode.h"
#include "codec/dxt_levels.h"
#include "codec/pixel_fields.h"
#include "support/png_reference.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// PSNR of the whole picture compressed into `format` at `level`.
double Psnr(const txtest::RgbaImage& image, D3DFORMAT format, DxtLevel level = DxtLevel::Legacy) {
    const DxtFormatRow* row = FindDxtFormat(format);
    DxtLevelOptions options;
    options.level = level;
    const UINT blocksAcross = image.width / 4;
    std::vector<ColorF> pixels(size_t(blocksAcross) * 16);
    std::vector<BYTE> blocks(size_t(blocksAcross) * row->blockBytes);
    double sum = 0;
    for (UINT by = 0; by + 4 <= image.height; by += 4) {
        for (UINT i = 0; i < blocksAcross * 16; ++i) {
            const uint8_t* p = image.Pixel(4 * (i / 16) + i % 4, by + (i % 16) / 4);
            pixels[i] = {p[0] * kUnorm8Factor, p[1] * kUnorm8Factor, p[2] * kUnorm8Factor,
                         p[3] * kUnorm8Factor};
        }
        EncodeDxtBlocksAtLevel(*row, options, blocks.data(), pixels.data(), blocksAcross);
        for (UINT b = 0; b < blocksAcross; ++b) {
            const BYTE* block = blocks.data() + size_t(b) * row->blockBytes;
            ColorF decoded[16];
            row->decodeBlock(decoded, block);
            const codectest::Decoded hardware = codectest::DecodeLikeHardware(format, block);
            for (int i = 0; i < 16; ++i) {
                const uint8_t* p = image.Pixel(4 * b + i % 4, by + i / 4);
                const float c[3] = {decoded[i].r, decoded[i].g, decoded[i].b};
                for (int k = 0; k < 3; ++k) {
                    const double d = level == DxtLevel::Legacy
                                         ? std::floor(c[k] * 255.0 + 0.5) - p[k]
                                         : hardware.p[i][k] - p[k];
                    sum += d * d;
                }
            }
        }
    }
    const double rmse = std::sqrt(sum / (3.0 * (image.width / 4 * 4) * (image.height / 4 * 4)));
    return 20.0 * std::log10(255.0 / rmse);
}

TEST(DxtQuality, KodakSuiteKeepsItsQuality) {
    if (txtest::CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    // Measured when the encoders were written: mean 34.93 dB for both
    // formats (the pictures are opaque), no picture below 30.8 dB.
    double total[2] = {};
    int count = 0;
    for (int i = 1; i <= 24; ++i) {
        txtest::RgbaImage image;
        if (!txtest::ReadKodakPicture(i, &image))
            GTEST_SKIP() << "Kodak picture " << i << " absent";
        const D3DFORMAT formats[2] = {D3DFMT_DXT1, D3DFMT_DXT5};
        for (int f = 0; f < 2; ++f) {
            const double psnr = Psnr(image, formats[f]);
            EXPECT_GT(psnr, 30.8) << "picture " << i << " format " << formats[f];
            total[f] += psnr;
        }
        ++count;
    }
    EXPECT_GT(total[0] / count, 34.92);
    EXPECT_GT(total[1] / count, 34.92);
}

// The fast and high levels on the whole suite (DXT1; mean of the
// pictures' PSNR as hardware decodes): 36.14 and 36.53 dB when they were
// written, against 34.92 of the legacy encoder.
TEST(DxtQuality, KodakSuiteAtTheLevels) {
    const struct {
        DxtLevel level;
        double floor;
    } levels[] = {{DxtLevel::Fast, 36.1}, {DxtLevel::High, 36.5}};
    for (const auto& l : levels) {
        double total = 0;
        int count = 0;
        for (int i = 1; i <= 24; ++i) {
            txtest::RgbaImage image;
            if (!txtest::ReadKodakPicture(i, &image))
                GTEST_SKIP() << "Kodak picture " << i << " absent";
            total += Psnr(image, D3DFMT_DXT1, l.level);
            ++count;
        }
        EXPECT_GT(total / count, l.floor) << "level " << int(l.level);
    }
}

} // namespace
