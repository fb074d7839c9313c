/*
 * Implements ImageFile's ownership and lifetime rules. Owned pixels come from calloc and owned
 * palettes from new[], borrowed ones are never freed, and the level and face chains are torn down
 * one link at a time. It also holds the process-wide pixel limit, an atomic stored and loaded with
 * relaxed ordering. The size checks and allocators through which readers size their buffers also
 * live here, so a buffer is sized before file dimensions are relied on.
 */
#include "imagefile/image_file.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "errors/failure_words.h"
#include "platform/block_layout.h"

namespace txlib {

namespace {

std::atomic<UINT64> gMaxImagePixels{TX_DEFAULT_MAX_IMAGE_PIXELS};

// Detaches and destroys a chain link by link, so that a very long chain (a
// file may claim any number of levels) cannot exhaust the stack.
void DestroyChain(std::unique_ptr<ImageFile>& head, std::unique_ptr<ImageFile> ImageFile::*link) {
    // Moving the link out first leaves the node's own chain empty, so its destructor does not walk
    // that chain again.
    std::unique_ptr<ImageFile> current = std::move(head);
    while (current) {
        std::unique_ptr<ImageFile> next = std::move((*current).*link);
        current.reset();
        current = std::move(next);
    }
}

// Owned pixels come from calloc: large buffers are fresh pages, which the
// system gives zeroed, so the zero fill costs no pass of its own over
// memory that the reader is about to write anyway.
void FreePixels(const BYTE* pixels) {
    std::free(const_cast<BYTE*>(pixels));
}

} // namespace

// Release first, so the chains and owned buffers go. Clear then also resets fields that Release
// leaves, such as loadPixels, arraySize and fileFormat.
void ImageFile::Clear() {
    Release();
    format = D3DFMT_UNKNOWN;
    width = height = depth = 0;
    box = D3DBOX{};
    rowPitch = slicePitch = 0;
    loadPixels = FALSE;
    resourceType = D3DRTYPE_TEXTURE;
    arraySize = 1;
    fileFormat = TX_IFF_BMP;
}

void ImageFile::Release() {
    if (pixels && ownsPixels) FreePixels(pixels);
    if (palette && ownsPalette) delete[] palette;
    pixels = nullptr;
    palette = nullptr;
    ownsPixels = FALSE;
    ownsPalette = FALSE;
    DestroyChain(nextLevel, &ImageFile::nextLevel);
    DestroyChain(nextFace, &ImageFile::nextFace);
}

HRESULT ImageFile::InitFromBlock(const PixelBlock& block) {
    // Unlike Release, this leaves nextLevel and nextFace in place and frees only owned buffers.
    if (pixels && ownsPixels) FreePixels(pixels);
    if (palette && ownsPalette) delete[] palette;
    ownsPixels = FALSE;
    ownsPalette = FALSE;

    format = block.format;
    pixels = static_cast<const BYTE*>(block.data);
    palette = block.palette;
    box = block.box;
    rowPitch = block.rowPitch;
    slicePitch = block.slicePitch;

    // For example, a DXT box with Left 5 and Top 6 becomes Left 4 and Top 4, so the width below
    // counts one more column.
    if (BlockBytesOf(format) != 0) {
        box.Left &= ~3u;
        box.Top &= ~3u;
    } else if (D3DIsYuvFormat(format)) {
        box.Left &= ~1u;
    }
    width = box.Right - box.Left;
    height = box.Bottom - box.Top;
    depth = box.Back - box.Front;
    return S_OK;
}

namespace {

// One image's description and borrowed pixels, without its links.
void BorrowOne(ImageFile& to, const ImageFile& from) {
    to.format = from.format;
    to.pixels = from.pixels;
    to.palette = from.palette;
    to.width = from.width;
    to.height = from.height;
    to.depth = from.depth;
    to.box = from.box;
    to.rowPitch = from.rowPitch;
    to.slicePitch = from.slicePitch;
    to.resourceType = from.resourceType;
    to.fileFormat = from.fileFormat;
}

} // namespace

HRESULT ImageFile::InitFromImage(const ImageFile& other) {
    // Starting from empty, and clearing again on any allocation failure, leaves no partly built
    // list behind.
    Clear();
    ImageFile* face = this;
    for (const ImageFile* otherFace = &other; otherFace; otherFace = otherFace->nextFace.get()) {
        // The first face is this image itself; only later faces need a new node.
        if (otherFace != &other) {
            face->nextFace.reset(new (std::nothrow) ImageFile);
            if (!face->nextFace) {
                Clear();
                return txplatform::FailWith(E_OUTOFMEMORY, "no memory for an image list");
            }
            face = face->nextFace.get();
        }
        // BorrowOne copies no ownership flags, which stay FALSE, so this list never frees other's
        // buffers.
        BorrowOne(*face, *otherFace);
        ImageFile* level = face;
        for (const ImageFile* otherLevel = otherFace->nextLevel.get(); otherLevel;
             otherLevel = otherLevel->nextLevel.get()) {
            level->nextLevel.reset(new (std::nothrow) ImageFile);
            if (!level->nextLevel) {
                Clear();
                return txplatform::FailWith(E_OUTOFMEMORY, "no memory for an image list");
            }
            level = level->nextLevel.get();
            BorrowOne(*level, *otherLevel);
        }
    }
    return S_OK;
}

} // namespace txlib

