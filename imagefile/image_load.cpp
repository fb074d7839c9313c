// Reading an image file without being told its format: the readers are
// offered the data in a fixed order and the first that accepts it wins.
#include <string>

#include "errors/failure_words.h"
#include "format/pixel_format.h"
#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "tx/tx_codes.h"

namespace txlib {

HRESULT ImageFile::Load(const void* data, UINT size, ImageInfo* info, BOOL wantPixels) {
    if (!data) return txplatform::FailWith(TXERR_INVALIDDATA, "no image data");
    const auto* bytes = static_cast<const BYTE*>(data);

    // A reader that knows the data for its own but cannot read them says why
    // in words; one that does not know them stays silent. The first reader's
    // words are the ones told.
    std::string readerWords;
    bool accepted = false;
    size_t count;
    const ImageFormatRow* const* formats = ImageFormats(&count);
    for (size_t i = 0; i < count; ++i) {
        const ImageFormatRow& reader = *formats[i];
        if (!reader.read) continue;
        loadPixels = wantPixels;
        fileFormat = reader.fileFormat;
        resourceType = D3DRTYPE_TEXTURE;
        txplatform::ClearFailure();
        if (SUCCEEDED(reader.read(*this, bytes, size))) {
            accepted = true;
            break;
        }
        if (readerWords.empty()) readerWords = txplatform::FailureWords();
        // Whatever the failed reader built goes before the next one starts.
        Release();
    }
    // A reader's own code (unknown data, unsupported variant, no memory) is
    // not passed on: to the caller the data are simply not a usable image.
    // Nor is a description that a reader set before it gave up.
    if (!accepted) {
        Clear();
        if (readerWords.empty())
            return txplatform::FailWith(TXERR_INVALIDDATA, "not an image that any reader accepts");
        return txplatform::FailWith(TXERR_INVALIDDATA, "%s", readerWords.c_str());
    }
    txplatform::ClearFailure();

    if (info) {
        *info = ImageInfo{};
        info->Width = width;
        info->Height = height;
        info->Depth = depth;
        info->MipLevels = 1;
        for (const ImageFile* level = nextLevel.get(); level; level = level->nextLevel.get())
            ++info->MipLevels;
        info->Format = StandardFormatOf(format);
        info->ResourceType = resourceType;
        info->ImageFileFormat = fileFormat;
        info->ArraySize = arraySize;
    }

    for (ImageFile* face = this; face; face = face->nextFace.get()) {
        for (ImageFile* level = face; level; level = level->nextLevel.get())
            level->box = D3DBOX{0, 0, level->width, level->height, 0, level->depth};
    }
    return S_OK;
}

} // namespace txlib
