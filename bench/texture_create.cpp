// Time per iteration is in milliseconds. baseline_ms is the mean time of the
// baseline, run once after every iteration; x_baseline and x_baseline_cpu
// are the iterations' wall and thread CPU time divided by the baseline's.
//
// TxCreateTextureFromFile of a 2048x2048 24-bit BMP file into a managed
// X8R8G8B8 texture with its full mipmap chain, on a windowless device. The
// baseline is what any loader must do at least: read the file and copy the
// top level once (memcpy into memory already touched). The steps of the
// creation are timed on their own to show where the time goes, and the
// allocation of a texture with the first touch of its memory separately.
#include <benchmark/benchmark.h>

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
constexpr size_t kTopBytes = size_t(kSize) * kSize * 4;

std::vector<BYTE> MakeBmp() {
    return txbench::Make24BitBmp(kSize, kSize);
}

// The bitmap as a file in the temporary folder, removed at exit.
const txbench::TempFile& File() {
    static const txbench::TempFile file(".bmp", MakeBmp());
    return file;
}

using Device = txbench::OffscreenDevice;

// Each iteration against reading the whole file plus one memcpy of a top
// level's bytes.
class Comparison : public txbench::Comparison {
public:
    explicit Comparison(benchmark::State& state)
        : txbench::Comparison(
              state, txbench::ReadAndCopy(File().path, 54 + size_t(kSize) * kSize * 3, kTopBytes)) {
    }
};

bool Ready(benchmark::State& state, const Device& d) {
    if (File().written && d.device) return true;
    state.SkipWithError("set-up failed");
    return false;
}

// The whole creation, file to finished texture.
void BM_CreateTextureFromFile(benchmark::State& state) {
    Device d;
    if (!Ready(state, d)) return;
    Comparison comparison(state);
    txbench::TimeCreationFromFile(state, d.device, File().path, comparison);
}

// A texture of the same size and chain created, every level written once
// (first touch of fresh memory) and released.
void BM_AllocateAndTouchTexture(benchmark::State& state) {
    Device d;
    if (!Ready(state, d)) return;
    Comparison comparison(state);
    txbench::TimeAllocateAndTouch(state, d.device, kSize, 0, D3DFMT_X8R8G8B8, comparison);
}

// The steps inside, each on its own: decoding the bitmap (bottom-up rows are
// copied into a new buffer), filling the top level from the decoded pixels
// (a dithered 24- to 32-bit conversion), and filtering the chain below it;
// for comparison the same fill without dithering, which the default filter
// asks for.
void BM_Step(benchmark::State& state) {
    Device d;
    if (!Ready(state, d)) return;
    const std::vector<BYTE> bytes = MakeBmp();
    IDirect3DTexture8* texture = nullptr;
    IDirect3DSurface8* top = nullptr;
    ImageFile image;
    if (FAILED(d.device->CreateTexture(kSize, kSize, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                       &texture)) ||
        FAILED(texture->GetSurfaceLevel(0, &top)) ||
        FAILED(image.Load(bytes.data(), UINT(bytes.size()), nullptr, TRUE))) {
        state.SkipWithError("set-up failed");
        if (top) top->Release();
        if (texture) texture->Release();
        return;
    }
    const RECT rect = {0, 0, LONG(kSize), LONG(kSize)};
    TxLoadSurfaceFromMemory(top, nullptr, nullptr, image.pixels, image.format, image.rowPitch,
                            nullptr, &rect, TX_DEFAULT, 0);
    Comparison comparison(state);
    for (auto _ : state) {
        HRESULT hr = S_OK;
        comparison.Iteration([&] {
            switch (state.range(0)) {
            case 0: {
                ImageFile decoded;
                hr = decoded.Load(bytes.data(), UINT(bytes.size()), nullptr, TRUE);
                break;
            }
            case 1:
            case 3:
                hr = TxLoadSurfaceFromMemory(top, nullptr, nullptr, image.pixels, image.format,
                                             image.rowPitch, nullptr, &rect,
                                             state.range(0) == 1 ? TX_DEFAULT : TX_FILTER_NONE, 0);
                break;
            case 2:
                hr = TxFilterTexture(texture, nullptr, 0, TX_DEFAULT);
                break;
            }
        });
        if (FAILED(hr)) {
            state.SkipWithError("step failed");
            break;
        }
    }
    static const char* const kNames[] = {"decode the bitmap", "fill the top level",
                                         "filter the chain",
                                         "fill the top level without dithering"};
    state.SetLabel(kNames[state.range(0)]);
    comparison.Report();
    top->Release();
    texture->Release();
}

} // namespace

BENCHMARK(BM_CreateTextureFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllocateAndTouchTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Step)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
