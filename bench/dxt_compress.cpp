// DXT compression and decompression.
//
// BM_Compress: the 24 pictures of the Kodak suite (768 x 512, from
// ../shared/corpus/kodak) compressed to DXT1 or DXT5 through
// TxLoadSurfaceFromMemory from A8R8G8B8 memory into a level of a managed
// texture, in megapixels per second (items are pixels). BM_StbDxt compresses
// the same pixels with stb_dxt (stb_compress_dxt_block, in its normal and
// its high-quality mode), block by block from RGBA memory, as a peer. The
// Translucent entries compress the same pictures to DXT5 with alpha taken
// from green.
//
// Quality, printed before the benchmarks and attached to each entry as
// counters: both results decoded by the library's block decoders and rounded
// to 8 bits, then RMSE = sqrt(sum of squared differences over every pixel
// and the three channels R, G, B / (3 x pixels)) in 8-bit levels, and
// PSNR = 20 log10(255 / RMSE), per picture and as the mean of the
// pictures' values. DXT5 of pictures without alpha differs from DXT1 only in
// its opaque alpha block and in never using the three-colour mode.
//
// BM_Decompress: a 2048 x 2048 DXT1 texture level loaded into an A8R8G8B8
// surface (TxLoadSurfaceFromSurface, TX_FILTER_NONE: a decode, no filter, no
// dither), against memcpy of the 16 MiB destination in the same run and the
// same cache state (x_memcpy is the ratio of the processor times).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include "bench_support.h"
#include "bench_timing.h"
#include "codec/dxt_blocks.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

struct Picture {
    std::string name;
    UINT width = 0, height = 0;
    std::vector<BYTE> bgra; // A8R8G8B8 in memory
    std::vector<BYTE> rgba; // for stb_dxt
};

std::vector<Picture> LoadKodak() {
    std::vector<Picture> pictures;
    for (int i = 1; i <= 24; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "kodim%02d.png", i);
        const std::string path = std::string(TX_SOURCE_CORPUS_DIR) + "/kodak/" + name;
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) continue;
        image.format = PNG_FORMAT_BGRA;
        Picture p;
        p.name = name;
        p.width = image.width;
        p.height = image.height;
        p.bgra.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, p.bgra.data(), 0, nullptr)) {
            png_image_free(&image);
            continue;
        }
        p.rgba = p.bgra;
        for (size_t j = 0; j < p.rgba.size(); j += 4)
            std::swap(p.rgba[j], p.rgba[j + 2]);
        pictures.push_back(std::move(p));
    }
    return pictures;
}

const std::vector<Picture>& Kodak() {
    static const std::vector<Picture> pictures = LoadKodak();
    return pictures;
}

UINT BlockBytes(D3DFORMAT format) {
    return format == D3DFMT_DXT1 ? 8 : 16;
}

// Blocks of one picture, row after row.
using Blocks = std::vector<BYTE>;

