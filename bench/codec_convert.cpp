// Row conversion throughput of the pixel codecs, as the blit engine drives
// them: DecodeRow of the source into a ColorF row buffer, EncodeRow of that
// buffer into the destination, for every row of a 2048 x 2048 image.
//
// Each conversion runs twice: with the caches evicted before every image
// (argument cold:1), as for an image just read, and repeated over the same
// buffers (cold:0), which for the 24 MiB of a 32-bit source and a 16-bit
// destination stay in the 32 MiB last-level cache. It reports bytes of
// destination per second, and "x_memcpy": its processor time per image over
// the processor time of memcpy of the same number of destination bytes in the
// same cache state, measured in the same run between touched buffers. The
// BM_Memcpy entries give memcpy's own rates, cold (second argument 1) and
// warm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench_timing.h"
#include "blit/blitter.h"
#include "blit/packed_convert.h"
#include "codec/pixel_codec.h"
#include "platform/pixel_layout.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using txbench::EvictCaches;
using txbench::MemcpySeconds;
using txbench::ThreadSeconds;

constexpr UINT kSize = 2048;

UINT BytesPerPixel(D3DFORMAT format) {
    if (const PixelLayout* layout = FindPixelLayout(format)) return layout->bytesPerPixel;
    return D3DIsYuvFormat(format) ? 2 : 1; // P8
}

// A touched image of random bytes (for P8 sources: random indices into a
// random palette).
struct Image {
    explicit Image(D3DFORMAT format) : bytes(size_t(BytesPerPixel(format)) * kSize * kSize) {
        uint32_t state = 12345;
        for (BYTE& b : bytes) {
            state = state * 1664525u + 1013904223u;
            b = BYTE(state >> 24);
        }
        for (int i = 0; i < 256; ++i) {
            palette[i] = {BYTE(i * 37), BYTE(i * 91), BYTE(i * 13), BYTE(255 - i)};
        }
        block.data = bytes.data();
        block.format = format;
        block.rowPitch = BytesPerPixel(format) * kSize;
        block.slicePitch = block.rowPitch * kSize;
        block.bounds = {0, 0, kSize, kSize, 0, 1};
        block.box = block.bounds;
        block.palette = palette;
    }
    std::vector<BYTE> bytes;
    PALETTEENTRY palette[256];
    PixelBlock block{};
};

// Before an image of a cold run: its source and destination leave the caches,
// outside the measured time.
void PrepareImage(benchmark::State& state, bool cold) {
    if (!cold) return;
    state.PauseTiming();
    EvictCaches();
    state.ResumeTiming();
}

// Destination bytes per second, and the processor time per image against
// memcpy of the destination in the same cache state.
void Report(benchmark::State& state, double seconds, size_t destBytes, bool cold) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(destBytes));
    const double perImage = seconds / double(state.iterations());
    state.counters["x_memcpy"] = perImage / MemcpySeconds(destBytes, cold);
}

void BM_Convert(benchmark::State& state, D3DFORMAT sourceFormat, D3DFORMAT destFormat,
                bool dither) {
    const bool cold = state.range(0) != 0;
    Image source(sourceFormat);
    Image dest(destFormat);
    dest.block.dither = dither ? 1 : 0;
    std::unique_ptr<PixelCodec> decoder = CreatePixelCodec(source.block);
    std::unique_ptr<PixelCodec> encoder = CreatePixelCodec(dest.block);
    if (!decoder || !encoder || encoder->PrepareConversion(*decoder) != S_OK) {
        state.SkipWithError("no codec");
        return;
    }
    std::vector<ColorF> row(kSize);

    double seconds = 0;
    for (auto _ : state) {
        PrepareImage(state, cold);
        const double start = ThreadSeconds();
        for (UINT y = 0; y < kSize; ++y) {
            decoder->DecodeRow(y, 0, row.data());
            encoder->EncodeRow(y, 0, row.data());
        }
        benchmark::ClobberMemory();
        seconds += ThreadSeconds() - start;
    }
    Report(state, seconds, dest.bytes.size(), cold);
}

// The same conversion as one transfer through the blit engine
// (Blitter::Execute, which takes it in TryConvert): for pairs of packed
// formats that is the direct packed path, for the others the row loop above.
// The time includes building the codecs and the packed path's tables.
void BM_Blit(benchmark::State& state, D3DFORMAT sourceFormat, D3DFORMAT destFormat, bool dither) {
    const bool cold = state.range(0) != 0;
    Image source(sourceFormat);
    Image dest(destFormat);
    const DWORD filter = TX_FILTER_NONE | (dither ? TX_FILTER_DITHER : 0u);
    Blitter blitter;
    double seconds = 0;
    for (auto _ : state) {
        PrepareImage(state, cold);
        const double start = ThreadSeconds();
        if (FAILED(blitter.Execute(dest.block, source.block, filter))) {
            state.SkipWithError("blit failed");
            return;
        }
        benchmark::ClobberMemory();
        seconds += ThreadSeconds() - start;
    }
    Report(state, seconds, dest.bytes.size(), cold);
}

