// The library beside its peers on the same work, in one run, round by round:
// each iteration runs the library's round and then every peer's round on the
// same input, so that all meet the same load, and the entries report the
// median of each side's rounds and their ratios (x_<peer> = peer's median
// over the library's; above 1 the library is faster).
//
// - Palette: a 2048 x 2048 A8R8G8B8 photo into P8 with a given 256-entry
//   palette (the blit engine, no dither), beside Pillow's
//   quantize(palette=..., dither=NONE), which is approximate, and beside the
//   library's full search over all 256 entries (the same transfer row by
//   row, blocks too small for the cell search; 3 rounds), whose bytes it
//   must equal.
// - JPEG: a 4096 x 4096 quality-90 file into a one-level texture
//   (TxCreateTextureFromFileInMemoryEx), beside bare libjpeg-turbo decoding
//   into BGRX memory already touched and Pillow's Image.open().load();
//   fresh_ms is the creation of an empty texture of that size with the
//   first touch of its memory, which the library's figure includes.
// - Triangle: a 2048 x 2048 A8R8G8B8 photo to 1000 x 1000 and to 3000 x 3000
//   (the blit engine, TX_FILTER_TRIANGLE), beside stb_image_resize
//   (stbir_resize_uint8, its default filters) and Pillow's BILINEAR resize on
//   RGBX.
// - Workers: DXT1 compression of a 4096 x 4096 photo at the highest
//   quality level (TX_COMPRESSION_MAX) and the triangle filter
//   4096 x 4096 to 2048 x 2048 with TxSetWorkerCount(2), against the same
//   with 1 worker (x_1worker = one worker's median over two's).
//
// Pillow runs in a Python process (bench/pillow_peer.py, python3-pil, with
// the system's /usr/bin/python3) started once, which times Pillow's call
// alone and answers one round per request. The photo is the Kodak picture
// kodim23 from ../shared/corpus enlarged with the library's triangle filter,
// or, without the corpus, a gradient with noise. The normalisation against
// glm is in math_operations, PNG against libpng in image_readers.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include "bench_baseline.h"
#include "blit/blitter.h"
#include "python_rounds.h"
#include "support/image_encoders.h"
#include "support/test_device.h"

namespace {

using txbench::TempFile;

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <typename Work>
double TimeMs(Work work) {
    const double start = NowMs();
    work();
    return NowMs() - start;
}

// The Pillow process, on Debian's interpreter where it is there.
txbench::PythonRounds& ThePillow() {
    static txbench::PythonRounds pillow(access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3"
                                                                              : "python3",
                                        std::string(TX_BENCH_SOURCE_DIR) + "/pillow_peer.py");
    return pillow;
}

// A block of memory in A8R8G8B8 (or another 32-bit or 8-bit format).
struct Image {
    Image(UINT width, UINT height, D3DFORMAT format = D3DFMT_A8R8G8B8)
        : width(width), height(height),
          bytes(size_t(width) * height * (format == D3DFMT_P8 ? 1 : 4)) {
        block.data = bytes.data();
        block.format = format;
        block.rowPitch = width * (format == D3DFMT_P8 ? 1 : 4);
        block.bounds = {0, 0, width, height, 0, 1};
        block.box = block.bounds;
    }
    UINT width, height;
    std::vector<BYTE> bytes;
    PixelBlock block = {};
};

// kodim23, or a gradient with noise, as A8R8G8B8.
Image SmallPhoto() {
    const std::string path = std::string(TX_SOURCE_CORPUS_DIR) + "/kodak/kodim23.png";
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str())) {
        png.format = PNG_FORMAT_BGRA;
        Image image(png.width, png.height);
        if (png_image_finish_read(&png, nullptr, image.bytes.data(), 0, nullptr)) return image;
    }
    png_image_free(&png);
    Image image(768, 512);
    uint32_t state = 1;
    for (size_t i = 0; i < image.bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const size_t pixel = i / 4;
        image.bytes[i] =
            i % 4 == 3 ? 255 : BYTE((pixel % 768) / 3 + (pixel / 768) / 2 + (state >> 29));
    }
    return image;
}

Image Photo(UINT size) {
    const Image small = SmallPhoto();
    Image image(size, size);
    Blitter blitter;
    blitter.Execute(image.block, small.block, TX_FILTER_TRIANGLE);
    return image;
}

