// The reader chain: every reader sees the input, with and without pixels.
#include <cstring>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "imagefile/image_file.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txfuzz {

namespace {

// Reads every byte that the image says it holds, so that a description
// reaching past the pixels a reader made or borrowed is an out-of-bounds
// read under AddressSanitizer, here and not in some later copy.
unsigned TouchImage(const ImageFile& image) {
    unsigned sum = 0;
    if (image.palette) {
        const auto* entries = reinterpret_cast<const BYTE*>(image.palette);
        for (size_t i = 0; i < 256 * sizeof(PALETTEENTRY); ++i)
            sum += entries[i];
    }
    const FormatUnits units = UnitsOf(image.format);
    const UINT64 rows = units.Rows(image.height);
    const UINT64 rowBytes = units.RowBytes(image.width);
    for (UINT z = 0; z < image.depth; ++z) {
        const BYTE* slice = image.pixels + UINT64(z) * image.slicePitch;
        for (UINT64 y = 0; y < rows; ++y) {
            const BYTE* row = slice + y * image.rowPitch;
            for (UINT64 x = 0; x < rowBytes; ++x)
                sum += row[x];
        }
    }
    return sum;
}

void CheckImageList(ImageFile& root, bool withPixels) {
    for (ImageFile* face = &root; face; face = face->nextFace.get()) {
        for (ImageFile* level = face; level; level = level->nextLevel.get()) {
            if (level->width == 0 || level->height == 0 || level->depth == 0)
                Fail("a reader accepted an image of %ux%ux%u", level->width, level->height,
                     level->depth);
            if (!withPixels) continue;
            if (!level->pixels) Fail("a reader accepted an image without pixels");
            volatile unsigned sink = TouchImage(*level);
            (void)sink;
        }
    }
}

} // namespace

int FuzzReaderChain(const uint8_t* data, size_t size) {
    LimitImagePixels(UINT64(1) << 22);
    if (size == 0 || size > 0xFFFFFFFFu) return 0;

    ImageInfo described = {};
    ImageFile header;
    const HRESULT describedResult = header.Load(data, static_cast<UINT>(size), &described, FALSE);
    if (FAILED(describedResult) && !*TxGetLastErrorString())
        Fail("Load without pixels failed with no words");
    if (SUCCEEDED(describedResult)) CheckImageList(header, false);

    ImageInfo decoded = {};
    ImageFile image;
    const HRESULT decodedResult = image.Load(data, static_cast<UINT>(size), &decoded, TRUE);
    if (FAILED(decodedResult) && !*TxGetLastErrorString())
        Fail("Load with pixels failed with no words");
    if (FAILED(decodedResult)) return 0;
    CheckImageList(image, true);

    // Whatever reads the pixels must read what the description promised.
    if (SUCCEEDED(describedResult) && std::memcmp(&described, &decoded, sizeof(ImageInfo)) != 0)
        Fail("the description (%ux%ux%u format 0x%X, %u levels, reader %d) differs from the "
             "decoded image (%ux%ux%u format 0x%X, %u levels, reader %d)",
             described.Width, described.Height, described.Depth, unsigned(described.Format),
             described.MipLevels, int(described.ImageFileFormat), decoded.Width, decoded.Height,
             decoded.Depth, unsigned(decoded.Format), decoded.MipLevels,
             int(decoded.ImageFileFormat));
    return 0;
}

} // namespace txfuzz
