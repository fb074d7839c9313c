/*
 * Helpers shared by the tools: creating a device without a window, naming and parsing pixel
 * formats, naming file formats and resource types, putting failure codes into words, and reading
 * files whole. A pixel format's name comes first from the block layout table, then from a few
 * extended formats, then from the runtime's own names. DdsFormats builds its name list once from
 * those names, and ParseDdsFormat looks names up in it after applying the alias table.
 * ReadImageInfo reads through ReadWholeFile and reports loader failures through FailureWords.
 */
#include "tools/common/tool_support.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <sys/stat.h>

#include "imagefile/dds_format.h"
#include "imagefile/image_file.h" // the readers' description without the pixels
#include "platform/block_layout.h"
#include "platform/runtime/format_layout.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txtools {

IDirect3DDevice8* CreateToolDevice(std::string* error) {
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) {
        *error = "cannot create the Direct3D object";
        return nullptr;
    }
    // No window: a windowed presentation with an explicit back-buffer size.
    D3DPRESENT_PARAMETERS pp = {};
    // The device runs windowed with a 16 by 16 back buffer, so it needs neither a window handle
    // nor a display mode.
    pp.Windowed = TRUE;
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice8* device = nullptr;
    const HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device);
    if (FAILED(hr)) *error = "cannot create a device: " + FailureWords(hr);
    // The Direct3D object is released on both paths, whether creation succeeded or failed.
    d3d->Release(); // the device keeps its Direct3D object
    return device;
}

std::string PixelFormatName(D3DFORMAT format) {
    // Block layouts are checked first, so a block format always gets its table name.
    if (const txplatform::BlockLayout* block = txplatform::FindBlockLayout(format))
        return block->name;
    if (format == TXFMT_A32B32G32R32F) return "A32B32G32R32F";
    if (format == TXFMT_L16) return "L16";
    if (format == TXFMT_A16L16) return "A16L16";
    if (format == TXFMT_R16G16B16) return "R16G16B16";
    if (format == TXFMT_A16R16G16B16) return "A16R16G16B16";
    return txruntime::FormatName(format);
}

const std::vector<NamedFormat>& DdsFormats() {
    // The list is built on the first call only. C++ initializes a function-local static once, even
    // when callers run at the same time.
    static const std::vector<NamedFormat> formats = [] {
        std::vector<NamedFormat> list;
        // DdsSaveFormats ends with D3DFMT_UNKNOWN, which stops the walk and is not listed.
        for (const D3DFORMAT* f = DdsSaveFormats.data(); *f != D3DFMT_UNKNOWN; ++f)
            list.push_back({PixelFormatName(*f), *f});
        return list;
    }();
    return formats;
}

const std::vector<FormatAlias>& FormatAliases() {
    static const std::vector<FormatAlias> aliases = {
        {"BC1", "DXT1"}, {"BC2", "DXT3"}, {"BC3", "DXT5"}, {"ATI1", "BC4"}, {"ATI2", "BC5"}};
    return aliases;
}

D3DFORMAT StoredApartFormat(D3DFORMAT stored, D3DFORMAT madeIn) {
    // A stored BC4 made as L8 returns BC4. The same format on both sides, or a stored format with
    // no block layout, returns D3DFMT_UNKNOWN.
    return txplatform::FindBlockLayout(stored) && stored != madeIn ? stored : D3DFMT_UNKNOWN;
}

std::string ReadOnlyFormatWords(const std::string& name) {
    // Matching ignores case because the name is upper-cased first.
    std::string wanted;
    for (char c : name)
        wanted += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const txplatform::BlockLayout& block : txplatform::kBlockLayouts) {
        std::string blockName;
        // blockName is the table name up to its first space, so either the whole name or that
        // first word matches.
        for (const char* c = block.name; *c && *c != ' '; ++c)
            blockName += *c;
        // Only layouts marked as not written give an answer. A name that matches a written layout
        // falls through to the empty result.
        if (!block.written && (wanted == block.name || wanted == blockName))
            return blockName == "BC6H" ? "BC6H is read, not written"
                                       : std::string(block.name) + " is read, not written";
    }
    return "";
}

