// Comparing a piece of work with a baseline on a shared machine: the
// baseline runs once after every iteration, outside the timed region, so
// that both meet the same load. Used by the benchmarks that load files
// against "read the file and copy its pixels once", with the two timings
// they share: the whole creation of a texture from the file, and the
// creation of an empty texture with the first touch of its memory.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_timing.h"
#include "imagefile/tight_layout.h"
#include "tx/direct3d8.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txbench {

// Bytes written to a file in the temporary folder, removed when the object
// goes.
class TempFile {
public:
    TempFile(const std::string& suffix, const std::vector<BYTE>& bytes) {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder && *folder ? folder : "/tmp") + "/tx-bench-" +
               std::to_string(getpid()) + suffix;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            written = std::fclose(f) == 0 && written;
        }
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string path;
    bool written = false;
};

// Wall and thread CPU milliseconds of some work.
struct Times {
    double wallMs = 0;
    double cpuMs = 0;
};

template <typename Work>
Times Measure(Work work) {
    const double cpuStart = ThreadSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    work();
    Times t;
    t.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
            .count();
    t.cpuMs = (ThreadSeconds() - cpuStart) * 1e3;
    return t;
}

// What any loader of a file must do at least: read the whole file into a
// buffer and copy `copyBytes` of pixels once, both into memory touched
// before.
class ReadAndCopy {
public:
    ReadAndCopy(std::string path, size_t fileBytes, size_t copyBytes)
        : path_(std::move(path)), file_(fileBytes + 1, 1), source_(copyBytes, 0x5A),
          dest_(copyBytes, 0xA5) {}

    bool Run() {
        FILE* f = std::fopen(path_.c_str(), "rb");
        if (!f) return false;
        const size_t read = std::fread(file_.data(), 1, file_.size(), f);
        std::fclose(f);
        std::memcpy(dest_.data(), source_.data(), source_.size());
        benchmark::DoNotOptimize(read);
        benchmark::ClobberMemory();
        return read + 1 == file_.size();
    }

private:
    std::string path_;
    std::vector<BYTE> file_, source_, dest_;
};

// Each iteration's work against one run of the baseline right after it.
// Reports baseline_ms (the baseline's mean wall time), x_baseline and
// x_baseline_cpu (the iterations' wall and thread CPU time divided by the
// baseline's).
class Comparison {
public:
    Comparison(benchmark::State& state, ReadAndCopy baseline)
        : state_(state), baseline_(std::move(baseline)) {
        baseline_.Run();
    }

    template <typename Work>
    void Iteration(Work work) {
        const Times t = Measure(work);
        work_.wallMs += t.wallMs;
        work_.cpuMs += t.cpuMs;
        state_.PauseTiming();
        const Times b = Measure([&] { baseline_.Run(); });
        base_.wallMs += b.wallMs;
        base_.cpuMs += b.cpuMs;
        state_.ResumeTiming();
    }

    void Report() {
        const double n = double(state_.iterations());
        if (n == 0 || base_.wallMs <= 0 || base_.cpuMs <= 0) return;
        state_.counters["baseline_ms"] = base_.wallMs / n;
        state_.counters["x_baseline"] = work_.wallMs / base_.wallMs;
        state_.counters["x_baseline_cpu"] = work_.cpuMs / base_.cpuMs;
    }

private:
    benchmark::State& state_;
    ReadAndCopy baseline_;
    Times work_, base_;
};

// TxCreateTextureFromFile of `path` on `device` in every iteration.
inline void TimeCreationFromFile(benchmark::State& state, IDirect3DDevice8* device,
                                 const std::string& path, Comparison& comparison) {
    for (auto _ : state) {
        HRESULT hr = S_OK;
        comparison.Iteration([&] {
            IDirect3DTexture8* texture = nullptr;
            hr = TxCreateTextureFromFile(device, path.c_str(), &texture);
            if (texture) texture->Release();
        });
        if (FAILED(hr)) {
            state.SkipWithError("creation failed");
            break;
        }
    }
    comparison.Report();
}

// A managed texture of `size` x `size` with `levels` levels (0: all) created
// in every iteration, every level written once (the first touch of fresh
// memory) and released.
inline void TimeAllocateAndTouch(benchmark::State& state, IDirect3DDevice8* device, UINT size,
                                 UINT levels, D3DFORMAT format, Comparison& comparison) {
    for (auto _ : state) {
        comparison.Iteration([&] {
            IDirect3DTexture8* texture = nullptr;
            if (FAILED(device->CreateTexture(size, size, levels, 0, format, D3DPOOL_MANAGED,
                                             &texture)))
                return;
            for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
                D3DSURFACE_DESC desc;
                D3DLOCKED_RECT locked;
                if (FAILED(texture->GetLevelDesc(level, &desc)) ||
                    FAILED(texture->LockRect(level, &locked, nullptr, 0)))
                    continue;
                const UINT64 rows = TightLayoutOf(format, desc.Width, desc.Height).rows;
                std::memset(locked.pBits, 0x5A, size_t(locked.Pitch) * rows);
                texture->UnlockRect(level);
            }
            texture->Release();
        });
    }
    comparison.Report();
}

} // namespace txbench
