// txinfo: describes image files as libtx reads them, without decoding their
// pixels.
#include <tx.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "imagefile/image_file.h" // the readers' description without the pixels
#include "platform/block_layout.h"
#include "texture/com_ref.h"
#include "tools/common/command_line.h"
#include "tools/common/image_metrics.h"
#include "tools/common/tool_support.h"
#include "tools/txinfo/dds_header.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

using namespace txtools;
using json = nlohmann::ordered_json;

namespace {

// The description that the command line help shows above the options.
const char* const kDescription =
    "Describes image files (BMP, DIB, TGA, PPM, DDS, JPEG, PNG) as libtx reads them, "
    "without decoding their pixels: the file format, width x height x depth, mipmap "
    "levels, cube faces, pixel format and the bytes of the pixels; for DDS files the "
    "header's fields as stored, and palettes on request.";

// Appended below the options in the help; the JSON keys named here are the ones ToJson writes.
const char* const kFooter = R"(Output:
  One line per file, or with --json one array with an object per file:
  file, fileFormat, type (texture, cube texture, volume texture), width,
  height, depth, levels, faces, format (what textures of the file are made
  in), "storedFormat" for the block formats that are read into another one
  (BC4 as L8, BC7 as A8R8G8B8...), pixelBytes, fileBytes, and for DDS
  files "ddsHeader" (each field with its value, and its flags in words);
  "palette" (256 [red, green, blue, alpha] entries) with --palette; "metrics"
  with --compare. A file that cannot be read has "error" instead. Bytes of
  file names that are not UTF-8 are written as U+FFFD.

Exit status:
  0  every file was described
  1  some files could not be read (each named with the cause)
  2  the command line is wrong

Examples:
  txinfo texture.dds
  txinfo --header --palette old.dds
  txinfo --json *.dds | jq '.[] | select(.levels == 1) | .file'
  txinfo --compare photo.png photo.dds
      the RMSE and PSNR of photo.dds's top level against photo.png
)";

// The tight size of one level's pixels.
UINT64 LevelBytes(D3DFORMAT format, UINT64 width, UINT64 height, UINT64 depth) {
    // A nonzero block size means 4x4 blocks: width and height round up to whole blocks. Example:
    // 10 x 6 with 8-byte blocks is 3 * 2 * 8 = 48 bytes per slice.
    if (const UINT64 blockBytes = txplatform::BlockBytesOf(format))
        return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes * depth;
    switch (format) {
    case D3DFMT_YUY2:
    case D3DFMT_UYVY:
        // Two pixels share four bytes, so an odd width rounds up: 5 wide is 3 * 4 = 12 bytes per
        // row.
        return ((width + 1) / 2) * 4 * height * depth;
    default:
        // Each row rounds up to whole bytes before the height multiplies it: 3 pixels at 4 bits
        // are (12 + 7) / 8 = 2 bytes per row.
        return (width * TxGetFormatInfo(format)->bitsPerPixel + 7) / 8 * height * depth;
    }
}

// Everything gathered for one file; a non-empty error means ToJson writes only the error and
// PrintText is not called.
struct Description {
    std::string error;
    ImageInfo info = {};
    // The block format the file stores, when it is one that textures are
    // made from in another format (info.Format); else D3DFMT_UNKNOWN.
    D3DFORMAT blockFormat = D3DFMT_UNKNOWN;
    // The most levels any face has; faces counts the face chain, so a plain texture has one.
    UINT levels = 0;
    UINT faces = 0;
    // The tight size summed over every level of every face, against fileBytes, the file's whole
    // length.
    UINT64 pixelBytes = 0;
    UINT64 fileBytes = 0;
    std::vector<DdsField> ddsHeader;
    std::vector<PALETTEENTRY> palette;
    // Set by main only after Compare succeeds.
    bool hasMetrics = false;
    ImageMetrics metrics;
};

// Reads the whole file, then loads its description, walks faces and levels for the counts and
// sizes, adds the DDS header for DDS files, and loads a second time only when a palette is wanted.
Description Describe(const std::string& path, bool withPalette) {
    Description d;
    std::vector<unsigned char> bytes;
    std::string error;
    if (!ReadWholeFile(path, &bytes, &error)) {
        d.error = error;
        return d;
    }
    d.fileBytes = bytes.size();
    ImageFile image;
    HRESULT hr = image.Load(bytes.data(), static_cast<UINT>(bytes.size()), &d.info, FALSE);
    if (FAILED(hr)) {
        d.error = FailureWords(hr);
        return d;
    }
    // Faces are chained by nextFace and each face's levels by nextLevel. Example: a cube of 6
    // faces with 10 levels each gives faces 6, levels 10, and 60 levels summed into pixelBytes.
    for (const ImageFile* face = &image; face; face = face->nextFace.get()) {
        ++d.faces;
        UINT levels = 0;
        for (const ImageFile* level = face; level; level = level->nextLevel.get()) {
            ++levels;
            d.pixelBytes +=
                LevelBytes(level->format, level->width, level->height, std::max(1u, level->depth));
        }
        d.levels = std::max(d.levels, levels);
    }
    // ReadDdsHeader gives an empty list for too short a file, and then no header appears.
    if (d.info.ImageFileFormat == TX_IFF_DDS)
        d.ddsHeader = ReadDdsHeader(bytes.data(), bytes.size());
    const D3DFORMAT format = image.format;
    d.blockFormat = StoredApartFormat(format, d.info.Format);
    // Only P8 and A8P8 have a palette; a second load that fails or gives none leaves the palette
    // empty without setting an error.
    if (withPalette && (format == D3DFMT_P8 || format == D3DFMT_A8P8)) {
        // Some readers give the palette with the pixels only.
        ImageFile withPixels;
        // This load, with TRUE, is the one that reads the pixels along with the description.
        hr = withPixels.Load(bytes.data(), static_cast<UINT>(bytes.size()), nullptr, TRUE);
        if (SUCCEEDED(hr) && withPixels.palette)
            d.palette.assign(withPixels.palette, withPixels.palette + 256);
    }
    return d;
}

