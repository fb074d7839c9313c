// Saving and loading again: a surface filled from the input is saved as
// BMP, DIB and DDS, and each file must load and hold what the save stored.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "imagefile/image_file.h"
#include "tx/runtime_control.h"
#include "texture/level_lock.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txfuzz {

namespace {

// One file per process, rewritten for every input: in TMPDIR when it is
// set, else in memory (/dev/shm) where there is such a folder, since a disk
// makes the writes a hundred times slower than the rest of the target.
const std::string& ScratchFile() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        struct stat shm;
        if (!dir || !*dir)
            dir = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/tx-fuzz-save-" + std::to_string(getpid());
    }();
    static const bool removedAtExit = std::atexit([] { std::remove(ScratchFile().c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

std::vector<BYTE> ReadWhole(const std::string& path) {
    std::vector<BYTE> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        BYTE chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    return bytes;
}

// First byte of the unit that holds pixel (x, y) of the image's region.
const BYTE* UnitAt(const ImageFile& image, const FormatUnits& units, UINT x, UINT y) {
    return image.pixels + UINT64(image.box.Top + y) / units.height * image.rowPitch +
           UINT64(image.box.Left + x) / units.width * units.bytes;
}

const char* FileFormatName(TxImageFileFormat format) {
    return format == TX_IFF_BMP ? "BMP" : format == TX_IFF_DIB ? "DIB" : "DDS";
}

// What the file holds against what the save stored: the same size, the
// same pixel bytes row by row (BMP and DIB hold 8-bit formats as palette
// indices), and the palette, where there is one, in the colours the file
// can keep.
void CompareWithStored(const ImageFile& stored, const ImageFile& loaded,
                       TxImageFileFormat fileFormat) {
    const char* name = FileFormatName(fileFormat);
    if (loaded.width != stored.width || loaded.height != stored.height || loaded.depth != 1)
        Fail("%s: saved %ux%u, loaded %ux%ux%u", name, stored.width, stored.height, loaded.width,
             loaded.height, loaded.depth);
    const bool bitmap = fileFormat != TX_IFF_DDS;
    const bool indices = bitmap && stored.format != D3DFMT_R8G8B8;
    const D3DFORMAT expected = indices ? D3DFMT_P8 : stored.format;
    if (loaded.format != expected)
        Fail("%s: saved format 0x%X, loaded format 0x%X", name, unsigned(stored.format),
             unsigned(loaded.format));

    const FormatUnits units = UnitsOf(stored.format);
    const UINT64 rowBytes = units.RowBytes(stored.width);
    for (UINT y = 0; y < stored.height; y += units.height) {
        if (std::memcmp(UnitAt(stored, units, 0, y), UnitAt(loaded, units, 0, y), rowBytes) != 0)
            Fail("%s: row %u of format 0x%X differs after loading", name, y,
                 unsigned(stored.format));
    }
    if (!stored.palette || (stored.format != D3DFMT_P8 && stored.format != D3DFMT_A8P8)) return;
    if (!loaded.palette) Fail("%s: the palette was lost", name);
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& a = stored.palette[i];
        const PALETTEENTRY& b = loaded.palette[i];
        const bool same = a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue &&
                          (bitmap || a.peFlags == b.peFlags);
        if (!same) Fail("%s: palette entry %d differs after loading", name, i);
    }
}

void SaveAndLoad(IDirect3DSurface8* surface, const PALETTEENTRY* palette, const RECT* rect,
                 TxImageFileFormat fileFormat) {
    // The steps of TxSaveSurfaceToFile, keeping the image that was written.
    SurfaceLock lock;
    PixelBlock block = {};
    HRESULT hr = lock.Lock(&block, surface, palette, rect, 0, TX_LOCK_READONLY);
    if (FAILED(hr)) return;
    ImageFile stored;
    stored.InitFromBlock(block);
    hr = stored.Save(ScratchFile().c_str(), fileFormat, FALSE);
    if (FAILED(hr)) {
        CheckRefusalHasWords("ImageFile::Save", hr);
        return;
    }
    const std::vector<BYTE> file = ReadWhole(ScratchFile());
    ImageFile loaded;
    hr = loaded.Load(file.data(), static_cast<UINT>(file.size()), nullptr, TRUE);
    if (FAILED(hr))
        Fail("%s of format 0x%X, %ux%u: the saved file does not load: %s",
             FileFormatName(fileFormat), unsigned(stored.format), stored.width, stored.height,
             TxGetLastErrorString());
    CompareWithStored(stored, loaded, fileFormat);
}

} // namespace

int FuzzSaveRoundTrip(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const D3DFORMAT format = FormatAt(in.U8());
    const FormatUnits units = UnitsOf(format);
    const UINT width = FormatUnits::Whole(in.U8() & 31u, units.width);
    const UINT height = FormatUnits::Whole(in.U8() & 31u, units.height);
    const uint8_t flags = in.U8();
    RECT rect = {in.U8() % 40, in.U8() % 40, in.U8() % 40, in.U8() % 40};
    PALETTEENTRY palette[256];
    if (flags & 1) PaletteFrom(in, palette, 0xFF);

    IDirect3DDevice8* device = DeviceForProfile(0);
    if (!device) return 0;
    const long liveBefore = txplatform::LiveObjectCount();
    {
        IDirect3DSurface8* surface = nullptr;
        if (FAILED(device->CreateImageSurface(width, height, format, &surface))) return 0;
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(surface->LockRect(&locked, nullptr, 0))) {
            const UINT rows = static_cast<UINT>(units.Rows(height));
            const UINT rowBytes = static_cast<UINT>(units.RowBytes(width));
            auto* bits = static_cast<BYTE*>(locked.pBits);
            for (UINT y = 0; y < rows; ++y) {
                BYTE* row = bits + size_t(y) * locked.Pitch;
                for (UINT x = 0; x < rowBytes; ++x)
                    row[x] =
                        in.RestSize() ? in.Rest()[(size_t(y) * rowBytes + x) % in.RestSize()] : 0;
            }
            surface->UnlockRect();
            const PALETTEENTRY* usedPalette = (flags & 1) ? palette : nullptr;
            const RECT* usedRect = (flags & 2) ? &rect : nullptr;
            for (TxImageFileFormat fileFormat : {TX_IFF_BMP, TX_IFF_DIB, TX_IFF_DDS})
                SaveAndLoad(surface, usedPalette, usedRect, fileFormat);
        }
        surface->Release();
    }
    CheckLiveObjectsBack(liveBefore, "saving");
    return 0;
}

} // namespace txfuzz
