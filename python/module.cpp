// The Python module libtx: images in and out as numpy arrays, through the
// library's readers, conversions, filters and writers, without a device.
// docs/python.md describes it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "errors/failure_words.h"
#include "imagefile/dds_format.h"
#include "imagefile/image_formats.h"
#include "imagefile/tight_layout.h"
#include "python/py_arrays.h"
#include "python/py_errors.h"
#include "python/py_image.h"
#include "python/py_names.h"
#include "python/py_sources.h"
#include "tools/common/tool_support.h"
#include "tools/txinfo/dds_header.h"

namespace py = pybind11;
using namespace py::literals;
using txlib::ImageFile;
using txpython::Image;

namespace {

// An absent quality stays absent, so the CompressionScope built from it gets no level; only a
// given name goes through QualityNamed, which decides which names are taken.
std::optional<TxCompressionLevel> QualityOf(const std::optional<std::string>& quality) {
    if (!quality) return std::nullopt;
    return txpython::QualityNamed(*quality);
}

// `image` converted to `format` when one is named (the load's and
// from_array's `format`).
std::unique_ptr<Image> InFormat(std::unique_ptr<Image> image,
                                const std::optional<std::string>& format,
                                const std::optional<std::string>& quality) {
    // Without a format the loaded or built image is handed back as it is, with no conversion.
    if (!format) return image;
    // The names are resolved while the GIL is still held, so a bad format or quality name fails
    // before any conversion work starts.
    const D3DFORMAT target = txpython::FormatNamed(*format);
    const auto level = QualityOf(quality);
    py::gil_scoped_release released;
    // The scope is built before the conversion and lives until the return, so the level it carries
    // covers the whole of Converted.
    txpython::CompressionScope scope(level);
    // Here the conversion always dithers, unlike convert(), whose dither flag can drop
    // TX_FILTER_DITHER.
    return image->Converted(target, TX_FILTER_NONE | TX_FILTER_DITHER);
}

std::unique_ptr<Image> Load(const py::object& source, const std::optional<std::string>& format,
                            const std::optional<UINT64>& maxPixels,
                            const std::optional<std::string>& quality) {
    // An explicit 0 is refused here because None is passed on as 0 by value_or below, so without
    // this check the two calls would be the same.
    if (maxPixels && *maxPixels == 0)
        txpython::Fail(D3DERR_INVALIDCALL, "max_pixels=0 would refuse every image");
    txpython::Source bytes(source);
    std::unique_ptr<Image> image;
    {
        // The GIL is released only around the decode; the Python-side source and the image's
        // fields are touched with it held.
        py::gil_scoped_release released;
        image = Image::Load(bytes.data(), bytes.size(), maxPixels.value_or(0), bytes.subject());
    }
    // loadedFrom is taken from the root before InFormat runs, so file_format names the file that
    // was read even when format= converts the image.
    image->loadedFrom = image->Root().fileFormat;
    // Called on the decoded image, before InFormat may swap in a converted one.
    bytes.KeepFor(*image);
    return InFormat(std::move(image), format, quality);
}

// What txinfo --json says of a file, as a dict with its keys.
py::dict Info(const py::object& source) {
    txpython::Source bytes(source);
    ImageFile image;
    ImageInfo info = {};
    UINT faces = 0, levels = 0;
    UINT64 pixelBytes = 0;
    {
        py::gil_scoped_release released;
        txplatform::ClearFailure();
        // ImageFile::Load takes a UINT length and the size is cast to UINT below, so a source of
        // 0xFFFFFFFF bytes or more is refused before it could be truncated.
        if (bytes.size() > 0xFFFFFFFFu)
            txpython::Fail(E_OUTOFMEMORY,
                           txpython::About(bytes.subject(), "files of 4 GiB or more are not read"));
        txpython::Check(image.Load(bytes.data(), UINT(bytes.size()), &info, FALSE),
                        bytes.subject());
        // Faces are walked through the nextFace chain and each face's levels through nextLevel:
        // faces counts the chain, and levels is the longest level chain of any face, so a cube of
        // six faces with 10 levels each gives faces=6, levels=10.
        for (const ImageFile* face = &image; face; face = face->nextFace.get()) {
            ++faces;
            UINT count = 0;
            for (const ImageFile* level = face; level; level = level->nextLevel.get()) {
                ++count;
                // Each level adds its tight slice size times its depth, with a depth of 0 counted
                // as one slice, so pixelBytes is the size of the pixels laid out without padding,
                // not the file size.
                pixelBytes +=
                    txlib::TightLayoutOf(level->format, level->width, level->height).SlicePitch() *
                    std::max(1u, level->depth);
            }
            levels = std::max(levels, count);
        }
    }
    py::dict result;
    // The "file" key is left out when the source has an empty subject.
    if (!bytes.subject().empty()) result["file"] = bytes.subject();
    result["fileFormat"] = txtools::ImageFileFormatName(info.ImageFileFormat);
    result["type"] = txtools::ResourceTypeName(info.ResourceType);
    result["width"] = info.Width;
    result["height"] = info.Height;
    result["depth"] = info.Depth;
    result["levels"] = levels;
    result["faces"] = faces;
    result["format"] = txtools::PixelFormatName(info.Format);
    // storedFormat appears only when StoredApartFormat, comparing the image's format with the
    // reported one, gives something other than D3DFMT_UNKNOWN.
    const D3DFORMAT stored = txtools::StoredApartFormat(image.format, info.Format);
    if (stored != D3DFMT_UNKNOWN) result["storedFormat"] = txtools::PixelFormatName(stored);
    result["pixelBytes"] = pixelBytes;
    result["fileBytes"] = bytes.size();
    if (info.ImageFileFormat == TX_IFF_DDS) {
        py::dict header;
        // A field without words becomes a plain value; a field with words becomes a dict of
        // "value" and "words".
        for (const txtools::DdsField& field : txtools::ReadDdsHeader(bytes.data(), bytes.size())) {
            if (field.words.empty()) {
                header[py::str(field.name)] = field.value;
            } else {
                header[py::str(field.name)] =
                    py::dict("value"_a = field.value, "words"_a = field.words);
            }
        }
        result["ddsHeader"] = header;
    }
    return result;
}

py::list Formats() {
    // The names come in the order DdsFormats lists them.
    py::list names;
    for (const txtools::NamedFormat& named : txtools::DdsFormats())
        names.append(named.name);
    return names;
}

void SetWorkers(UINT count) {
    // The failure words are cleared before the call, so those Check may report afterwards come
    // from this call.
    txplatform::ClearFailure();
    txpython::Check(TxSetWorkerCount(count));
}

std::string Describe(const Image& image) {
    const ImageFile& root = image.Root();
    std::string size = std::to_string(root.width) + "x" + std::to_string(root.height);
    // The depth is added only for volume textures, so a 64 by 64 volume of 8 slices reads
    // "64x64x8" and a flat image "64x64".
    if (root.resourceType == D3DRTYPE_VOLUMETEXTURE) size += "x" + std::to_string(root.depth);
    std::string text = "<libtx.Image " + txtools::PixelFormatName(root.format) + " " + size;
    if (root.resourceType == D3DRTYPE_CUBETEXTURE) text += " cube";
    const UINT levels = image.Levels();
    // The count decides the plural: one level ends in " level>", two or more in " levels>".
    text += ", " + std::to_string(levels) + (levels == 1 ? " level>" : " levels>");
    return text;
}

py::object Palette(const Image& image) {
    const PALETTEENTRY* palette = image.Root().palette;
    // Without a palette the property is None; otherwise 256 entries are read, and peFlags becomes
    // the fourth (alpha) column.
    if (!palette) return py::none();
    py::array_t<uint8_t> rgba({256, 4});
    auto out = rgba.mutable_unchecked<2>();
    for (ssize_t i = 0; i < 256; ++i) {
        out(i, 0) = palette[i].peRed;
        out(i, 1) = palette[i].peGreen;
        out(i, 2) = palette[i].peBlue;
        out(i, 3) = palette[i].peFlags;
    }
    // The typed array is moved out as a py::object, so the None branch and this one share one
    // return type.
    return std::move(rgba);
}

} // namespace

