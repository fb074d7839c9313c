// Helpers of the blit tests: images with a guarded margin, a codec that keeps
// ColorF pixels as they are (so filters can be checked without quantisation),
// and running single strategies.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "blit/blitter.h"
#include "codec/codec_test_util.h"
#include "codec/pixel_codec.h"
#include "support/test_image.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace blittest {

using txtest::kGuard;
using txtest::kGuarded;
using txtest::TestImage;

// A format that no real codec claims: pixels stored as ColorF.
constexpr D3DFORMAT kFloatFormat = static_cast<D3DFORMAT>(MAKEFOURCC('T', 'F', '3', '2'));

// Stores ColorF unchanged, and records which rows were written.
class FloatCodec : public PixelCodec {
public:
    explicit FloatCodec(const PixelBlock& block)
        : PixelCodec(block, 8 * sizeof(ColorF), ChannelType::Unsigned) {}
    void DecodeRow(UINT y, UINT z, ColorF* out) override {
        std::memcpy(out, RowAddress(y, z), sizeof(ColorF) * width);
        ++decodes;
    }
    void EncodeRow(UINT y, UINT z, const ColorF* in) override {
        std::memcpy(RowAddress(y, z), in, sizeof(ColorF) * width);
        encoded.emplace_back(y, z);
    }
    std::vector<std::pair<UINT, UINT>> encoded; // (row, slice) in order
    int decodes = 0;
};

// width x height x depth ColorF pixels, x fastest.
class FloatImage {
public:
    FloatImage(UINT width, UINT height, UINT depth = 1)
        : width_(width), height_(height), pixels_(size_t(width) * height * depth) {
        block_.data = pixels_.data();
        block_.format = kFloatFormat;
        block_.rowPitch = width * sizeof(ColorF);
        block_.slicePitch = block_.rowPitch * height;
        block_.bounds = {0, 0, width, height, 0, depth};
        block_.box = block_.bounds;
    }
    ColorF& at(UINT x, UINT y = 0, UINT z = 0) {
        return pixels_[(size_t(z) * height_ + y) * width_ + x];
    }
    // Every channel of every pixel set to v.
    void Fill(float v) {
        for (ColorF& c : pixels_)
            c = {v, v, v, v};
    }
    std::vector<ColorF>& pixels() { return pixels_; }
    std::unique_ptr<FloatCodec> Codec() { return std::make_unique<FloatCodec>(block_); }
    PixelBlock& block() { return block_; }

private:
    UINT width_, height_;
    std::vector<ColorF> pixels_;
    PixelBlock block_{};
};

// One strategy run on its own, with codecs as Execute would build them. The
// destination codec stays available for inspection.
struct StrategyRun {
    HRESULT result;
    std::unique_ptr<PixelCodec> destCodec;
};

using Strategy = HRESULT (Blitter::*)();

inline StrategyRun RunStrategy(Strategy strategy, std::unique_ptr<PixelCodec> dest,
                               std::unique_ptr<PixelCodec> source, DWORD filter) {
    Blitter blitter;
    blitter.filter = filter;
    blitter.destCodec = std::move(dest);
    blitter.sourceCodec = std::move(source);
    EXPECT_EQ(blitter.destCodec->PrepareConversion(*blitter.sourceCodec), S_OK);
    StrategyRun run;
    run.result = (blitter.*strategy)();
    run.destCodec = std::move(blitter.destCodec);
    return run;
}

// The same with the library's codecs for two blocks (dither set from the
// filter word as Execute does).
inline HRESULT RunStrategy(Strategy strategy, PixelBlock& dest, const PixelBlock& source,
                           DWORD filter) {
    dest.dither = filter & TX_FILTER_DITHER;
    auto destCodec = CreatePixelCodec(dest);
    auto sourceCodec = CreatePixelCodec(source);
    EXPECT_NE(destCodec, nullptr);
    EXPECT_NE(sourceCodec, nullptr);
    if (!destCodec || !sourceCodec) return E_FAIL;
    return RunStrategy(strategy, std::move(destCodec), std::move(sourceCodec), filter).result;
}

using codectest::Random;
using codectest::SameColor;

inline void FillRandom(TestImage& image, uint32_t seed) {
    Random random(seed);
    for (UINT z = 0; z < image.depth(); ++z)
        for (UINT y = 0; y < image.height(); ++y)
            for (UINT x = 0; x < image.width(); ++x) {
                image.Set(x, y, z, random.Next());
                // Pixels of more than four bytes: the rest of them.
                for (UINT b = 4; b < image.bytesPerPixel(); ++b)
                    image.PixelAddress(x, y, z)[b] = BYTE(random.Next());
            }
}

} // namespace blittest
