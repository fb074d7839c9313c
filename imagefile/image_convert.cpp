/*
 * Converts decoded images to other pixel formats through the blit engine, and decodes them to
 * float RGBA through a pixel codec. ConvertPixels describes the image and a caller's buffer as two
 * PixelBlocks and runs one blit. ConvertImage allocates a tightly laid out buffer, blits into it
 * and swaps it into the image only after the blit succeeds. ConvertImageList repeats that along
 * every face and every level of each face.
 */
#include "imagefile/image_convert.h"

#include <utility>

#include "blit/blitter.h"
#include "errors/failure_words.h"
#include "imagefile/tight_layout.h"

namespace txlib {

namespace {

// The image's pixels as the blit engine reads them (never written).
PixelBlock SourceBlockOf(const ImageFile& image) {
    PixelBlock source = {};
    source.data = const_cast<BYTE*>(image.pixels);
    source.format = image.format;
    source.rowPitch = image.rowPitch;
    source.slicePitch = image.slicePitch;
    source.bounds = image.box;
    source.box = image.box;
    source.dither = 1;
    source.palette = image.palette;
    return source;
}

} // namespace

HRESULT ConvertPixels(const ImageFile& image, const PixelDestination& to, DWORD filter) {
    if (!image.pixels) return txplatform::FailWith(D3DERR_INVALIDCALL, "an image without pixels");
    const PixelBlock source = SourceBlockOf(image);
    // The destination covers the full extents from 0. The source keeps the image's box, which for
    // a borrowed block can start away from 0.
    const D3DBOX whole = {0, 0, image.width, image.height, 0, image.depth};
    PixelBlock dest = {};
    dest.data = to.data;
    dest.format = to.format;
    dest.rowPitch = to.rowPitch;
    dest.slicePitch = to.slicePitch;
    dest.bounds = whole;
    dest.box = whole;
    dest.dither = 1;
    dest.palette = image.palette;
    Blitter blitter;
    return blitter.Execute(dest, source, filter);
}

HRESULT ConvertImage(ImageFile& image, D3DFORMAT target, DWORD filter) {
    const TightLayout layout = TightLayoutOf(target, image.width, image.height);
    const UINT64 slicePitch = layout.SlicePitch();
    // Pitches and total are computed in 64 bits and checked before allocating. The pitches must
    // fit PixelDestination's UINT fields, and the total must fit MaxPixelBytes.
    const UINT64 bytes = slicePitch * image.depth;
    if (layout.rowPitch > 0xFFFFFFFFu || slicePitch > 0xFFFFFFFFu ||
        bytes > ImageFile::MaxPixelBytes)
        return txplatform::FailWith(E_OUTOFMEMORY,
                                    "%u x %u x %u pixels of format 0x%X exceed the 1 GiB the "
                                    "library gives one image",
                                    image.width, image.height, image.depth,
                                    static_cast<unsigned>(target));
    // The new pixels belong to `converted` until the blit has succeeded;
    // then the two images trade them, and the old ones go with `converted`.
    ImageFile converted;
    BYTE* buffer;
    if (FAILED(converted.AllocatePixels(bytes, &buffer))) return E_OUTOFMEMORY;

    PixelDestination dest;
    dest.data = buffer;
    dest.format = target;
    dest.rowPitch = static_cast<UINT>(layout.rowPitch);
    dest.slicePitch = static_cast<UINT>(slicePitch);
    const HRESULT hr = ConvertPixels(image, dest, filter);
    // On failure, converted frees the new buffer as it goes, and the image keeps its old pixels
    // and format.
    if (FAILED(hr)) return hr;

    // After the swap, converted holds the old pixels together with their ownership flag. Its
    // destructor frees them only if the image owned them; borrowed pixels stay with their owner.
    std::swap(image.pixels, converted.pixels);
    std::swap(image.ownsPixels, converted.ownsPixels);
    image.format = target;
    image.rowPitch = dest.rowPitch;
    image.slicePitch = dest.slicePitch;
    image.box = D3DBOX{0, 0, image.width, image.height, 0, image.depth};
    return S_OK;
}

HRESULT ConvertImageList(ImageFile& list, D3DFORMAT target, DWORD filter) {
    for (ImageFile* face = &list; face; face = face->nextFace.get()) {
        // Each face's level walk starts with the face itself, so the top level is converted along
        // with the smaller ones.
        for (ImageFile* level = face; level; level = level->nextLevel.get()) {
            const HRESULT hr = ConvertImage(*level, target, filter);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

HRESULT DecodePixels(const ImageFile& image, float* rgba, size_t rowStride, size_t sliceStride) {
    if (!image.pixels) return txplatform::FailWith(D3DERR_INVALIDCALL, "an image without pixels");
    HRESULT hr = E_FAIL;
    const std::unique_ptr<PixelCodec> codec = CreatePixelCodec(SourceBlockOf(image), &hr);
    if (!codec) {
        // When the failed codec creation already recorded failure words, they are kept; otherwise
        // a message naming the format is added.
        if (txplatform::HasFailureWords()) return hr;
        return txplatform::FailWith(hr, "no pixel codec for the format 0x%X",
                                    static_cast<unsigned>(image.format));
    }
    static_assert(sizeof(ColorF) == 4 * sizeof(float), "a ColorF is four floats");
    for (UINT z = 0; z < image.depth; ++z) {
        for (UINT y = 0; y < image.height; ++y)
            codec->DecodeRow(y, z,
                             reinterpret_cast<ColorF*>(rgba + z * sliceStride + y * rowStride));
    }
    return S_OK;
}

} // namespace txlib