using namespace txlib;

HRESULT TxSetMaxImagePixels(UINT64 maxPixels) {
    txplatform::ClearFailure();
    // A limit of zero is refused and the previous limit stays in force.
    if (maxPixels == 0)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "a limit of 0 pixels would refuse every image");
    gMaxImagePixels.store(maxPixels, std::memory_order_relaxed);
    return S_OK;
}

UINT64 TxGetMaxImagePixels() {
    return MaxImagePixels();
}

namespace txlib {

UINT64 MaxImagePixels() {
    return gMaxImagePixels.load(std::memory_order_relaxed);
}

HRESULT ImageFile::CheckPixelCount(UINT64 width, UINT64 height, UINT64 depth) {
    const UINT64 limit = MaxImagePixels();
    // Divided rather than multiplied: the factors come from files.
    if (width == 0 || height == 0 || depth == 0) return S_OK;
    if (width > limit || height > limit / width || depth > limit / (width * height)) {
        return txplatform::FailWith(E_OUTOFMEMORY,
                  "image of %llu x %llu x %llu pixels exceeds the limit of %llu pixels "
                  "(TxSetMaxImagePixels)",
                  static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                  static_cast<unsigned long long>(depth), static_cast<unsigned long long>(limit));
    }
    return S_OK;
}

HRESULT ImageFile::CheckImageSize(UINT64 width, UINT64 height, UINT64 depth, UINT64 bytesPerPixel) {
    if (const HRESULT hr = CheckPixelCount(width, height, depth); FAILED(hr)) return hr;
    // Within the pixel limit, the product of the three sizes cannot wrap.
    const UINT64 pixels = width * height * depth;
    // A bytesPerPixel of 0 skips this test. For example, 2^28 pixels at 4 bytes each make exactly
    // 2^30 and pass, while at 5 bytes each they fail.
    if (bytesPerPixel != 0 && pixels > MaxPixelBytes / bytesPerPixel) return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT ImageFile::AllocatePixels(UINT64 bytes, BYTE** buffer) {
    *buffer = nullptr;
    if (bytes > MaxPixelBytes)
        return txplatform::FailWith(E_OUTOFMEMORY, "image of %llu bytes exceeds the 1 GiB the library gives one image",
                  static_cast<unsigned long long>(bytes));
    // A zero-byte request still allocates one byte, so success gives a non-null buffer.
    auto* made = static_cast<BYTE*>(std::calloc(bytes ? static_cast<size_t>(bytes) : 1, 1));
    if (!made)
        return txplatform::FailWith(E_OUTOFMEMORY, "no memory for an image of %llu bytes",
                  static_cast<unsigned long long>(bytes));
    // The new buffer exists before the old one is freed, so a failed allocation leaves the image's
    // pixels as they were.
    if (pixels && ownsPixels) FreePixels(pixels);
    pixels = made;
    ownsPixels = TRUE;
    *buffer = made;
    return S_OK;
}

HRESULT ImageFile::AllocatePalette(PALETTEENTRY** result) {
    *result = nullptr;
    PALETTEENTRY* made = new (std::nothrow) PALETTEENTRY[256];
    if (!made) return E_OUTOFMEMORY;
    // 0xFF in all four bytes gives white with peFlags, the alpha, fully opaque.
    for (int i = 0; i < 256; ++i)
        made[i] = PALETTEENTRY{0xFF, 0xFF, 0xFF, 0xFF};
    if (palette && ownsPalette) delete[] palette;
    palette = made;
    ownsPalette = TRUE;
    *result = made;
    return S_OK;
}

} // namespace txlib
