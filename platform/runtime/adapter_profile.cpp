/*
 * Builds a fixed table of adapter profiles, each a variant of one default profile, and answers
 * format, multisample, display-mode and capability questions against a profile the caller passes
 * in. Profiles() builds the table once, on first use, and never changes it, so the pointers handed
 * out by FindAdapterProfile and AdapterProfileAt stay valid. The profile for a new object comes
 * from gSelected, which txplatform::SelectAdapterProfile sets. While nothing is selected, it comes
 * from TX_ADAPTER_PROFILE, read again on each call, with the first entry, "default", as the
 * fallback. The check functions report each refusal through Fail under the call name their caller
 * gives.
 */
#include "platform/runtime/adapter_profile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/debug_output.h"
#include "platform/runtime/format_layout.h"
#include "tx/runtime_control.h"

namespace txruntime {

namespace {

// Sets bit FormatLayoutIndex(format) for each listed format, the same indexing FormatInSet reads.
// Formats at indices 3 and 5 give 0x28, and a repeated format sets its bit only once.
FormatSet SetOf(std::initializer_list<D3DFORMAT> formats) {
    FormatSet set = 0;
    for (D3DFORMAT format : formats)
        set |= FormatSet(1) << FormatLayoutIndex(format);
    return set;
}

// Sets one bit for each index below FormatLayoutCount(), so every format with a layout is in the
// set; a count of 4 gives 0xF.
FormatSet AllFormats() {
    FormatSet set = 0;
    for (unsigned i = 0; i < FormatLayoutCount(); ++i)
        set |= FormatSet(1) << i;
    return set;
}

// Bit n stands for multisample type n, matching the test `accepted >> type & 1` in
// CheckMultiSample; SampleSet({0, 2, 4}) is 1 + 4 + 16 = 0x15.
DWORD SampleSet(std::initializer_list<unsigned> types) {
    DWORD set = 0;
    for (unsigned type : types)
        set |= DWORD(1) << type;
    return set;
}

// 0 and 2 to 16: type 1 is not a sample count a back buffer can have.
const DWORD kAllSampleTypes = 0x1FFFDu;

// The one mode list that every profile points at: four sizes at 60 Hz, each in X8R8G8B8 and in
// R5G6B5. IsDisplayFormat scans it together with the profile's desktop mode.
const D3DDISPLAYMODE kModes[] = {
    {640, 480, 60, D3DFMT_X8R8G8B8},   {640, 480, 60, D3DFMT_R5G6B5},
    {800, 600, 60, D3DFMT_X8R8G8B8},   {800, 600, 60, D3DFMT_R5G6B5},
    {1024, 768, 60, D3DFMT_X8R8G8B8},  {1024, 768, 60, D3DFMT_R5G6B5},
    {1280, 1024, 60, D3DFMT_X8R8G8B8}, {1280, 1024, 60, D3DFMT_R5G6B5},
};

// The texture caps are split into groups so that a profile can drop cube and volume support, or
// mipmap support, by masking out one constant.
const DWORD kBaseTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA |
                               D3DPTEXTURECAPS_ALPHAPALETTE | D3DPTEXTURECAPS_PROJECTED;
const DWORD kCubeVolumeCaps = D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP;
const DWORD kMipCaps =
    D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;

// The {} value-initialization leaves every field not set here at zero. Every other profile starts
// from a fresh copy of this one.
AdapterProfile DefaultProfile() {
    AdapterProfile p{};
    p.name = "default";
    p.summary = "everything a software device can do";
    p.textureCaps = kBaseTextureCaps | kCubeVolumeCaps | kMipCaps;
    p.maxTextureWidth = 8192;
    p.maxTextureHeight = 8192;
    p.maxVolumeExtent = 512;
    p.maxTextureAspectRatio = 8192;
    // Plain, cube and volume textures accept every format that has a layout; only render targets
    // and depth-stencil buffers are narrowed to the lists below.
    p.textureFormats = p.cubeFormats = p.volumeFormats = AllFormats();
    p.renderTargetFormats =
        SetOf({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5});
    p.depthStencilFormats = SetOf({D3DFMT_D16_LOCKABLE, D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24S8,
                                   D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24X4S4});
    p.windowedSamples = p.fullScreenSamples = kAllSampleTypes;
    p.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    // Each copy of the profile points at the same static array, so the copies share it; modeCount
    // works out to 8.
    p.modes = kModes;
    p.modeCount = sizeof kModes / sizeof kModes[0];
    // 256 << 20 is 268435456 bytes.
    p.textureMemory = 256u << 20;
    return p;
}

// Each variant resets p from DefaultProfile before changing it, so no change carries over from the
// variant before. "default" is pushed first, and the fallbacks that use Profiles().front() rely on
// that.
std::vector<AdapterProfile> BuildProfiles() {
    std::vector<AdapterProfile> profiles;
    profiles.push_back(DefaultProfile());

    AdapterProfile p = DefaultProfile();
    p.name = "pow2-only";
    p.summary = "textures, cube and volume textures only with power-of-two sizes";
    // The POW2 flags are added on top of the default caps; the cube, volume and mip caps stay.
    p.textureCaps |=
        D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_VOLUMEMAP_POW2;
    profiles.push_back(p);

    p = DefaultProfile();
    p.name = "nonpow2-conditional";
    p.summary = "sizes that are not powers of two only with a single level";
    p.textureCaps |= D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    profiles.push_back(p);

    p = DefaultProfile();
    p.name = "square-only";
    p.summary = "textures must be square";
    p.textureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
    profiles.push_back(p);

    p = DefaultProfile();
    p.name = "small-textures";
    p.summary = "textures up to 256x256 with aspect ratio 2, volumes up to 64";
    p.maxTextureWidth = p.maxTextureHeight = 256;
    p.maxTextureAspectRatio = 2;
    p.maxVolumeExtent = 64;
    profiles.push_back(p);

    p = DefaultProfile();
    // With the POW2 flags and a limit of 300, the largest power-of-two edge that fits is 256, so
    // the limit and the usable size differ.
    p.name = "pow2-odd-limits";
    p.summary = "power-of-two sizes under limits that are not powers of two: textures up to "
                "300x300 with aspect ratio 3, volumes up to 100";
    p.textureCaps |=
        D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_VOLUMEMAP_POW2;
    p.maxTextureWidth = p.maxTextureHeight = 300;
    p.maxTextureAspectRatio = 3;
    p.maxVolumeExtent = 100;
    profiles.push_back(p);

    p = DefaultProfile();
    p.name = "no-dxt";
    p.summary = "no DXT1 to DXT5 formats";
    {
        // Only the three sampled-texture sets lose the DXT bits; the render-target and
        // depth-stencil sets never held them.
        const FormatSet dxt =
            SetOf({D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5});
        p.textureFormats &= ~dxt;
        p.cubeFormats &= ~dxt;
        p.volumeFormats &= ~dxt;
    }
    profiles.push_back(p);

    p = DefaultProfile();
    p.name = "no-mipmaps";
    p.summary = "no mipmapped textures, cube or volume textures";
    // Only the three mip caps are cleared; the cube and volume caps remain, so those resource
    // types stay available with one level.
    p.textureCaps &= ~kMipCaps;
    profiles.push_back(p);

    p = DefaultProfile();
    p.name = "no-cube-volume";
    p.summary = "no cube textures and no volume textures";
    // Both the caps and the format sets are cleared. FillCaps then reports zero cube and volume
    // filter caps and a MaxVolumeExtent of 0. CheckResourceFormat accepts no format for cube or
    // volume resources.
    p.textureCaps &= ~(kCubeVolumeCaps | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP);
    p.cubeFormats = p.volumeFormats = 0;
    profiles.push_back(p);

    p = DefaultProfile();
    p.name = "msaa-0-2-4";
    p.summary = "multisample types 0, 2 and 4 only";
    p.windowedSamples = p.fullScreenSamples = SampleSet({0, 2, 4});
    profiles.push_back(p);

    p = DefaultProfile();
    p.name = "msaa-fullscreen-only";
    p.summary = "no multisampling windowed; types 0, 2, 4 and 8 full screen";
    // SampleSet({0}) is 0x1, so only D3DMULTISAMPLE_NONE passes windowed; the full-screen set {0,
    // 2, 4, 8} is 0x115.
    p.windowedSamples = SampleSet({0});
    p.fullScreenSamples = SampleSet({0, 2, 4, 8});
    profiles.push_back(p);

    p = DefaultProfile();
    p.name = "display-r5g6b5";
    p.summary = "a 16-bit R5G6B5 desktop";
    // Only the desktop changes. The shared mode list still holds R5G6B5 entries, so
    // IsDisplayFormat gives the same answers as for "default".
    p.desktop = {1024, 768, 60, D3DFMT_R5G6B5};
    profiles.push_back(p);

    return profiles;
}

// A function-local static, so C++11 initializes it once, even when several threads call at the
// same time. The vector is const afterwards, so pointers into it stay valid.
const std::vector<AdapterProfile>& Profiles() {
    static const std::vector<AdapterProfile> profiles = BuildProfiles();
    return profiles;
}

// Set by txplatform::SelectAdapterProfile and cleared by ResetAdapterProfileSelection; while it is
// null, ProfileForNewObject consults the environment on every call.
const AdapterProfile* gSelected = nullptr;

// The profile the environment names; warns once about each unknown name.
const AdapterProfile& ProfileFromEnvironment() {
    // Holds only the most recent unknown name, so the same unknown name seen again in a row stays
    // silent.
    static std::string warnedAbout;
    const char* name = std::getenv("TX_ADAPTER_PROFILE");
    // An unset or empty variable means "default" without any warning.
    if (!name || !*name) return Profiles().front();
    if (const AdapterProfile* found = FindAdapterProfile(name)) return *found;
    if (warnedAbout != name) {
        warnedAbout = name;
        Warn("TX_ADAPTER_PROFILE names no adapter profile (\"%s\"); using \"default\"", name);
    }
    return Profiles().front();
}

} // namespace

// A linear search by exact, case-sensitive strcmp. A null name returns before strcmp is reached.
const AdapterProfile* FindAdapterProfile(const char* name) {
    if (!name) return nullptr;
    for (const AdapterProfile& profile : Profiles())
        if (std::strcmp(profile.name, name) == 0) return &profile;
    return nullptr;
}

// An index past the end gives null, so callers can enumerate the profiles by counting up from 0
// until they get null.
const AdapterProfile* AdapterProfileAt(unsigned index) {
    return index < Profiles().size() ? &Profiles()[index] : nullptr;
}

// An explicit selection wins over the environment; the environment is read, and may warn, only
// while nothing is selected.
const AdapterProfile& ProfileForNewObject() {
    return gSelected ? *gSelected : ProfileFromEnvironment();
}

void ResetAdapterProfileSelection() {
    gSelected = nullptr;
}

bool FormatInSet(FormatSet set, D3DFORMAT format) {
    // A negative index counts as a format without a layout, and such a format is in no set.
    const int index = FormatLayoutIndex(format);
    return index >= 0 && (set >> index & 1) != 0;
}

// Rejects usages it cannot judge as D3DERR_INVALIDCALL, chooses the accepted set from the resource
// type and the render-target or depth flag, then tests membership. For example, a cube texture
// with render-target usage must be in both renderTargetFormats and cubeFormats. Under
// "no-cube-volume" cubeFormats is 0, so every such request gets D3DERR_NOTAVAILABLE.
HRESULT CheckResourceFormat(const AdapterProfile& profile, const char* call, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT format) {
    const DWORD known = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_WRITEONLY |
                        D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS |
                        D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES | D3DUSAGE_DYNAMIC;
    // Any bit outside the known mask fails the whole call before the format is looked at.
    if (usage & ~known) return Fail(D3DERR_INVALIDCALL, call, "unknown usage bits 0x%x", usage);
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    const bool depthStencil = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
    if (renderTarget && depthStencil)
        return Fail(D3DERR_INVALIDCALL, call, "render target and depth-stencil usage together");
    if ((renderTarget || depthStencil) && (usage & D3DUSAGE_DYNAMIC))
        return Fail(D3DERR_INVALIDCALL, call,
                    "dynamic render targets and depth buffers do not exist");

    FormatSet accepted = 0;
    switch (resourceType) {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
        accepted = renderTarget   ? profile.renderTargetFormats
                   : depthStencil ? profile.depthStencilFormats
                                  : profile.textureFormats;
        break;
    case D3DRTYPE_CUBETEXTURE:
        accepted = renderTarget   ? profile.renderTargetFormats & profile.cubeFormats
                   : depthStencil ? 0
                                  : profile.cubeFormats;
        break;
    case D3DRTYPE_VOLUME:
    case D3DRTYPE_VOLUMETEXTURE:
        // Volumes and volume textures accept no render-target or depth-stencil usage at all.
        accepted = (renderTarget || depthStencil) ? 0 : profile.volumeFormats;
        break;
    case D3DRTYPE_VERTEXBUFFER:
        // Vertex and index buffers ignore the profile: only their own data formats pass, and
        // anything else is D3DERR_NOTAVAILABLE rather than an invalid call.
        if (format == D3DFMT_VERTEXDATA) return D3D_OK;
        return Fail(D3DERR_NOTAVAILABLE, call, "vertex buffers hold D3DFMT_VERTEXDATA only");
    case D3DRTYPE_INDEXBUFFER:
        if (format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32) return D3D_OK;
        return Fail(D3DERR_NOTAVAILABLE, call, "index buffers hold D3DFMT_INDEX16 or _INDEX32");
    default:
        return Fail(D3DERR_INVALIDCALL, call, "unknown resource type %u",
                    static_cast<unsigned>(resourceType));
    }
    if (FormatInSet(accepted, format)) return D3D_OK;
    return Fail(D3DERR_NOTAVAILABLE, call, "profile \"%s\" does not offer %s for usage 0x%x",
                profile.name, FormatName(format), usage);
}

// Under "msaa-fullscreen-only" a windowed request for type 2 tests bit 2 of 0x1 and fails with
// D3DERR_NOTAVAILABLE. Full screen tests bit 2 of 0x115 and succeeds.
HRESULT CheckMultiSample(const AdapterProfile& profile, const char* call, D3DFORMAT format,
                         BOOL windowed, D3DMULTISAMPLE_TYPE type) {
    // Checking the range first keeps the shift further down within the 32-bit DWORD.
    if (static_cast<DWORD>(type) > 16)
        return Fail(D3DERR_INVALIDCALL, call, "multisample type %u does not exist",
                    static_cast<unsigned>(type));
    // The format must be in the union of the render-target and depth sets, so a plain texture
    // format fails here whatever the type.
    if (!FormatInSet(profile.renderTargetFormats | profile.depthStencilFormats, format))
        return Fail(D3DERR_NOTAVAILABLE, call, "%s is neither a render-target nor a depth format",
                    FormatName(format));
    const DWORD accepted = windowed ? profile.windowedSamples : profile.fullScreenSamples;
    if (accepted >> type & 1) return D3D_OK;
    return Fail(D3DERR_NOTAVAILABLE, call, "profile \"%s\" offers no multisample type %u %s",
                profile.name, static_cast<unsigned>(type), windowed ? "windowed" : "full screen");
}

// True when any listed mode or the desktop has the format; with modeCount 0 only the desktop is
// compared.
bool IsDisplayFormat(const AdapterProfile& profile, D3DFORMAT format) {
    for (UINT i = 0; i < profile.modeCount; ++i)
        if (profile.modes[i].Format == format) return true;
    return profile.desktop.Format == format;
}

// Accepts an exact match, or an alpha back buffer on the display format that has the same layout
// without alpha. An X-format back buffer on an A-format display does not match.
bool BackBufferMatchesDisplay(D3DFORMAT display, D3DFORMAT backBuffer) {
    if (display == backBuffer) return true;
    return (display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8) ||
           (display == D3DFMT_X1R5G5B5 && backBuffer == D3DFMT_A1R5G5B5);
}

// Zeroes the whole structure first, so any field not set below reads 0. The cube and volume filter
// caps, the volume address caps and MaxVolumeExtent follow the profile's CUBEMAP and VOLUMEMAP
// bits.
void FillCaps(const AdapterProfile& profile, D3DDEVTYPE deviceType, D3DCAPS8* caps) {
    // Capability words whose bits the public header does not name are
    // written as numbers, each with what it stands for.
    *caps = D3DCAPS8{};
    caps->DeviceType = deviceType;
    caps->AdapterOrdinal = D3DADAPTER_DEFAULT;
    caps->Caps2 = 0x20000000u; // dynamic textures
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    caps->RasterCaps = D3DPRASTERCAPS_ZTEST;
    caps->ZCmpCaps = 0xFFu;     // every comparison function, NEVER to ALWAYS
    caps->AlphaCmpCaps = 0xFFu; // likewise
    caps->SrcBlendCaps = 0x3u;  // ZERO and ONE
    caps->DestBlendCaps = 0x3u;
    caps->ShadeCaps = 0;
    caps->TextureCaps = profile.textureCaps;
    // Point and linear minification, magnification and mipmap filters.
    const DWORD filters = 0x00000300u | 0x00030000u | 0x03000000u;
    caps->TextureFilterCaps = filters;
    caps->CubeTextureFilterCaps = (profile.textureCaps & D3DPTEXTURECAPS_CUBEMAP) ? filters : 0;
    caps->VolumeTextureFilterCaps = (profile.textureCaps & D3DPTEXTURECAPS_VOLUMEMAP) ? filters : 0;
    caps->TextureAddressCaps = 0xFu; // wrap, mirror, clamp, border
    caps->VolumeTextureAddressCaps = (profile.textureCaps & D3DPTEXTURECAPS_VOLUMEMAP) ? 0xFu : 0;
    caps->MaxTextureWidth = profile.maxTextureWidth;
    caps->MaxTextureHeight = profile.maxTextureHeight;
    caps->MaxVolumeExtent =
        (profile.textureCaps & D3DPTEXTURECAPS_VOLUMEMAP) ? profile.maxVolumeExtent : 0;
    caps->MaxTextureRepeat = 8192;
    caps->MaxTextureAspectRatio = profile.maxTextureAspectRatio;
    caps->MaxAnisotropy = 1;
    caps->MaxVertexW = 1.0e10f;
    caps->FVFCaps = 8; // texture coordinate sets
    // DISABLE, SELECTARG1, SELECTARG2, MODULATE, MODULATE2X, MODULATE4X, ADD.
    caps->TextureOpCaps = 0x7Fu;
    caps->MaxTextureBlendStages = 8;
    caps->MaxSimultaneousTextures = 8;
    caps->MaxActiveLights = 0;
    caps->MaxVertexBlendMatrices = 1;
    caps->MaxPointSize = 1.0f;
    caps->MaxPrimitiveCount = 0xFFFFFu;
    caps->MaxVertexIndex = 0xFFFFFFu;
    caps->MaxStreams = 16;
    caps->MaxStreamStride = 256;
}

} // namespace txruntime

namespace txplatform {

// A null or unknown name returns false and leaves any earlier selection in place.
bool SelectAdapterProfile(const char* name) {
    const txruntime::AdapterProfile* profile = txruntime::FindAdapterProfile(name);
    if (!profile) return false;
    txruntime::gSelected = profile;
    return true;
}

// Reports what a new object would get, so while nothing is selected this reads the environment and
// may warn.
const char* CurrentAdapterProfile() {
    return txruntime::ProfileForNewObject().name;
}

// Null past the last profile, as with AdapterProfileAt.
const char* AdapterProfileName(unsigned index) {
    const txruntime::AdapterProfile* profile = txruntime::AdapterProfileAt(index);
    return profile ? profile->name : nullptr;
}

} // namespace txplatform
