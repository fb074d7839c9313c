// The module's image: a list of faces and mipmap levels (txlib::ImageFile)
// and what its pixels borrow from, with the operations of libtx.Image. Every
// operation makes a new image and leaves this one as it was, so that images
// can be read from several Python threads while the GIL is released; none
// takes the GIL, and each throws LibraryError with the library's words.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imagefile/image_file.h"

namespace txpython {

class Image {
public:
    // The image a file's bytes hold (any format the readers take). `subject`
    // names the file in the words of a failure. An image of more than
    // `maxPixels` (width x height x depth) is refused before it is decoded.
    // The bytes must live while the image borrows them (BorrowsPixels).
    static std::unique_ptr<Image> Load(const BYTE* data, size_t size, UINT64 maxPixels,
                                       const std::string& subject);
    // An image that takes `list` over (it must own its pixels and palettes).
    static std::unique_ptr<Image> Adopt(std::unique_ptr<txlib::ImageFile> list);

    // Whether some pixels or palette still point into the loaded bytes.
    bool BorrowsPixels() const;

    UINT Faces() const;
    UINT Levels() const; // of the first face; every face has as many
    // One level of one face; IndexError beyond them.
    const txlib::ImageFile& At(UINT level, UINT face) const;
    const txlib::ImageFile& Root() const { return *root_; }

    // Every face and level in `format` (TX_FILTER_NONE with or without
    // dither), at the calling thread's compression level.
    std::unique_ptr<Image> Converted(D3DFORMAT format, DWORD filter) const;
    // The top level of every face at width x height x depth with `filter`;
    // no further levels.
    std::unique_ptr<Image> Resized(UINT width, UINT height, UINT depth, DWORD filter) const;
    // The top level of every face with `levels` levels made from it (0: the
    // full chain) with `filter` (TX_DEFAULT: as the texture operations
    // choose); cube faces are mirrored at their edges.
    std::unique_ptr<Image> WithLevels(UINT levels, DWORD filter) const;

    // The file that ImageFile::Save writes, of a copy that borrows the
    // pixels: this image keeps its format.
    void Save(const std::string& path, TxImageFileFormat type) const;
    std::vector<BYTE> FileBytes(TxImageFileFormat type) const;

    // The file format of the bytes the image was read from; none for images
    // made otherwise.
    std::optional<TxImageFileFormat> loadedFrom;

    // What the borrowed pixels point into: the file's bytes read by the
    // module, or the Python object that holds them.
    std::vector<BYTE> ownBytes;
    pybind11::object keepAlive;

private:
    std::unique_ptr<txlib::ImageFile> root_ = std::make_unique<txlib::ImageFile>();
};

} // namespace txpython