PYBIND11_MODULE(libtx, m) {
    m.doc() = "libtx: texture images in and out as numpy arrays (docs/python.md)";
    m.attr("__version__") = TxGetVersionString();
    txpython::DefineErrors(m);
    // The codes that libtx.Error.hresult holds most often.
    m.attr("D3DERR_INVALIDCALL") = static_cast<uint32_t>(D3DERR_INVALIDCALL);
    m.attr("TXERR_INVALIDDATA") = static_cast<uint32_t>(TXERR_INVALIDDATA);
    m.attr("E_FAIL") = static_cast<uint32_t>(E_FAIL);
    m.attr("E_OUTOFMEMORY") = static_cast<uint32_t>(E_OUTOFMEMORY);
    m.attr("E_NOTIMPL") = static_cast<uint32_t>(E_NOTIMPL);

    py::class_<Image>(m, "Image",
                      "An image: one or six faces (a cube), each with its mipmap levels, in one "
                      "pixel format. Operations make new images.")
        .def_static(
            "from_array",
            [](const py::array& array, const std::optional<std::string>& format, bool cube,
               const std::optional<std::string>& quality) {
                // FromArray builds the image and InFormat converts it when format is given, always
                // with dither.
                return InFormat(txpython::FromArray(array, cube), format, quality);
            },
            "array"_a, "format"_a = py::none(), py::kw_only(), "cube"_a = false,
            "quality"_a = py::none(),
            "An image of a uint8 or uint16 array: (height, width), (height, width, channels) or "
            "(slices, height, width, channels) for a volume (with cube=True the six faces). "
            "Channels: grey; grey, alpha; RGB; RGBA. `format` converts it.")
        .def_property_readonly("width", [](const Image& i) { return i.Root().width; })
        .def_property_readonly("height", [](const Image& i) { return i.Root().height; })
        .def_property_readonly("depth", [](const Image& i) { return i.Root().depth; })
        .def_property_readonly("levels", &Image::Levels)
        .def_property_readonly("faces", &Image::Faces)
        .def_property_readonly(
            "format", [](const Image& i) { return txtools::PixelFormatName(i.Root().format); })
        .def_property_readonly(
            "type", [](const Image& i) { return txtools::ResourceTypeName(i.Root().resourceType); })
        .def_property_readonly(
            "file_format",
            [](const Image& i) -> py::object {
                // None whenever loadedFrom holds no value.
                if (!i.loadedFrom) return py::none();
                return py::str(txtools::ImageFileFormatName(*i.loadedFrom));
            },
            "The file format the image was read from (\"PNG\", \"DDS\", ...), or None.")
        .def_property_readonly("palette", &Palette,
                               "The palette of a palette image, (256, 4) uint8 RGBA, or None.")
        .def("array", &txpython::ToArray, "level"_a = 0, "face"_a = 0,
             "A new array of one level of one face: (height, width, 4) red, green, blue, alpha "
             "(or (depth, height, width, 4) for a volume); uint8 for formats of up to 8 bits a "
             "channel, uint16 for wider ones, float32 for signed ones and for the float format "
             "(half and float channels, BC6H).")
        .def(
            "convert",
            [](const Image& image, const std::string& format,
               const std::optional<std::string>& quality, bool dither) {
                const D3DFORMAT target = txpython::FormatNamed(format);
                const auto level = QualityOf(quality);
                py::gil_scoped_release released;
                txpython::CompressionScope scope(level);
                // TX_FILTER_NONE is always set; the dither bit is added only when dither is true.
                return image.Converted(target, TX_FILTER_NONE | (dither ? TX_FILTER_DITHER : 0u));
            },
            "format"_a, py::kw_only(), "quality"_a = py::none(), "dither"_a = true,
            "Every face and level in another format of libtx.formats(); quality (legacy, fast, "
            "high, max) for DXT.")
        .def(
            "resize",
            [](const Image& image, UINT width, UINT height, std::optional<UINT> depth,
               const std::string& filter, bool dither, const std::optional<std::string>& quality) {
                const DWORD word = txpython::FilterNamed(filter, dither);
                const auto level = QualityOf(quality);
                py::gil_scoped_release released;
                txpython::CompressionScope scope(level);
                // Without a depth the root's depth is kept, so a flat image stays at its depth and
                // a volume keeps its slice count.
                return image.Resized(width, height, depth.value_or(image.Root().depth), word);
            },
            "width"_a, "height"_a, "depth"_a = py::none(), py::kw_only(), "filter"_a = "triangle",
            "dither"_a = true, "quality"_a = py::none(),
            "The top level of every face resampled (point, linear, triangle, box, none); the "
            "levels below are dropped.")
        .def(
            "mipmaps",
            [](const Image& image, const std::optional<std::string>& filter, UINT levels,
               bool dither, const std::optional<std::string>& quality) {
                // filter=None gives TX_DEFAULT with no dither bit, so dither only takes effect
                // with a named filter; the default is "box", so None must be passed explicitly.
                const DWORD word = filter ? txpython::FilterNamed(*filter, dither) : TX_DEFAULT;
                const auto level = QualityOf(quality);
                py::gil_scoped_release released;
                txpython::CompressionScope scope(level);
                return image.WithLevels(levels, word);
            },
            "filter"_a = "box", py::kw_only(), "levels"_a = 0, "dither"_a = false,
            "quality"_a = py::none(),
            "The top level of every face with a mipmap chain made from it (levels=0: the full "
            "chain); filter=None chooses as the texture operations do.")
        .def(
            "save",
            [](const Image& image, const py::object& path, const std::optional<std::string>& type) {
                const py::module_ os = py::module_::import("os");
                // os.fsencode turns a str, bytes or path-like object into bytes in the file
                // system's encoding, so the name handed to Save is a byte string.
                const std::string name = py::bytes(os.attr("fsencode")(path));
                std::optional<TxImageFileFormat> fileType =
                    type ? txpython::FileTypeNamed(*type) : txpython::FileTypeOfPath(name);
                // An extension that names no written file type fails here, with the GIL still held
                // and before anything is written.
                if (!fileType)
                    txpython::Fail(D3DERR_INVALIDCALL,
                                   name + ": the extension names no file type that libtx "
                                          "writes: give type=\"dds\", \"bmp\" or \"dib\"");
                py::gil_scoped_release released;
                image.Save(name, *fileType);
            },
            "path"_a, "type"_a = py::none(),
            "Writes a DDS file (every face and level) or a BMP or DIB file (the top level), by "
            "the extension or `type`, in the closest format the file holds.")
        .def(
            "to_bytes",
            [](const Image& image, const std::string& type) {
                const TxImageFileFormat fileType = txpython::FileTypeNamed(type);
                std::vector<BYTE> bytes;
                {
                    py::gil_scoped_release released;
                    // The file bytes are made without the GIL and copied into a Python bytes
                    // object once it is held again.
                    bytes = image.FileBytes(fileType);
                }
                return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            },
            "type"_a = "dds", "The bytes that save() would write.")
        .def("__repr__", &Describe);

    // max_pixels and quality are keyword-only, after the positional source and format.
    m.def("load", &Load, "source"_a, "format"_a = py::none(), py::kw_only(),
          "max_pixels"_a = py::none(), "quality"_a = py::none(),
          "An image from a file (a path) or its bytes: BMP, DIB, TGA, PPM, DDS, JPEG or PNG, "
          "known by content. `format` converts it; max_pixels refuses larger images before "
          "they are decoded.");
    m.def("info", &Info, "source"_a,
          "What txinfo --json says of a file or its bytes, without decoding the pixels.");
    m.def("formats", &Formats,
          "The formats a DDS file holds that the library writes: convert()'s targets.");
    // The count is set process-wide by TxSetWorkerCount, and a refused count raises through Check.
    m.def("set_workers", &SetWorkers, "count"_a,
          "Threads one call may use for a large image, for the whole process (1 to 64; 1 by "
          "default). Set it while no other thread uses libtx.");
    m.def("workers", &TxGetWorkerCount, "The worker count set_workers() set.");
}
