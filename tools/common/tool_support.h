// What txconv and txinfo share: the device they work on, the names of pixel
// formats and image file formats, failures in words and whole-file reads.
#pragma once

#include <tx.h>

#include <string>
#include <vector>

namespace txtools {

// The process exit codes of both tools.
constexpr int kExitOk = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

// A windowless device on the runtime's current adapter profile; null with
// the reason in `error` on failure. The caller releases it; the device keeps
// its Direct3D object.
IDirect3DDevice8* CreateToolDevice(std::string* error);

// The name of a pixel format as texture tools write it ("DXT1",
// "A8R8G8B8", "L16" for the extended formats), or "format N".
std::string PixelFormatName(D3DFORMAT format);

// The formats a DDS file stores, in the DDS table's order, with their names.
struct NamedFormat {
    std::string name;
    D3DFORMAT format;
};
const std::vector<NamedFormat>& DdsFormats();

// The DDS format called `name` (any case, an optional "D3DFMT_" in front, or
// one of the block-compression names of FormatAliases); false for a name no
// DDS format has.
bool ParseDdsFormat(const std::string& name, D3DFORMAT* format);

// For the name of a format that DDS files hold and the library reads but
// does not write (BC6H, BC7, RXGB), the words that say so ("BC7 is read, not
// written"); else empty.
std::string ReadOnlyFormatWords(const std::string& name);

// The block format a file stores (`stored`, its image's format) when
// textures of it are made in another (`madeIn`, ImageInfo's format): BC4
// read as L8, BC7 as A8R8G8B8...; D3DFMT_UNKNOWN otherwise.
D3DFORMAT StoredApartFormat(D3DFORMAT stored, D3DFORMAT madeIn);

// The other names that other texture tools give the block formats: BC1 for
// DXT1, BC2 for DXT3, BC3 for DXT5, ATI1 for BC4, ATI2 for BC5.
struct FormatAlias {
    const char* alias;
    const char* name;
};
const std::vector<FormatAlias>& FormatAliases();

// "BMP", "JPEG", "TGA", "PNG", "DDS", "PPM", "DIB".
const char* ImageFileFormatName(TxImageFileFormat format);

// "texture", "cube texture", "volume texture".
const char* ResourceTypeName(D3DRESOURCETYPE type);

// The cause of a failed library call in words: the thread's last words when
// there are any, else the words of the code.
std::string FailureWords(HRESULT result);

// What the readers tell of an image file without decoding its pixels: file
// format, type, size, levels and pixel format (a block format as the file
// stores it, BC4 or BC7 say, not what textures of it are made in). False with
// the cause in
// `error` when the file cannot be read or no reader accepts it.
bool ReadImageInfo(const std::string& path, ImageInfo* info, std::string* error);

// Reads a whole file. False with the cause in `error` ("cannot open: No such
// file or directory", "is a folder", "the file is empty") on failure.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes, std::string* error);

} // namespace txtools