// The same pixels in the byte orders the peers take.
std::vector<BYTE> Rgba(const Image& image, bool clearAlpha = false) {
    std::vector<BYTE> rgba(image.bytes.size());
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = image.bytes[i + 2];
        rgba[i + 1] = image.bytes[i + 1];
        rgba[i + 2] = image.bytes[i];
        rgba[i + 3] = clearAlpha ? 0 : image.bytes[i + 3];
    }
    return rgba;
}

void Report(benchmark::State& state, const std::vector<double>& ours,
            const std::vector<std::pair<const char*, std::vector<double>>>& peers) {
    const double median = txbench::Median(ours);
    state.counters["ms"] = median;
    for (const auto& [name, rounds] : peers) {
        const double peer = txbench::Median(rounds);
        state.counters[std::string(name) + "_ms"] = peer;
        if (median > 0 && peer > 0) state.counters[std::string("x_") + name] = peer / median;
    }
}

void BM_PaletteEncoding(benchmark::State& state) {
    constexpr UINT kSize = 2048;
    const Image photo = Photo(kSize);
    // The palette: 256 colours of the photo, spread over it.
    std::vector<PALETTEENTRY> palette(256);
    std::vector<BYTE> paletteRgb;
    for (int i = 0; i < 256; ++i) {
        const size_t pixel = (size_t(i) * 2654435761u) % (size_t(kSize) * kSize);
        const BYTE* p = photo.bytes.data() + 4 * pixel;
        palette[i] = {p[2], p[1], p[0], 255};
        paletteRgb.insert(paletteRgb.end(), {p[2], p[1], p[0]});
    }
    const TempFile rgbaFile(".rgba", Rgba(photo));
    const TempFile paletteFile(".pal", paletteRgb);
    const std::string request =
        "palette " + rgbaFile.path + " " + std::to_string(kSize) + " " + paletteFile.path;
    Image dest(kSize, kSize, D3DFMT_P8);
    dest.block.palette = palette.data();
    // The full search over all 256 entries, as before the cell search: the
    // same transfer one row at a time, blocks too small for the cells.
    Image fullDest(kSize, kSize, D3DFMT_P8);
    fullDest.block.palette = palette.data();
    auto fullSearch = [&] {
        for (UINT y = 0; y < kSize; ++y) {
            PixelBlock from = photo.block, to = fullDest.block;
            from.box.Top = to.box.Top = y;
            from.box.Bottom = to.box.Bottom = y + 1;
            Blitter().Execute(to, from, TX_FILTER_NONE);
        }
    };
    std::vector<double> ours, full, pillow;
    for (auto _ : state) {
        Blitter blitter;
        const double ms = TimeMs([&] { blitter.Execute(dest.block, photo.block, TX_FILTER_NONE); });
        state.SetIterationTime(ms / 1000);
        ours.push_back(ms);
        if (full.size() < 3) full.push_back(TimeMs(fullSearch));
        pillow.push_back(ThePillow().Round(request));
    }
    if (fullDest.bytes != dest.bytes)
        state.SkipWithError("the cell search differs from the full one");
    Report(state, ours, {{"full", full}, {"pillow", pillow}});
}
BENCHMARK(BM_PaletteEncoding)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// libjpeg-turbo alone into BGRX rows of memory already touched.
double BareLibjpegMs(const std::vector<BYTE>& file, std::vector<BYTE>* out) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    const double ms = TimeMs([&] {
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        const size_t pitch = size_t(info.output_width) * 4;
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out->data() + info.output_scanline * pitch;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    });
    jpeg_destroy_decompress(&info);
    return ms;
}

