// Small PNG and JPEG files made in memory with libpng and libjpeg, for the
// reader tests and the benchmarks: every colour type, bit depth and chunk
// the PNG reader looks at, and JPEG files of every colour space and coding.
// Header-only, so that the benchmark programs can use it too.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio> // before jpeglib.h, which uses FILE and size_t
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace txtest {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// PNG
// ---------------------------------------------------------------------------

struct PngSpec {
    uint32_t width = 1;
    uint32_t height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // One value per channel and pixel, rows top-down, at the bit depth
    // (indices for palette images). Packed and byte-ordered by the encoder.
    std::vector<uint16_t> samples;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha; // tRNS of a palette image
    bool colorKey = false;             // tRNS of a grey or RGB image
    png_color_16 key = {};
    double gamma = 0;    // gAMA when above 0
    int srgbIntent = -1; // sRGB when 0 or more
    int compression = 6;
};

namespace detail {

struct PngWriteState {
    Bytes out;
};

inline void PngWriteToMemory(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    state->out.insert(state->out.end(), data, data + length);
}
inline void PngFlush(png_structp) {}
inline void PngWriteError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

inline int ChannelsOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// Rows in PNG order: sub-byte samples packed from the top bit, 16-bit ones
// big-endian.
inline std::vector<Bytes> PackRows(const PngSpec& spec) {
    const size_t perRow = size_t(spec.width) * ChannelsOf(spec.colorType);
    std::vector<Bytes> rows(spec.height);
    for (uint32_t y = 0; y < spec.height; ++y) {
        Bytes& row = rows[y];
        row.assign((perRow * spec.bitDepth + 7) / 8, 0);
        for (size_t i = 0; i < perRow; ++i) {
            const size_t at = y * perRow + i;
            const uint16_t v = at < spec.samples.size() ? spec.samples[at] : 0;
            if (spec.bitDepth == 16) {
                row[2 * i] = uint8_t(v >> 8);
                row[2 * i + 1] = uint8_t(v);
            } else if (spec.bitDepth == 8) {
                row[i] = uint8_t(v);
            } else {
                const size_t bit = i * spec.bitDepth;
                row[bit / 8] |= uint8_t(v << (8 - spec.bitDepth - bit % 8));
            }
        }
    }
    return rows;
}

// Only plain pointers live in this frame, so nothing is lost when libpng
// jumps back into it.
inline bool EncodePngInto(const PngSpec& spec, png_bytepp rows, PngWriteState* state) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteError, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, state, PngWriteToMemory, PngFlush);
    png_set_compression_level(png, spec.compression);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), int(spec.paletteAlpha.size()), nullptr);
    if (spec.colorKey) png_set_tRNS(png, info, nullptr, 0, &spec.key);
    if (spec.gamma > 0) png_set_gAMA(png, info, spec.gamma);
    if (spec.srgbIntent >= 0) png_set_sRGB(png, info, spec.srgbIntent);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace detail

// The PNG file that `spec` describes; empty when libpng refuses it.
inline Bytes EncodePng(const PngSpec& spec) {
    std::vector<Bytes> rows = detail::PackRows(spec);
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows)
        pointers.push_back(row.data());
    detail::PngWriteState state;
    if (!detail::EncodePngInto(spec, pointers.data(), &state)) return {};
    return state.out;
}

