/*
 * Turns one ConvertJob into one saved file. Convert applies the output rules and builds a
 * ResourceRequest from the options. Build then takes one of three paths by job kind: one file
 * decoded into whatever texture type it describes, six files loaded into the faces of a cube, or
 * slices stacked into a volume. The texture is saved with SaveTexture and described for the
 * report. Every library step first clears the platform's failure record, so its words describe
 * that step alone, and each failure comes back as a Failure whose words name the file once. With
 * metrics asked for, the built texture is released and Measure reads the written file back,
 * comparing it with the sources rebuilt at the written size in A8R8G8B8.
 */
#include "tools/txconv/conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "errors/failure_words.h"
#include "platform/block_layout.h"
#include "texture/com_ref.h"
// The cores of the texture operations, with their request records: creation
// of the type a file describes (a DDS cube or volume file stays one), where
// the public entry points ask for plain textures.
#include "texture/requests.h"
#include "texture/texture_create.h"
#include "tools/common/tool_support.h"
#include "tools/txconv/output_report.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txtools {

namespace {

using BaseTexture = ComRef<IDirect3DBaseTexture8>;

// A failure in words, naming the file it concerns once.
struct Failure {
    // S_OK means success; callers test `result != S_OK` rather than using FAILED.
    HRESULT result = S_OK;
    std::string words;
};

Failure FailedOn(const std::string& path, HRESULT result) {
    std::string words = FailureWords(result);
    // The path is prefixed only when the words do not already begin with "path:". For example,
    // with "a.png", the words "a.png: not an image" stay as they are, while "not an image" becomes
    // "a.png: not an image".
    if (words.compare(0, path.size() + 1, path + ":") != 0) words = path + ": " + words;
    return {result, words};
}

Failure FailedWith(HRESULT result, std::string words) {
    return {result, std::move(words)};
}

// A save that failed without words: the code's general meaning speaks of
// readers, so its name alone goes with the file.
Failure SaveFailed(const std::string& path, HRESULT result) {
    // When the platform recorded words, they are used as for any failure. Otherwise only the part
    // of ResultWords before its first ':' is kept, inside "path: cannot be written (...)".
    if (txplatform::HasFailureWords()) return FailedOn(path, result);
    std::string code = txplatform::ResultWords(result);
    return FailedWith(result,
                      path + ": cannot be written (" + code.substr(0, code.find(':')) + ")");
}

bool IsPalettized(D3DFORMAT format) {
    // P8 and A8P8 are the two formats treated as palettized. They decide whether a palette buffer
    // is passed, and they are why cube and volume jobs are refused.
    return format == D3DFMT_P8 || format == D3DFMT_A8P8;
}

// Texture creation's defaults, which the cube and volume paths apply
// themselves: the default filter for the images, box for the levels,
// mirrored at a cube's face edges.
DWORD ImageFilter(const ResourceRequest& request, bool cube) {
    const DWORD filter = FilterOrDefault(request.filter);
    // The mirror flag is ORed into whatever filter is resolved, so an explicit --filter such as
    // box also mirrors on cube faces.
    return cube ? filter | TX_FILTER_MIRROR : filter;
}

// Each step of a conversion tells the words of its own failure alone, as a
// public operation does: the words of the steps before are forgotten.
HRESULT LoadSurface(IDirect3DSurface8* dest, IDirect3DSurface8* source, DWORD filter) {
    // The destination level is filled from the whole source level, which is resampled to the
    // destination's size with `filter`.
    txplatform::ClearFailure();
    LoadRequest load;
    load.dest = Level::Of(dest);
    load.filter = filter;
    return LoadFromLevel(load, Level::Of(source), nullptr, nullptr);
}

HRESULT FilterAllLevels(IDirect3DBaseTexture8* texture, DWORD filter) {
    txplatform::ClearFailure();
    FilterRequest levels;
    levels.texture = texture;
    // Every level below the top is regenerated from level 0.
    levels.sourceLevel = 0;
    levels.filter = filter;
    return FilterLevels(levels);
}

HRESULT CheckTexture(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* depth,
                     UINT* levels, D3DFORMAT* format, D3DPOOL pool, D3DRESOURCETYPE type) {
    txplatform::ClearFailure();
    // The size, level count and format are passed by pointer, and the callers create their texture
    // from the values left in them. That is how a device can impose a size or format.
    return CheckRequirements(0, device, width, height, depth, levels, format, pool, type);
}

DWORD MipFilter(const ResourceRequest& request) {
    // TX_DEFAULT becomes box. Any other mip filter is used as given.
    return request.mipFilter == TX_DEFAULT ? TX_FILTER_BOX : request.mipFilter;
}

// One file as a plain texture of the pool's choosing; the colour key turns
// into alpha here.
Failure DecodeFile(IDirect3DDevice8* device, const std::string& path, UINT width, UINT height,
                   D3DFORMAT format, DWORD filter, D3DCOLOR colorKey,
                   ComRef<IDirect3DTexture8>* texture) {
    txplatform::ClearFailure();
    ResourceRequest request;
    request.width = width;
    request.height = height;
    request.depth = 1;
    request.mipLevels = 1;
    request.format = format;
    // A scratch pool with one level and depth 1 gives a plain 2D copy of the file. With TX_DEFAULT
    // width and height, it keeps the file's own size.
    request.pool = D3DPOOL_SCRATCH;
    request.filter = filter;
    request.colorKey = colorKey;
    request.resourceType = D3DRTYPE_TEXTURE;
    BaseTexture created;
    const HRESULT hr = CreateResourceFromFile(device, path.c_str(), request, nullptr,
                                              created.Receive());
    if (FAILED(hr)) return FailedOn(path, hr);
    // The static_cast holds because D3DRTYPE_TEXTURE was requested. Detach hands the reference
    // over to `texture`.
    texture->Reset(static_cast<IDirect3DTexture8*>(created.Detach()));
    return {};
}

Failure BuildFromFile(IDirect3DDevice8* device, const std::string& path,
                      const ResourceRequest& request, BaseTexture* texture) {
    std::vector<unsigned char> bytes;
    std::string error;
    // A read failure is reported as TXERR_INVALIDDATA, carrying the reader's own words.
    if (!ReadWholeFile(path, &bytes, &error))
        return FailedWith(TXERR_INVALIDDATA, path + ": " + error);
    ImageInfo info = {};
    ResourceRequest asFileSays = request;
    asFileSays.usage = 0;
    // With the resource type left at TX_DEFAULT, creation follows the file, so a DDS cube or
    // volume comes back as a cube or volume texture. Usage is zeroed for this request.
    asFileSays.resourceType = static_cast<D3DRESOURCETYPE>(TX_DEFAULT);
    txplatform::ClearFailure();
    const HRESULT hr = CreateResourceFromMemory(device, bytes.data(),
                                                static_cast<UINT>(bytes.size()), asFileSays,
                                                &info, texture->Receive());
    if (FAILED(hr)) return FailedOn(path, hr);
    // The library makes no palettes: colours without one would all be
    // matched against the palette of opaque white it starts from.
    if (IsPalettized(request.format) && !IsPalettized(info.Format)) {
        // The texture is released so that the caller receives none along with the failure.
        texture->Reset();
        return FailedWith(E_FAIL, path + ": " + PixelFormatName(request.format) +
                                      " needs a palettized image, and this one is " +
                                      PixelFormatName(info.Format));
    }
    return {};
}

// The format a texture of decoded files takes when the command line names
// none: the one texture creation gave the first file, 24-bit colour widened
// to 32 bits as devices keep it.
D3DFORMAT DefaultFormat(const ResourceRequest& request, D3DFORMAT decoded) {
    if (request.format != D3DFMT_UNKNOWN) return request.format;
    // For example, a first file decoded as R8G8B8 becomes X8R8G8B8 in any pool other than scratch,
    // and stays R8G8B8 in scratch. A format named on the command line is always used as given.
    return decoded == D3DFMT_R8G8B8 && request.pool != D3DPOOL_SCRATCH ? D3DFMT_X8R8G8B8 : decoded;
}

Failure BuildCube(IDirect3DDevice8* device, const ConvertJob& job, const ResourceRequest& request,
                  BaseTexture* texture) {
    // All six faces are decoded before anything else, each at its own size and unfiltered. A bad
    // face file therefore fails before any cube is created.
    ComRef<IDirect3DTexture8> faces[6];
    for (int f = 0; f < 6; ++f) {
        Failure failure = DecodeFile(device, job.inputs[f], TX_DEFAULT, TX_DEFAULT, D3DFMT_UNKNOWN,
                                     TX_FILTER_NONE, request.colorKey, &faces[f]);
        if (failure.result != S_OK) return failure;
    }
    D3DSURFACE_DESC first = {};
    // The size and format come from face 0 (+X). The other faces are resampled to the cube's edge
    // when they are loaded below.
    faces[0]->GetLevelDesc(0, &first);
    UINT width = request.width == TX_DEFAULT ? first.Width : request.width;
    UINT height = request.height == TX_DEFAULT ? first.Height : request.height;
    UINT levels = request.mipLevels;
    D3DFORMAT format = DefaultFormat(request, first.Format);
    // Scratch textures skip the device check. Only a device pool can have its size, level count or
    // format changed.
    if (request.pool != D3DPOOL_SCRATCH) {
        const HRESULT hr = CheckTexture(device, &width, &height, nullptr, &levels, &format,
                                        request.pool, D3DRTYPE_CUBETEXTURE);
        if (FAILED(hr)) return FailedWith(hr, "cube texture: " + FailureWords(hr));
    }
    // Cube faces are square. For example, a 512x256 first face with no --resize gives an edge of
    // 512, and main refuses an unequal --resize.
    const UINT edge = std::max(width, height);
    ComRef<IDirect3DCubeTexture8> cube;
    HRESULT hr = device->CreateCubeTexture(edge, levels, 0, format, request.pool, cube.Receive());
    if (FAILED(hr)) return FailedWith(hr, "cube texture: " + FailureWords(hr));
    for (int f = 0; f < 6; ++f) {
        ComRef<IDirect3DSurface8> source, face;
        faces[f]->GetSurfaceLevel(0, source.Receive());
        // Face index f follows the D3DCUBEMAP_FACES order +X -X +Y -Y +Z -Z, which is the order of
        // job.inputs.
        cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(f), 0, face.Receive());
        // Each face is resampled with the cube's mirrored filter, and a failure names that face's
        // file.
        hr = LoadSurface(face.get(), source.get(), ImageFilter(request, true));
        if (FAILED(hr)) return FailedOn(job.inputs[f], hr);
    }
    // The levels below the top exist only when the cube has more than one. They are filled from
    // level 0 with the mip filter.
    if (cube->GetLevelCount() > 1) {
        hr = FilterAllLevels(cube.get(), MipFilter(request));
        if (FAILED(hr)) return FailedWith(hr, "cube texture levels: " + FailureWords(hr));
    }
    // Ownership moves to the caller's BaseTexture without an extra reference.
    texture->Reset(cube.Detach());
    return {};
}

