/*
 * Builds the report for one converted texture. It reads the written file back to describe it, then
 * reads each input and works out the size the sources and options asked for. It compares that size
 * with the written one. A size difference that power-of-two rounding does not explain becomes a
 * change, with a guess at the limit that caused it. A format other than the one asked for also
 * becomes a change, and an uncompressed DDS written without -f gets a remark. If any source cannot
 * be read, the report holds only the description.
 */
#include "tools/txconv/output_report.h"

#include <map>
#include <vector>

#include "tools/common/tool_support.h"

namespace txtools {

namespace {

// Width, height and depth, ordered by width, then height, then depth, so a size can key the map
// that groups sources by size.
struct Size {
    UINT width = 0, height = 0, depth = 1;
    bool operator==(const Size& other) const {
        return width == other.width && height == other.height && depth == other.depth;
    }
    bool operator!=(const Size& other) const { return !(*this == other); }
    bool operator<(const Size& other) const {
        if (width != other.width) return width < other.width;
        if (height != other.height) return height < other.height;
        return depth < other.depth;
    }
};

std::string Text(const Size& size, bool withDepth) {
    std::string text = std::to_string(size.width) + "x" + std::to_string(size.height);
    if (withDepth) text += "x" + std::to_string(size.depth);
    return text;
}

// The smallest power of two not below value, stopping at 2^31: 768 gives 1024, 512 stays 512 and 0
// gives 1.
UINT NextPowerOfTwo(UINT value) {
    UINT power = 1;
    while (power < value && power < 0x80000000u)
        power <<= 1;
    return power;
}

bool IsCompressed(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
           format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

// Depth is printed only for volume textures, and the level count only for DDS files.
std::string Describe(const ImageInfo& info, TxImageFileFormat fileType) {
    std::string text =
        PixelFormatName(info.Format) + " " +
        Text({info.Width, info.Height, info.Depth}, info.ResourceType == D3DRTYPE_VOLUMETEXTURE);
    if (info.ResourceType == D3DRTYPE_CUBETEXTURE) text += " cube";
    if (fileType == TX_IFF_DDS)
        text +=
            ", " + std::to_string(info.MipLevels) + (info.MipLevels == 1 ? " level" : " levels");
    return text;
}

// Puts "; " between entries and nothing before the first.
void Add(std::string* changes, const std::string& change) {
    *changes += (changes->empty() ? "" : "; ") + change;
}

// Sources of one size that were brought to another: "faces of 768x512
// stretched to 768x768 (cube faces are square)".
void NoteResampledSources(const ConvertJob& job, const std::vector<ImageInfo>& sources,
                          const Size& target, std::string* changes) {
    // Inputs whose width and height differ from the target are grouped by size, with depth
    // ignored; inputs already at the target size are not named.
    std::map<Size, std::vector<std::string>> bySize;
    for (size_t i = 0; i < sources.size(); ++i) {
        const Size size{sources[i].Width, sources[i].Height, 1};
        if (size != Size{target.width, target.height, 1}) bySize[size].push_back(job.inputs[i]);
    }
    const bool cube = job.kind == JobKind::Cube;
    for (const auto& [size, files] : bySize) {
        // When every input is off-size they are called "faces" or "slices"; a single input is
        // named; several inputs give the first name and a count, such as "b.png and 2 more".
        std::string which =
            files.size() == sources.size()
                ? std::string(cube ? "faces" : "slices")
                : (files.size() == 1
                       ? files.front()
                       : files.front() + " and " + std::to_string(files.size() - 1) + " more");
        Add(changes, which + " of " + Text(size, false) + " resized to " +
                         Text({target.width, target.height, 1}, false) +
                         (cube ? " (cube faces are square)" : " (the first slice's size)"));
    }
}

} // namespace

OutputReport ReportOutput(IDirect3DDevice8* device, const ConvertJob& job,
                          const ConvertOptions& options, const std::string& fallback) {
    OutputReport report;
    ImageInfo written = {};
    std::string error;
    // If the output cannot be read back, the caller's fallback description is used, with no
    // changes and no remark.
    if (!ReadImageInfo(job.output, &written, &error)) {
        report.description = fallback;
        return report;
    }
    report.description = Describe(written, options.fileType);

    std::vector<ImageInfo> sources(job.inputs.size());
    for (size_t i = 0; i < job.inputs.size(); ++i)
        if (!ReadImageInfo(job.inputs[i], &sources[i], &error)) return report;

    // The size the options and the sources ask for: --resize, else the
    // (first) source's; a volume has one slice per file.
    const ImageInfo& first = sources.front();
    Size asked{first.Width, first.Height, first.Depth};
    if (options.width != TX_DEFAULT) asked = {options.width, options.height, asked.depth};
    // Each file is one slice, so three inputs give a depth of 3.
    if (job.kind == JobKind::Volume) asked.depth = UINT(job.inputs.size());
    if (job.kind == JobKind::Cube) {
        // A non-square cube is measured as a square of its longer side: 768x512 is taken as
        // 768x768, and the faces not of that size are listed.
        if (asked.width != asked.height) {
            const UINT edge = std::max(asked.width, asked.height);
            // --resize takes square sizes only for a cube: these are the files'.
            NoteResampledSources(job, sources, {edge, edge, 1}, &report.changes);
            asked = {edge, edge, 1};
        } else if (options.width == TX_DEFAULT) {
            NoteResampledSources(job, sources, asked, &report.changes);
        }
    } else if (job.kind == JobKind::Volume && options.width == TX_DEFAULT) {
        NoteResampledSources(job, sources, asked, &report.changes);
    }

    const Size made{written.Width, written.Height, written.Depth};
    D3DCAPS8 caps = {};
    device->GetDeviceCaps(&caps);
    // A device that needs powers of two was chosen (--pow2 or the adapter
    // profile): its rounding up is asked for.
    const bool pow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
    const Size rounded{NextPowerOfTwo(asked.width), NextPowerOfTwo(asked.height),
                       NextPowerOfTwo(asked.depth)};
    const bool volume = written.ResourceType == D3DRTYPE_VOLUMETEXTURE;
    // The asked size rounded up to whole 4x4 blocks: 10x6 becomes 12x8. Depth is left as it is.
    const Size blocks{(asked.width + 3) / 4 * 4, (asked.height + 3) / 4 * 4, asked.depth};
    // A difference counts only when rounding up to powers of two on a device that needs them does
    // not account for it.
    if (made != asked && !(pow2 && made == rounded)) {
        std::string limits = "the device's size limits";
        if (IsCompressed(options.format) && made == blocks)
            limits = PixelFormatName(options.format) + " takes whole 4x4 blocks";
        else if (volume)
            limits = "the device's largest volume is " + std::to_string(caps.MaxVolumeExtent);
        else if (made.width < asked.width || made.height < asked.height)
            limits = "the device's largest texture is " + std::to_string(caps.MaxTextureWidth) +
                     "x" + std::to_string(caps.MaxTextureHeight);
        Add(&report.changes, "resized from " + Text(asked, volume) + " to " + Text(made, volume) +
                                 " (" + limits + ")");
    }

    // Without -f there is nothing to compare the format with.
    if (options.format != D3DFMT_UNKNOWN && written.Format != options.format) {
        const std::string name = PixelFormatName(options.format);
        if (options.fileType == TX_IFF_DDS)
            Add(&report.changes,
                name + " asked for, the device made " + PixelFormatName(written.Format));
        else
            Add(&report.changes, name + " pixels stored as " + PixelFormatName(written.Format) +
                                     " (a bitmap holds no " + name + ")");
    }
    // Only a DDS without -f gets the hint, and only when its pixels were left uncompressed.
    if (options.format == D3DFMT_UNKNOWN && options.fileType == TX_IFF_DDS &&
        !IsCompressed(written.Format))
        report.remark = "uncompressed (-f DXT1 or -f DXT5 compresses)";
    return report;
}

} // namespace txtools