// A chunk (length, type, data, CRC) as it stands in a PNG file.
inline Bytes PngChunk(const char type[4], const Bytes& data) {
    Bytes chunk;
    const uint32_t length = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(uint8_t(length >> shift));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(
        crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(), uInt(data.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(uint8_t(crc >> shift));
    return chunk;
}

// `png` with `chunks` inserted right after the IHDR chunk.
inline Bytes WithChunksAfterHeader(const Bytes& png, const Bytes& chunks) {
    constexpr size_t kAfterHeader = 8 + 8 + 13 + 4; // signature, IHDR
    Bytes out(png.begin(), png.begin() + kAfterHeader);
    out.insert(out.end(), chunks.begin(), chunks.end());
    out.insert(out.end(), png.begin() + kAfterHeader, png.end());
    return out;
}

// `png` with the size in its IHDR chunk replaced (and the CRC made again).
inline Bytes WithHeaderSize(Bytes png, uint32_t width, uint32_t height) {
    constexpr size_t kHeaderData = 8 + 8; // signature, IHDR length and type
    for (int i = 0; i < 4; ++i) {
        png[kHeaderData + i] = uint8_t(width >> (24 - 8 * i));
        png[kHeaderData + 4 + i] = uint8_t(height >> (24 - 8 * i));
    }
    const uint32_t crc = uint32_t(crc32(0, png.data() + kHeaderData - 4, 4 + 13));
    for (int i = 0; i < 4; ++i)
        png[kHeaderData + 13 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// ---------------------------------------------------------------------------
// JPEG
// ---------------------------------------------------------------------------

struct JpegSpec {
    uint32_t width = 8;
    uint32_t height = 8;
    // The samples' colour space: JCS_GRAYSCALE, JCS_RGB or JCS_CMYK, one
    // byte per component, rows top-down.
    J_COLOR_SPACE inputSpace = JCS_RGB;
    // The file's colour space (JCS_UNKNOWN: libjpeg's default for the input;
    // JCS_YCCK for Adobe YCCK files).
    J_COLOR_SPACE fileSpace = JCS_UNKNOWN;
    Bytes samples;
    int quality = 90;
    bool chromaHalved = true; // libjpeg's default 4:2:0; else 4:4:4
    bool progressive = false;
    bool arithmetic = false;
};

namespace detail {

struct JpegWriteError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

inline void JpegLeave(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegWriteError*>(info->err)->jump, 1);
}

inline int ComponentsOf(J_COLOR_SPACE space) {
    return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

struct JpegWriteState {
    jpeg_compress_struct info;
    JpegWriteError error;
    unsigned char* out = nullptr;
    unsigned long size = 0;
};

inline bool EncodeJpegInto(const JpegSpec& spec, JpegWriteState* s) {
    s->info.err = jpeg_std_error(&s->error.base);
    s->error.base.error_exit = JpegLeave;
    if (setjmp(s->error.jump)) return false;
    jpeg_create_compress(&s->info);
    jpeg_mem_dest(&s->info, &s->out, &s->size);
    s->info.image_width = spec.width;
    s->info.image_height = spec.height;
    s->info.input_components = ComponentsOf(spec.inputSpace);
    s->info.in_color_space = spec.inputSpace;
    jpeg_set_defaults(&s->info);
    if (spec.fileSpace != JCS_UNKNOWN) jpeg_set_colorspace(&s->info, spec.fileSpace);
    jpeg_set_quality(&s->info, spec.quality, TRUE);
    if (!spec.chromaHalved) {
        for (int c = 0; c < s->info.num_components; ++c)
            s->info.comp_info[c].h_samp_factor = s->info.comp_info[c].v_samp_factor = 1;
    }
    if (spec.progressive) jpeg_simple_progression(&s->info);
    s->info.arith_code = spec.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&s->info, TRUE);
    const size_t stride = size_t(spec.width) * s->info.input_components;
    while (s->info.next_scanline < s->info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(spec.samples.data() + size_t(s->info.next_scanline) * stride);
        jpeg_write_scanlines(&s->info, &row, 1);
    }
    jpeg_finish_compress(&s->info);
    return true;
}

} // namespace detail

// The JPEG file that `spec` describes; empty when libjpeg refuses it.
inline Bytes EncodeJpeg(const JpegSpec& spec) {
    if (spec.samples.size() <
        size_t(spec.width) * spec.height * detail::ComponentsOf(spec.inputSpace))
        return {};
    detail::JpegWriteState state;
    std::memset(&state.info, 0, sizeof(state.info));
    const bool made = detail::EncodeJpegInto(spec, &state);
    Bytes file;
    if (made) file.assign(state.out, state.out + state.size);
    jpeg_destroy_compress(&state.info);
    std::free(state.out);
    return file;
}

// Where each scan of a JPEG file ends: the position of the marker after its
// entropy-coded data, in scan order. Segments are skipped by their lengths,
// so bytes of tables are never taken for markers.
inline std::vector<size_t> JpegScanEnds(const Bytes& file) {
    std::vector<size_t> ends;
    size_t i = 2;
    while (i + 3 < file.size() && file[i] == 0xFF) {
        const uint8_t code = file[i + 1];
        if (code == 0xD9) break;
        i += 2 + (size_t(file[i + 2]) << 8 | file[i + 3]);
        if (code != 0xDA) continue;
        // Entropy-coded data: up to a marker other than a stuffed byte or a
        // restart marker.
        while (i + 1 < file.size() &&
               !(file[i] == 0xFF && file[i + 1] != 0 && (file[i + 1] & 0xF8) != 0xD0))
            ++i;
        ends.push_back(i);
    }
    return ends;
}

// `file` with its scan number `scan` (from 1; scan 0 would run with tables
// that later ones replaced) repeated before the end-of-image marker until it
// holds `total` scans, each with the tables written before it: scans that
// code again bits already coded, which libjpeg warns about and reads, each
// costing what the scan costs. Empty when the file has no such scan. A
// greyscale file of libjpeg's simple progression has the scans 0 DC, 1 AC
// 1-5, 2 AC 6-63 (first passes), 3 AC 1-63 refined to bit 1, 4 DC and 5 AC
// 1-63 refined to bit 0.
inline Bytes WithRepeatedScan(const Bytes& file, int scan, int total) {
    const std::vector<size_t> ends = JpegScanEnds(file);
    const int scans = int(ends.size());
    if (scan < 1 || scan >= scans || ends.back() + 2 > file.size() || file[ends.back() + 1] != 0xD9)
        return {};
    Bytes out(file.begin(), file.begin() + ends.back());
    for (int i = scans; i < total; ++i)
        out.insert(out.end(), file.begin() + ends[scan - 1], file.begin() + ends[scan]);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A smooth picture with some detail: 8-bit samples of `components` channels.
inline Bytes GradientSamples(uint32_t width, uint32_t height, int components) {
    Bytes samples(size_t(width) * height * components);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                samples[(size_t(y) * width + x) * components + c] =
                    uint8_t((x * (c + 1) * 255 / (width + 1) + y * (3 - c % 3) * 97 / (height + 1) +
                             ((x ^ y) & 7) * 3) &
                            0xFF);
    return samples;
}

} // namespace txtest
