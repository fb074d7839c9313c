// Reading an image file without being told its format: the readers are
// offered the data in a fixed order and the first that accepts it wins.
#include <string>

#include "imagefile/image_file.h"
#include "errors/failure_words.h"
#include "format/pixel_format.h"
#include "tx/tx_codes.h"

namespace txlib {

namespace {

using Reader = HRESULT (ImageFile::*)(const BYTE* data, UINT size);

struct ReaderEntry {
    TxImageFileFormat fileFormat;
    Reader read;
};

// Formats with a signature come first; TGA, which has none but a header
// that must make sense, follows them, and the headerless DIB comes last.
const ReaderEntry kReaders[] = {
    {TX_IFF_BMP, &ImageFile::LoadBmp}, {TX_IFF_PPM, &ImageFile::LoadPpm},
    {TX_IFF_DDS, &ImageFile::LoadDds}, {TX_IFF_JPG, &ImageFile::LoadJpeg},
    {TX_IFF_PNG, &ImageFile::LoadPng}, {TX_IFF_TGA, &ImageFile::LoadTga},
    {TX_IFF_DIB, &ImageFile::LoadDib},
};

} // namespace

HRESULT ImageFile::Load(const void* data, UINT size, ImageInfo* info, BOOL wantPixels) {
    if (!data) return txplatform::FailWith(TXERR_INVALIDDATA, "no image data");
    const auto* bytes = static_cast<const BYTE*>(data);

    // A reader that knows the data for its own but cannot read them says why
    // in words; one that does not know them stays silent. The first reader's
    // words are the ones told.
    std::string readerWords;
    bool accepted = false;
    for (const ReaderEntry& reader : kReaders) {
        loadPixels = wantPixels;
        fileFormat = reader.fileFormat;
        resourceType = D3DRTYPE_TEXTURE;
        txplatform::ClearFailure();
        if (SUCCEEDED((this->*reader.read)(bytes, size))) {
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
    }

    for (ImageFile* face = this; face; face = face->nextFace.get()) {
        for (ImageFile* level = face; level; level = level->nextLevel.get())
            level->box = D3DBOX{0, 0, level->width, level->height, 0, level->depth};
    }
    return S_OK;
}

} // namespace txlib
