// Time per iteration is in microseconds.
//
// Files of a few dozen bytes whose headers claim absurd sizes (2^31 pixels
// across, 10^6 x 10^6, 65500 x 65500, a volume of 2^31 slices), one per
// reader, handed to ImageFile::Load with pixels. Each must be refused, and
// before anything of that size is allocated or decoded: the time of a
// refusal is that of reading a header, trying every other reader in turn
// and putting the cause into words. The baseline is a well-formed 8 x 8 file
// of the same reader loaded whole (x_small is the ratio): a refusal is of
// the order of a small image, not of the size its header claims.
//
// Progressive JPEGs of flat greyscale pixels whose scans repeat one another
// (2000 scans of 4096 x 4096 pixels in 100 to 200 KB, 20000 of 512 x 512):
// repeated first passes of AC 6 to 63, which visit every block once, and
// repeated refinements of AC 1 to 63, which visit 63 coefficients of every
// block. The JPEG reader refuses each at its scan limits; the baseline is
// the same picture with its own six scans, loaded whole in the same run
// (x_own is the ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "imagefile/image_file.h"
#include "support/image_encoders.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// A 24-bit (or run-length 8-bit) bitmap of the given size with `data`
// bytes of pixels behind the headers.
Bytes Bitmap(uint32_t width, uint32_t height, bool rle, size_t data, bool fileHeader) {
    const size_t header = fileHeader ? 14 : 0;
    const size_t table = rle ? 1024 : 0;
    Bytes b(header + 40 + table + data, 0);
    if (fileHeader) {
        b[0] = 'B';
        b[1] = 'M';
        Put32(b, 2, uint32_t(b.size()));
        Put32(b, 10, uint32_t(header + 40 + table));
    }
    Put32(b, header, 40);
    Put32(b, header + 4, width);
    Put32(b, header + 8, height);
    Put16(b, header + 12, 1);
    Put16(b, header + 14, rle ? 8 : 24);
    Put32(b, header + 16, rle ? 1 : 0);
    return b;
}

Bytes Dds(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels) {
    Bytes b(128 + 64, 0);
    std::memcpy(b.data(), "DDS ", 4);
    Put32(b, 4, 124);
    Put32(b, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | (depth > 1 ? 0x800000 : 0));
    Put32(b, 12, height);
    Put32(b, 16, width);
    Put32(b, 24, depth);
    Put32(b, 28, levels);
    Put32(b, 76, 32);
    Put32(b, 80, 0x41); // RGB with alpha
    Put32(b, 88, 32);
    Put32(b, 92, 0xFF0000);
    Put32(b, 96, 0xFF00);
    Put32(b, 100, 0xFF);
    Put32(b, 104, 0xFF000000);
    Put32(b, 108, 0x1008 | (levels > 1 ? 0x400000 : 0));
    Put32(b, 112, depth > 1 ? 0x200000 : 0);
    return b;
}

Bytes Tga(uint16_t width, uint16_t height) {
    Bytes b(18 + 5, 0);
    b[2] = 10; // run-length true colour
    Put16(b, 12, width);
    Put16(b, 14, height);
    b[16] = 32;
    b[17] = 0x28;
    b[18] = 0xFF; // one run of 128 pixels
    return b;
}

Bytes Ppm(const char* header) {
    Bytes b(header, header + std::strlen(header));
    b.resize(b.size() + 16, 0x80);
    return b;
}

Bytes SmallPng() {
    txtest::PngSpec spec;
    spec.width = spec.height = 8;
    return txtest::EncodePng(spec);
}

Bytes SmallJpeg() {
    txtest::JpegSpec spec;
    spec.samples = txtest::GradientSamples(8, 8, 3);
    return txtest::EncodeJpeg(spec);
}

// The JPEG with the size in its frame header replaced.
Bytes JpegOfSize(uint16_t width, uint16_t height) {
    Bytes b = SmallJpeg();
    for (size_t i = 2; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] >= 0xC0 && b[i + 1] <= 0xC2) {
            b[i + 5] = uint8_t(height >> 8);
            b[i + 6] = uint8_t(height);
            b[i + 7] = uint8_t(width >> 8);
            b[i + 8] = uint8_t(width);
            break;
        }
    }
    return b;
}

struct Case {
    const char* name;
    Bytes absurd;
    Bytes small;
};