// Preparing the packed path alone (its tables and the choice of its row
// loop): the fixed cost that every transfer between packed formats pays.
void BM_PackedPrepare(benchmark::State& state, D3DFORMAT sourceFormat, D3DFORMAT destFormat,
                      bool dither) {
    Image source(sourceFormat);
    Image dest(destFormat);
    dest.block.dither = dither ? 1 : 0;
    std::unique_ptr<PixelCodec> decoder = CreatePixelCodec(source.block);
    std::unique_ptr<PixelCodec> encoder = CreatePixelCodec(dest.block);
    if (!decoder || !encoder) {
        state.SkipWithError("no codec");
        return;
    }
    for (auto _ : state) {
        PackedConversion conversion;
        if (!conversion.Prepare(*decoder, *encoder)) {
            state.SkipWithError("not a packed pair");
            return;
        }
        benchmark::DoNotOptimize(conversion);
    }
}

// memcpy of the destination sizes (4, 8 and 16 MiB), from cold caches
// (range 1 = 1) or repeated between the same buffers.
void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0));
    const bool cold = state.range(1) != 0;
    std::vector<BYTE> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            EvictCaches();
            state.ResumeTiming();
        }
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Every conversion from cold caches and warm.
void ColdAndWarm(benchmark::internal::Benchmark* b) {
    b->ArgName("cold")->Arg(1)->Arg(0);
}

} // namespace

BENCHMARK(BM_Memcpy)->ArgsProduct({{kSize * kSize, 2 * kSize* kSize, 4 * kSize* kSize}, {1, 0}});
BENCHMARK_CAPTURE(BM_Convert, A8R8G8B8_to_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Convert, A8R8G8B8_to_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Convert, A8R8G8B8_to_R5G6B5_dither, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, true)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Convert, R8G8B8_to_A8R8G8B8, D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Convert, P8_to_A8R8G8B8, D3DFMT_P8, D3DFMT_A8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Convert, A8R8G8B8_to_L8, D3DFMT_A8R8G8B8, D3DFMT_L8, false)
    ->Apply(ColdAndWarm);
// The palette encoder searches all 256 entries for every pixel.
BENCHMARK_CAPTURE(BM_Convert, A8R8G8B8_to_P8, D3DFMT_A8R8G8B8, D3DFMT_P8, false)
    ->Unit(benchmark::kMillisecond)
    ->Apply(ColdAndWarm);

// The signed, wide-channel and video formats.
BENCHMARK_CAPTURE(BM_Convert, A8R8G8B8_to_V8U8, D3DFMT_A8R8G8B8, D3DFMT_V8U8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Convert, Q8W8V8U8_to_A8R8G8B8, D3DFMT_Q8W8V8U8, D3DFMT_A8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Convert, A16R16G16B16_to_A8R8G8B8, TXFMT_A16R16G16B16, D3DFMT_A8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Convert, YUY2_to_X8R8G8B8, D3DFMT_YUY2, D3DFMT_X8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Convert, X8R8G8B8_to_YUY2, D3DFMT_X8R8G8B8, D3DFMT_YUY2, false)
    ->Apply(ColdAndWarm);

BENCHMARK_CAPTURE(BM_Blit, A8R8G8B8_to_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, A8R8G8B8_to_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, A8R8G8B8_to_R5G6B5_dither, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, true)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, R8G8B8_to_A8R8G8B8, D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, R8G8B8_to_X8R8G8B8_dither, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, true)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, P8_to_A8R8G8B8, D3DFMT_P8, D3DFMT_A8R8G8B8, false)->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, A8R8G8B8_to_L8, D3DFMT_A8R8G8B8, D3DFMT_L8, false)->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, A8R8G8B8_to_V8U8, D3DFMT_A8R8G8B8, D3DFMT_V8U8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, Q8W8V8U8_to_A8R8G8B8, D3DFMT_Q8W8V8U8, D3DFMT_A8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, A16R16G16B16_to_A8R8G8B8, TXFMT_A16R16G16B16, D3DFMT_A8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, YUY2_to_X8R8G8B8, D3DFMT_YUY2, D3DFMT_X8R8G8B8, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_Blit, X8R8G8B8_to_YUY2, D3DFMT_X8R8G8B8, D3DFMT_YUY2, false)
    ->Apply(ColdAndWarm);
BENCHMARK_CAPTURE(BM_PackedPrepare, A8R8G8B8_to_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, false);
BENCHMARK_CAPTURE(BM_PackedPrepare, A8R8G8B8_to_R5G6B5_dither, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5,
                  true);
BENCHMARK_CAPTURE(BM_PackedPrepare, R8G8B8_to_X8R8G8B8_dither, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8,
                  true);
BENCHMARK_CAPTURE(BM_PackedPrepare, A8R8G8B8_to_V8U8, D3DFMT_A8R8G8B8, D3DFMT_V8U8, false);
BENCHMARK_CAPTURE(BM_PackedPrepare, A8R8G8B8_to_V8U8_dither, D3DFMT_A8R8G8B8, D3DFMT_V8U8, true);
BENCHMARK_CAPTURE(BM_PackedPrepare, Q8W8V8U8_to_A8R8G8B8, D3DFMT_Q8W8V8U8, D3DFMT_A8R8G8B8, false);

BENCHMARK_MAIN();
