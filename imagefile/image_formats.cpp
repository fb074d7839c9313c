// The table of image file formats: each row lives in its format's file.
#include "imagefile/image_formats.h"

namespace txlib {

namespace {

// Formats with a signature come first; TGA, which has none but a header
// that must make sense, follows them, and the headerless DIB comes last.
const ImageFormatRow* const kImageFormats[] = {
    &kBmpFormat, &kPpmFormat, &kDdsFormat, &kJpegFormat, &kPngFormat, &kTgaFormat, &kDibFormat,
};

} // namespace

const ImageFormatRow* const* ImageFormats(size_t* count) {
    *count = sizeof kImageFormats / sizeof kImageFormats[0];
    return kImageFormats;
}

const ImageFormatRow* FindImageFormat(TxImageFileFormat fileFormat) {
    for (const ImageFormatRow* row : kImageFormats)
        if (row->fileFormat == fileFormat) return row;
    return nullptr;
}

} // namespace txlib
