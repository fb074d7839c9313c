// DXT compression and decompression: the library's levels beside the open
// encoders packaged by Debian, quality and speed measured in one run.
//
// Pictures: the 24 pictures of the Kodak suite (../shared/corpus/kodak),
// and an alpha set of 8 pictures of 768 x 512 whose alpha is the luminance
// of another Kodak picture (kAlphaPairs; luminance round(0.299 r + 0.587 g +
// 0.114 b)).
//
// Encoders: libtx at each level (TxSetCompressionOptions) through
// TxLoadSurfaceFromMemory from A8R8G8B8 memory into a level of a managed
// texture; stb_dxt (libstb-dev) in its normal and high-quality modes, and
// squish (libsquish-dev, when it is installed) with its range fit and its
// cluster fit and uniform channel weights, both block by block on one thread.
//
// Quality, printed before the benchmarks: every encoder's blocks decoded by
// two decoders. "hw" is the decoder of current hardware: endpoints expanded
// by bit replication, the steps between them interpolated exactly (no
// rounding), DXT2 to DXT5 colour always in four-colour mode. "libtx" is the
// library's own block decoder, rounded to 8 bits. PSNR = 10 log10(255^2 /
// MSE), with MSE over R, G and B (or over alpha for the alpha set) of each
// picture, and the figure is the mean of the pictures' PSNR.
//
// Speed, printed in the same table: processor time of one thread for the
// whole suite (the best of TX_BENCH_REPEATS runs, 3 by default), as
// megapixels per second and as a ratio to stb_dxt's normal mode in the
// same run. The goals of the levels are checked against these figures at
// the end of the table. TX_BENCH_TABLE=0 leaves the table out;
// TX_BENCH_ONLY=<part of a name> measures only those encoders and stb_dxt.
//
// A second table gives BC4 (red) and BC5 (red, green) of the Kodak suite by
// the library at every level (through the blit engine, as a save makes
// them) and by squish (kBc4, kBc5): PSNR of those channels decoded by the
// library, megapixels per second and the ratio to squish in the same run.
//
// The Google Benchmark entries that follow time the same compression again
// (BM_Compress for the library's levels, BM_Peer for the others), DXT1
// decompression of a 2048 x 2048 level (BM_Decompress) and BC7 decompression
// of a 2048 x 2048 picture into A8R8G8B8 (BM_Bc7Decompress) against memcpy
// in the same cache state.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#if TX_HAVE_SQUISH
#include <squish.h>
#endif

#include "bench_support.h"
#include "bench_timing.h"
#include "blit/blitter.h"
#include "codec/bc_blocks.h"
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
    std::vector<BYTE> rgba; // for stb_dxt and squish
};

bool ReadPng(const std::string& name, Picture* p) {
    const std::string path = std::string(TX_SOURCE_CORPUS_DIR) + "/kodak/" + name;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    p->name = name;
    p->width = image.width;
    p->height = image.height;
    p->bgra.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p->bgra.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    p->rgba = p->bgra;
    for (size_t j = 0; j < p->rgba.size(); j += 4)
        std::swap(p->rgba[j], p->rgba[j + 2]);
    return true;
}

std::string KodakName(int i) {
    char name[32];
    std::snprintf(name, sizeof(name), "kodim%02d.png", i);
    return name;
}

const std::vector<Picture>& Kodak() {
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> all;
        for (int i = 1; i <= 24; ++i) {
            Picture p;
            if (ReadPng(KodakName(i), &p)) all.push_back(std::move(p));
        }
        return all;
    }();
    return pictures;
}

// Colour picture, alpha picture: landscape pictures (768 x 512) only.
constexpr int kAlphaPairs[8][2] = {{1, 13}, {2, 14}, {3, 15}, {5, 16},
                                   {6, 20}, {7, 21}, {8, 22}, {11, 23}};