// The library's compression of a picture through a texture level.
class LibraryCompressor {
public:
    explicit LibraryCompressor(D3DFORMAT format) : format_(format) {}
    ~LibraryCompressor() {
        if (surface_) surface_->Release();
        if (texture_) texture_->Release();
    }
    bool Compress(const Picture& p) {
        if (!device_.device) return false;
        if (!texture_ || width_ != p.width || height_ != p.height) {
            if (surface_) surface_->Release();
            if (texture_) texture_->Release();
            surface_ = nullptr;
            texture_ = nullptr;
            if (FAILED(device_.device->CreateTexture(p.width, p.height, 1, 0, format_,
                                                     D3DPOOL_MANAGED, &texture_)) ||
                FAILED(texture_->GetSurfaceLevel(0, &surface_)))
                return false;
            width_ = p.width;
            height_ = p.height;
        }
        const RECT rect = {0, 0, LONG(p.width), LONG(p.height)};
        return SUCCEEDED(TxLoadSurfaceFromMemory(surface_, nullptr, nullptr, p.bgra.data(),
                                                 D3DFMT_A8R8G8B8, p.width * 4, nullptr, &rect,
                                                 TX_FILTER_NONE, 0));
    }
    Blocks Read() const {
        Blocks blocks;
        D3DLOCKED_RECT locked;
        if (FAILED(surface_->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return blocks;
        const size_t rowBytes = size_t(width_ / 4) * BlockBytes(format_);
        for (UINT by = 0; by < height_ / 4; ++by) {
            const BYTE* row = static_cast<const BYTE*>(locked.pBits) + size_t(by) * locked.Pitch;
            blocks.insert(blocks.end(), row, row + rowBytes);
        }
        surface_->UnlockRect();
        return blocks;
    }

private:
    D3DFORMAT format_;
    txbench::OffscreenDevice device_;
    IDirect3DTexture8* texture_ = nullptr;
    IDirect3DSurface8* surface_ = nullptr;
    UINT width_ = 0, height_ = 0;
};

// stb_dxt's compression of a picture, block by block.
void StbCompress(const Picture& p, D3DFORMAT format, int mode, BYTE* out) {
    const bool alpha = format == D3DFMT_DXT5;
    const size_t blockBytes = BlockBytes(format);
    unsigned char block[64];
    for (UINT by = 0; by < p.height; by += 4) {
        for (UINT bx = 0; bx < p.width; bx += 4) {
            for (int y = 0; y < 4; ++y)
                std::memcpy(block + 16 * y, p.rgba.data() + (size_t(by + y) * p.width + bx) * 4,
                            16);
            stb_compress_dxt_block(out, block, alpha ? 1 : 0, mode);
            out += blockBytes;
        }
    }
}

struct Quality {
    double rmse;
    double psnr;
};

// RMSE over R, G and B of the blocks against the picture, in 8-bit levels.
Quality Measure(const Picture& p, D3DFORMAT format, const Blocks& blocks) {
    const DxtFormatRow* row = FindDxtFormat(format);
    const size_t blockBytes = BlockBytes(format);
    double sum = 0;
    size_t at = 0;
    for (UINT by = 0; by < p.height; by += 4) {
        for (UINT bx = 0; bx < p.width; bx += 4, at += blockBytes) {
            ColorF decoded[16];
            row->decodeBlock(decoded, blocks.data() + at);
            for (int i = 0; i < 16; ++i) {
                const BYTE* s = p.rgba.data() + (size_t(by + i / 4) * p.width + bx + i % 4) * 4;
                const float c[3] = {decoded[i].r, decoded[i].g, decoded[i].b};
                for (int k = 0; k < 3; ++k) {
                    const double d = std::floor(c[k] * 255.0 + 0.5) - s[k];
                    sum += d * d;
                }
            }
        }
    }
    const double rmse = std::sqrt(sum / (3.0 * p.width * p.height));
    return {rmse, 20.0 * std::log10(255.0 / rmse)};
}

struct SuiteQuality {
    std::vector<Quality> pictures;
    Quality mean{0, 0};
};

SuiteQuality MeasureSuite(D3DFORMAT format, int stbMode /* -1: the library */) {
    SuiteQuality q;
    LibraryCompressor library(format);
    for (const Picture& p : Kodak()) {
        Blocks blocks;
        if (stbMode < 0) {
            if (!library.Compress(p)) return {};
            blocks = library.Read();
        } else {
            blocks.resize(size_t(p.width / 4) * (p.height / 4) * BlockBytes(format));
            StbCompress(p, format, stbMode, blocks.data());
        }
        q.pictures.push_back(Measure(p, format, blocks));
        q.mean.rmse += q.pictures.back().rmse / double(Kodak().size());
        q.mean.psnr += q.pictures.back().psnr / double(Kodak().size());
    }
    return q;
}

const char* FormatName(D3DFORMAT format) {
    return format == D3DFMT_DXT1 ? "DXT1" : "DXT5";
}

// The quality table, once, and the means for the counters.
struct QualityTable {
    QualityTable() {
        if (Kodak().empty()) return;
        for (int f = 0; f < 2; ++f) {
            const D3DFORMAT format = f == 0 ? D3DFMT_DXT1 : D3DFMT_DXT5;
            library[f] = MeasureSuite(format, -1);
            stbNormal[f] = MeasureSuite(format, STB_DXT_NORMAL);
            stbHigh[f] = MeasureSuite(format, STB_DXT_HIGHQUAL);
            std::printf("%s quality (RMSE over R, G, B in 8-bit levels / PSNR in dB)\n"
                        "picture      libtx            stb_dxt normal   stb_dxt highqual\n",
                        FormatName(format));
            for (size_t i = 0; i < Kodak().size(); ++i)
                std::printf("%-12s %6.3f / %6.3f  %6.3f / %6.3f  %6.3f / %6.3f\n",
                            Kodak()[i].name.c_str(), library[f].pictures[i].rmse,
                            library[f].pictures[i].psnr, stbNormal[f].pictures[i].rmse,
                            stbNormal[f].pictures[i].psnr, stbHigh[f].pictures[i].rmse,
                            stbHigh[f].pictures[i].psnr);
            std::printf("%-12s %6.3f / %6.3f  %6.3f / %6.3f  %6.3f / %6.3f\n\n", "mean",
                        library[f].mean.rmse, library[f].mean.psnr, stbNormal[f].mean.rmse,
                        stbNormal[f].mean.psnr, stbHigh[f].mean.rmse, stbHigh[f].mean.psnr);
        }
        std::fflush(stdout);
    }
    SuiteQuality library[2], stbNormal[2], stbHigh[2];
};

const QualityTable& Table() {
    static const QualityTable table;
    return table;
}

size_t SuitePixels() {
    size_t pixels = 0;
    for (const Picture& p : Kodak())
        pixels += size_t(p.width) * p.height;
    return pixels;
}

void SetQuality(benchmark::State& state, const SuiteQuality& q) {
    state.counters["rmse"] = q.mean.rmse;
    state.counters["psnr"] = q.mean.psnr;
}

void BM_Compress(benchmark::State& state, D3DFORMAT format) {
    if (Kodak().empty()) {
        state.SkipWithError("the Kodak suite is not in the corpus");
        return;
    }
    LibraryCompressor library(format);
    for (auto _ : state) {
        for (const Picture& p : Kodak()) {
            if (!library.Compress(p)) {
                state.SkipWithError("compression failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(SuitePixels()));
    SetQuality(state, Table().library[format == D3DFMT_DXT1 ? 0 : 1]);
}

// The suite with alpha taken from green, so that DXT5 fits alpha endpoints
// in every block (the opaque pictures above take the opaque shortcut).
const std::vector<Picture>& Translucent() {
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> copies = Kodak();
        for (Picture& p : copies) {
            for (size_t j = 0; j < p.bgra.size(); j += 4) {
                p.bgra[j + 3] = p.bgra[j + 1];
                p.rgba[j + 3] = p.rgba[j + 1];
            }
        }
        return copies;
    }();
    return pictures;
}

void BM_CompressTranslucent(benchmark::State& state) {
    if (Kodak().empty()) {
        state.SkipWithError("the Kodak suite is not in the corpus");
        return;
    }
    LibraryCompressor library(D3DFMT_DXT5);
    for (auto _ : state) {
        for (const Picture& p : Translucent()) {
            if (!library.Compress(p)) {
                state.SkipWithError("compression failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(SuitePixels()));
}

void BM_StbDxtTranslucent(benchmark::State& state) {
    if (Kodak().empty()) {
        state.SkipWithError("the Kodak suite is not in the corpus");
        return;
    }
    std::vector<Blocks> out;
    for (const Picture& p : Translucent())
        out.emplace_back(size_t(p.width / 4) * (p.height / 4) * 16);
    for (auto _ : state) {
        for (size_t i = 0; i < Translucent().size(); ++i)
            StbCompress(Translucent()[i], D3DFMT_DXT5, STB_DXT_NORMAL, out[i].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(SuitePixels()));
}

void BM_StbDxt(benchmark::State& state, D3DFORMAT format, int mode) {
    if (Kodak().empty()) {
        state.SkipWithError("the Kodak suite is not in the corpus");
        return;
    }
    std::vector<Blocks> out;
    for (const Picture& p : Kodak())
        out.emplace_back(size_t(p.width / 4) * (p.height / 4) * BlockBytes(format));
    for (auto _ : state) {
        for (size_t i = 0; i < Kodak().size(); ++i)
            StbCompress(Kodak()[i], format, mode, out[i].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(SuitePixels()));
    const int f = format == D3DFMT_DXT1 ? 0 : 1;
    SetQuality(state, mode == STB_DXT_NORMAL ? Table().stbNormal[f] : Table().stbHigh[f]);
}

BENCHMARK_CAPTURE(BM_Compress, DXT1, D3DFMT_DXT1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StbDxt, DXT1_normal, D3DFMT_DXT1, STB_DXT_NORMAL)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StbDxt, DXT1_highqual, D3DFMT_DXT1, STB_DXT_HIGHQUAL)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, DXT5, D3DFMT_DXT5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StbDxt, DXT5_normal, D3DFMT_DXT5, STB_DXT_NORMAL)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StbDxt, DXT5_highqual, D3DFMT_DXT5, STB_DXT_HIGHQUAL)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressTranslucent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbDxtTranslucent)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Decompression
// ---------------------------------------------------------------------------

constexpr UINT kDecodeSize = 2048;

using txbench::EvictCaches;
using txbench::MemcpySeconds;
using txbench::ThreadSeconds;

void BM_Decompress(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    txbench::OffscreenDevice device;
    IDirect3DTexture8* compressed = nullptr;
    IDirect3DSurface8* source = nullptr;
    IDirect3DSurface8* dest = nullptr;
    if (!device.device ||
        FAILED(device.device->CreateTexture(kDecodeSize, kDecodeSize, 1, 0, D3DFMT_DXT1,
                                            D3DPOOL_MANAGED, &compressed)) ||
        FAILED(compressed->GetSurfaceLevel(0, &source)) ||
        FAILED(
            device.device->CreateImageSurface(kDecodeSize, kDecodeSize, D3DFMT_A8R8G8B8, &dest))) {
        state.SkipWithError("no device");
        return;
    }
    // Blocks of every kind: random endpoints and indices, both modes.
    D3DLOCKED_RECT locked;
    source->LockRect(&locked, nullptr, 0);
    uint32_t seed = 7;
    for (UINT y = 0; y < kDecodeSize / 4; ++y) {
        BYTE* row = static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch;
        for (UINT i = 0; i < kDecodeSize / 4 * 8; ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = BYTE(seed >> 24);
        }
    }
    source->UnlockRect();
    // The destination is touched once before timing.
    TxLoadSurfaceFromSurface(dest, nullptr, nullptr, source, nullptr, nullptr, TX_FILTER_NONE, 0);

    double seconds = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            EvictCaches();
            state.ResumeTiming();
        }
        const double start = ThreadSeconds();
        if (FAILED(TxLoadSurfaceFromSurface(dest, nullptr, nullptr, source, nullptr, nullptr,
                                            TX_FILTER_NONE, 0))) {
            state.SkipWithError("decompression failed");
            break;
        }
        seconds += ThreadSeconds() - start;
    }
    const size_t destBytes = size_t(kDecodeSize) * kDecodeSize * 4;
    state.SetItemsProcessed(int64_t(state.iterations()) * kDecodeSize * kDecodeSize);
    state.counters["x_memcpy"] =
        seconds / double(state.iterations()) / MemcpySeconds(destBytes, cold);
    dest->Release();
    source->Release();
    compressed->Release();
}

BENCHMARK(BM_Decompress)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Table();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
