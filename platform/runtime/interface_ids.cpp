// The runtime's interface identifiers. The values are the runtime's own;
// programs compare them, never spell them out.
#include <cstdio>

#include "tx/direct3d8.h"
#include "platform/runtime/runtime_object.h"

namespace txruntime {

namespace {

// All identifiers share one family and differ in the first field only.
constexpr IID Identifier(uint32_t number) {
    return {0x74780000u | number, 0x6c69, 0x6274, {0x78, 0x2d, 0x72, 0x75, 0x6e, 0x74, 0x69, 0x6d}};
}

} // namespace

} // namespace txruntime

using namespace txruntime;

const IID IID_IUnknown = Identifier(0x00);
const IID IID_IDirect3D8 = Identifier(0x01);
const IID IID_IDirect3DDevice8 = Identifier(0x02);
const IID IID_IDirect3DResource8 = Identifier(0x03);
const IID IID_IDirect3DBaseTexture8 = Identifier(0x04);
const IID IID_IDirect3DTexture8 = Identifier(0x05);
const IID IID_IDirect3DCubeTexture8 = Identifier(0x06);
const IID IID_IDirect3DVolumeTexture8 = Identifier(0x07);
const IID IID_IDirect3DSurface8 = Identifier(0x08);
const IID IID_IDirect3DVolume8 = Identifier(0x09);
const IID IID_IDirect3DVertexBuffer8 = Identifier(0x0A);

namespace txruntime {

const char* InterfaceName(REFIID riid) {
    static const struct {
        const IID* iid;
        const char* name;
    } kNames[] = {
        {&IID_IUnknown, "IUnknown"},
        {&IID_IDirect3D8, "IDirect3D8"},
        {&IID_IDirect3DDevice8, "IDirect3DDevice8"},
        {&IID_IDirect3DResource8, "IDirect3DResource8"},
        {&IID_IDirect3DBaseTexture8, "IDirect3DBaseTexture8"},
        {&IID_IDirect3DTexture8, "IDirect3DTexture8"},
        {&IID_IDirect3DCubeTexture8, "IDirect3DCubeTexture8"},
        {&IID_IDirect3DVolumeTexture8, "IDirect3DVolumeTexture8"},
        {&IID_IDirect3DSurface8, "IDirect3DSurface8"},
        {&IID_IDirect3DVolume8, "IDirect3DVolume8"},
        {&IID_IDirect3DVertexBuffer8, "IDirect3DVertexBuffer8"},
    };
    for (const auto& known : kNames)
        if (*known.iid == riid) return known.name;
    // Other identifiers only appear in messages; one buffer suffices for a
    // single-threaded runtime.
    static char text[40];
    std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  riid.Data1, riid.Data2, riid.Data3, riid.Data4[0], riid.Data4[1], riid.Data4[2],
                  riid.Data4[3], riid.Data4[4], riid.Data4[5], riid.Data4[6], riid.Data4[7]);
    return text;
}

} // namespace txruntime