// The slices are brought to the first one's size and to A8R8G8B8, side by
// side in one block, which then fills the volume in one resampling (a power-
// of-two device may add slices).
Failure BuildVolume(IDirect3DDevice8* device, const ConvertJob& job, const ResourceRequest& request,
                    BaseTexture* texture) {
    // Each input is one slice, front to back.
    const UINT slices = static_cast<UINT>(job.inputs.size());
    ComRef<IDirect3DTexture8> first;
    Failure failure = DecodeFile(device, job.inputs[0], TX_DEFAULT, TX_DEFAULT, D3DFMT_UNKNOWN,
                                 TX_FILTER_NONE, request.colorKey, &first);
    if (failure.result != S_OK) return failure;
    D3DSURFACE_DESC desc = {};
    first->GetLevelDesc(0, &desc);
    const UINT sliceWidth = desc.Width, sliceHeight = desc.Height;
    // A8R8G8B8 takes four bytes a pixel. For example, 256x256 slices give pitch 1024 and
    // slicePitch 262144, so 64 slices fill a 16 MiB block.
    const UINT64 pitch = UINT64(sliceWidth) * 4, slicePitch = pitch * sliceHeight;
    // With 1024x1024 slices of 4 MiB each, 512 slices reach exactly 2 GiB and are accepted, while
    // 513 are refused. The limit is also what lets `pitch` and `slicePitch` be cast to UINT below.
    if (slicePitch * slices > (UINT64(1) << 31))
        return FailedWith(E_OUTOFMEMORY, "volume texture: the slices exceed 2 GiB");
    std::vector<BYTE> block(slicePitch * slices);

    ComRef<IDirect3DTexture8> staging;
    // A single one-level staging texture, at the first slice's size in A8R8G8B8, is reused for
    // every slice. It converts each slice's format and resizes it.
    HRESULT hr = device->CreateTexture(sliceWidth, sliceHeight, 1, 0, D3DFMT_A8R8G8B8,
                                       D3DPOOL_SCRATCH, staging.Receive());
    if (FAILED(hr)) return FailedWith(hr, "volume texture: " + FailureWords(hr));
    ComRef<IDirect3DSurface8> stagingSurface;
    staging->GetSurfaceLevel(0, stagingSurface.Receive());
    for (UINT z = 0; z < slices; ++z) {
        ComRef<IDirect3DTexture8> decoded;
        if (z == 0) {
            // The first slice was already decoded for its size, so it is moved in rather than
            // decoded again.
            decoded = std::move(first);
        } else {
            failure = DecodeFile(device, job.inputs[z], TX_DEFAULT, TX_DEFAULT, D3DFMT_UNKNOWN,
                                 TX_FILTER_NONE, request.colorKey, &decoded);
            if (failure.result != S_OK) return failure;
        }
        ComRef<IDirect3DSurface8> source;
        decoded->GetSurfaceLevel(0, source.Receive());
        // A later slice of a different size is resampled here to the first slice's size.
        hr = LoadSurface(stagingSurface.get(), source.get(), ImageFilter(request, false));
        if (FAILED(hr)) return FailedOn(job.inputs[z], hr);
        D3DLOCKED_RECT locked = {};
        // Rows are copied one at a time because the locked pitch can be wider than `pitch`. Only
        // `pitch` bytes of each row are taken.
        hr = stagingSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        if (FAILED(hr)) return FailedWith(hr, "volume texture: " + FailureWords(hr));
        for (UINT y = 0; y < sliceHeight; ++y)
            std::memcpy(block.data() + z * slicePitch + y * pitch,
                        static_cast<const BYTE*>(locked.pBits) + UINT64(y) * UINT(locked.Pitch),
                        pitch);
        // The staging surface is unlocked before the next LoadSurface writes into it.
        stagingSurface->UnlockRect();
    }

    UINT width = request.width == TX_DEFAULT ? sliceWidth : request.width;
    UINT height = request.height == TX_DEFAULT ? sliceHeight : request.height;
    // Depth defaults to the slice count. CheckTexture may still change it for the device.
    UINT depth = request.depth == TX_DEFAULT ? slices : request.depth;
    UINT levels = request.mipLevels;
    D3DFORMAT format = DefaultFormat(request, desc.Format);
    if (request.pool != D3DPOOL_SCRATCH) {
        hr = CheckTexture(device, &width, &height, &depth, &levels, &format, request.pool,
                          D3DRTYPE_VOLUMETEXTURE);
        if (FAILED(hr)) return FailedWith(hr, "volume texture: " + FailureWords(hr));
    }
    ComRef<IDirect3DVolumeTexture8> volumeTexture;
    hr = device->CreateVolumeTexture(width, height, depth, levels, 0, format, request.pool,
                                     volumeTexture.Receive());
    if (FAILED(hr)) return FailedWith(hr, "volume texture: " + FailureWords(hr));
    ComRef<IDirect3DVolume8> top;
    volumeTexture->GetVolumeLevel(0, top.Receive());
    // The source box spans the whole block: every row of every slice, `slices` deep.
    const D3DBOX sourceBox = {0, 0, sliceWidth, sliceHeight, 0, slices};
    txplatform::ClearFailure();
    LoadRequest load;
    load.dest = Level::Of(top.get());
    load.filter = ImageFilter(request, false);
    SourcePixels stacked;
    stacked.data = block.data();
    stacked.format = D3DFMT_A8R8G8B8;
    stacked.rowPitch = static_cast<UINT>(pitch);
    stacked.slicePitch = static_cast<UINT>(slicePitch);
    stacked.box = sourceBox;
    // All slices are resampled together into the top volume level, so resizing the depth filters
    // across slices as well as within them.
    hr = LoadFromMemory(load, stacked);
    if (FAILED(hr)) return FailedWith(hr, "volume texture: " + FailureWords(hr));
    if (volumeTexture->GetLevelCount() > 1) {
        // The levels below the top are filled from the top with the mip filter, and only when the
        // volume has more than one.
        hr = FilterAllLevels(volumeTexture.get(), MipFilter(request));
        if (FAILED(hr)) return FailedWith(hr, "volume texture levels: " + FailureWords(hr));
    }
    texture->Reset(volumeTexture.Detach());
    return {};
}

