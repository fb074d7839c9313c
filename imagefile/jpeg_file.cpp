// JPEG images through the system's libjpeg (libjpeg-turbo, its libjpeg-6b
// interface): greyscale into L8, colour into X8R8G8B8 with X = 0.
//
// libjpeg reports fatal errors through the error manager's error_exit,
// which must not return: it jumps back to the setjmp in DecodeJpeg. Only
// plain data live in the frames that jump crosses.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio> // jpeglib.h uses FILE and size_t without including them
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h: the message codes, for the warning of data that end early.
#include <jerror.h>

#include "errors/failure_words.h"
#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "mathlib/processor_internal.h"

#ifndef JCS_EXTENSIONS
#error "the JPEG reader needs libjpeg-turbo's extended colour spaces"
#endif

namespace txlib {

namespace {

// The standard error manager with its exits replaced, and the jump buffer
// that error_exit leaves through.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool dataEnded; // the memory source ran out before the image did
    bool isJpeg; // the data start with the start-of-image marker
};

// A file that is a JPEG leaves libjpeg's message as its words; other data
// are no concern of this reader.
[[noreturn]] void LeaveByJump(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    if (manager->isJpeg) {
        char message[JMSG_LENGTH_MAX];
        info->err->format_message(info, message);
        txplatform::FailWith(E_FAIL, "JPEG: %s", message);
    }
    std::longjmp(manager->jump, 1);
}

// Messages are never shown. The warnings that the data ended early are
// noted: the memory source running out (it supplies an end-of-image marker
// then), and the entropy decoder meeting the end-of-image marker before the
// image's last block.
void NoteMessage(j_common_ptr info, int level) {
    if (level >= 0 || !info->is_decompressor) return;
    const int code = info->err->msg_code;
    const int marker = reinterpret_cast<j_decompress_ptr>(info)->unread_marker;
    if (code == JWRN_JPEG_EOF || (code == JWRN_HIT_MARKER && marker == 0xD9))
        reinterpret_cast<JpegErrorManager*>(info->err)->dataEnded = true;
}

// What the scans of a file may ask: a few hundred kilobytes can hold
// thousands of scans, and each one goes over every block of its components,
// so their work is not bounded by the pixels. At most kMaxScans scans (as
// libjpeg-turbo's own tools allow), and at most kMaxStepsPerBlock steps per
// block of the image, where a scan takes kStepsPerPass steps for each block
// it goes over (about what refining that many coefficients takes) and a
// refinement scan one more for each coefficient of its band in each block.
// libjpeg's own progression takes 174 steps per block of a greyscale image;
// beyond the limit lie scans that repeat one another.
constexpr int kMaxScans = 500;
constexpr UINT64 kStepsPerPass = 8;
constexpr UINT64 kMaxStepsPerBlock = 1024;

// The work of the scans seen so far, counted by the progress monitor.
struct ScanWork {
    jpeg_progress_mgr base;
    int countedScans;
    UINT64 steps;
};

// The decompressor, its error manager and its progress monitor, for one
// call.
struct JpegDecoder {
    jpeg_decompress_struct info;
    JpegErrorManager error;
    ScanWork scans;
};

UINT64 Blocks(const jpeg_component_info& component) {
    return UINT64(component.width_in_blocks) * component.height_in_blocks;
}

// libjpeg calls this before every step of its reading, the first step of
// each scan included; a refusal leaves through the jump buffer as libjpeg's
// own errors do.
void CountScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* d = static_cast<JpegDecoder*>(info->client_data);
    ScanWork& work = d->scans;
    if (info->input_scan_number <= work.countedScans) return;
    work.countedScans = info->input_scan_number;
    if (work.countedScans > kMaxScans) {
        txplatform::FailWith(E_FAIL, "JPEG: more than %d scans", kMaxScans);
        std::longjmp(d->error.jump, 1);
    }
    const int bandEnd = std::min(info->Se, 63);
    const bool refinesBand = info->Ss > 0 && info->Ah > 0 && bandEnd >= info->Ss;
    const UINT64 perBlock = kStepsPerPass + (refinesBand ? UINT64(bandEnd - info->Ss + 1) : 0);
    UINT64 scanBlocks = 0, imageBlocks = 0;
    for (int c = 0; c < info->comps_in_scan; ++c)
        scanBlocks += Blocks(*info->cur_comp_info[c]);
    for (int c = 0; c < info->num_components; ++c)
        imageBlocks += Blocks(info->comp_info[c]);
    work.steps += scanBlocks * perBlock;
    if (work.steps > kMaxStepsPerBlock * imageBlocks) {
        txplatform::FailWith(E_FAIL, "JPEG: its first %d scans take more than %llu steps per block",
                             work.countedScans, static_cast<unsigned long long>(kMaxStepsPerBlock));
        std::longjmp(d->error.jump, 1);
    }
}

