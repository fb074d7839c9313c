// The Python module beside the C++ load of the same file, in one run, round
// by round: a 4096 x 4096 RGBA picture as a PNG file (decoded into pixels of
// the image's own) and as an A8R8G8B8 DDS file (whose pixels the image
// borrows from the file's bytes).
//
// - cxx: the file read into memory and ImageFile::Load, which a C++ program
//   of the library's internals does to have the pixels (timed here);
// - python: libtx.load(path).array() in a Python process started once
//   (bench/python_peer.py on the interpreter the module was built for, with
//   the module of this build), timed there with time.perf_counter: the same
//   read and load, and the pixels copied once into a new numpy array;
// - fresh: the allocation of 64 MiB with one byte written in every page, the
//   first touch of fresh memory that the array costs the Python side beside
//   the work the C++ side does too.
//
// x_cxx is the Python round's median over the C++ round's (the issue's
// target: at most 1.3 for the PNG); x_cxx_warm takes the fresh memory's
// first touch off the Python side.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_baseline.h"
#include "imagefile/image_file.h"
#include "python_rounds.h"
#include "support/image_encoders.h"

namespace {

using txbench::TempFile;

constexpr UINT kSize = 4096;

double TimeMs(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The Python process, with the module's build folder on its path.
txbench::PythonRounds& ThePeer() {
    static txbench::PythonRounds peer(TX_PYTHON_EXECUTABLE,
                                      std::string(TX_BENCH_SOURCE_DIR) + "/python_peer.py",
                                      TX_PYTHON_MODULE_DIR);
    return peer;
}

// A photograph-like RGBA picture: gradients with some noise.
std::vector<uint16_t> Samples() {
    const txtest::Bytes gradient = txtest::GradientSamples(kSize, kSize, 4);
    std::vector<uint16_t> samples(gradient.begin(), gradient.end());
    uint32_t state = 12345;
    for (uint16_t& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = uint16_t((s + ((state >> 24) & 7)) & 0xFF);
    }
    return samples;
}

std::vector<BYTE> PngFile() {
    txtest::PngSpec spec;
    spec.width = spec.height = kSize;
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    spec.samples = Samples();
    return txtest::EncodePng(spec);
}

// The same picture as the DDS file of an A8R8G8B8 image, which the library
// writes itself.
std::vector<BYTE> DdsFile() {
    const std::vector<uint16_t> rgba = Samples();
    std::vector<BYTE> bgra(rgba.size());
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = BYTE(rgba[i + 2]);
        bgra[i + 1] = BYTE(rgba[i + 1]);
        bgra[i + 2] = BYTE(rgba[i]);
        bgra[i + 3] = BYTE(rgba[i + 3]);
    }
    txlib::ImageFile image;
    image.format = D3DFMT_A8R8G8B8;
    image.pixels = bgra.data();
    image.width = image.height = kSize;
    image.depth = 1;
    image.box = D3DBOX{0, 0, kSize, kSize, 0, 1};
    image.rowPitch = kSize * 4;
    std::vector<BYTE> file;
    if (FAILED(image.SaveToMemory(TX_IFF_DDS, &file))) file.clear();
    return file;
}

std::vector<BYTE> ReadFile(const std::string& path) {
    std::vector<BYTE> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

// 64 MiB of fresh memory, one byte written in every page.
void FirstTouch() {
    const size_t bytes = size_t(kSize) * kSize * 4;
    auto* memory = static_cast<volatile BYTE*>(std::malloc(bytes));
    if (!memory) return;
    for (size_t at = 0; at < bytes; at += 4096)
        memory[at] = 1;
    std::free(const_cast<BYTE*>(memory));
}

void LoadBeside(benchmark::State& state, const std::vector<BYTE>& file, const char* suffix) {
    const TempFile temp(suffix, file);
    if (file.empty() || !temp.written) {
        state.SkipWithError("the file could not be made");
        return;
    }
    std::vector<double> cxx, python, fresh;
    for (auto _ : state) {
        HRESULT hr = E_FAIL;
        const double ms = TimeMs([&] {
            const std::vector<BYTE> bytes = ReadFile(temp.path);
            txlib::ImageFile image;
            hr = image.Load(bytes.data(), UINT(bytes.size()), nullptr, TRUE);
            benchmark::DoNotOptimize(image.pixels);
        });
        if (FAILED(hr)) {
            state.SkipWithError("the C++ load failed");
            return;
        }
        state.SetIterationTime(ms / 1000);
        cxx.push_back(ms);
        fresh.push_back(TimeMs(FirstTouch));
        const double round = ThePeer().Round("load " + temp.path);
        if (round < 0) {
            state.SkipWithError("the Python peer failed (is the module built?)");
            return;
        }
        python.push_back(round);
    }
    const double ours = txbench::Median(cxx), theirs = txbench::Median(python),
                 touch = txbench::Median(fresh);
    state.counters["cxx_ms"] = ours;
    state.counters["python_ms"] = theirs;
    state.counters["fresh_ms"] = touch;
    if (ours > 0) {
        state.counters["x_cxx"] = theirs / ours;
        state.counters["x_cxx_warm"] = (theirs - touch) / ours;
    }
}

void BM_LoadRgbaPng(benchmark::State& state) {
    static const std::vector<BYTE> file = PngFile();
    LoadBeside(state, file, ".png");
}
BENCHMARK(BM_LoadRgbaPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_LoadRgbaDds(benchmark::State& state) {
    static const std::vector<BYTE> file = DdsFile();
    LoadBeside(state, file, ".dds");
}
BENCHMARK(BM_LoadRgbaDds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

BENCHMARK_MAIN();