std::vector<Case> Cases() {
    return {
        {"bmp_2g_x_2g", Bitmap(0x7FFFFFFF, 0x7FFFFFFF, false, 64, true),
         Bitmap(8, 8, false, 8 * 24, true)},
        {"bmp_rle8_1m_x_1m", Bitmap(1000000, 1000000, true, 64, true),
         Bitmap(8, 8, true, 64, true)},
        {"dib_2g_x_2g", Bitmap(0x7FFFFFFF, 0x7FFFFFFF, false, 64, false),
         Bitmap(8, 8, false, 8 * 24, false)},
        {"dds_2g_x_2g_32_levels", Dds(0x7FFFFFFF, 0x7FFFFFFF, 1, 32),
         [] {
             Bytes b = Dds(4, 4, 1, 1);
             b.resize(128 + 64, 0x40);
             return b;
         }()},
        {"dds_volume_2g_slices", Dds(64, 64, 0x7FFFFFFF, 1),
         [] {
             Bytes b = Dds(4, 4, 4, 1);
             b.resize(128 + 256, 0x40);
             return b;
         }()},
        {"tga_rle_65535_x_65535", Tga(65535, 65535),
         [] {
             Bytes b = Tga(8, 8);
             b.resize(18 + 5, 0);
             b[18] = 0xBF; // a run of 64
             return b;
         }()},
        {"ppm_4g_x_4g", Ppm("P6\n4000000000 4000000000\n255\n"), Ppm("P6\n2 2\n255\n")},
        {"png_1m_x_1m", txtest::WithHeaderSize(SmallPng(), 1000000, 1000000), SmallPng()},
        {"jpeg_65500_x_65500", JpegOfSize(65500, 65500), SmallJpeg()},
    };
}

double LoadOnce(const Bytes& file, bool* accepted) {
    ImageFile image;
    const HRESULT hr = image.Load(file.data(), UINT(file.size()), nullptr, TRUE);
    *accepted = SUCCEEDED(hr);
    return image.width;
}

// How a refusal is measured: the baseline (`Case::small`) loaded `runs`
// times in the same run, its time per load as the counter `timeName` in
// units of `timeScale` seconds, and the ratio as `ratioName`.
struct Baseline {
    int runs;
    const char* timeName;
    double timeScale;
    const char* ratioName;
};

void BM_Refusal(benchmark::State& state, const Case& c, const Baseline& baseline) {
    bool accepted = false;
    LoadOnce(c.small, &accepted);
    if (!accepted) {
        state.SkipWithError("the baseline file is not accepted");
        return;
    }
    LoadOnce(c.absurd, &accepted);
    if (accepted) {
        state.SkipWithError("the hostile file was accepted");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < baseline.runs; ++i)
        benchmark::DoNotOptimize(LoadOnce(c.small, &accepted));
    const double baselineSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        baseline.runs;

    const auto loopStart = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadOnce(c.absurd, &accepted));
    const double refusalSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count() /
        double(state.iterations());
    state.counters[baseline.timeName] = baselineSeconds / baseline.timeScale;
    state.counters[baseline.ratioName] = refusalSeconds / baselineSeconds;
}

Bytes FlatProgressiveGrey(uint32_t side) {
    txtest::JpegSpec spec;
    spec.width = spec.height = side;
    spec.inputSpace = JCS_GRAYSCALE;
    spec.samples.assign(size_t(side) * side, 128);
    spec.progressive = true;
    return txtest::EncodeJpeg(spec);
}

std::vector<Case> ScanCases() {
    const Bytes large = FlatProgressiveGrey(4096), small = FlatProgressiveGrey(512);
    return {
        {"jpeg_4096_2000_scans_first_passes", txtest::WithRepeatedScan(large, 2, 2000), large},
        {"jpeg_4096_2000_scans_refinements", txtest::WithRepeatedScan(large, 5, 2000), large},
        {"jpeg_512_20000_scans_first_passes", txtest::WithRepeatedScan(small, 2, 20000), small},
        {"jpeg_512_20000_scans_refinements", txtest::WithRepeatedScan(small, 5, 20000), small},
    };
}

} // namespace

int main(int argc, char** argv) {
    static const std::vector<Case> cases = Cases();
    static const Baseline small = {2000, "small_us", 1e-6, "x_small"};
    for (const Case& c : cases)
        benchmark::RegisterBenchmark(c.name, BM_Refusal, c, small)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    // `Case::small` is here the same picture with its own scans.
    static const std::vector<Case> scanCases = ScanCases();
    static const Baseline own = {5, "own_ms", 1e-3, "x_own"};
    for (const Case& c : scanCases)
        benchmark::RegisterBenchmark(c.name, BM_Refusal, c, own)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
