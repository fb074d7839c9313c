// Time per iteration is in milliseconds. baseline_ms is the mean time of the
// baseline, run once after every iteration; x_baseline and x_baseline_cpu
// are the iterations' wall and thread CPU time divided by the baseline's.
//
// TxCreateTextureFromFile of a 2048x2048 DXT5 DDS file with its full chain
// (12 levels, 5.3 MiB of blocks) into a managed DXT5 texture on a windowless
// device. The baseline is what any loader must do at least: read the file
// and copy its pixel data once (memcpy into memory already touched). The
// reader borrows the blocks from the mapped file, and each level goes into
// the texture as one copy of whole blocks; the creation of a texture of that
// size with the first touch of its memory, and the reading of the file alone,
// are timed on their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_baseline.h"
#include "bench/bench_support.h"
#include "imagefile/image_file.h"
#include "tx/direct3d8.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

constexpr UINT kSize = 2048;
constexpr UINT kLevels = 12;
constexpr size_t kHeaderBytes = 128;

// Bytes of the blocks of every level: 16 per 4x4 block, at least one.
size_t ChainBytes() {
    size_t bytes = 0;
    for (UINT level = 0; level < kLevels; ++level) {
        const size_t blocks = (std::max(kSize >> level, 1u) + 3) / 4;
        bytes += blocks * blocks * 16;
    }
    return bytes;
}

std::vector<BYTE> MakeDds() {
    std::vector<BYTE> file(kHeaderBytes + ChainBytes());
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = BYTE(v >> (8 * i));
    };
    file[0] = 'D', file[1] = 'D', file[2] = 'S', file[3] = ' ';
    put32(4, 124);
    put32(8, 0x1007 | 0x20000); // caps, height, width, pixel format, level count
    put32(12, kSize);
    put32(16, kSize);
    put32(28, kLevels);
    put32(76, 32);
    put32(80, 0x4); // FourCC
    put32(84, MAKEFOURCC('D', 'X', 'T', '5'));
    put32(108, 0x401008); // texture, mipmap, complex
    for (size_t i = kHeaderBytes; i < file.size(); ++i)
        file[i] = BYTE(i * 2654435761u >> 13);
    return file;
}

const txbench::TempFile& File() {
    static const txbench::TempFile file(".dds", MakeDds());
    return file;
}

using Device = txbench::OffscreenDevice;

// Each iteration against reading the whole file plus one memcpy of its
// blocks.
class Comparison : public txbench::Comparison {
public:
    explicit Comparison(benchmark::State& state)
        : txbench::Comparison(state, txbench::ReadAndCopy(File().path, kHeaderBytes + ChainBytes(),
                                                          ChainBytes())) {}
};

bool Ready(benchmark::State& state, const Device& d) {
    if (File().written && d.device) return true;
    state.SkipWithError("set-up failed");
    return false;
}

// The whole creation, file to finished texture.
void BM_CreateTextureFromDdsFile(benchmark::State& state) {
    Device d;
    if (!Ready(state, d)) return;
    Comparison comparison(state);
    txbench::TimeCreationFromFile(state, d.device, File().path, comparison);
}

// A managed DXT5 texture of the same size and chain created, every level
// written once (the first touch of fresh memory) and released.
void BM_AllocateAndTouchTexture(benchmark::State& state) {
    Device d;
    if (!Ready(state, d)) return;
    Comparison comparison(state);
    txbench::TimeAllocateAndTouch(state, d.device, kSize, kLevels, D3DFMT_DXT5, comparison);
}

// Reading the file in memory alone: the list of levels, borrowed.
void BM_ReadDds(benchmark::State& state) {
    const std::vector<BYTE> bytes = MakeDds();
    for (auto _ : state) {
        ImageFile image;
        if (FAILED(image.Load(bytes.data(), UINT(bytes.size()), nullptr, TRUE))) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(image.pixels);
    }
}

} // namespace

BENCHMARK(BM_CreateTextureFromDdsFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllocateAndTouchTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDds)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