Failure Build(IDirect3DDevice8* device, const ConvertJob& job, const ResourceRequest& request,
              BaseTexture* texture) {
    switch (job.kind) {
    case JobKind::Cube:
        return BuildCube(device, job, request, texture);
    case JobKind::Volume:
        return BuildVolume(device, job, request, texture);
    default:
        // FromFile jobs use only their first input.
        return BuildFromFile(device, job.inputs[0], request, texture);
    }
}

// Width, height and depth of the top level, the level count and the format.
struct TopLevel {
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    UINT width = 0, height = 0, depth = 1, levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

// Depth stays 1 unless the texture is a volume. Each type's level-0 description is read through
// its own interface.
TopLevel TopLevelOf(IDirect3DBaseTexture8* texture) {
    TopLevel top;
    top.type = texture->GetType();
    top.levels = texture->GetLevelCount();
    if (top.type == D3DRTYPE_VOLUMETEXTURE) {
        D3DVOLUME_DESC desc = {};
        static_cast<IDirect3DVolumeTexture8*>(texture)->GetLevelDesc(0, &desc);
        top.width = desc.Width;
        top.height = desc.Height;
        top.depth = desc.Depth;
        top.format = desc.Format;
    } else {
        D3DSURFACE_DESC desc = {};
        if (top.type == D3DRTYPE_CUBETEXTURE)
            static_cast<IDirect3DCubeTexture8*>(texture)->GetLevelDesc(0, &desc);
        else
            static_cast<IDirect3DTexture8*>(texture)->GetLevelDesc(0, &desc);
        top.width = desc.Width;
        top.height = desc.Height;
        top.format = desc.Format;
    }
    return top;
}

// Some examples: "DXT1 768x512, 10 levels", "A8R8G8B8 64x64x16, 1 level" and "X8R8G8B8 256x256
// cube, 9 levels". The level count appears only for DDS, since a bitmap holds the top level alone.
std::string Describe(const TopLevel& top, TxImageFileFormat fileType) {
    std::string text = PixelFormatName(top.format) + " " + std::to_string(top.width) + "x" +
                       std::to_string(top.height);
    if (top.type == D3DRTYPE_VOLUMETEXTURE) text += "x" + std::to_string(top.depth);
    if (top.type == D3DRTYPE_CUBETEXTURE) text += " cube";
    if (fileType == TX_IFF_DDS) {
        text += ", " + std::to_string(top.levels) + (top.levels == 1 ? " level" : " levels");
    }
    return text;
}

// Adds the top level of every face (or slice) of two A8R8G8B8 textures of
// one type and size.
HRESULT AddTopLevels(ImageMetrics* metrics, IDirect3DBaseTexture8* reference,
                     IDirect3DBaseTexture8* result) {
    const D3DRESOURCETYPE type = reference->GetType();
    // Textures of different types cannot be paired, so D3DERR_INVALIDCALL comes back as the "does
    // not match" failure in Measure.
    if (type != result->GetType()) return D3DERR_INVALIDCALL;
    if (type == D3DRTYPE_TEXTURE) {
        ComRef<IDirect3DSurface8> a, b;
        static_cast<IDirect3DTexture8*>(reference)->GetSurfaceLevel(0, a.Receive());
        static_cast<IDirect3DTexture8*>(result)->GetSurfaceLevel(0, b.Receive());
        return metrics->AddSurfaces(a.get(), b.get());
    }
    if (type == D3DRTYPE_CUBETEXTURE) {
        for (int f = 0; f < 6; ++f) {
            ComRef<IDirect3DSurface8> a, b;
            const auto face = static_cast<D3DCUBEMAP_FACES>(f);
            static_cast<IDirect3DCubeTexture8*>(reference)->GetCubeMapSurface(face, 0, a.Receive());
            static_cast<IDirect3DCubeTexture8*>(result)->GetCubeMapSurface(face, 0, b.Receive());
            const HRESULT hr = metrics->AddSurfaces(a.get(), b.get());
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    ComRef<IDirect3DVolume8> a, b;
    static_cast<IDirect3DVolumeTexture8*>(reference)->GetVolumeLevel(0, a.Receive());
    static_cast<IDirect3DVolumeTexture8*>(result)->GetVolumeLevel(0, b.Receive());
    // For volumes, the size and format are checked here before the raw rows are read. Any mismatch
    // gives D3DERR_INVALIDCALL.
    D3DVOLUME_DESC da = {}, db = {};
    a->GetDesc(&da);
    b->GetDesc(&db);
    if (da.Width != db.Width || da.Height != db.Height || da.Depth != db.Depth ||
        da.Format != D3DFMT_A8R8G8B8 || db.Format != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    D3DLOCKED_BOX la = {}, lb = {};
    HRESULT hr = a->LockBox(&la, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    // If `b` cannot be locked, `a` is still unlocked and `b`'s failure is returned.
    hr = b->LockBox(&lb, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        for (UINT z = 0; z < da.Depth; ++z)
            metrics->AddRows(static_cast<const BYTE*>(la.pBits) + UINT64(z) * UINT(la.SlicePitch),
                             UINT(la.RowPitch),
                             static_cast<const BYTE*>(lb.pBits) + UINT64(z) * UINT(lb.SlicePitch),
                             UINT(lb.RowPitch), da.Width, da.Height);
        b->UnlockBox();
    }
    a->UnlockBox();
    return hr;
}

// The written file's top level against the sources brought to its size the
// same way, both in A8R8G8B8: the loss of the format (and its compression)
// alone.
Failure Measure(IDirect3DDevice8* device, const ConvertJob& job, const ResourceRequest& request,
                const TopLevel& written, ImageMetrics* metrics) {
    // Matching the written size, with a single level in scratch A8R8G8B8 and no palette, gives
    // both sides the same shape for AddTopLevels.
    ResourceRequest exact = request;
    exact.width = written.width;
    exact.height = written.height;
    exact.depth = written.depth;
    exact.mipLevels = 1;
    exact.format = D3DFMT_A8R8G8B8;
    exact.pool = D3DPOOL_SCRATCH;
    exact.palette = nullptr;
    ResourceRequest plain = exact;
    // The written file is already at the written size, so it is read back with no filter and no
    // colour key. This keeps its pixels as saved.
    plain.filter = TX_FILTER_NONE;
    plain.colorKey = 0;
    BaseTexture result;
    Failure failure = BuildFromFile(device, job.output, plain, &result);
    if (failure.result != S_OK) return failure;

    BaseTexture reference;
    if (job.kind == JobKind::Cube) {
        // Each face file against its face.
        ComRef<IDirect3DCubeTexture8> cube;
        // The reference cube has one level at the written edge. Its faces are filled below from
        // the face files.
        HRESULT hr = device->CreateCubeTexture(written.width, 1, 0, D3DFMT_A8R8G8B8,
                                               D3DPOOL_SCRATCH, cube.Receive());
        if (FAILED(hr)) return FailedWith(hr, "metrics: " + FailureWords(hr));
        for (int f = 0; f < 6; ++f) {
            ComRef<IDirect3DTexture8> face;
            failure =
                DecodeFile(device, job.inputs[f], written.width, written.height, D3DFMT_A8R8G8B8,
                           ImageFilter(request, true), request.colorKey, &face);
            if (failure.result != S_OK) return failure;
            ComRef<IDirect3DSurface8> from, to;
            face->GetSurfaceLevel(0, from.Receive());
            cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(f), 0, to.Receive());
            hr = LoadSurface(to.get(), from.get(), TX_FILTER_NONE);
            if (FAILED(hr)) return FailedWith(hr, "metrics: " + FailureWords(hr));
        }
        reference.Reset(cube.Detach());
    } else {
        // For other kinds, the sources are rebuilt with the request's filter and colour key, but
        // at the written size. For a volume, that includes the written depth.
        failure = Build(device, job, exact, &reference);
        if (failure.result != S_OK) return failure;
    }
    const HRESULT hr = AddTopLevels(metrics, reference.get(), result.get());
    if (FAILED(hr)) return FailedWith(hr, "metrics: the written file does not match its source");
    return {};
}

bool Exists(const std::string& path) {
    struct stat status = {};
    // lstat is used, so a link that points nowhere still counts as an existing output.
    return lstat(path.c_str(), &status) == 0;
}

// Whether writing `output` replaces one of the inputs (--force on a file
// converted in place).
bool ReplacesAnInput(const ConvertJob& job) {
    // Matching device and inode finds the same file under another name or link. An output that
    // does not exist replaces nothing.
    struct stat out = {};
    if (stat(job.output.c_str(), &out) != 0) return false;
    for (const std::string& input : job.inputs) {
        struct stat in = {};
        if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return true;
    }
    return false;
}

} // namespace

const char* ExtensionOf(TxImageFileFormat fileType) {
    switch (fileType) {
    case TX_IFF_BMP:
        return ".bmp";
    case TX_IFF_DIB:
        return ".dib";
    default:
        // Every type other than BMP and DIB gets ".dds".
        return ".dds";
    }
}

ConvertResult Convert(IDirect3DDevice8* device, const ConvertJob& job,
                      const ConvertOptions& options) {
    ConvertResult out;
    // The check runs before any work, so an existing output without --force costs no decoding.
    if (!options.force && Exists(job.output)) {
        out.message = job.output + ": exists (--force replaces it)";
        return out;
    }
    // Palettized cube and volume textures are refused before any file is read.
    if (job.kind != JobKind::FromFile && IsPalettized(options.format)) {
        out.message = std::string("palettized ") + (job.kind == JobKind::Cube ? "cube" : "volume") +
                      " textures are not made: each file brings its own palette";
        return out;
    }

    // Block formats that no device creates (BC4, BC5) are made in the format
    // they read as and compressed when saved.
    const txplatform::BlockLayout* block = txplatform::FindBlockLayout(options.format);
    // For example, BC4 is created in its readAs format, and SaveTexture is given BC4 as the format
    // to store.
    const bool storedApart = block && !block->device;

    ResourceRequest request;
    request.width = options.width;
    request.height = options.height;
    // A bitmap holds the top level alone.
    request.mipLevels = options.fileType == TX_IFF_DDS ? options.mipLevels : 1;
    request.format = storedApart ? block->readAs : options.format;
    request.filter = options.filter;
    request.mipFilter = options.mipFilter;
    request.colorKey = options.colorKey;
    // The same buffer goes to creation through request.palette and to the save through
    // save.palette. The save therefore writes whatever creation left in it.
    PALETTEENTRY palette[256] = {};
    // Only a palette buffer keeps palettized formats palettized.
    if (IsPalettized(options.format)) request.palette = palette;

    BaseTexture texture;
    Failure failure = Build(device, job, request, &texture);
    if (failure.result != S_OK) {
        out.message = failure.words;
        return out;
    }
    const TopLevel top = TopLevelOf(texture.get());
    // This is decided before the save, while the output on disk is still the file as it was before
    // this conversion.
    const bool inPlace = ReplacesAnInput(job);
    txplatform::ClearFailure();
    SaveRequest save;
    save.file = job.output.c_str();
    save.format = options.fileType;
    // A palette is passed only when the built texture's format is palettized.
    save.palette = IsPalettized(top.format) ? palette : nullptr;
    save.storedFormat = storedApart ? options.format : D3DFMT_UNKNOWN;
    const HRESULT hr = SaveTexture(save, texture.get());
    if (FAILED(hr)) {
        out.message = SaveFailed(job.output, hr).words;
        return out;
    }
    out.ok = true;
    TopLevel stored = top;
    // The report names the format stored on disk, for example BC4 rather than the format it was
    // made in.
    if (storedApart) stored.format = options.format;
    const OutputReport report =
        ReportOutput(device, job, options, Describe(stored, options.fileType));
    out.message = report.description;
    out.changes = report.changes;
    out.remark = report.remark;
    // The input has been overwritten by the output, so there is no source left to compare against.
    if (options.metrics && inPlace) {
        out.message += "; no metrics: the output replaced its source";
    } else if (options.metrics) {
        // The built texture is released first, so only the textures that Measure creates are alive
        // while it runs.
        texture.Reset();
        // `top` supplies the written width, height and depth. Measure does not use its format, so
        // the readAs format left there for stored-apart formats does no harm.
        failure = Measure(device, job, request, top, &out.metrics);
        if (failure.result != S_OK) {
            // A metrics failure only extends the message: out.ok stays true and hasMetrics stays
            // false.
            out.message += "; no metrics: " + failure.words;
        } else {
            out.hasMetrics = true;
        }
    }
    return out;
}

} // namespace txtools
