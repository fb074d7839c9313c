/*
 * Implements libtx.Image over a txlib::ImageFile list, in which faces chain through nextFace and
 * each face's mipmap levels chain through nextLevel. Load decodes bytes into the root, after an
 * optional pass that reads only the description to check the pixel count. Converted copies the
 * root and converts that copy in place, while Resized and WithLevels build every face anew through
 * EachFace; both paths hand the new list to Adopt. Each library call is preceded by ClearFailure,
 * so that Check reports the words of that call's failure and not an older one. Save and FileBytes
 * write through a view made from the root.
 */
#include "python/py_image.h"

#include <cstring>
#include <new>

#include "errors/failure_words.h"
#include "imagefile/image_convert.h"
#include "imagefile/image_resample.h"
#include "python/py_errors.h"
#include "tools/common/tool_support.h"

namespace py = pybind11;
using txlib::ImageFile;

namespace txpython {

namespace {

// Gives every image of the list a palette of its own where it borrows one:
// a converted list borrows its source's palettes, and its source may go first.
void OwnPalettes(ImageFile& list) {
    // Walks every face and, within it, every level; each level with a palette it does not own gets
    // its own 256-entry copy, so the list stays valid once its source is freed.
    for (ImageFile* face = &list; face; face = face->nextFace.get()) {
        for (ImageFile* level = face; level; level = level->nextLevel.get()) {
            if (!level->palette || level->ownsPalette) continue;
            const PALETTEENTRY* borrowed = level->palette;
            PALETTEENTRY* own;
            // A failed allocation throws here, before anything is copied.
            Check(level->AllocatePalette(&own));
            std::memcpy(own, borrowed, 256 * sizeof(PALETTEENTRY));
        }
    }
}

// A list of the same faces as `source`'s, each made by `make(face, made)`.
template <typename MakeFace>
std::unique_ptr<Image> EachFace(const ImageFile& source, MakeFace make) {
    // `next` is the link still to be filled: first the list's head, then the nextFace of the face
    // just made, so faces come out in the source's order.
    std::unique_ptr<ImageFile> list;
    std::unique_ptr<ImageFile>* next = &list;
    for (const ImageFile* face = &source; face; face = face->nextFace.get()) {
        // nothrow new turns a failed allocation into a libtx.Error rather than std::bad_alloc.
        next->reset(new (std::nothrow) ImageFile);
        if (!*next) Fail(E_OUTOFMEMORY, "no memory for an image");
        // Cleared for each face, so a failure inside `make` reports its own words.
        txplatform::ClearFailure();
        make(*face, next->get());
        next = &(*next)->nextFace;
    }
    // If `make` throws, the faces made so far are freed with `list`, since each face is owned by
    // the link before it.
    return Image::Adopt(std::move(list));
}

} // namespace

std::unique_ptr<Image> Image::Load(const BYTE* data, size_t size, UINT64 maxPixels,
                                   const std::string& subject) {
    // ImageFile::Load takes a UINT count, so larger buffers are refused rather than cut short by
    // the cast below.
    if (size > 0xFFFFFFFFu)
        Fail(E_OUTOFMEMORY, About(subject, "files of 4 GiB or more are not read"));
    auto image = std::make_unique<Image>();
    const UINT bytes = static_cast<UINT>(size);
    // A maxPixels of 0 means no limit and skips the extra pass.
    if (maxPixels != 0) {
        // The description alone first: the readers say the size before they
        // decode anything.
        ImageInfo info = {};
        ImageFile description;
        txplatform::ClearFailure();
        Check(description.Load(data, bytes, &info, FALSE), subject);
        // The product is taken in 64 bits: 70000 x 70000 x 1 is 4.9 billion, which would wrap in
        // 32 bits and could pass under the limit.
        const UINT64 pixels = UINT64(info.Width) * info.Height * info.Depth;
        if (pixels > maxPixels)
            Fail(E_OUTOFMEMORY,
                 About(subject, "image of " + std::to_string(info.Width) + " x " +
                                    std::to_string(info.Height) + " x " +
                                    std::to_string(info.Depth) +
                                    " pixels exceeds max_pixels=" + std::to_string(maxPixels)));
    }
    txplatform::ClearFailure();
    Check(image->root_->Load(data, bytes, nullptr, TRUE), subject);
    return image;
}

std::unique_ptr<Image> Image::Adopt(std::unique_ptr<ImageFile> list) {
    auto image = std::make_unique<Image>();
    image->root_ = std::move(list);
    return image;
}

// Source::KeepFor calls this to decide whether the loaded bytes must outlive the load.
bool Image::BorrowsPixels() const {
    for (const ImageFile* face = root_.get(); face; face = face->nextFace.get()) {
        for (const ImageFile* level = face; level; level = level->nextLevel.get()) {
            if ((level->pixels && !level->ownsPixels) || (level->palette && !level->ownsPalette))
                return true;
        }
    }
    return false;
}

UINT Image::Faces() const {
    UINT faces = 0;
    for (const ImageFile* face = root_.get(); face; face = face->nextFace.get())
        ++faces;
    return faces;
}

// Counts only the first face's chain.
UINT Image::Levels() const {
    UINT levels = 0;
    for (const ImageFile* level = root_.get(); level; level = level->nextLevel.get())
        ++levels;
    return levels;
}

// Faces are walked first and then levels down the chosen face, so the error names the index that
// ran out: asking for face 6 of a cube gives "face 6 of an image of 6 faces".
const ImageFile& Image::At(UINT level, UINT face) const {
    const ImageFile* found = root_.get();
    for (UINT f = 0; f < face && found; ++f)
        found = found->nextFace.get();
    if (!found)
        throw py::index_error("face " + std::to_string(face) + " of an image of " +
                              std::to_string(Faces()) + (Faces() == 1 ? " face" : " faces"));
    const ImageFile* faceImage = found;
    for (UINT l = 0; l < level && found; ++l)
        found = found->nextLevel.get();
    // Counted down the chosen face itself, not through Levels(), which counts the first face only.
    if (!found) {
        UINT levels = 0;
        for (const ImageFile* l = faceImage; l; l = l->nextLevel.get())
            ++levels;
        throw py::index_error("level " + std::to_string(level) + " of an image of " +
                              std::to_string(levels) + (levels == 1 ? " level" : " levels"));
    }
    return *found;
}

std::unique_ptr<Image> Image::Converted(D3DFORMAT format, DWORD filter) const {
    // The library makes no palettes: colours without one would all be
    // matched against the palette of opaque white a missing one reads as.
    const bool palettized = format == D3DFMT_P8 || format == D3DFMT_A8P8;
    // Only the root's palette is checked.
    if (palettized && !root_->palette)
        Fail(E_FAIL, txtools::PixelFormatName(format) +
                         " needs a palettized image, and this one is " +
                         txtools::PixelFormatName(root_->format));
    // The copy is converted in place; its palettes may still borrow the root's, which OwnPalettes
    // then copies.
    auto list = std::make_unique<ImageFile>();
    Check(list->InitFromImage(*root_));
    txplatform::ClearFailure();
    Check(txlib::ConvertImageList(*list, format, filter));
    OwnPalettes(*list);
    return Adopt(std::move(list));
}

// Only each face's top level is resampled; the face's further levels are not carried over.
std::unique_ptr<Image> Image::Resized(UINT width, UINT height, UINT depth, DWORD filter) const {
    return EachFace(*root_, [&](const ImageFile& face, ImageFile* made) {
        Check(txlib::ResampleImage(face, width, height, depth, filter, made));
    });
}

std::unique_ptr<Image> Image::WithLevels(UINT levels, DWORD filter) const {
    // Neighbouring cube faces meet at their edges: resampling must not wrap
    // one edge of a face onto the opposite one.
    const bool cube = root_->resourceType == D3DRTYPE_CUBETEXTURE;
    return EachFace(*root_, [&](const ImageFile& face, ImageFile* made) {
        // Resampling at the face's own extent with TX_FILTER_NONE gives `made` a copy of the top
        // level, which MakeLevels then builds on.
        Check(
            txlib::ResampleImage(face, face.width, face.height, face.depth, TX_FILTER_NONE, made));
        DWORD chosen = filter;
        // The filter is chosen per face from its extent.
        if (chosen == TX_DEFAULT)
            chosen = txlib::DefaultLevelFilter(face.width, face.height, face.depth);
        txplatform::ClearFailure();
        Check(txlib::MakeLevels(*made, levels, cube ? chosen | TX_FILTER_MIRROR : chosen));
    });
}

void Image::Save(const std::string& path, TxImageFileFormat type) const {
    ImageFile view;
    Check(view.InitFromImage(*root_));
    txplatform::ClearFailure();
    // `path` is the subject, so the failure words name the file; Check leaves words that already
    // begin with it as they are.
    Check(view.Save(path.c_str(), type, FALSE), path);
}

std::vector<BYTE> Image::FileBytes(TxImageFileFormat type) const {
    ImageFile view;
    Check(view.InitFromImage(*root_));
    std::vector<BYTE> bytes;
    txplatform::ClearFailure();
    Check(view.SaveToMemory(type, &bytes));
    return bytes;
}

} // namespace txpython
