// Time per iteration is in milliseconds.
//
// The readers on 4096x4096 pictures made once at start-up:
//
// - PNG (RGBA) and JPEG (quality 90) into a one-level managed texture of
//   the file's own format (A8R8G8B8, X8R8G8B8) with
//   TxCreateTextureFromFileInMemoryEx, against decoding the same bytes with
//   bare libpng (png_image_finish_read, BGRA) and bare libjpeg (BGRX) into a
//   buffer used again and again, run after every iteration in the same
//   process. x_bare is the ratio of the two. The creation writes two buffers
//   of fresh memory (the decoded pixels and the texture), whose first touch
//   the bare decoder does not pay: first_touch_ms is one such 64 MiB write
//   measured beside each iteration, and x_bare_warm the ratio with two of
//   them taken off.
// - The same readers alone (ImageFile::Load), for where the time goes.
// - TGA (32-bit, run-length) and PPM (P6) loaded into a system-memory
//   surface (ImageFile::Load, then TxLoadSurfaceFromMemory), against a
//   memcpy of the destination between touched buffers: x_memcpy, and
//   x_memcpy_warm with the first touch of the decoded pixels taken off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_timing.h"
#include "imagefile/image_file.h"
#include "tx/direct3d8.h"
#include "support/image_encoders.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

constexpr UINT kSize = 4096;
constexpr size_t kPixels = size_t(kSize) * kSize;
constexpr size_t kBytes32 = kPixels * 4;

using Bytes = std::vector<uint8_t>;

// Processor time of this thread in milliseconds (page faults included): the
// machine is shared, and waiting for a processor would blur the ratios.
template <typename Work>
double TimeMs(Work work) {
    const double start = txbench::ThreadSeconds();
    work();
    return 1e3 * (txbench::ThreadSeconds() - start);
}

// A photograph-like picture: smooth gradients with some texture, so that
// neither PNG's filters nor JPEG's quantisation have it too easy.
Bytes Picture(int components) {
    Bytes samples = txtest::GradientSamples(kSize, kSize, components);
    uint32_t state = 12345;
    for (uint8_t& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = uint8_t(s + ((state >> 24) & 7));
    }
    return samples;
}

const Bytes& PngFile() {
    static const Bytes file = [] {
        txtest::PngSpec spec;
        spec.width = spec.height = kSize;
        spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        const Bytes samples = Picture(4);
        spec.samples.assign(samples.begin(), samples.end());
        return txtest::EncodePng(spec);
    }();
    return file;
}

const Bytes& JpegFile() {
    static const Bytes file = [] {
        txtest::JpegSpec spec;
        spec.width = spec.height = kSize;
        spec.samples = Picture(3);
        spec.quality = 90;
        return txtest::EncodeJpeg(spec);
    }();
    return file;
}

// Rows of alternating runs of 16 equal pixels and 16 literal pixels.
const Bytes& TgaFile() {
    static const Bytes file = [] {
        Bytes out(18, 0);
        out[2] = 10; // true colour, run-length
        out[12] = out[14] = uint8_t(kSize & 0xFF);
        out[13] = out[15] = uint8_t(kSize >> 8);
        out[16] = 32;
        out[17] = 0x28; // top-down, 8 alpha bits
        const Bytes noise = Picture(4);
        size_t next = 0;
        for (UINT y = 0; y < kSize; ++y) {
            for (UINT x = 0; x < kSize; x += 32) {
                out.push_back(0x80 | 15);
                out.insert(out.end(), noise.begin() + next, noise.begin() + next + 4);
                out.push_back(15);
                out.insert(out.end(), noise.begin() + next + 64, noise.begin() + next + 128);
                next += 128;
            }
        }
        return out;
    }();
    return file;
}

const Bytes& PpmFile() {
    static const Bytes file = [] {
        const std::string header =
            "P6\n" + std::to_string(kSize) + " " + std::to_string(kSize) + "\n255\n";
        Bytes out(header.begin(), header.end());
        const Bytes samples = Picture(3);
        out.insert(out.end(), samples.begin(), samples.end());
        return out;
    }();
    return file;
}

// ---------------------------------------------------------------------------
// The bare decoders, into a buffer that stays.
// ---------------------------------------------------------------------------

bool BarePng(const Bytes& file, BYTE* out) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    image.format = PNG_FORMAT_BGRA;
    const bool ok = png_image_finish_read(&image, nullptr, out, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

struct BareJpegState {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
};

bool BareJpeg(const Bytes& file, BYTE* out) {
    BareJpegState s = {};
    s.info.err = jpeg_std_error(&s.errors);
    jpeg_create_decompress(&s.info);
    jpeg_mem_src(&s.info, file.data(), file.size());
    jpeg_read_header(&s.info, TRUE);
    s.info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&s.info);
    const size_t pitch = size_t(s.info.output_width) * 4;
    while (s.info.output_scanline < s.info.output_height) {
        JSAMPROW rows[4];
        for (size_t i = 0; i < 4; ++i)
            rows[i] = out + std::min<size_t>(s.info.output_scanline + i, s.info.output_height - 1) *
                                pitch;
        jpeg_read_scanlines(&s.info, rows, 4);
    }
    jpeg_finish_decompress(&s.info);
    jpeg_destroy_decompress(&s.info);
    return true;
}