const std::vector<Picture>& AlphaSet() {
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> all;
        for (const auto& pair : kAlphaPairs) {
            Picture color, alpha;
            if (!ReadPng(KodakName(pair[0]), &color) || !ReadPng(KodakName(pair[1]), &alpha) ||
                color.width != alpha.width || color.height != alpha.height)
                continue;
            for (size_t j = 0; j < color.rgba.size(); j += 4) {
                const BYTE* s = &alpha.rgba[j];
                const BYTE y = BYTE(std::floor(0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2] + 0.5));
                color.rgba[j + 3] = y;
                color.bgra[j + 3] = y;
            }
            color.name += "+" + alpha.name.substr(5, 2);
            all.push_back(std::move(color));
        }
        return all;
    }();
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
    LibraryCompressor(D3DFORMAT format, TxCompressionLevel level, DWORD flags = 0)
        : format_(format), level_(level), flags_(flags) {}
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
        const TxCompressionOptions options = {level_, {1.0f, 1.0f, 1.0f}, flags_};
        TxSetCompressionOptions(&options);
        const RECT rect = {0, 0, LONG(p.width), LONG(p.height)};
        const HRESULT hr =
            TxLoadSurfaceFromMemory(surface_, nullptr, nullptr, p.bgra.data(), D3DFMT_A8R8G8B8,
                                    p.width * 4, nullptr, &rect, TX_FILTER_NONE, 0);
        TxSetCompressionOptions(nullptr);
        return SUCCEEDED(hr);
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
    TxCompressionLevel level_;
    DWORD flags_;
    txbench::OffscreenDevice device_;
    IDirect3DTexture8* texture_ = nullptr;
    IDirect3DSurface8* surface_ = nullptr;
    UINT width_ = 0, height_ = 0;
};

// A peer's compression of a picture, block by block from RGBA pixels.
using BlockFunction = std::function<void(BYTE* out, const BYTE* rgba)>;

void PeerCompress(const Picture& p, D3DFORMAT format, const BlockFunction& block, BYTE* out) {
    const size_t blockBytes = BlockBytes(format);
    unsigned char pixels[64];
    for (UINT by = 0; by < p.height; by += 4) {
        for (UINT bx = 0; bx < p.width; bx += 4) {
            for (int y = 0; y < 4; ++y)
                std::memcpy(pixels + 16 * y, p.rgba.data() + (size_t(by + y) * p.width + bx) * 4,
                            16);
            block(out, pixels);
            out += blockBytes;
        }
    }
}

BlockFunction StbBlock(D3DFORMAT format, int mode) {
    const int alpha = format == D3DFMT_DXT5 ? 1 : 0;
    return [alpha, mode](BYTE* out, const BYTE* rgba) {
        stb_compress_dxt_block(out, rgba, alpha, mode);
    };
}

#if TX_HAVE_SQUISH
BlockFunction SquishBlock(D3DFORMAT format, int fit) {
    const int flags = (format == D3DFMT_DXT5 ? squish::kDxt5 : squish::kDxt1) | fit;
    return [flags](BYTE* out, const BYTE* rgba) { squish::Compress(rgba, out, flags); };
}
#endif

// An encoder of the table: a name, and how it compresses a picture.
struct Encoder {
    std::string name;
    TxCompressionLevel level; // for the library's
    bool library;
    std::function<BlockFunction(D3DFORMAT)> peer;
    DWORD flags = 0; // for the library's
};

const std::vector<Encoder>& Encoders() {
    static const std::vector<Encoder> encoders = [] {
        std::vector<Encoder> all = {
            {"libtx legacy", TX_COMPRESSION_LEGACY, true, nullptr},
            {"libtx fast", TX_COMPRESSION_FAST, true, nullptr},
            {"libtx high", TX_COMPRESSION_HIGH, true, nullptr},
            {"libtx max", TX_COMPRESSION_MAX, true, nullptr},
            {"stb_dxt normal", TX_COMPRESSION_LEGACY, false,
             [](D3DFORMAT f) { return StbBlock(f, STB_DXT_NORMAL); }},
            {"stb_dxt highqual", TX_COMPRESSION_LEGACY, false,
             [](D3DFORMAT f) { return StbBlock(f, STB_DXT_HIGHQUAL); }},
        };
        all.push_back(
            {"libtx max +black", TX_COMPRESSION_MAX, true, nullptr, TX_COMPRESSION_DXT1_BLACK});
#if TX_HAVE_SQUISH
        all.push_back({"squish range fit", TX_COMPRESSION_LEGACY, false,
                       [](D3DFORMAT f) { return SquishBlock(f, squish::kColourRangeFit); }});
        all.push_back({"squish cluster fit", TX_COMPRESSION_LEGACY, false,
                       [](D3DFORMAT f) { return SquishBlock(f, squish::kColourClusterFit); }});
#endif
        return all;
    }();
    return encoders;
}

