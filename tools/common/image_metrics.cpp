/*
 * ImageMetrics sums squared 8-bit differences per channel together with a pixel count, fed from
 * raw A8R8G8B8 rows or from two locked surfaces, and works out RMSE and PSNR from those sums only
 * when they are asked for. MetricsMean averages the finished figures of several ImageMetrics, with
 * one Add per file. ToRecord and FromRecord carry the raw sums as text, so sums gathered in one
 * process can be rebuilt in another and give the same figures. Both Text methods go through
 * FiguresText, so a file's line and the mean line share one layout.
 */
#include "tools/common/image_metrics.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace txtools {

namespace {

// A8R8G8B8 lies in memory as blue, green, red, alpha.
constexpr int kByteOf[ImageMetrics::kChannels] = {2, 1, 0, 3};

// An infinite figure is written as "inf"; any other value gets `decimals` places, so 48.1308 with
// 2 becomes "48.13".
std::string Figure(double value, int decimals) {
    if (std::isinf(value)) return "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// R, G, B, A and RGB, as ImageMetrics::Text and MetricsMean::Text write them.
std::string FiguresText(const double rmse[5], const double psnr[5]) {
    static const char* const names[5] = {"R", "G", "B", "A", "RGB"};
    std::string text = "RMSE";
    for (int c = 0; c < 5; ++c)
        text += std::string(" ") + names[c] + " " + Figure(rmse[c], 2);
    text += "  PSNR";
    for (int c = 0; c < 5; ++c)
        text += std::string(" ") + names[c] + " " + Figure(psnr[c], 2);
    return text + " dB";
}

} // namespace

// A zero or negative mean square gives infinity instead of dividing by zero. A mean square of 1
// gives 10·log10(65025) ≈ 48.13 dB, and 4 gives about 42.11 dB.
double PsnrOf(double meanSquare) {
    if (meanSquare <= 0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

void ImageMetrics::AddRows(const BYTE* reference, UINT referencePitch, const BYTE* result,
                           UINT resultPitch, UINT width, UINT height) {
    for (UINT y = 0; y < height; ++y) {
        // Row offsets are computed in 64 bits, so y times pitch cannot wrap on tall surfaces.
        const BYTE* a = reference + uint64_t(y) * referencePitch;
        const BYTE* b = result + uint64_t(y) * resultPitch;
        for (UINT x = 0; x < width; ++x) {
            for (int c = 0; c < kChannels; ++c) {
                // kByteOf gives the channel's byte within the 4-byte pixel, so red is read from
                // byte 2. The difference lies in -255..255, and its square, at most 65025, fits an
                // int before it is widened.
                const int d = int(a[4 * x + kByteOf[c]]) - int(b[4 * x + kByteOf[c]]);
                squares_[c] += uint64_t(d * d);
            }
        }
    }
    // The count grows with each rectangle, so several calls add up to one figure.
    pixels_ += uint64_t(width) * height;
}

HRESULT ImageMetrics::AddSurfaces(IDirect3DSurface8* reference, IDirect3DSurface8* result) {
    D3DSURFACE_DESC a = {}, b = {};
    reference->GetDesc(&a);
    result->GetDesc(&b);
    // AddRows walks one width and height over both buffers, so the formats and sizes must match
    // before anything is locked.
    if (a.Format != D3DFMT_A8R8G8B8 || b.Format != D3DFMT_A8R8G8B8 || a.Width != b.Width ||
        a.Height != b.Height)
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT ra = {}, rb = {};
    HRESULT hr = reference->LockRect(&ra, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    // If the result's lock fails, nothing is added, the reference is still unlocked, and the
    // result's failure code is returned.
    hr = result->LockRect(&rb, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        AddRows(static_cast<const BYTE*>(ra.pBits), UINT(ra.Pitch),
                static_cast<const BYTE*>(rb.pBits), UINT(rb.Pitch), a.Width, a.Height);
        result->UnlockRect();
    }
    reference->UnlockRect();
    return hr;
}

double ImageMetrics::Rmse(Channel channel) const {
    // 4 pixels with a red sum of 16 give sqrt(16 / 4) = 2. With no pixels the figure is 0, which
    // avoids a division by zero.
    return pixels_ ? std::sqrt(double(squares_[channel]) / double(pixels_)) : 0.0;
}

double ImageMetrics::Psnr(Channel channel) const {
    // With no pixels the mean square is 0, so the PSNR is infinite, as it is for an exact match.
    return PsnrOf(pixels_ ? double(squares_[channel]) / double(pixels_) : 0.0);
}

double ImageMetrics::ColorRmse() const {
    if (!pixels_) return 0.0;
    // The three colour sums are pooled and divided by three samples per pixel: sums 12, 0 and 0
    // over 4 pixels give sqrt(12 / 12) = 1.
    return std::sqrt(double(squares_[kRed] + squares_[kGreen] + squares_[kBlue]) /
                     (3.0 * double(pixels_)));
}

double ImageMetrics::ColorPsnr() const {
    if (!pixels_) return PsnrOf(0.0);
    return PsnrOf(double(squares_[kRed] + squares_[kGreen] + squares_[kBlue]) /
                  (3.0 * double(pixels_)));
}

std::string ImageMetrics::Text() const {
    const double rmse[5] = {Rmse(kRed), Rmse(kGreen), Rmse(kBlue), Rmse(kAlpha), ColorRmse()};
    const double psnr[5] = {Psnr(kRed), Psnr(kGreen), Psnr(kBlue), Psnr(kAlpha), ColorPsnr()};
    return FiguresText(rmse, psnr);
}

void MetricsMean::Add(const ImageMetrics& metrics) {
    using M = ImageMetrics;
    const double rmse[kFigures] = {metrics.Rmse(M::kRed), metrics.Rmse(M::kGreen),
                                   metrics.Rmse(M::kBlue), metrics.Rmse(M::kAlpha),
                                   metrics.ColorRmse()};
    const double psnr[kFigures] = {metrics.Psnr(M::kRed), metrics.Psnr(M::kGreen),
                                   metrics.Psnr(M::kBlue), metrics.Psnr(M::kAlpha),
                                   metrics.ColorPsnr()};
    for (int f = 0; f < kFigures; ++f) {
        rmse_[f] += rmse[f];
        // Every file adds its RMSE. An infinite PSNR is left out of both the sum and the count, so
        // files at 40 dB and at inf average to 40 dB.
        if (std::isinf(psnr[f])) continue;
        psnr_[f] += psnr[f];
        ++finitePsnr_[f];
    }
    ++files_;
}

std::string MetricsMean::Text() const {
    double rmse[kFigures], psnr[kFigures];
    for (int f = 0; f < kFigures; ++f) {
        rmse[f] = files_ ? rmse_[f] / double(files_) : 0.0;
        // A channel with no finite PSNR in any file is reported as infinite.
        psnr[f] = finitePsnr_[f] ? psnr_[f] / double(finitePsnr_[f])
                                 : std::numeric_limits<double>::infinity();
    }
    return FiguresText(rmse, psnr);
}

std::string ImageMetrics::ToRecord() const {
    // The pixel count comes first, then the four channel sums in enum order, for example "100 16 0
    // 9 0".
    std::string record = std::to_string(pixels_);
    for (uint64_t sum : squares_)
        record += " " + std::to_string(sum);
    return record;
}

bool ImageMetrics::FromRecord(const std::string& record) {
    unsigned long long values[1 + kChannels] = {};
    // All five numbers must parse. A shorter or malformed line leaves the object's sums as they
    // were.
    if (std::sscanf(record.c_str(), "%llu %llu %llu %llu %llu", &values[0], &values[1], &values[2],
                    &values[3], &values[4]) != 1 + kChannels)
        return false;
    pixels_ = values[0];
    for (int c = 0; c < kChannels; ++c)
        squares_[c] = values[1 + c];
    return true;
}

} // namespace txtools