// The top level of `path` against `reference` brought to its size, both read
// as A8R8G8B8 by the library.
std::string Compare(IDirect3DDevice8* device, const std::string& reference, const std::string& path,
                    ImageMetrics* metrics) {
    // The file is read at its own size with one level and no filter, then the reference is scaled
    // to that width and height with a triangle filter, so both top levels match in size. Empty on
    // success, else the failure's words; the metrics accumulate in *metrics.
    ComRef<IDirect3DTexture8> result, source;
    HRESULT hr = TxCreateTextureFromFileEx(device, path.c_str(), TX_DEFAULT, TX_DEFAULT, 1, 0,
                                           D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, TX_FILTER_NONE,
                                           TX_DEFAULT, 0, nullptr, nullptr, result.Receive());
    if (FAILED(hr)) return FailureWords(hr);
    D3DSURFACE_DESC desc = {};
    result->GetLevelDesc(0, &desc);
    hr = TxCreateTextureFromFileEx(device, reference.c_str(), desc.Width, desc.Height, 1, 0,
                                   D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, TX_FILTER_TRIANGLE, TX_DEFAULT,
                                   0, nullptr, nullptr, source.Receive());
    if (FAILED(hr)) return FailureWords(hr);
    ComRef<IDirect3DSurface8> a, b;
    // The reference goes first and the file second in AddSurfaces.
    source->GetSurfaceLevel(0, a.Receive());
    result->GetSurfaceLevel(0, b.Receive());
    hr = metrics->AddSurfaces(a.get(), b.get());
    return FAILED(hr) ? FailureWords(hr) : "";
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// ordered_json keeps keys in insertion order, so objects list them in the order they are set here.
json ToJson(const std::string& path, const Description& d) {
    json object;
    object["file"] = path;
    // A failed file's object has only "file" and "error".
    if (!d.error.empty()) {
        object["error"] = d.error;
        return object;
    }
    object["fileFormat"] = ImageFileFormatName(d.info.ImageFileFormat);
    object["type"] = ResourceTypeName(d.info.ResourceType);
    object["width"] = d.info.Width;
    object["height"] = d.info.Height;
    object["depth"] = d.info.Depth;
    object["levels"] = d.levels;
    object["faces"] = d.faces;
    object["format"] = PixelFormatName(d.info.Format);
    if (d.blockFormat != D3DFMT_UNKNOWN) object["storedFormat"] = PixelFormatName(d.blockFormat);
    object["pixelBytes"] = d.pixelBytes;
    object["fileBytes"] = d.fileBytes;
    if (!d.ddsHeader.empty()) {
        json header;
        for (const DdsField& field : d.ddsHeader) {
            // A field without words is a bare number; a flag field or a FourCC with letters
            // becomes an object with value and words.
            if (field.words.empty()) {
                header[field.name] = field.value;
            } else {
                header[field.name] = {{"value", field.value}, {"words", field.words}};
            }
        }
        object["ddsHeader"] = header;
    }
    if (!d.palette.empty()) {
        json palette = json::array();
        for (const PALETTEENTRY& e : d.palette)
            palette.push_back({e.peRed, e.peGreen, e.peBlue, e.peFlags});
        object["palette"] = palette;
    }
    if (d.hasMetrics) {
        const ImageMetrics& m = d.metrics;
        json rmse, psnr;
        const char* names[] = {"r", "g", "b", "a"};
        for (int c = 0; c < ImageMetrics::kChannels; ++c) {
            rmse[names[c]] = m.Rmse(ImageMetrics::Channel(c));
            const double p = m.Psnr(ImageMetrics::Channel(c));
            // An infinite PSNR, which JSON cannot hold, becomes null.
            psnr[names[c]] = std::isinf(p) ? json(nullptr) : json(p);
        }
        rmse["rgb"] = m.ColorRmse();
        psnr["rgb"] = std::isinf(m.ColorPsnr()) ? json(nullptr) : json(m.ColorPsnr());
        object["metrics"] = {{"rmse", rmse}, {"psnr", psnr}};
    }
    return object;
}

// "BC7 read as A8R8G8B8" for a block format of its own, else the format.
std::string FormatText(const Description& d) {
    // The stored block format is named only when it differs from the format textures are made in.
    if (d.blockFormat == D3DFMT_UNKNOWN) return PixelFormatName(d.info.Format);
    return PixelFormatName(d.blockFormat) + " read as " + PixelFormatName(d.info.Format);
}

void PrintText(const std::string& path, const Description& d, bool header) {
    const ImageInfo& i = d.info;
    std::string size = std::to_string(i.Width) + " x " + std::to_string(i.Height);
    // Depth is shown only for volume textures.
    if (i.ResourceType == D3DRTYPE_VOLUMETEXTURE) size += " x " + std::to_string(i.Depth);
    std::printf("%s: %s %s, %s, %s, %u %s", path.c_str(), ImageFileFormatName(i.ImageFileFormat),
                ResourceTypeName(i.ResourceType), size.c_str(), FormatText(d).c_str(), d.levels,
                d.levels == 1 ? "level" : "levels");
    // The face count is shown only for cube files, where it exceeds one.
    if (d.faces > 1) std::printf(", %u faces", d.faces);
    std::printf(", %llu bytes of pixels in %llu bytes\n",
                static_cast<unsigned long long>(d.pixelBytes),
                static_cast<unsigned long long>(d.fileBytes));
    if (header) {
        // For non-DDS files the list is empty and --header prints nothing.
        for (const DdsField& field : d.ddsHeader)
            std::printf("  %-24s %10u  %-10s %s\n", field.name.c_str(), field.value,
                        Hex(field.value).c_str(), field.words.c_str());
    }
    // Four entries per line; the fourth ends it, so the 256 entries close with a newline.
    for (size_t e = 0; e < d.palette.size(); ++e) {
        const PALETTEENTRY& p = d.palette[e];
        std::printf("%s%3zu: %3u %3u %3u %3u%s", e % 4 == 0 ? "  " : "   ", e, p.peRed, p.peGreen,
                    p.peBlue, p.peFlags, e % 4 == 3 ? "\n" : "");
    }
    if (d.hasMetrics) std::printf("  %s\n", d.metrics.Text().c_str());
}

} // namespace