// Kept out of line: inlined, its call among the setjmp's frames makes the
// compiler fear for the locals of DecodeJpeg.
__attribute__((cold, noinline)) HRESULT RefuseColorSpace(J_COLOR_SPACE space) {
    return txplatform::FailWith(E_FAIL, "JPEG: %s images are not read",
                                space == JCS_YCCK ? "YCCK" : "CMYK");
}

// The output formats: libjpeg's default output colour space decides.
// Colour comes as blue, green, red and a filler byte, which is what
// X8R8G8B8 holds in memory but for the filler, cleared to 0 afterwards;
// the samples are those of libjpeg's RGB output.
HRESULT ChooseOutput(jpeg_decompress_struct& info, D3DFORMAT* format, UINT* bytesPerPixel) {
    switch (info.out_color_space) {
    case JCS_GRAYSCALE:
        *format = D3DFMT_L8;
        *bytesPerPixel = 1;
        return S_OK;
    case JCS_RGB:
        info.out_color_space = JCS_EXT_BGRX;
        *format = D3DFMT_X8R8G8B8;
        *bytesPerPixel = 4;
        return S_OK;
    default: // CMYK and YCCK
        return RefuseColorSpace(info.jpeg_color_space);
    }
}

// The memory libjpeg takes for the coefficients of a file of several scans
// (progressive, or components in scans of their own), which it keeps whole
// until the last scan: blocks of 64 coefficients of 2 bytes, in whole
// sampling units. A few bytes of file may claim far more than they hold.
UINT64 CoefficientBytes(jpeg_decompress_struct& info) {
    if (!jpeg_has_multiple_scans(&info)) return 0;
    auto roundUp = [](UINT64 value, UINT64 unit) { return (value + unit - 1) / unit * unit; };
    UINT64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        bytes += roundUp(component.width_in_blocks, UINT64(component.h_samp_factor)) *
                 roundUp(component.height_in_blocks, UINT64(component.v_samp_factor)) *
                 sizeof(JBLOCK);
    }
    return bytes;
}

// Whole pixels at a time, which the compiler turns into vector code.
void ClearFillerBytes(BYTE* row, UINT width) {
    for (UINT x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, row + 4 * size_t(x), 4);
        pixel &= 0x00FFFFFFu;
        std::memcpy(row + 4 * size_t(x), &pixel, 4);
    }
}

// Rows of the caller's to decode into instead of the image's own: a colour
// JPEG of the same size as X8R8G8B8 or A8R8G8B8 (alpha 255).
struct JpegTarget {
    BYTE* rows;
    UINT pitch;
    D3DFORMAT format;
    UINT width;
    UINT height;
};

