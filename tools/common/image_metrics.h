// The error of a converted image against its source, as texture artists check
// it after compression: root-mean-square error and peak signal-to-noise ratio
// per channel and over the colour channels, on 8-bit values.
#pragma once

#include <tx.h>

#include <cstdint>
#include <string>

namespace txtools {

class ImageMetrics {
public:
    enum Channel { kRed, kGreen, kBlue, kAlpha, kChannels };

    // Adds the differences of two A8R8G8B8 rectangles of `width` x `height`
    // pixels.
    void AddRows(const BYTE* reference, UINT referencePitch, const BYTE* result, UINT resultPitch,
                 UINT width, UINT height);
    // Adds two locked A8R8G8B8 surfaces of equal size; the lock's error
    // otherwise, D3DERR_INVALIDCALL for surfaces that differ in size or are
    // not A8R8G8B8.
    HRESULT AddSurfaces(IDirect3DSurface8* reference, IDirect3DSurface8* result);

    uint64_t pixels() const { return pixels_; }
    double Rmse(Channel channel) const;
    // Infinite when the channel has no error.
    double Psnr(Channel channel) const;
    // Over red, green and blue together: the figure usually quoted.
    double ColorRmse() const;
    double ColorPsnr() const;

    // "RMSE R 1.20 G 0.95 B 1.41 A 0.00 RGB 1.20  PSNR R 46.5 G 48.6 B 45.2
    // A inf RGB 46.5 dB".
    std::string Text() const;

    // The sums as one line of numbers, for handing them from one process to
    // another, and back; false for a line that is not such a record.
    std::string ToRecord() const;
    bool FromRecord(const std::string& record);

private:
    uint64_t squares_[kChannels] = {};
    uint64_t pixels_ = 0;
};

// The mean figures of several files, for the closing line of a batch: the
// mean of each file's RMSE, and of each file's PSNR where it is finite. A
// file without error in a channel stays out of that channel's PSNR mean
// (an infinite figure would swallow the others); the mean is infinite only
// when no file has an error there.
class MetricsMean {
public:
    void Add(const ImageMetrics& metrics);
    size_t files() const { return files_; }
    // In the form of ImageMetrics::Text.
    std::string Text() const;

private:
    static constexpr int kFigures = ImageMetrics::kChannels + 1; // and RGB
    size_t files_ = 0;
    double rmse_[kFigures] = {};
    double psnr_[kFigures] = {};
    size_t finitePsnr_[kFigures] = {};
};

// PSNR in dB of a mean squared error on 8-bit values; infinite for 0.
double PsnrOf(double meanSquare);

} // namespace txtools