bool ParseDdsFormat(const std::string& name, D3DFORMAT* format) {
    std::string wanted;
    for (char c : name)
        wanted += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "d3dfmt_bc1" becomes "D3DFMT_BC1", loses its prefix to become "BC1", and the alias then
    // turns it into "DXT1" before the lookup.
    if (wanted.rfind("D3DFMT_", 0) == 0) wanted.erase(0, 7);
    // Each alias is checked once, in table order. No alias renames into another alias, so one pass
    // is enough.
    for (const FormatAlias& alias : FormatAliases())
        if (wanted == alias.alias) wanted = alias.name;
    for (const NamedFormat& named : DdsFormats()) {
        if (named.name == wanted) {
            *format = named.format;
            return true;
        }
    }
    // `format` is left untouched when no name matches.
    return false;
}

const char* ImageFileFormatName(TxImageFileFormat format) {
    switch (format) {
    case TX_IFF_BMP:
        return "BMP";
    case TX_IFF_JPG:
        return "JPEG";
    case TX_IFF_TGA:
        return "TGA";
    case TX_IFF_PNG:
        return "PNG";
    case TX_IFF_DDS:
        return "DDS";
    case TX_IFF_PPM:
        return "PPM";
    case TX_IFF_DIB:
        return "DIB";
    // Any other value, including one outside the enumeration, gives "unknown".
    default:
        return "unknown";
    }
}

const char* ResourceTypeName(D3DRESOURCETYPE type) {
    switch (type) {
    case D3DRTYPE_CUBETEXTURE:
        return "cube texture";
    case D3DRTYPE_VOLUMETEXTURE:
        return "volume texture";
    // Every other resource type is called a plain texture.
    default:
        return "texture";
    }
}

std::string FailureWords(HRESULT result) {
    const char* words = TxGetLastErrorString();
    // The thread's last words are used when they are non-empty; otherwise the code's own words are
    // used.
    if (words && *words) return words;
    return TxGetErrorString(result);
}

bool ReadImageInfo(const std::string& path, ImageInfo* info, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, &bytes, error)) return false;
    ImageFile image;
    // The size is narrowed to UINT here. ReadWholeFile has already refused anything above
    // 0xFFFFFFFF bytes.
    const HRESULT hr = image.Load(bytes.data(), static_cast<UINT>(bytes.size()), info, FALSE);
    if (FAILED(hr)) {
        *error = FailureWords(hr);
        return false;
    }
    // The tools name the block formats that files store, not the format
    // textures of them are made in.
    if (txplatform::FindBlockLayout(image.format)) info->Format = image.format;
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes, std::string* error) {
    struct stat status = {};
    // stat runs first so that a folder is reported as a folder rather than as a failed read.
    if (stat(path.c_str(), &status) != 0) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        *error = "cannot open: Is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    // In large reads: a character at a time, a photograph of 64 MiB took a
    // second.
    bytes->clear();
    constexpr size_t kChunk = size_t(1) << 20;
    // For a regular file the reserve covers the file plus one spare chunk, so the chunk-sized
    // resize before the final short read does not reallocate. A 3 MiB file reserves 4 MiB. Pipes
    // and other non-regular files just grow as they are read.
    if (S_ISREG(status.st_mode)) bytes->reserve(size_t(status.st_size) + kChunk);
    for (;;) {
        const size_t done = bytes->size();
        bytes->resize(done + kChunk);
        in.read(reinterpret_cast<char*>(bytes->data() + done), std::streamsize(kChunk));
        // The buffer is trimmed to what was actually read. A short read sets eof or fail, and that
        // ends the loop.
        bytes->resize(done + size_t(in.gcount()));
        if (!in) break;
    }
    // bad() separates a read error from the end of the file, since both leave the stream false.
    if (in.bad()) {
        *error = "cannot read the file";
        return false;
    }
    if (bytes->empty()) {
        *error = "the file is empty";
        return false;
    }
    // ReadImageInfo passes the size on as a UINT, so larger files are refused here.
    if (bytes->size() > 0xFFFFFFFFu) {
        *error = "the file is larger than 4 GiB";
        return false;
    }
    return true;
}

} // namespace txtools
