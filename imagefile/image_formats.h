// The image file formats: one row each, {file format, name, read, what the
// writer stores, write}, defined in the format's own file (bmp_file.cpp,
// dds_file.cpp, ...) and listed once in ImageFormats. The load tries the
// readers in the table's order; the save finds its format's row. Adding a
// format is its file and its row in the table.
//
// A reader knows its data by their first bytes and, when they are not its
// own, fails without words; when they are, it reads the description, and
// the pixels too when `image.loadPixels` is set (the description alone is
// what the "read info" of a file is).
#pragma once

#include <cstddef>

#include "imagefile/file_writer.h"
#include "imagefile/image_file.h"

namespace txlib {

// Fills `image` (and chained images where the format has them) or fails;
// the load undoes what a failed reader left.
using ImageReader = HRESULT (*)(ImageFile& image, const BYTE* data, UINT size);
// Writes the list to a file open for writing, or to memory (FileWriter). E_FAIL
// for a format it cannot store and for any write that fails.
using ImageWriter = HRESULT (*)(const ImageFile& image, FileWriter& out);

struct ImageFormatRow {
    TxImageFileFormat fileFormat;
    const char* name;
    ImageReader read;
    // The formats the writer stores, ending with D3DFMT_UNKNOWN; null when
    // the format is not written.
    const D3DFORMAT* storable;
    ImageWriter write; // null when the format is not written
    // The writer stores a palette image without a palette as it is, with the
    // opaque white palette that a missing one reads as.
    bool storesMissingPalette;
};

// Each format's row, in its own file.
extern const ImageFormatRow kBmpFormat;
extern const ImageFormatRow kPpmFormat;
extern const ImageFormatRow kDdsFormat;
extern const ImageFormatRow kJpegFormat;
extern const ImageFormatRow kPngFormat;
extern const ImageFormatRow kTgaFormat;
extern const ImageFormatRow kDibFormat;

// The table, in the order the readers are tried; `count` receives its
// length.
const ImageFormatRow* const* ImageFormats(size_t* count);

// The row of `fileFormat`; null for a code no row has.
const ImageFormatRow* FindImageFormat(TxImageFileFormat fileFormat);

// The readers and writers, as the rows name them (for tests that call one
// of them alone).
HRESULT ReadBmp(ImageFile& image, const BYTE* data, UINT size);
HRESULT ReadDib(ImageFile& image, const BYTE* data, UINT size);
HRESULT ReadPpm(ImageFile& image, const BYTE* data, UINT size);
HRESULT ReadJpeg(ImageFile& image, const BYTE* data, UINT size);
// Decodes a colour JPEG of width x height pixels straight into the caller's
// rows (`pitch` bytes apart) as X8R8G8B8 or A8R8G8B8 (alpha 255), with the
// bits ReadJpeg and a conversion would give. E_FAIL for anything else, and
// as ReadJpeg for what libjpeg refuses.
HRESULT DecodeJpegInto(const BYTE* data, UINT size, BYTE* rows, UINT pitch, D3DFORMAT format,
                       UINT width, UINT height);
HRESULT ReadPng(ImageFile& image, const BYTE* data, UINT size);
HRESULT ReadTga(ImageFile& image, const BYTE* data, UINT size);
// Faces and levels point into `data` (and so does the palette), except
// where a byte order is converted (imagefile/dds_file.cpp).
HRESULT ReadDds(ImageFile& image, const BYTE* data, UINT size);
// WriteDds writes the whole list; it refuses, before writing anything, a
// list that would not load back as it is (faces other than one or six,
// faces or levels that differ in format or from the halving of the root's
// size).
HRESULT WriteBmp(const ImageFile& image, FileWriter& out);
HRESULT WriteDib(const ImageFile& image, FileWriter& out);
// Either, by `withFileHeader`.
HRESULT WriteDib(const ImageFile& image, FileWriter& out, BOOL withFileHeader);
HRESULT WriteDds(const ImageFile& image, FileWriter& out);

} // namespace txlib
