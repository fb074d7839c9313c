/*
 * Builds resized copies and mipmap chains of decoded images on the CPU. ResampleImage allocates a
 * tight buffer in the source's format, copies any palette, and has a Blitter filter the source's
 * whole box onto the new one. MakeLevels first drops the face's existing levels. It then appends
 * halved levels one at a time, each made by ResampleImage from either the face or the level just
 * made. If any step fails, it drops everything it added.
 */
#include "imagefile/image_resample.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "blit/blitter.h"
#include "errors/failure_words.h"
#include "imagefile/tight_layout.h"

namespace txlib {

namespace {

// Zero is excluded explicitly. For 12, 12 & 11 = 8, so it is not a power of two; for 8, 8 & 7 = 0.
bool IsPowerOfTwo(UINT value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// Integer halving clamped at 1: 5 becomes 2, and 1 stays 1.
UINT Halved(UINT extent) {
    return std::max(1u, extent / 2);
}

// Detaches the levels below `face` one by one: a chain read from a file may
// be long, and its links would otherwise be destroyed recursively.
void DropLevels(ImageFile& face) {
    std::unique_ptr<ImageFile> level = std::move(face.nextLevel);
    while (level) {
        // The next link is taken out before `level` is reassigned, so each level is freed with an
        // empty link and destruction never recurses.
        std::unique_ptr<ImageFile> next = std::move(level->nextLevel);
        level = std::move(next);
    }
}

} // namespace

UINT FullChainLength(UINT width, UINT height, UINT depth) {
    // The extra 1 gives all-zero extents a chain of one level. For 100 x 37 x 1 it runs 100, 50,
    // 25, 12, 6, 3, 1: 7 levels.
    UINT largest = std::max({width, height, depth, 1u});
    UINT levels = 1;
    while (largest > 1) {
        largest /= 2;
        ++levels;
    }
    return levels;
}

DWORD DefaultLevelFilter(UINT width, UINT height, UINT depth) {
    return IsPowerOfTwo(width) && IsPowerOfTwo(height) && IsPowerOfTwo(depth)
               ? TX_FILTER_BOX
               : TX_FILTER_TRIANGLE | TX_FILTER_DITHER;
}

HRESULT ResampleImage(const ImageFile& source, UINT width, UINT height, UINT depth, DWORD filter,
                      ImageFile* result) {
    // Cleared first, so every early refusal below also leaves `result` empty.
    result->Clear();
    if (width == 0 || height == 0 || depth == 0)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "an image of %u x %u x %u pixels", width,
                                    height, depth);
    if (!source.pixels) return txplatform::FailWith(D3DERR_INVALIDCALL, "an image without pixels");
    if (const HRESULT hr = ImageFile::CheckPixelCount(width, height, depth); FAILED(hr)) return hr;
    const TightLayout layout = TightLayoutOf(source.format, width, height);
    const UINT64 slicePitch = layout.SlicePitch();
    const UINT64 bytes = slicePitch * depth;
    // Both pitches must fit the UINT fields they are stored in below, and the whole buffer must
    // fit the per-image limit.
    if (layout.rowPitch > 0xFFFFFFFFu || slicePitch > 0xFFFFFFFFu ||
        bytes > ImageFile::MaxPixelBytes)
        return txplatform::FailWith(E_OUTOFMEMORY,
                                    "%u x %u x %u pixels exceed the 1 GiB the library gives one "
                                    "image",
                                    width, height, depth);
    BYTE* buffer;
    HRESULT hr = result->AllocatePixels(bytes, &buffer);
    if (FAILED(hr)) return hr;
    if (source.palette) {
        PALETTEENTRY* palette;
        hr = result->AllocatePalette(&palette);
        if (FAILED(hr)) {
            result->Clear();
            return txplatform::FailWith(hr, "no memory for a palette");
        }
        // All 256 entries are copied, so the result owns its palette instead of sharing the
        // source's.
        std::memcpy(palette, source.palette, 256 * sizeof(PALETTEENTRY));
    }
    result->format = source.format;
    result->width = width;
    result->height = height;
    result->depth = depth;
    result->box = D3DBOX{0, 0, width, height, 0, depth};
    result->rowPitch = static_cast<UINT>(layout.rowPitch);
    result->slicePitch = static_cast<UINT>(slicePitch);
    result->resourceType = source.resourceType;
    result->fileFormat = source.fileFormat;

    PixelBlock from = {};
    from.data = const_cast<BYTE*>(source.pixels); // only read
    from.format = source.format;
    from.rowPitch = source.rowPitch;
    from.slicePitch = source.slicePitch;
    // Bounds and box cover the whole image on both sides, so the full source is scaled onto the
    // full result.
    from.bounds = source.box;
    from.box = source.box;
    from.palette = source.palette;
    PixelBlock to = {};
    to.data = buffer;
    to.format = source.format;
    to.rowPitch = result->rowPitch;
    to.slicePitch = result->slicePitch;
    to.bounds = result->box;
    to.box = result->box;
    to.palette = result->palette;
    Blitter blitter;
    hr = blitter.Execute(to, from, filter);
    if (FAILED(hr)) {
        // Clearing here means a failed blit leaves no half-filled image behind.
        result->Clear();
        return hr;
    }
    return S_OK;
}

HRESULT MakeLevels(ImageFile& face, UINT levels, DWORD filter) {
    // Dropped before any check, so even a refused level count leaves the face without levels.
    DropLevels(face);
    const UINT full = FullChainLength(face.width, face.height, face.depth);
    if (levels == 0) levels = full;
    if (levels > full)
        return txplatform::FailWith(D3DERR_INVALIDCALL,
                                    "%u levels: a chain from %u x %u x %u has %u at most", levels,
                                    face.width, face.height, face.depth, full);
    if (filter == TX_DEFAULT) filter = DefaultLevelFilter(face.width, face.height, face.depth);
    const DWORD kind = filter & TX_FILTER_KIND_MASK;
    // Point and box work from the level just made; every other kind reads each level from the face
    // itself.
    const bool cascade = kind == TX_FILTER_POINT || kind == TX_FILTER_BOX;

    const ImageFile* source = &face;
    ImageFile* last = &face;
    UINT width = face.width, height = face.height, depth = face.depth;
    // For example, a 6 x 3 x 1 face with levels 0 gets full = 3, and this loop adds 3 x 1 x 1,
    // then 1 x 1 x 1.
    for (UINT i = 1; i < levels; ++i) {
        width = Halved(width);
        height = Halved(height);
        depth = Halved(depth);
        std::unique_ptr<ImageFile> level(new (std::nothrow) ImageFile);
        if (!level) {
            DropLevels(face);
            return txplatform::FailWith(E_OUTOFMEMORY, "no memory for a mipmap level");
        }
        const HRESULT hr = ResampleImage(*source, width, height, depth, filter, level.get());
        if (FAILED(hr)) {
            // The failed level is freed by its unique_ptr, and the levels already linked are
            // dropped, so the face ends with no levels.
            DropLevels(face);
            return hr;
        }
        // A level is linked only after it succeeds, so a failed one never joins the chain.
        last->nextLevel = std::move(level);
        last = last->nextLevel.get();
        if (cascade) source = last;
    }
    return S_OK;
}

} // namespace txlib
