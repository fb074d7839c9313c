// Portable pixmaps: the ASCII variant (P3) and the binary one (P6), read into
// X8R8G8B8. The bitmaps and greymaps of the same family are refused.
#include <cstring>

#include "errors/failure_words.h"
#include "imagefile/byte_reader.h"
#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"

namespace txlib {

namespace {

constexpr BYTE kOpaqueX = 0xFF;
// The header's numbers are 32-bit; a larger one is refused. Samples are
// only compared with the maximum value, so larger ones stop growing here.
constexpr UINT64 kLargestNumber = 0xFFFFFFFFu;

bool IsSpace(BYTE c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(BYTE c) {
    return c >= '0' && c <= '9';
}

// The decimal tokens of a pixmap, with white space and comments between
// them. A token ends at a white-space byte, which it consumes, or at the end
// of the data.
class PpmTokens {
public:
    explicit PpmTokens(ByteReader& in) : in_(in) {}

    // The next number. E_FAIL when the data end first or a token holds
    // anything but digits.
    HRESULT Next(UINT64* value) {
        for (;;) {
            const BYTE c = in_.U8();
            if (in_.Failed()) return E_FAIL;
            if (IsSpace(c)) continue;
            if (c == '#') {
                SkipComment();
                continue;
            }
            if (!IsDigit(c)) return E_FAIL;
            UINT64 v = UINT64(c - '0');
            while (in_.Has(1)) {
                const BYTE d = in_.U8();
                if (IsSpace(d)) break;
                if (!IsDigit(d)) return E_FAIL;
                v = v * 10 + UINT64(d - '0');
                if (v > kLargestNumber) v = kLargestNumber + 1;
            }
            *value = v;
            return S_OK;
        }
    }

    // The last byte the token before ended with, once it has been read.
    BYTE LastByte() const { return in_.Data()[in_.Offset() - 1]; }

private:
    // Up to and including the next line feed (or to the end).
    void SkipComment() {
        while (in_.Has(1))
            if (in_.U8() == '\n') return;
    }

    ByteReader& in_;
};

// Samples scaled from 0..maxValue to 0..255, truncating; a sample above the
// maximum is taken as the maximum, so it cannot reach the next channel.
BYTE ScaleSample(UINT64 sample, UINT64 maxValue) {
    if (sample >= maxValue) return 255;
    return BYTE(sample * 255 / maxValue);
}

void PutPixel(BYTE* out, BYTE red, BYTE green, BYTE blue) {
    out[0] = blue;
    out[1] = green;
    out[2] = red;
    out[3] = kOpaqueX;
}

// P3: one token per sample, red, green, blue for each pixel. Anything after
// the last pixel is ignored.
HRESULT DecodeAsciiSamples(PpmTokens& tokens, BYTE* out, UINT64 pixels, UINT64 maxValue) {
    for (UINT64 i = 0; i < pixels; ++i) {
        UINT64 rgb[3];
        for (UINT64& sample : rgb)
            if (FAILED(tokens.Next(&sample)))
                return txplatform::FailWith(E_FAIL,
                                            "PPM: pixel %llu of %llu is missing or not a number",
                                            static_cast<unsigned long long>(i + 1),
                                            static_cast<unsigned long long>(pixels));
        PutPixel(out + 4 * i, ScaleSample(rgb[0], maxValue), ScaleSample(rgb[1], maxValue),
                 ScaleSample(rgb[2], maxValue));
    }
    return S_OK;
}

// P6: three bytes per pixel after one separator byte (a carriage return and
// line feed count as one). Bytes after the last pixel are ignored.
HRESULT DecodeBinarySamples(ByteReader& in, BYTE separator, BYTE* out, UINT64 pixels,
                            UINT64 maxValue) {
    if (separator == '\r' && in.Has(1) && in.Data()[in.Offset()] == '\n') in.Skip(1);
    const BYTE* samples = in.Span(pixels * 3);
    if (!samples)
        return txplatform::FailWith(E_FAIL, "PPM: the file ends inside the %llu pixels",
                                    static_cast<unsigned long long>(pixels));
    BYTE scaled[256];
    for (UINT s = 0; s < 256; ++s)
        scaled[s] = ScaleSample(s, maxValue);
    for (UINT64 i = 0; i < pixels; ++i) {
        const BYTE* rgb = samples + 3 * i;
        PutPixel(out + 4 * i, scaled[rgb[0]], scaled[rgb[1]], scaled[rgb[2]]);
    }
    return S_OK;
}

} // namespace

HRESULT ReadPpm(ImageFile& image, const BYTE* data, UINT size) {
    ByteReader in(data, size);
    const BYTE p = in.U8();
    const BYTE variant = in.U8();
    if (in.Failed() || p != 'P') return E_FAIL;
    // The bitmaps and greymaps of the family (P1, P2, P4, P5) are known and
    // not read; other data are no concern of this reader.
    if (variant == '1' || variant == '2' || variant == '4' || variant == '5') {
        const bool bitmap = variant == '1' || variant == '4';
        return txplatform::FailWith(E_FAIL, "PPM: P%c files (%s) are not read", char(variant),
                                    bitmap ? "bitmaps" : "greymaps");
    }
    if (variant != '3' && variant != '6') return E_FAIL;
    const bool ascii = variant == '3';

    // The header: width, height and maximum value, each a 32-bit number
    // other than 0.
    PpmTokens tokens(in);
    UINT64 header[3];
    const char* const kHeaderNames[] = {"width", "height", "maximum value"};
    for (int i = 0; i < 3; ++i) {
        UINT64& number = header[i];
        if (FAILED(tokens.Next(&number)))
            return txplatform::FailWith(E_FAIL, "PPM: the %s is missing or not a number",
                                        kHeaderNames[i]);
        if (number == 0 || number > kLargestNumber)
            return txplatform::FailWith(E_FAIL, "PPM: a %s of %s is not read", kHeaderNames[i],
                                        number == 0 ? "0" : "more than 32 bits");
    }
    const UINT64 width = header[0], height = header[1], maxValue = header[2];
    if (!ascii && maxValue > 255) // two-byte samples
        return txplatform::FailWith(E_FAIL,
                                    "PPM: binary samples of two bytes (maximum value %llu) are "
                                    "not read",
                                    static_cast<unsigned long long>(maxValue));
    if (const HRESULT hr = ImageFile::CheckImageSize(width, height, 1, 4); FAILED(hr)) return hr;

    // The pixels are always decoded.
    BYTE* out;
    if (const HRESULT hr = image.AllocatePixels(width * height * 4, &out); FAILED(hr)) return hr;
    image.format = D3DFMT_X8R8G8B8;
    image.width = UINT(width);
    image.height = UINT(height);
    image.depth = 1;
    image.rowPitch = UINT(width * 4);
    image.slicePitch = 0;

    if (ascii) return DecodeAsciiSamples(tokens, out, width * height, maxValue);
    return DecodeBinarySamples(in, tokens.LastByte(), out, width * height, maxValue);
}

const ImageFormatRow kPpmFormat = {TX_IFF_PPM, "PPM", ReadPpm, nullptr, nullptr, false};

} // namespace txlib