void BM_JpegIntoTexture(benchmark::State& state) {
    constexpr UINT kSize = 4096;
    std::vector<BYTE> file;
    {
        const Image photo = Photo(kSize);
        txtest::JpegSpec spec;
        spec.width = kSize;
        spec.height = kSize;
        spec.quality = 90;
        spec.samples.resize(size_t(kSize) * kSize * 3);
        for (size_t i = 0; i < size_t(kSize) * kSize; ++i) {
            spec.samples[3 * i] = photo.bytes[4 * i + 2];
            spec.samples[3 * i + 1] = photo.bytes[4 * i + 1];
            spec.samples[3 * i + 2] = photo.bytes[4 * i];
        }
        file = txtest::EncodeJpeg(spec);
    }
    const TempFile jpegFile(".jpg", file);
    IDirect3DDevice8* device = nullptr;
    if (txtest::CreateTestDevice("default", 64, &device) != D3D_OK) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<BYTE> bgrx(size_t(kSize) * kSize * 4, 1);
    // The first touch of the texture's fresh memory, apart: an empty texture
    // of the same size, one byte written in every page.
    auto freshTexture = [&] {
        IDirect3DTexture8* texture = nullptr;
        if (device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture) !=
            D3D_OK)
            return;
        D3DLOCKED_RECT locked;
        if (texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
            BYTE* bytes = static_cast<BYTE*>(locked.pBits);
            for (size_t at = 0; at < size_t(locked.Pitch) * kSize; at += 4096)
                bytes[at] = 1;
            texture->UnlockRect(0);
        }
        texture->Release();
    };
    std::vector<double> ours, bare, pillow, fresh;
    for (auto _ : state) {
        IDirect3DTexture8* texture = nullptr;
        const double ms = TimeMs([&] {
            TxCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), TX_DEFAULT,
                                              TX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                              TX_DEFAULT, TX_DEFAULT, 0, nullptr, nullptr,
                                              &texture);
        });
        if (texture) texture->Release();
        state.SetIterationTime(ms / 1000);
        ours.push_back(ms);
        bare.push_back(BareLibjpegMs(file, &bgrx));
        fresh.push_back(TimeMs(freshTexture));
        pillow.push_back(ThePillow().Round("jpeg " + jpegFile.path));
    }
    device->Release();
    Report(state, ours, {{"libjpeg", bare}, {"pillow", pillow}, {"fresh", fresh}});
}
BENCHMARK(BM_JpegIntoTexture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_TriangleFilter(benchmark::State& state) {
    constexpr UINT kSize = 2048;
    const UINT destSize = UINT(state.range(0));
    const Image photo = Photo(kSize);
    const std::vector<BYTE> rgba = Rgba(photo);
    const TempFile rgbxFile(".rgbx", Rgba(photo, true));
    const std::string request = "resize " + rgbxFile.path + " " + std::to_string(kSize) + " " +
                                std::to_string(destSize) + " " + std::to_string(destSize);
    Image dest(destSize, destSize);
    std::vector<BYTE> stbOut(dest.bytes.size(), 1);
    std::vector<double> ours, stb, pillow;
    for (auto _ : state) {
        Blitter blitter;
        const double ms =
            TimeMs([&] { blitter.Execute(dest.block, photo.block, TX_FILTER_TRIANGLE); });
        state.SetIterationTime(ms / 1000);
        ours.push_back(ms);
        stb.push_back(TimeMs([&] {
            stbir_resize_uint8(rgba.data(), kSize, kSize, 0, stbOut.data(), destSize, destSize, 0,
                               4);
        }));
        pillow.push_back(ThePillow().Round(request));
    }
    Report(state, ours, {{"stb", stb}, {"pillow", pillow}});
}
BENCHMARK(BM_TriangleFilter)
    ->Arg(1000)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

// Two workers against one on the same transfer, alternating.
void WorkersAgainstOne(benchmark::State& state, Image& dest, const Image& source, DWORD filter) {
    std::vector<double> two, one;
    for (auto _ : state) {
        TxSetWorkerCount(2);
        Blitter blitter;
        const double ms = TimeMs([&] { blitter.Execute(dest.block, source.block, filter); });
        state.SetIterationTime(ms / 1000);
        two.push_back(ms);
        TxSetWorkerCount(1);
        one.push_back(TimeMs([&] { Blitter().Execute(dest.block, source.block, filter); }));
    }
    TxSetWorkerCount(1);
    Report(state, two, {{"1worker", one}});
}

void BM_Dxt1CompressionTwoWorkers(benchmark::State& state) {
    constexpr UINT kSize = 4096;
    // The highest quality level, on the benchmark's thread (the workers
    // take it from there).
    const TxCompressionOptions max = {TX_COMPRESSION_MAX, {1.0f, 1.0f, 1.0f}, 0};
    TxSetCompressionOptions(&max);
    const Image photo = Photo(kSize);
    Image dest(kSize, kSize / 4);
    dest.block.format = D3DFMT_DXT1;
    dest.block.rowPitch = kSize / 4 * 8;
    dest.block.bounds = {0, 0, kSize, kSize, 0, 1};
    dest.block.box = dest.block.bounds;
    WorkersAgainstOne(state, dest, photo, TX_FILTER_NONE);
    TxSetCompressionOptions(nullptr);
}
BENCHMARK(BM_Dxt1CompressionTwoWorkers)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_TriangleTwoWorkers(benchmark::State& state) {
    const Image photo = Photo(4096);
    Image dest(2048, 2048);
    WorkersAgainstOne(state, dest, photo, TX_FILTER_TRIANGLE);
}
BENCHMARK(BM_TriangleTwoWorkers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
