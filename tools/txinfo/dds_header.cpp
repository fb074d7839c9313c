/*
 * Turns the first bytes of a DDS file into a list of named 32-bit fields, read from fixed offsets
 * without judging their values. ReadDdsHeader checks the magic and the length, then reads each
 * field through At. The flag fields get their set bits spelled out by Words against one of the
 * constant name tables, and the FourCC gets its letters from FourCCWords. The five extension
 * fields follow only when the FourCC is "DX10" and the data reach that far.
 */
#include "tools/txinfo/dds_header.h"

#include <cstdio>
#include <cstring>

namespace txtools {

namespace {

// One named bit of a flag field; each table lists its bits in ascending order, which is the order
// their names come out in.
struct FlagName {
    uint32_t bit;
    const char* name;
};

// clang-format off
constexpr FlagName kHeaderFlags[] = {
    {0x1, "CAPS"}, {0x2, "HEIGHT"}, {0x4, "WIDTH"}, {0x8, "PITCH"}, {0x1000, "PIXELFORMAT"},
    {0x20000, "MIPMAPCOUNT"}, {0x80000, "LINEARSIZE"}, {0x800000, "DEPTH"}};
constexpr FlagName kPixelFormatFlags[] = {
    {0x1, "ALPHAPIXELS"}, {0x2, "ALPHA"}, {0x4, "FOURCC"}, {0x20, "PALETTEINDEXED8"},
    {0x40, "RGB"}, {0x200, "YUV"}, {0x400, "ZBUFFER"}, {0x20000, "LUMINANCE"},
    {0x40000, "BUMPLUMINANCE"}, {0x80000, "BUMPDUDV"}};
constexpr FlagName kCaps[] = {
    {0x2, "ALPHA"}, {0x8, "COMPLEX"}, {0x100, "PALETTE"}, {0x1000, "TEXTURE"},
    {0x400000, "MIPMAP"}};
constexpr FlagName kCaps2[] = {
    {0x200, "CUBEMAP"}, {0x400, "POSITIVEX"}, {0x800, "NEGATIVEX"}, {0x1000, "POSITIVEY"},
    {0x2000, "NEGATIVEY"}, {0x4000, "POSITIVEZ"}, {0x8000, "NEGATIVEZ"}, {0x200000, "VOLUME"}};
// The DX10 miscFlag has one named bit; any other set bit is shown in hex.
constexpr FlagName kMiscFlags[] = {{0x4, "TEXTURECUBE"}};
// clang-format on

template <size_t N>
std::string Words(uint32_t value, const FlagName (&names)[N]) {
    std::string words;
    // Walks the table in order, naming each set bit and clearing it, so that what no entry names
    // is left for the hex tail. Example: 0x1007 with kHeaderFlags gives
    // "CAPS|HEIGHT|WIDTH|PIXELFORMAT", 0x11 gives "CAPS|0x10", and 0 gives "".
    for (const FlagName& flag : names) {
        if (!(value & flag.bit)) continue;
        if (!words.empty()) words += "|";
        words += flag.name;
        value &= ~flag.bit;
    }
    if (value) {
        // Sixteen bytes hold "0x", eight hex digits and the terminator.
        char rest[16];
        std::snprintf(rest, sizeof rest, "0x%X", value);
        words += (words.empty() ? "" : "|") + std::string(rest);
    }
    return words;
}

std::string FourCCWords(uint32_t value) {
    // Zero means no FourCC, so there are no letters to show.
    if (value == 0) return "";
    std::string letters;
    // The low byte is the first letter, which is the file's byte order for a value read by At.
    for (int i = 0; i < 4; ++i) {
        // A byte of 128 or more lands outside 32..126 whether char is signed or not, so it is
        // rejected too.
        const char c = static_cast<char>(value >> (8 * i));
        if (c < 32 || c > 126) return ""; // a format number, such as 36 for A16B16G16R16
        letters += c;
    }
    return "\"" + letters + "\"";
}

uint32_t At(const unsigned char* data, size_t offset) {
    uint32_t value;
    // memcpy allows any offset without an alignment requirement; the caller keeps offset + 4
    // within the data.
    std::memcpy(&value, data + offset, 4);
    return value; // the file is little-endian, as this machine
}

} // namespace

std::vector<DdsField> ReadDdsHeader(const unsigned char* data, size_t size) {
    std::vector<DdsField> fields;
    // 128 bytes are the 4-byte magic plus the 124-byte header, so every offset up to 120 below
    // lies inside; shorter or foreign data give an empty list.
    if (size < 128 || std::memcmp(data, "DDS ", 4) != 0) return fields;
    // Plain number fields take no words; the flag fields and the FourCC pass theirs.
    auto add = [&](const char* name, size_t offset, std::string words = "") {
        fields.push_back({name, At(data, offset), std::move(words)});
    };
    add("size", 4);
    add("flags", 8, Words(At(data, 8), kHeaderFlags));
    add("height", 12);
    add("width", 16);
    add("pitchOrLinearSize", 20);
    add("depth", 24);
    add("mipMapCount", 28);
    // Offsets 32 to 75 are not listed; the pixel format starts at 76.
    add("pixelFormat.size", 76);
    add("pixelFormat.flags", 80, Words(At(data, 80), kPixelFormatFlags));
    add("pixelFormat.fourCC", 84, FourCCWords(At(data, 84)));
    add("pixelFormat.bitCount", 88);
    add("pixelFormat.redMask", 92);
    add("pixelFormat.greenMask", 96);
    add("pixelFormat.blueMask", 100);
    add("pixelFormat.alphaMask", 104);
    add("caps", 108, Words(At(data, 108), kCaps));
    add("caps2", 112, Words(At(data, 112), kCaps2));
    add("caps3", 116);
    add("caps4", 120);
    // The extension is five more values after the 128 bytes, ending at 148, so a shorter file
    // lists only the header.
    if (At(data, 84) == 0x30315844u && size >= 148) { // "DX10"
        add("dx10.dxgiFormat", 128);
        add("dx10.resourceDimension", 132);
        add("dx10.miscFlag", 136, Words(At(data, 136), kMiscFlags));
        add("dx10.arraySize", 140);
        add("dx10.miscFlags2", 144);
    }
    return fields;
}

} // namespace txtools
