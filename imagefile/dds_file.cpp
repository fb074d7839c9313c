// DirectDraw surface files. The reader parses the header, checks that it
// describes a list of faces and levels that the data hold (every size in 64
// bits, against the data, before any pointer into them is formed), and
// builds the list, whose pixels and palette point into the file. The writer
// stores a list with its levels, cube faces and volume slices.
#include "imagefile/dds_file.h"

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <new>

#include "errors/failure_words.h"
#include "format/pixel_format.h"
#include "imagefile/byte_reader.h"
#include "imagefile/dds_format.h"
#include "imagefile/dds_reading.h"
#include "imagefile/file_writer.h"
#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "imagefile/tight_layout.h"
#include "platform/block_layout.h"

namespace txlib {

namespace {

constexpr DWORD kMagic = MAKEFOURCC('D', 'D', 'S', ' ');
constexpr UINT kHeaderBytes = 128; // the magic and the 124-byte description
constexpr DWORD kDescriptionSize = 124;
constexpr UINT kPaletteBytes = 1024;
constexpr UINT kMaxLevels = 32; // a chain from 2^32 - 1 down to 1

// The description's flags, capabilities and second capabilities.
constexpr DWORD kDdsdCaps = 0x1;
constexpr DWORD kDdsdHeight = 0x2;
constexpr DWORD kDdsdWidth = 0x4;
constexpr DWORD kDdsdPixelFormat = 0x1000;
constexpr DWORD kDdsdMipMapCount = 0x20000;
constexpr DWORD kDdsdDepth = 0x800000;
constexpr DWORD kCapsAlpha = 0x2;
constexpr DWORD kCapsComplex = 0x8;
constexpr DWORD kCapsPalette = 0x100;
constexpr DWORD kCapsTexture = 0x1000;
constexpr DWORD kCapsMipMap = 0x400000;
constexpr DWORD kCaps2CubeMap = 0x200;
constexpr DWORD kCaps2AllFaces = 0xFC00;
constexpr DWORD kCaps2Volume = 0x200000;

// The extended header that follows the description when the FourCC is
// "DX10": a DXGI format number, the dimension, flags and the array size.
constexpr DWORD kFourCCExtended = MAKEFOURCC('D', 'X', '1', '0');
constexpr UINT kExtendedHeaderBytes = 20;
constexpr DWORD kDimensionTexture1D = 2;
constexpr DWORD kDimensionTexture2D = 3;
constexpr DWORD kDimensionTexture3D = 4;
constexpr DWORD kMiscTextureCube = 0x4;
constexpr DWORD kAlphaModeMask = 0x7;
constexpr DWORD kAlphaModePremultiplied = 2;

// The outcome of a step of the reader: S_OK, or a failure code and why.
struct Verdict {
    HRESULT code;
    const char* reason;