// Header, description, and (with loadPixels) the pixels, straight into the
// image's rows or the target's. A fatal libjpeg error comes back to the
// setjmp as E_FAIL; the caller destroys the decompressor on every path.
HRESULT DecodeJpeg(ImageFile& image, const BYTE* data, UINT size, JpegDecoder* d,
                   const JpegTarget* target) {
    jpeg_decompress_struct& info = d->info;
    info.err = jpeg_std_error(&d->error.base);
    d->error.base.error_exit = LeaveByJump;
    d->error.base.emit_message = NoteMessage;
    if (setjmp(d->error.jump)) return E_FAIL;

    jpeg_create_decompress(&info);
    info.client_data = d;
    d->scans.base.progress_monitor = CountScans;
    info.progress = &d->scans.base;
    // Where libjpeg honours it (the reader checks the largest part itself,
    // CoefficientBytes), its memory is limited as an image's pixels are.
    info.mem->max_memory_to_use = long(ImageFile::MaxPixelBytes);
    // libjpeg's memory source supplies an end-of-image marker when the data
    // run out, so a file that stops early ends there (with a warning).
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // Arithmetic coding is refused as an unsupported variant even though
    // this libjpeg can read it: what the reader accepts does not depend on
    // the options the system's libjpeg was built with.
    if (info.arith_code)
        return txplatform::FailWith(E_NOTIMPL, "JPEG: arithmetic coding is not read");
    if (!txmath::IsMmxProcessor()) info.dct_method = JDCT_IFAST;

    D3DFORMAT format;
    UINT bytesPerPixel;
    if (const HRESULT hr = ChooseOutput(info, &format, &bytesPerPixel); FAILED(hr)) return hr;
    jpeg_calc_output_dimensions(&info);
    const UINT width = info.output_width;
    const UINT height = info.output_height;
    if (const HRESULT hr = ImageFile::CheckImageSize(width, height, 1, bytesPerPixel); FAILED(hr))
        return hr;
    if (CoefficientBytes(info) > ImageFile::MaxPixelBytes)
        return txplatform::FailWith(E_OUTOFMEMORY,
                                    "JPEG: the coefficients of its scans need more than the %llu "
                                    "bytes an image may take",
                                    static_cast<unsigned long long>(ImageFile::MaxPixelBytes));

    image.format = format;
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.rowPitch = width * bytesPerPixel;
    image.slicePitch = 0;
    if (target && (format != D3DFMT_X8R8G8B8 || target->width != width || target->height != height))
        return txplatform::FailWith(E_FAIL, "JPEG: the image is no colour image of %ux%u",
                                    target->width, target->height);
    if (!image.loadPixels && !target) return S_OK;
    // A8R8G8B8 takes libjpeg's alpha of 255, which is what the X8R8G8B8
    // pixels' conversion would give it.
    const bool clearFiller = !target || target->format == D3DFMT_X8R8G8B8;
    if (!clearFiller) info.out_color_space = JCS_EXT_BGRA;

    // libjpeg sets up its own buffers (and reads a progressive file whole)
    // before the pixels are allocated.
    jpeg_start_decompress(&info);
    BYTE* out;
    size_t pitch = image.rowPitch;
    if (target) {
        out = target->rows;
        pitch = target->pitch;
    } else if (const HRESULT hr = image.AllocatePixels(UINT64(image.rowPitch) * height, &out);
               FAILED(hr)) {
        return hr;
    }
    constexpr UINT kRowsPerCall = 4; // at least what libjpeg hands out at once
    // A file of one scan is decoded as it is read. When its data end early,
    // libjpeg goes on making rows of nothing to the height the header
    // claims, which a few hundred bytes can set at 16384 rows of 16384
    // pixels: seconds of work and a gigabyte of filler. The rows are decoded
    // to two block rows past the one where the data ended, which holds all
    // they had to give; the rows below stay black. (A file of several scans
    // is read whole by jpeg_start_decompress, before any row is made.)
    const bool singleScan = !jpeg_has_multiple_scans(&info);
    const UINT blockRows = UINT(info.max_v_samp_factor) * DCTSIZE;
    UINT lastRow = height;
    while (info.output_scanline < height) {
        if (singleScan && d->error.dataEnded && lastRow == height)
            lastRow = std::min<UINT>(height, info.output_scanline + 2 * blockRows);
        if (info.output_scanline >= lastRow) break;
        JSAMPROW rows[kRowsPerCall];
        const UINT first = info.output_scanline;
        for (UINT i = 0; i < kRowsPerCall; ++i)
            rows[i] = out + size_t(first + (first + i < height ? i : 0)) * pitch;
        const UINT read = jpeg_read_scanlines(&info, rows, kRowsPerCall);
        if (format == D3DFMT_X8R8G8B8 && clearFiller) {
            for (UINT i = 0; i < read; ++i)
                ClearFillerBytes(rows[i], width);
        }
    }
    // Rows not decoded are black, as in the image's own zeroed pixels.
    if (target) {
        const uint32_t black = clearFiller ? 0u : 0xFF000000u;
        for (UINT y = info.output_scanline; y < height; ++y)
            for (UINT x = 0; x < width; ++x)
                std::memcpy(out + y * pitch + 4 * size_t(x), &black, 4);
    }
    // Finishing checks that every row was read; a decode cut short is
    // abandoned instead.
    if (info.output_scanline < height) {
        jpeg_abort_decompress(&info);
    } else {
        jpeg_finish_decompress(&info);
    }
    return S_OK;
}

} // namespace

HRESULT ReadJpeg(ImageFile& image, const BYTE* data, UINT size) {
    if (!data || size == 0) return E_FAIL;
    JpegDecoder decoder;
    std::memset(&decoder, 0, sizeof(decoder));
    decoder.error.isJpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    const HRESULT hr = DecodeJpeg(image, data, size, &decoder, nullptr);
    jpeg_destroy_decompress(&decoder.info);
    return hr;
}

HRESULT DecodeJpegInto(const BYTE* data, UINT size, BYTE* rows, UINT pitch, D3DFORMAT format,
                       UINT width, UINT height) {
    if (!data || size == 0 || !rows || (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8) ||
        UINT64(pitch) < 4ull * width)
        return E_FAIL;
    ImageFile header;
    JpegDecoder decoder;
    std::memset(&decoder, 0, sizeof(decoder));
    decoder.error.isJpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    const JpegTarget target = {rows, pitch, format, width, height};
    const HRESULT hr = DecodeJpeg(header, data, size, &decoder, &target);
    jpeg_destroy_decompress(&decoder.info);
    return hr;
}

const ImageFormatRow kJpegFormat = {TX_IFF_JPG, "JPEG", ReadJpeg, nullptr, nullptr, false};

} // namespace txlib