constexpr size_t kStbNormal = 4; // its row in Encoders(), the speed baseline

// Compresses every picture of `set`; false when the library fails.
bool CompressSet(const Encoder& e, D3DFORMAT format, const std::vector<Picture>& set,
                 std::vector<Blocks>* out) {
    out->resize(set.size());
    if (e.library) {
        LibraryCompressor library(format, e.level, e.flags);
        for (size_t i = 0; i < set.size(); ++i) {
            if (!library.Compress(set[i])) return false;
            (*out)[i] = library.Read();
        }
        return true;
    }
    const BlockFunction block = e.peer(format);
    for (size_t i = 0; i < set.size(); ++i) {
        (*out)[i].resize(size_t(set[i].width / 4) * (set[i].height / 4) * BlockBytes(format));
        PeerCompress(set[i], format, block, (*out)[i].data());
    }
    return true;
}

// The hardware decoder's 16 pixels (r, g, b, a as exact values in 0..255).
void DecodeLikeHardware(const BYTE* block, D3DFORMAT format, double out[16][4]) {
    const BYTE* color = format == D3DFMT_DXT1 ? block : block + 8;
    const unsigned c0 = color[0] | (color[1] << 8), c1 = color[2] | (color[3] << 8);
    auto expand = [](unsigned c, double* rgb) {
        const unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
        rgb[0] = double((r << 3) | (r >> 2));
        rgb[1] = double((g << 2) | (g >> 4));
        rgb[2] = double((b << 3) | (b >> 2));
    };
    double p[4][4];
    expand(c0, p[0]);
    expand(c1, p[1]);
    const bool four = format != D3DFMT_DXT1 || c0 > c1;
    for (int c = 0; c < 3; ++c) {
        if (four) {
            p[2][c] = (2 * p[0][c] + p[1][c]) / 3;
            p[3][c] = (p[0][c] + 2 * p[1][c]) / 3;
        } else {
            p[2][c] = (p[0][c] + p[1][c]) / 2;
            p[3][c] = 0;
        }
    }
    for (int k = 0; k < 4; ++k)
        p[k][3] = (!four && k == 3) ? 0 : 255;
    const uint32_t indices =
        color[4] | (color[5] << 8) | (color[6] << 16) | (uint32_t(color[7]) << 24);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            out[i][c] = p[(indices >> (2 * i)) & 3][c];
    if (format != D3DFMT_DXT5) return;
    const double a0 = block[0], a1 = block[1];
    double values[8] = {a0, a1};
    for (int k = 2; k < 8; ++k) {
        if (a0 > a1)
            values[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
        else
            values[k] = k < 6 ? ((6 - k) * a0 + (k - 1) * a1) / 5 : (k == 6 ? 0 : 255);
    }
    uint64_t bits = 0;
    for (int b = 0; b < 6; ++b)
        bits |= uint64_t(block[2 + b]) << (8 * b);
    for (int i = 0; i < 16; ++i)
        out[i][3] = values[(bits >> (3 * i)) & 7];
}

// The library decoder's 16 pixels, rounded to 8 bits.
void DecodeLikeLibrary(const BYTE* block, D3DFORMAT format, double out[16][4]) {
    ColorF decoded[16];
    FindDxtFormat(format)->decodeBlock(decoded, block);
    for (int i = 0; i < 16; ++i) {
        const float c[4] = {decoded[i].r, decoded[i].g, decoded[i].b, decoded[i].a};
        for (int k = 0; k < 4; ++k)
            out[i][k] = std::floor(double(c[k]) * 255.0 + 0.5);
    }
}

// PSNR of one picture over R, G, B (alpha: over A).
double Psnr(const Picture& p, D3DFORMAT format, const Blocks& blocks, bool hardware, bool alpha) {
    const size_t blockBytes = BlockBytes(format);
    double sum = 0;
    size_t at = 0;
    for (UINT by = 0; by < p.height; by += 4) {
        for (UINT bx = 0; bx < p.width; bx += 4, at += blockBytes) {
            double decoded[16][4];
            if (hardware)
                DecodeLikeHardware(blocks.data() + at, format, decoded);
            else
                DecodeLikeLibrary(blocks.data() + at, format, decoded);
            for (int i = 0; i < 16; ++i) {
                const BYTE* s = p.rgba.data() + (size_t(by + i / 4) * p.width + bx + i % 4) * 4;
                for (int k = alpha ? 3 : 0; k < (alpha ? 4 : 3); ++k) {
                    const double d = decoded[i][k] - s[k];
                    sum += d * d;
                }
            }
        }
    }
    const double mse = sum / ((alpha ? 1.0 : 3.0) * p.width * p.height);
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

double MeanPsnr(const std::vector<Picture>& set, D3DFORMAT format, const std::vector<Blocks>& b,
                bool hardware, bool alpha) {
    double total = 0;
    for (size_t i = 0; i < set.size(); ++i)
        total += Psnr(set[i], format, b[i], hardware, alpha);
    return total / double(set.size());
}

size_t Pixels(const std::vector<Picture>& set) {
    size_t pixels = 0;
    for (const Picture& p : set)
        pixels += size_t(p.width) * p.height;
    return pixels;
}

struct Point {
    double rgbHw = 0, rgbLib = 0;     // DXT1 on the Kodak suite
    double alphaHw = 0, alphaLib = 0; // DXT5 alpha on the alpha set
    double megapixels = 0;            // DXT1 speed
    bool ok = false;
};

int Repeats() {
    const char* text = std::getenv("TX_BENCH_REPEATS");
    const int n = text ? std::atoi(text) : 3;
    return n < 1 ? 1 : n;
}

Point Measure(const Encoder& e) {
    Point point;
    std::vector<Blocks> blocks;
    double best = 1e30;
    for (int r = 0; r < Repeats(); ++r) {
        const double start = txbench::ThreadSeconds();
        if (!CompressSet(e, D3DFMT_DXT1, Kodak(), &blocks)) return point;
        best = std::min(best, txbench::ThreadSeconds() - start);
    }
    point.megapixels = double(Pixels(Kodak())) / best * 1e-6;
    point.rgbHw = MeanPsnr(Kodak(), D3DFMT_DXT1, blocks, true, false);
    point.rgbLib = MeanPsnr(Kodak(), D3DFMT_DXT1, blocks, false, false);
    if (!CompressSet(e, D3DFMT_DXT5, AlphaSet(), &blocks)) return point;
    point.alphaHw = MeanPsnr(AlphaSet(), D3DFMT_DXT5, blocks, true, true);
    point.alphaLib = MeanPsnr(AlphaSet(), D3DFMT_DXT5, blocks, false, true);
    point.ok = true;
    return point;
}

void Goal(const char* what, bool met) {
    std::printf("  %-62s %s\n", what, met ? "met" : "NOT MET");
}

void PrintTable() {
    const char* table = std::getenv("TX_BENCH_TABLE");
    if (table && std::strcmp(table, "0") == 0) return;
    if (Kodak().empty()) {
        std::printf("The Kodak suite is not in the corpus: no quality table.\n");
        return;
    }
    std::printf("Quality and speed (Kodak suite: DXT1, PSNR over R, G, B; alpha set: DXT5 alpha "
                "PSNR;\none thread, best of %d runs; hw: hardware decoder, libtx: the "
                "library's)\n",
                Repeats());
    std::printf("%-20s %9s %9s %9s %9s %9s %9s\n", "encoder", "RGB hw", "RGB libtx", "A hw",
                "A libtx", "MP/s", "x stb");
    const char* only = std::getenv("TX_BENCH_ONLY");
    std::vector<Point> points;
    for (const Encoder& e : Encoders()) {
        if (only && e.name.find(only) == std::string::npos && &e != &Encoders()[kStbNormal]) {
            points.emplace_back();
            continue;
        }
        points.push_back(Measure(e));
        const Point& p = points.back();
        if (!p.ok) {
            if (!only) std::printf("%-20s failed\n", e.name.c_str());
            continue;
        }
        std::printf("%-20s %9.4f %9.4f %9.4f %9.4f %9.2f", e.name.c_str(), p.rgbHw, p.rgbLib,
                    p.alphaHw, p.alphaLib, p.megapixels);
        if (points.size() > kStbNormal)
            std::printf(" %9.2f", p.megapixels / points[kStbNormal].megapixels);
        std::printf("\n");
        std::fflush(stdout);
    }
    const Point& fast = points[1];
    const Point& high = points[2];
    const Point& max = points[3];
    const double stb = points[kStbNormal].megapixels;
    std::printf("Goals (x stb: the speed of stb_dxt normal in this run, %.2f MP/s; fast %.2fx, "
                "high %.2fx, max %.2fx)\n",
                stb, fast.megapixels / stb, high.megapixels / stb, max.megapixels / stb);
    Goal("fast: RGB >= 36.0 dB at >= 2 x stb_dxt's speed",
         fast.rgbHw >= 36.0 && fast.megapixels >= 2 * stb);
    Goal("high: RGB >= 36.5 dB at >= 10 megapixels a second",
         high.rgbHw >= 36.5 && high.megapixels >= 10.0);
    Goal("max: RGB >= 36.6 dB, at most 10 x slower than high",
         max.rgbHw >= 36.6 && max.megapixels * 10 >= high.megapixels);
    Goal("alpha: fast >= 43.9 dB, high and max >= 44.1 dB",
         fast.alphaHw >= 43.9 && high.alphaHw >= 44.1 && max.alphaHw >= 44.1);
    std::printf("\n");
    std::fflush(stdout);
}

void BM_Compress(benchmark::State& state, TxCompressionLevel level) {
    if (Kodak().empty()) {
        state.SkipWithError("the Kodak suite is not in the corpus");
        return;
    }
    LibraryCompressor library(D3DFMT_DXT1, level);
    for (auto _ : state) {
        for (const Picture& p : Kodak()) {
            if (!library.Compress(p)) {
                state.SkipWithError("compression failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Pixels(Kodak())));
}

void BM_Peer(benchmark::State& state, size_t encoder) {
    if (Kodak().empty() || encoder >= Encoders().size()) {
        state.SkipWithError("the Kodak suite is not in the corpus, or no such peer");
        return;
    }
    std::vector<Blocks> out;
    for (auto _ : state) {
        CompressSet(Encoders()[encoder], D3DFMT_DXT1, Kodak(), &out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Pixels(Kodak())));
}

BENCHMARK_CAPTURE(BM_Compress, DXT1_legacy, TX_COMPRESSION_LEGACY)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, DXT1_fast, TX_COMPRESSION_FAST)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, DXT1_high, TX_COMPRESSION_HIGH)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, DXT1_max, TX_COMPRESSION_MAX)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, DXT1_stb_normal, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, DXT1_stb_highqual, 5)->Unit(benchmark::kMillisecond);
#if TX_HAVE_SQUISH
BENCHMARK_CAPTURE(BM_Peer, DXT1_squish_range, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, DXT1_squish_cluster, 8)->Unit(benchmark::kMillisecond);
#endif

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

// ---------------------------------------------------------------------------
// BC4 and BC5: the channel encoder beside squish's
// ---------------------------------------------------------------------------

// The library's BC4 or BC5 compression of a picture as the save does it: a
// blit from A8R8G8B8 memory into blocks, at the thread's level.
Blocks LibraryChannels(const Picture& p, D3DFORMAT format, TxCompressionLevel level) {
    const UINT blockBytes = format == TXFMT_BC4 ? 8 : 16;
    Blocks blocks(size_t(p.width / 4) * (p.height / 4) * blockBytes);
    PixelBlock source = {};
    source.data = const_cast<BYTE*>(p.bgra.data());
    source.format = D3DFMT_A8R8G8B8;
    source.rowPitch = p.width * 4;
    source.bounds = source.box = D3DBOX{0, 0, p.width, p.height, 0, 1};
    PixelBlock dest = source;
    dest.data = blocks.data();
    dest.format = format;
    dest.rowPitch = p.width / 4 * blockBytes;
    const TxCompressionOptions options = {level, {1.0f, 1.0f, 1.0f}, 0};
    TxSetCompressionOptions(&options);
    Blitter blitter;
    if (FAILED(blitter.Execute(dest, source, TX_FILTER_NONE))) blocks.clear();
    TxSetCompressionOptions(nullptr);
    return blocks;
}

// PSNR of red (BC4) or red and green (BC5) against the picture, the blocks
// decoded by the library's decoder and rounded to 8 bits.
double ChannelPsnr(const Picture& p, D3DFORMAT format, const Blocks& blocks) {
    const bool bc5 = format == TXFMT_BC5;
    const size_t blockBytes = bc5 ? 16 : 8;
    double squared = 0;
    size_t count = 0, b = 0;
    for (UINT by = 0; by < p.height; by += 4)
        for (UINT bx = 0; bx < p.width; bx += 4, ++b) {
            ColorF out[16];
            if (bc5)
                DecodeBc5Block(out, blocks.data() + b * blockBytes);
            else
                DecodeBc4Block(out, blocks.data() + b * blockBytes);
            for (int i = 0; i < 16; ++i) {
                const BYTE* rgba = p.rgba.data() + (size_t(by + i / 4) * p.width + bx + i % 4) * 4;
                const double r = std::floor(out[i].r * 255.0 + 0.5) - rgba[0];
                squared += r * r;
                ++count;
                if (bc5) {
                    const double g = std::floor(out[i].g * 255.0 + 0.5) - rgba[1];
                    squared += g * g;
                    ++count;
                }
            }
        }
    return 10.0 * std::log10(255.0 * 255.0 / std::max(squared / double(count), 1e-12));
}

struct ChannelEncoder {
    const char* name;
    std::function<Blocks(const Picture&, D3DFORMAT)> compress;
};

std::vector<ChannelEncoder> ChannelEncoders() {
    std::vector<ChannelEncoder> all;
    const struct {
        const char* name;
        TxCompressionLevel level;
    } levels[] = {{"libtx legacy", TX_COMPRESSION_LEGACY},
                  {"libtx fast", TX_COMPRESSION_FAST},
                  {"libtx high", TX_COMPRESSION_HIGH},
                  {"libtx max", TX_COMPRESSION_MAX}};
    for (const auto& l : levels) {
        const TxCompressionLevel level = l.level;
        all.push_back({l.name, [level](const Picture& p, D3DFORMAT f) {
                           return LibraryChannels(p, f, level);
                       }});
    }
#if TX_HAVE_SQUISH
    all.push_back({"squish", [](const Picture& p, D3DFORMAT f) {
                       const int flags = f == TXFMT_BC4 ? squish::kBc4 : squish::kBc5;
                       const size_t blockBytes = f == TXFMT_BC4 ? 8 : 16;
                       Blocks blocks(size_t(p.width / 4) * (p.height / 4) * blockBytes);
                       unsigned char pixels[64];
                       BYTE* out = blocks.data();
                       for (UINT by = 0; by < p.height; by += 4)
                           for (UINT bx = 0; bx < p.width; bx += 4, out += blockBytes) {
                               for (int y = 0; y < 4; ++y)
                                   std::memcpy(pixels + 16 * y,
                                               p.rgba.data() + (size_t(by + y) * p.width + bx) * 4,
                                               16);
                               squish::Compress(pixels, out, flags);
                           }
                       return blocks;
                   }});
#endif
    return all;
}

// BC4 (red) and BC5 (red, green) of the Kodak suite by every encoder: mean
// PSNR, and processor time of one thread for the suite as megapixels per
// second and as a ratio to squish's in the same run (best of the repeats).
void PrintChannelTable() {
    const char* table = std::getenv("TX_BENCH_TABLE");
    if (table && std::strcmp(table, "0") == 0) return;
    const std::vector<Picture>& pictures = Kodak();
    if (pictures.empty()) {
        std::printf("BC4/BC5: no Kodak suite at %s/kodak\n", TX_SOURCE_CORPUS_DIR);
        return;
    }
    double megapixels = 0;
    for (const Picture& p : pictures)
        megapixels += double(p.width) * p.height / 1e6;
    const int repeats =
        std::getenv("TX_BENCH_REPEATS") ? std::atoi(std::getenv("TX_BENCH_REPEATS")) : 3;
    for (D3DFORMAT format : {TXFMT_BC4, TXFMT_BC5}) {
        const char* name = format == TXFMT_BC4 ? "BC4 (red)" : "BC5 (red, green)";
        std::printf("\n%s of the Kodak suite (%zu pictures), one thread:\n", name, pictures.size());
        std::printf("  %-14s %10s %10s %12s\n", "encoder", "PSNR dB", "MP/s", "x squish");
        struct Row {
            const char* name;
            double psnr, seconds;
        };
        std::vector<Row> rows;
        for (const ChannelEncoder& encoder : ChannelEncoders()) {
            double best = 1e30, psnr = 0;
            for (int r = 0; r < std::max(repeats, 1); ++r) {
                double seconds = 0, sum = 0;
                for (const Picture& p : pictures) {
                    const double start = txbench::ThreadSeconds();
                    const Blocks blocks = encoder.compress(p, format);
                    seconds += txbench::ThreadSeconds() - start;
                    sum += blocks.empty() ? 0 : ChannelPsnr(p, format, blocks);
                }
                best = std::min(best, seconds);
                psnr = sum / double(pictures.size());
            }
            rows.push_back({encoder.name, psnr, best});
        }
        const double squishSeconds = rows.back().seconds;
        for (const Row& row : rows)
            std::printf("  %-14s %10.3f %10.2f %12.2f\n", row.name, row.psnr,
                        megapixels / row.seconds, squishSeconds / row.seconds);
    }
    std::printf("\n");
}

// ---------------------------------------------------------------------------
// BC7 decompression
// ---------------------------------------------------------------------------

// A 2048 x 2048 picture of BC7 blocks, the eight modes in equal numbers
// (random bits after the mode's), decoded into A8R8G8B8 memory by the blit
// engine, against memcpy of the destination in the same cache state.
void BM_Bc7Decompress(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const size_t blocksAcross = kDecodeSize / 4;
    std::vector<BYTE> blocks(blocksAcross * blocksAcross * 16);
    uint32_t seed = 11;
    for (size_t b = 0; b < blocksAcross * blocksAcross; ++b) {
        for (int i = 0; i < 16; ++i) {
            seed = seed * 1664525u + 1013904223u;
            blocks[b * 16 + i] = BYTE(seed >> 24);
        }
        const unsigned mode = unsigned(b % 8);
        blocks[b * 16] = BYTE((blocks[b * 16] << (mode + 1)) | (1u << mode));
    }
    std::vector<BYTE> pixels(size_t(kDecodeSize) * kDecodeSize * 4, 1); // touched once
    PixelBlock source = {};
    source.data = blocks.data();
    source.format = TXFMT_BC7;
    source.rowPitch = UINT(blocksAcross * 16);
    source.bounds = source.box = D3DBOX{0, 0, kDecodeSize, kDecodeSize, 0, 1};
    PixelBlock dest = source;
    dest.data = pixels.data();
    dest.format = D3DFMT_A8R8G8B8;
    dest.rowPitch = kDecodeSize * 4;
    Blitter blitter;
    double seconds = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            EvictCaches();
            state.ResumeTiming();
        }
        const double start = ThreadSeconds();
        if (FAILED(blitter.Execute(dest, source, TX_FILTER_NONE))) {
            state.SkipWithError("decompression failed");
            break;
        }
        seconds += ThreadSeconds() - start;
    }
    const size_t destBytes = pixels.size();
    state.SetItemsProcessed(int64_t(state.iterations()) * kDecodeSize * kDecodeSize);
    state.counters["x_memcpy"] =
        seconds / double(state.iterations()) / MemcpySeconds(destBytes, cold);
}

BENCHMARK(BM_Bc7Decompress)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PrintTable();
    PrintChannelTable();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