    bool Failed() const { return FAILED(code); }
};
constexpr Verdict kAccepted = {S_OK, nullptr};
// A refusal of data that are not DDS: no words, another reader may know them.
Verdict NotDds(const char* reason) {
    return {E_FAIL, reason};
}
// A refusal of a DDS file: the reason, and the words for TxGetLastErrorString
// (printf-style), which name the detail.
Verdict Refuse(HRESULT code, const char* reason, const char* words, ...)
    __attribute__((format(printf, 3, 4)));
Verdict Refuse(HRESULT code, const char* reason, const char* words, ...) {
    va_list args;
    va_start(args, words);
    txplatform::FailWithList(code, words, args);
    va_end(args);
    txplatform::PrefixFailure("DDS");
    return {code, reason};
}

// A FourCC as its four characters, those that are not printable as '?'.
struct FourCCText {
    explicit FourCCText(DWORD code) {
        for (int i = 0; i < 4; ++i) {
            const char c = char((code >> (8 * i)) & 0xFF);
            text[i] = c >= 0x20 && c < 0x7F ? c : '?';
        }
    }
    char text[5] = {};
};

// The header's fields as the file gives them.
struct Header {
    DWORD flags;
    DWORD height;
    DWORD width;
    DWORD depth;
    DWORD mipMapCount;
    DdsPixelFormat pixelFormat;
    DWORD caps2;
    bool extended; // the extended header follows
    DWORD dxgiFormat;
    DWORD dimension;
    DWORD miscFlag;
    DWORD arraySize;
    DWORD miscFlags2;
};

// One level of every face: its size, and its pitches as stored and as the
// image holds them (which differ when the pixels are widened).
struct LevelLayout {
    UINT width;
    UINT height;
    UINT depth;
    UINT storedRowPitch;
    UINT rowPitch;
    UINT slicePitch;
    UINT64 storedBytes; // depth slices
};

// What the header means once checked.
struct Layout {
    Reading reading;
    D3DRESOURCETYPE resourceType;
    UINT faces;
    UINT levels;
    UINT arraySize;       // elements; the list holds the first
    UINT64 paletteOffset; // 0: no palette
    UINT64 pixelOffset;
    LevelLayout level[kMaxLevels];
};

// Parse: the description and, when the FourCC asks for it, the extended
// header. E_FAIL when the data end inside them.
Verdict ParseHeader(ByteReader in, Header* h) {
    *h = {};
    const DWORD magic = in.U32();
    if (in.Failed() || magic != kMagic) return NotDds("not a DDS file (no \"DDS \")");
    if (!in.Has(kHeaderBytes - 4))
        return Refuse(E_FAIL, "DDS header cut short", "the file ends inside the header");
    in.Skip(4); // dwSize: not relied on
    h->flags = in.U32();
    h->height = in.U32();
    h->width = in.U32();
    in.Skip(4); // pitch or linear size: derived from the format
    h->depth = in.U32();
    h->mipMapCount = in.U32();
    in.Skip(44);
    DdsPixelFormat& pf = h->pixelFormat;
    pf.size = in.U32();
    pf.flags = in.U32();
    pf.fourCC = in.U32();
    pf.bitCount = in.U32();
    pf.redMask = in.U32();
    pf.greenMask = in.U32();
    pf.blueMask = in.U32();
    pf.alphaMask = in.U32();
    in.Skip(4); // dwCaps
    h->caps2 = in.U32();
    in.Skip(12);
    h->extended = (pf.flags & kDdpfFourCC) && pf.fourCC == kFourCCExtended;
    if (h->extended) {
        h->dxgiFormat = in.U32();
        h->dimension = in.U32();
        h->miscFlag = in.U32();
        h->arraySize = in.U32();
        h->miscFlags2 = in.U32();
    }
    if (in.Failed())
        return Refuse(E_FAIL, "DDS extended header cut short",
                      "the file ends inside the extended header");
    return kAccepted;
}

// The format of the extended header's DXGI number.
Verdict ResolveExtendedFormat(const Header& h, Reading* reading) {
    const Reading* found = FindExtendedFormat(h.dxgiFormat);
    if (!found) {
        if (const char* name = RefusedDxgiName(h.dxgiFormat))
            return Refuse(E_NOTIMPL, "DDS extended-header format that the library does not read",
                          "%s (DXGI format %u) is not read", name, unsigned(h.dxgiFormat));
        return Refuse(E_NOTIMPL, "DDS extended-header format that no Direct3D 8 format holds",
                      "DXGI format %u is not read", unsigned(h.dxgiFormat));
    }
    *reading = *found;
    if ((h.miscFlags2 & kAlphaModeMask) == kAlphaModePremultiplied) {
        // The premultiplied block formats have formats of their own; others
        // would be read as straight alpha.
        if (reading->format == D3DFMT_DXT3)
            reading->format = D3DFMT_DXT2;
        else if (reading->format == D3DFMT_DXT5)
            reading->format = D3DFMT_DXT4;
        else if (reading->format != D3DFMT_DXT1)
            return Refuse(E_NOTIMPL, "DDS premultiplied alpha in a format without such a form",
                          "premultiplied alpha in DXGI format %u is not read",
                          unsigned(h.dxgiFormat));
    }
    return kAccepted;
}

// The normal-map flag that some writers set beside a FourCC: the blocks
// are read as stored, whatever their channels mean.
constexpr DWORD kDdpfNormal = 0x80000000;

// The format of the pixel-format record: the table's first matching row;
// else a mask variant; else a FourCC holding a Direct3D format number or
// naming a block format by another name.
Verdict ResolveFormat(const Header& h, Reading* reading) {
    if (h.extended) return ResolveExtendedFormat(h, reading);
    DdsPixelFormat pf = h.pixelFormat;
    if (pf.flags == (kDdpfFourCC | kDdpfNormal)) pf.flags = kDdpfFourCC;
    for (const DdsFormatRow& row : DdsFormatTable) {
        if (MatchesDdsFormat(pf, row.pixelFormat)) {
            *reading = {row.format, Conversion::None};
            return kAccepted;
        }
    }
    if (const Reading* variant = FindMaskVariant(pf)) {
        *reading = *variant;
        return kAccepted;
    }
    if (pf.size == 32 && pf.flags == kDdpfFourCC && pf.fourCC != 0 && pf.fourCC < 256) {
        if (const DdsFormatRow* row = FindDdsFormat(static_cast<D3DFORMAT>(pf.fourCC))) {
            *reading = {row->format, Conversion::None};
            return kAccepted;
        }
        if (const Reading* variant = FindNumberVariant(pf.fourCC)) {
            *reading = *variant;
            return kAccepted;
        }
        return Refuse(E_NOTIMPL, "DDS Direct3D format number without a DDS format",
                      "Direct3D format number %u is not read", unsigned(pf.fourCC));
    }
    if (pf.size == 32 && pf.flags == kDdpfFourCC) {
        if (const Reading* variant = FindFourCCVariant(pf.fourCC)) {
            *reading = *variant;
            return kAccepted;
        }
        if (const char* name = RefusedFourCCName(pf.fourCC))
            return Refuse(E_NOTIMPL, "DDS FourCC of a format that the library does not read",
                          "%s (FourCC '%s') is not read", name, FourCCText(pf.fourCC).text);
    }
    if (pf.size != 32)
        return Refuse(E_FAIL, "DDS pixel-format record of a size other than 32",
                      "the pixel-format record is %u bytes, not 32", unsigned(pf.size));
    if (pf.flags & kDdpfFourCC)
        return Refuse(E_NOTIMPL, "DDS FourCC of a format not read", "FourCC '%s' is not read",
                      FourCCText(pf.fourCC).text);
    return Refuse(E_FAIL, "DDS pixel format (flags, bit count, masks) of no format",
                  "%u bits per pixel with flags 0x%X and masks 0x%X/0x%X/0x%X/0x%X match no "
                  "format",
                  unsigned(pf.bitCount), unsigned(pf.flags), unsigned(pf.redMask),
                  unsigned(pf.greenMask), unsigned(pf.blueMask), unsigned(pf.alphaMask));
}

// Faces, depth and resource type, from the extended header or else from the
// legacy flags.
Verdict ResolveShape(const Header& h, Layout* l, UINT* depth) {
    *depth = 1;
    l->faces = 1;
    l->resourceType = D3DRTYPE_TEXTURE;
    l->arraySize = 1;
    if (h.extended) {
        // Of an array, the first element: its faces and levels come first.
        if (h.arraySize == 0)
            return Refuse(E_FAIL, "DDS texture array of no elements",
                          "a texture array of 0 elements holds no image");
        l->arraySize = h.arraySize;
        switch (h.dimension) {
        case kDimensionTexture1D:
        case kDimensionTexture2D:
            if (h.miscFlag & kMiscTextureCube) {
                l->faces = 6;
                l->resourceType = D3DRTYPE_CUBETEXTURE;
            }
            return kAccepted;
        case kDimensionTexture3D:
            if (h.miscFlag & kMiscTextureCube)
                return Refuse(E_FAIL, "DDS cube of volumes", "a volume texture cannot be a cube");
            *depth = std::max<DWORD>(h.depth, 1);
            l->resourceType = D3DRTYPE_VOLUMETEXTURE;
            return kAccepted;
        default:
            return Refuse(E_NOTIMPL, "DDS resource dimension other than 1-D, 2-D or 3-D",
                          "resource dimension %u is not read", unsigned(h.dimension));
        }
    }
    const DWORD faceBits = h.caps2 & kCaps2AllFaces;
    if (faceBits == kCaps2AllFaces) {
        l->faces = 6;
        l->resourceType = D3DRTYPE_CUBETEXTURE;
    } else if (faceBits != 0) {
        return Refuse(E_FAIL, "DDS cube map without all six faces",
                      "a cube map with %d of its six faces is not read",
                      __builtin_popcount(faceBits));
    }
    if (h.flags & kDdsdDepth) {
        if (l->faces == 6)
            return Refuse(E_FAIL, "DDS cube of volumes", "a volume texture cannot be a cube");
        *depth = std::max<DWORD>(h.depth, 1);
        l->resourceType = D3DRTYPE_VOLUMETEXTURE;
    }
    return kAccepted;
}

// Number of levels of a full chain down to 1 x 1 x 1: the bit length of the
// largest extent.
UINT FullChainLength(UINT64 largest) {
    UINT length = 0;
    for (; largest != 0; largest >>= 1)
        ++length;
    return length;
}

// Whether a level's pitches fit the image's 32-bit fields. The row pitch is
// asked first, so that the slice pitch (rows below 2^32) cannot wrap.
bool FitsPitches(const TightLayout& layout) {
    return layout.rowPitch <= 0xFFFFFFFFu && layout.SlicePitch() <= 0xFFFFFFFFu;
}

// Check: whether the header describes faces and levels that `size` bytes
// hold, and where everything lies. Nothing beyond the header is read.
Verdict CheckHeader(const Header& h, UINT64 size, Layout* l) {
    *l = {};
    if (h.width == 0 || h.height == 0)
        return Refuse(E_FAIL, "DDS width or height 0", "an image of %u x %u pixels is empty",
                      unsigned(h.width), unsigned(h.height));
    Verdict verdict = ResolveFormat(h, &l->reading);
    if (verdict.Failed()) return verdict;
    UINT depth;
    verdict = ResolveShape(h, l, &depth);
    if (verdict.Failed()) return verdict;
    // The limit's own words tell this refusal.
    if (FAILED(ImageFile::CheckPixelCount(h.width, h.height, depth)))
        return Verdict{E_OUTOFMEMORY, "DDS image beyond the pixel limit"};

    // Levels beyond a full chain would all be 1 x 1 x 1: the chain ends
    // there, whatever count the file claims.
    const UINT claimed = std::max<DWORD>(h.mipMapCount, 1);
    l->levels = std::min(
        claimed, FullChainLength(std::max({UINT64(h.width), UINT64(h.height), UINT64(depth)})));

    UINT64 offset = kHeaderBytes + (h.extended ? kExtendedHeaderBytes : 0);
    if (FormatInfoOf(l->reading.format)->kind == FORMAT_KIND_PALETTIZED) {
        if (size - offset < kPaletteBytes)
            return Refuse(E_FAIL, "DDS palette cut short", "the file ends inside the palette");
        l->paletteOffset = offset;
        offset += kPaletteBytes;
    }
    l->pixelOffset = offset;

    // Every face holds the same levels; all of them must be there. A single
    // face whose data end exactly after a level, before the claimed count,
    // holds that many: some writers claim the levels of a full chain and
    // store the first alone.
    UINT64 faceBytes = 0;
    for (UINT i = 0; i < l->levels; ++i) {
        LevelLayout& level = l->level[i];
        level.width = std::max<UINT>(h.width >> i, 1);
        level.height = std::max<UINT>(h.height >> i, 1);
        level.depth = std::max<UINT>(depth >> i, 1);
        const unsigned storedPixel = StoredPixelBytes(l->reading);
        const TightLayout stored =
            storedPixel ? TightLayout{UINT64(level.width) * storedPixel, level.height}
                        : TightLayoutOf(l->reading.format, level.width, level.height);
        const TightLayout held = TightLayoutOf(l->reading.format, level.width, level.height);
        if (!FitsPitches(held) || !FitsPitches(stored))
            return Refuse(E_FAIL, "DDS level of more than 4 GiB a slice",
                          "level %u of %u x %u pixels holds more than 4 GiB a slice", i,
                          level.width, level.height);
        level.storedRowPitch = static_cast<UINT>(stored.rowPitch);
        level.rowPitch = static_cast<UINT>(held.rowPitch);
        level.slicePitch = static_cast<UINT>(held.SlicePitch());
        level.storedBytes = stored.SlicePitch() * level.depth; // below 2^64
        if (i > 0 && l->faces == 1 && faceBytes == size - offset) {
            l->levels = i;
            break;
        }
        if (level.storedBytes > size - offset - faceBytes)
            return Refuse(E_FAIL, "DDS pixel data shorter than the levels",
                          "the file ends inside the pixels of level %u", i);
        faceBytes += level.storedBytes;
    }
    if (faceBytes > (size - offset) / l->faces)
        return Refuse(E_FAIL, "DDS pixel data shorter than the faces",
                      "the file ends inside the pixels of the %u faces", l->faces);
    // Every element is there, as the header says, though the list holds the
    // first alone.
    if (faceBytes * l->faces > (size - offset) / l->arraySize)
        return Refuse(E_FAIL, "DDS pixel data shorter than the array",
                      "the file ends inside the %u elements of the texture array",
                      unsigned(l->arraySize));
    return kAccepted;
}

// Fills one image of the list: its description and its pixels, borrowed
// from the file or converted into a buffer of its own.
HRESULT DescribeLevel(ImageFile& image, const Layout& l, const LevelLayout& level,
                      const BYTE* stored, const PALETTEENTRY* palette, bool loadPixels) {
    image.format = l.reading.format;
    image.width = level.width;
    image.height = level.height;
    image.depth = level.depth;
    image.rowPitch = level.rowPitch;
    image.slicePitch = level.slicePitch;
    image.palette = palette;
    image.ownsPalette = FALSE;
    image.resourceType = l.resourceType;
    if (l.reading.conversion == Conversion::None) {
        image.pixels = stored;
        image.ownsPixels = FALSE;
        return S_OK;
    }
    if (!loadPixels) return S_OK;
    BYTE* out;
    const HRESULT hr = image.AllocatePixels(UINT64(level.slicePitch) * level.depth, &out);
    if (FAILED(hr)) return hr;
    // Slices follow each other without gaps: all rows in one run.
    ConvertRows(l.reading, stored, level.storedRowPitch, out, level.rowPitch,
                size_t(level.height) * level.depth, level.width);
    return S_OK;
}

// Decode: the list of faces, each with its levels, in the order of the data.
HRESULT BuildList(ImageFile& root, const BYTE* data, const Layout& l) {
    const PALETTEENTRY* palette =
        l.paletteOffset ? reinterpret_cast<const PALETTEENTRY*>(data + l.paletteOffset) : nullptr;
    const bool loadPixels = root.loadPixels != FALSE;
    UINT64 offset = l.pixelOffset;
    ImageFile* face = &root;
    for (UINT f = 0; f < l.faces; ++f) {
        if (f > 0) {
            face->nextFace.reset(new (std::nothrow) ImageFile);
            if (!face->nextFace) return E_OUTOFMEMORY;
            face = face->nextFace.get();
            face->fileFormat = root.fileFormat;
        }
        ImageFile* image = face;
        for (UINT i = 0; i < l.levels; ++i) {
            if (i > 0) {
                image->nextLevel.reset(new (std::nothrow) ImageFile);
                if (!image->nextLevel) return E_OUTOFMEMORY;
                image = image->nextLevel.get();
                image->fileFormat = root.fileFormat;
            }
            const HRESULT hr =
                DescribeLevel(*image, l, l.level[i], data + offset, palette, loadPixels);
            if (FAILED(hr)) return hr;
            offset += l.level[i].storedBytes;
        }
    }
    return S_OK;
}

Verdict ParseAndCheck(const BYTE* data, UINT64 size, Layout* layout) {
    const ByteReader file(data, size);
    if (size < kHeaderBytes) {
        const char* reason = "DDS file shorter than its header";
        ByteReader magic(data, size);
        if (magic.U32() != kMagic || magic.Failed()) return NotDds(reason);
        return Refuse(E_FAIL, reason, "the file of %u bytes ends inside the %u-byte header",
                      unsigned(size), kHeaderBytes);
    }
    Header header;
    const Verdict verdict = ParseHeader(file, &header);
    if (verdict.Failed()) return verdict;
    return CheckHeader(header, size, layout);
}

} // namespace

HRESULT CheckDdsFile(const BYTE* data, UINT64 size, const char** reason) {
    Layout layout;
    const Verdict verdict = ParseAndCheck(data, size, &layout);
    if (reason) *reason = verdict.reason;
    return verdict.code;
}

HRESULT ReadDds(ImageFile& image, const BYTE* data, UINT size) {
    Layout layout;
    const Verdict verdict = ParseAndCheck(data, size, &layout);
    if (verdict.Failed()) return verdict.code;
    image.resourceType = layout.resourceType;
    image.arraySize = layout.arraySize;
    return BuildList(image, data, layout);
}

namespace {

// Why the list is not one that a DDS file holds and that loads back as it
// is (null when it is): one face or six, each with the root's format and the
// same chain of levels, each level half the one before (none below 1), no
// level beyond a full chain, pixels everywhere, and no cube of volumes.
const char* WhyNotStorable(const ImageFile& root, UINT* faces, UINT* levels) {
    const UINT64 largest = std::max({root.width, root.height, root.depth});
    *levels = 0;
    for (const ImageFile* level = &root; level; level = level->nextLevel.get())
        ++*levels;
    if (*levels > FullChainLength(largest)) return "more levels than a full chain";
    *faces = 0;
    for (const ImageFile* face = &root; face; face = face->nextFace.get()) {
        ++*faces;
        UINT i = 0;
        for (const ImageFile* level = face; level; level = level->nextLevel.get(), ++i) {
            if (i >= *levels) return "faces of different level counts";
            if (level->format != root.format) return "levels or faces of different formats";
            if (!level->pixels) return "a level without pixels";
            if (level->width != std::max<UINT>(root.width >> i, 1) ||
                level->height != std::max<UINT>(root.height >> i, 1) ||
                level->depth != std::max<UINT>(root.depth >> i, 1))
                return "a level that is not the halving of the one above";
        }
        if (i != *levels) return "faces of different level counts";
    }
    if (*faces != 1 && *faces != 6) return "a number of faces other than one or six";
    if (*faces == 6 && (root.depth > 1 || root.resourceType == D3DRTYPE_VOLUMETEXTURE))
        return "a cube of volumes";
    return nullptr;
}

// Writes one image's pixels from its box: rows of pixels, or rows of blocks
// for DXT, slice after slice.
void WritePixels(FileWriter& out, const ImageFile& image) {
    const TightLayout tight = TightLayoutOf(image.format, image.width, image.height);
    const UINT blockBytes = BlockBytesOf(image.format);
    const UINT rowStep = blockBytes ? 4 : 1;
    const size_t left =
        blockBytes ? size_t(image.box.Left / 4) * blockBytes
                   : size_t(image.box.Left) * (FormatInfoOf(image.format)->bitsPerPixel / 8);
    for (UINT z = 0; z < image.depth; ++z) {
        const BYTE* slice = image.pixels + size_t(image.box.Front + z) * image.slicePitch;
        for (UINT y = 0; y < image.height && !out.Failed(); y += rowStep) {
            const size_t row = blockBytes ? (image.box.Top + y) / 4 : image.box.Top + y;
            out.Write(slice + row * image.rowPitch + left, size_t(tight.rowPitch));
        }
    }
}

} // namespace

HRESULT WriteDds(const ImageFile& image, FileWriter& out) {
    const DdsFormatRow* row = FindDdsFormat(image.format);
    const txplatform::BlockLayout* block = txplatform::FindBlockLayout(image.format);
    if (block && !block->written)
        return txplatform::FailWith(E_NOTIMPL, "DDS: %s is read, not written", block->name);
    if (!row)
        return txplatform::FailWith(E_FAIL, "DDS: pixel format 0x%X has no pixel-format record",
                                    static_cast<unsigned>(image.format));
    UINT faces, levels;
    if (const char* why = WhyNotStorable(image, &faces, &levels))
        return txplatform::FailWith(E_FAIL, "DDS: the images would not load back: %s", why);

    const DdsPixelFormat& pf = row->pixelFormat;
    const bool mipmaps = image.nextLevel != nullptr;
    const bool cube = faces == 6;
    // A volume of one slice stays a volume: the depth flag says what it is.
    const bool volume = image.depth > 1 || image.resourceType == D3DRTYPE_VOLUMETEXTURE;
    const bool palettized = (pf.flags & kDdpfPaletteIndexed8) != 0;

    DWORD flags = kDdsdCaps | kDdsdHeight | kDdsdWidth | kDdsdPixelFormat;
    if (mipmaps) flags |= kDdsdMipMapCount;
    if (volume) flags |= kDdsdDepth;
    DWORD caps = kCapsTexture;
    if (pf.flags & (kDdpfAlphaPixels | kDdpfAlpha)) caps |= kCapsAlpha;
    if (palettized) caps |= kCapsPalette;
    if (mipmaps) caps |= kCapsMipMap | kCapsComplex;
    if (cube) caps |= kCapsComplex;
    DWORD caps2 = 0;
    if (cube) caps2 |= kCaps2CubeMap | kCaps2AllFaces;
    if (volume) caps2 |= kCaps2Volume;

    out.WriteU32(kMagic);
    out.WriteU32(kDescriptionSize);
    out.WriteU32(flags);
    out.WriteU32(image.height);
    out.WriteU32(image.width);
    out.WriteU32(0); // pitch or linear size
    out.WriteU32(volume ? image.depth : 0);
    out.WriteU32(mipmaps ? levels : 0);
    out.WriteZeros(44);
    for (DWORD field : {pf.size, pf.flags, pf.fourCC, pf.bitCount, pf.redMask, pf.greenMask,
                        pf.blueMask, pf.alphaMask})
        out.WriteU32(field);
    out.WriteU32(caps);
    out.WriteU32(caps2);
    out.WriteZeros(12);
    if (palettized) {
        // A missing palette reads as opaque white, as everywhere else.
        PALETTEENTRY white[256];
        std::fill(std::begin(white), std::end(white), PALETTEENTRY{0xFF, 0xFF, 0xFF, 0xFF});
        out.Write(image.palette ? image.palette : white, kPaletteBytes);
    }
    for (const ImageFile* face = &image; face; face = face->nextFace.get())
        for (const ImageFile* level = face; level; level = level->nextLevel.get())
            WritePixels(out, *level);
    return out.Result();
}

const ImageFormatRow kDdsFormat = {TX_IFF_DDS, "DDS", ReadDds, DdsSaveFormats.data(), WriteDds,
                                   true};

} // namespace txlib