// Parses the options, makes a device only for --compare, then describes each file in order,
// reporting each failure on stderr and either printing a text line or collecting a JSON object.
int main(int argc, char** argv) {
    CLI::App app{kDescription, "txinfo"};
    app.formatter(std::make_shared<ManPageFormatter>());
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("txinfo (libtx) ") + TxGetVersionString(),
                         "Print the version and exit");
    app.get_formatter()->column_width(30);

    std::vector<std::string> files;
    bool asJson = false, header = false, palette = false;
    std::string reference;
    app.add_option("files", files, "Image files")->type_name("FILE...");
    app.add_flag("--json", asJson, "One JSON array for scripts");
    app.add_flag("--header", header, "The DDS header's fields, one per line (always in --json)");
    app.add_flag("--palette", palette, "The palette of palettized images");
    app.add_option("--compare", reference,
                   "RMSE and PSNR of each file's top level against this source")
        ->type_name("SOURCE");
    // A status of 0 or more ends the program with it, before any file is read.
    if (const int status = ParseCommandLine(app, argc, argv); status >= 0) return status;
    if (files.empty()) return UsageError("txinfo", "no files");

    ComRef<IDirect3DDevice8> device;
    // A device is needed only for --compare; when it cannot be made, no file is described.
    if (!reference.empty()) {
        std::string error;
        device.Reset(CreateToolDevice(&error));
        if (!device) {
            std::fprintf(stderr, "txinfo: %s\n", error.c_str());
            return kExitSomeFailed;
        }
    }
    int status = kExitOk;
    json all = json::array();
    for (const std::string& path : files) {
        Description d = Describe(path, palette);
        // A comparison that fails turns into the file's error, so its JSON object loses the
        // description and keeps only the error.
        if (d.error.empty() && device) {
            const std::string error = Compare(device.get(), reference, path, &d.metrics);
            if (error.empty()) {
                d.hasMetrics = true;
            } else {
                d.error = "cannot compare with " + reference + ": " + error;
            }
        }
        // One failure marks the whole run but does not stop it.
        if (!d.error.empty()) {
            status = kExitSomeFailed;
            std::fprintf(stderr, "txinfo: %s: %s\n", path.c_str(), d.error.c_str());
        }
        if (asJson) {
            all.push_back(ToJson(path, d));
        } else if (d.error.empty()) {
            PrintText(path, d, header);
        }
    }
    // File names are bytes, and the words of a failure may hold one: each
    // byte that is no UTF-8 becomes U+FFFD, so that the JSON stays valid.
    if (asJson)
        std::printf("%s\n", all.dump(2, ' ', false, json::error_handler_t::replace).c_str());
    return status;
}