// Allocating 64 MiB and writing it once: the first touch of fresh pages.
double FirstTouchMs() {
    return TimeMs([] {
        std::unique_ptr<BYTE[]> fresh(new BYTE[kBytes32]);
        std::memset(fresh.get(), 0x5A, kBytes32);
        benchmark::DoNotOptimize(fresh.get());
        benchmark::ClobberMemory();
    });
}

// ---------------------------------------------------------------------------
// Texture creation against the bare decoder.
// ---------------------------------------------------------------------------

struct Format {
    const char* name;
    const Bytes& (*file)();
    bool (*bare)(const Bytes&, BYTE*);
    D3DFORMAT textureFormat;
};

const Format kFormats[] = {
    {"PNG RGBA", PngFile, BarePng, D3DFMT_A8R8G8B8},
    {"JPEG quality 90", JpegFile, BareJpeg, D3DFMT_X8R8G8B8},
};

void BM_TextureFromFile(benchmark::State& state) {
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    txbench::OffscreenDevice d;
    const Bytes& file = f.file();
    std::vector<BYTE> buffer(kBytes32, 1);
    if (!d.device || file.empty() || !f.bare(file, buffer.data())) {
        state.SkipWithError("set-up failed");
        return;
    }
    double oursMs = 0, bareMs = 0, touchMs = 0;
    for (auto _ : state) {
        HRESULT hr = S_OK;
        oursMs += TimeMs([&] {
            IDirect3DTexture8* texture = nullptr;
            hr = TxCreateTextureFromFileInMemoryEx(d.device, file.data(), UINT(file.size()),
                                                   TX_DEFAULT, TX_DEFAULT, 1, 0, f.textureFormat,
                                                   D3DPOOL_MANAGED, TX_DEFAULT, TX_DEFAULT, 0,
                                                   nullptr, nullptr, &texture);
            if (texture) texture->Release();
        });
        state.PauseTiming();
        bareMs += TimeMs([&] { f.bare(file, buffer.data()); });
        touchMs += FirstTouchMs();
        state.ResumeTiming();
        if (FAILED(hr)) {
            state.SkipWithError("creation failed");
            return;
        }
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bareMs / n;
    state.counters["first_touch_ms"] = touchMs / n;
    state.counters["x_bare"] = oursMs / bareMs;
    state.counters["x_bare_warm"] = (oursMs - 2 * touchMs) / bareMs;
}

// The reader alone, into a new image each time.
void BM_ReaderAlone(benchmark::State& state) {
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    const Bytes& file = f.file();
    for (auto _ : state) {
        ImageFile image;
        if (FAILED(image.Load(file.data(), UINT(file.size()), nullptr, TRUE))) {
            state.SkipWithError("load failed");
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// TGA and PPM into a system-memory surface, against memcpy.
// ---------------------------------------------------------------------------

void BM_SurfaceFromFile(benchmark::State& state) {
    const bool tga = state.range(0) == 0;
    state.SetLabel(tga ? "TGA 32-bit run-length" : "PPM P6");
    const Bytes& file = tga ? TgaFile() : PpmFile();
    txbench::OffscreenDevice d;
    IDirect3DSurface8* surface = nullptr;
    if (!d.device || FAILED(d.device->CreateImageSurface(
                         kSize, kSize, tga ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, &surface))) {
        state.SkipWithError("set-up failed");
        return;
    }
    const double memcpyMs = 1e3 * txbench::MemcpySeconds(kBytes32, false);
    const RECT rect = {0, 0, LONG(kSize), LONG(kSize)};
    double oursMs = 0, touchMs = 0, decodeMs = 0;
    for (auto _ : state) {
        HRESULT hr = S_OK;
        oursMs += TimeMs([&] {
            ImageFile image;
            decodeMs +=
                TimeMs([&] { hr = image.Load(file.data(), UINT(file.size()), nullptr, TRUE); });
            if (SUCCEEDED(hr))
                hr = TxLoadSurfaceFromMemory(surface, nullptr, nullptr, image.pixels, image.format,
                                             image.rowPitch, nullptr, &rect, TX_DEFAULT, 0);
        });
        state.PauseTiming();
        touchMs += FirstTouchMs();
        state.ResumeTiming();
        if (FAILED(hr)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    surface->Release();
    const double n = double(state.iterations());
    state.counters["memcpy_ms"] = memcpyMs;
    state.counters["decode_ms"] = decodeMs / n;
    state.counters["first_touch_ms"] = touchMs / n;
    state.counters["x_memcpy"] = oursMs / n / memcpyMs;
    state.counters["x_memcpy_warm"] = (oursMs - touchMs) / n / memcpyMs;
}

} // namespace

BENCHMARK(BM_TextureFromFile)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderAlone)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceFromFile)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
