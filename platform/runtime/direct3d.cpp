/*
 * Implements the IDirect3D8 object of a software runtime that has a single adapter and answers
 * every query from the AdapterProfile it copied at construction. Each per-adapter call first
 * passes CheckAdapter, and the format checks also pass CheckAdapterFormat. It then decides from
 * the profile's mode, format and capability data, or hands off to the profile helpers.
 * CreateDevice validates the behaviour flags, resolves the presentation parameters and leaves
 * building the device to Device::Create. Direct3DCreate8 is the exported entry point: it checks
 * the SDK version and builds the object with the profile chosen by ProfileForNewObject.
 */
#include "platform/runtime/direct3d.h"

#include <cstdio>
#include <new>

#include "platform/runtime/debug_output.h"
#include "platform/runtime/device.h"
#include "platform/runtime/display_state.h"
#include "platform/runtime/format_layout.h"
#include "platform/runtime/presentation.h"
#include "platform/win32/window_host.h"

namespace txruntime {

namespace {

// The three vertex-processing bits are mutually exclusive. CreateDevice masks the behaviour flags
// with this set and requires that exactly one of them remains.
constexpr DWORD kVertexProcessing = D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                    D3DCREATE_MIXED_VERTEXPROCESSING;
// Any behaviour bit outside this set makes CreateDevice fail before anything is created.
constexpr DWORD kBehaviorFlags =
    D3DCREATE_FPU_PRESERVE | D3DCREATE_MULTITHREADED | D3DCREATE_PUREDEVICE | kVertexProcessing;

} // namespace

Direct3D::Direct3D(const AdapterProfile& profile)
    : Implements<IDirect3D8>(nullptr), profile_(profile) {}

// Returns null when allocation fails. Otherwise the object is AddRef'd before it is returned, and
// that reference belongs to the caller.
Direct3D* Direct3D::Create(const AdapterProfile& profile) {
    Direct3D* made = new (std::nothrow) Direct3D(profile);
    if (made) made->AddRef();
    return made;
}

// A null result pointer is refused before any interface id is compared. Only IUnknown and
// IDirect3D8 are answered.
HRESULT Direct3D::QueryInterface(REFIID riid, void** object) {
    if (!object) return RefuseInterface(riid, object);
    if (riid == IID_IUnknown || riid == IID_IDirect3D8)
        return AnswerInterface<IDirect3D8>(this, object);
    return RefuseInterface(riid, object);
}

// This is the shared first check of every per-adapter call. D3DDEVTYPE_SW yields
// D3DERR_NOTAVAILABLE and any unknown type yields D3DERR_INVALIDCALL. Some callers remap these
// codes.
HRESULT Direct3D::CheckAdapter(const char* call, UINT adapter, D3DDEVTYPE deviceType) const {
    if (adapter != D3DADAPTER_DEFAULT)
        return Fail(D3DERR_INVALIDCALL, call, "adapter %u; there is one adapter", adapter);
    // The software device answers both as the hardware and as the reference
    // device; there is no pluggable software device.
    if (deviceType == D3DDEVTYPE_HAL || deviceType == D3DDEVTYPE_REF) return D3D_OK;
    if (deviceType == D3DDEVTYPE_SW)
        return Fail(D3DERR_NOTAVAILABLE, call, "no pluggable software device is registered");
    return Fail(D3DERR_INVALIDCALL, call, "unknown device type %u",
                static_cast<unsigned>(deviceType));
}

// Adds one rule to CheckAdapter: the adapter format must be one of the profile's display formats.
HRESULT Direct3D::CheckAdapterFormat(const char* call, UINT adapter, D3DDEVTYPE deviceType,
                                     D3DFORMAT adapterFormat) const {
    if (HRESULT hr = CheckAdapter(call, adapter, deviceType); FAILED(hr)) return hr;
    if (!IsDisplayFormat(profile_, adapterFormat))
        return Fail(D3DERR_NOTAVAILABLE, call, "%s is not a display format",
                    FormatName(adapterFormat));
    return D3D_OK;
}

UINT Direct3D::GetAdapterCount() {
    return 1;
}

// The flags argument is ignored. The structure is zeroed first, so every field not set below reads
// as zero. snprintf truncates the two strings to their arrays and always terminates them.
HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* identifier) {
    const char* call = "GetAdapterIdentifier";
    if (!identifier) return Fail(D3DERR_INVALIDCALL, call, "null result pointer");
    if (adapter != D3DADAPTER_DEFAULT)
        return Fail(D3DERR_INVALIDCALL, call, "adapter %u; there is one adapter", adapter);
    *identifier = D3DADAPTER_IDENTIFIER8{};
    std::snprintf(identifier->Driver, sizeof identifier->Driver, "libtx software runtime");
    std::snprintf(identifier->Description, sizeof identifier->Description,
                  "libtx software adapter (profile %s: %s)", profile_.name, profile_.summary);
    identifier->DriverVersion = 1;
    // A fixed identifier: the runtime is the same on every machine.
    identifier->DeviceIdentifier = {
        0x7478d3d8, 0x0001, 0x0001, {0x74, 0x78, 0x73, 0x6f, 0x66, 0x74, 0x00, 0x01}};
    return D3D_OK;
}

// An unknown adapter reports zero modes rather than an error.
UINT Direct3D::GetAdapterModeCount(UINT adapter) {
    return adapter == D3DADAPTER_DEFAULT ? profile_.modeCount : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
    const char* call = "EnumAdapterModes";
    if (!displayMode) return Fail(D3DERR_INVALIDCALL, call, "null result pointer");
    if (adapter != D3DADAPTER_DEFAULT)
        return Fail(D3DERR_INVALIDCALL, call, "adapter %u; there is one adapter", adapter);
    // Indexes profile_.modes directly, so mode must stay below modeCount. For example, with 4
    // modes the valid indices are 0 to 3.
    if (mode >= profile_.modeCount)
        return Fail(D3DERR_INVALIDCALL, call, "mode %u of %u", mode, profile_.modeCount);
    *displayMode = profile_.modes[mode];
    return D3D_OK;
}

// A mode reported by HeldDisplayMode takes precedence. Otherwise the profile's desktop mode is
// used, and only its width and height are replaced by the screen's size when DisplaySize succeeds.
// Its format and refresh rate stay those of the profile.
D3DDISPLAYMODE Direct3D::CurrentDisplayMode() const {
    D3DDISPLAYMODE mode{};
    if (HeldDisplayMode(&mode)) return mode;
    mode = profile_.desktop;
    // On a real screen the desktop has the screen's size (screenshots cover
    // all of it); without one the profile decides.
    int width = 0, height = 0;
    if (txplatform::DisplaySize(&width, &height)) {
        mode.Width = static_cast<UINT>(width);
        mode.Height = static_cast<UINT>(height);
    }
    return mode;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
    const char* call = "GetAdapterDisplayMode";
    if (!displayMode) return Fail(D3DERR_INVALIDCALL, call, "null result pointer");
    if (adapter != D3DADAPTER_DEFAULT)
        return Fail(D3DERR_INVALIDCALL, call, "adapter %u; there is one adapter", adapter);
    *displayMode = CurrentDisplayMode();
    return D3D_OK;
}

// A windowed device must use exactly the current desktop format and a render-target back buffer. A
// full-screen device may name any display format, as long as BackBufferMatchesDisplay accepts the
// pairing.
HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
    const char* call = "CheckDeviceType";
    if (HRESULT hr = CheckAdapter(call, adapter, checkType); FAILED(hr)) return hr;
    if (windowed) {
        if (displayFormat != CurrentDisplayMode().Format)
            return Fail(D3DERR_NOTAVAILABLE, call, "windowed devices use the desktop format %s",
                        FormatName(CurrentDisplayMode().Format));
        if (!FormatInSet(profile_.renderTargetFormats, backBufferFormat))
            return Fail(D3DERR_NOTAVAILABLE, call, "%s cannot be a back buffer",
                        FormatName(backBufferFormat));
        return D3D_OK;
    }
    if (!IsDisplayFormat(profile_, displayFormat))
        return Fail(D3DERR_NOTAVAILABLE, call, "no display mode has format %s",
                    FormatName(displayFormat));
    if (!BackBufferMatchesDisplay(displayFormat, backBufferFormat))
        return Fail(D3DERR_NOTAVAILABLE, call, "a %s back buffer cannot be shown in %s",
                    FormatName(backBufferFormat), FormatName(displayFormat));
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                    DWORD usage, D3DRESOURCETYPE resourceType,
                                    D3DFORMAT checkFormat) {
    const char* call = "CheckDeviceFormat";
    // The adapter, device type and adapter format are validated first, so CheckResourceFormat only
    // judges the usage, resource type and format.
    if (HRESULT hr = CheckAdapterFormat(call, adapter, deviceType, adapterFormat); FAILED(hr))
        return hr;
    return CheckResourceFormat(profile_, call, usage, resourceType, checkFormat);
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType,
                                             D3DFORMAT surfaceFormat, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE multiSampleType) {
    const char* call = "CheckDeviceMultiSampleType";
    // The surface format is not checked here against the display formats. Only the adapter and
    // device type are checked before CheckMultiSample decides.
    if (HRESULT hr = CheckAdapter(call, adapter, deviceType); FAILED(hr)) return hr;
    return CheckMultiSample(profile_, call, surfaceFormat, windowed, multiSampleType);
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType,
                                         D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                         D3DFORMAT depthStencilFormat) {
    const char* call = "CheckDepthStencilMatch";
    if (HRESULT hr = CheckAdapterFormat(call, adapter, deviceType, adapterFormat); FAILED(hr))
        return hr;
    // The render-target and depth-stencil formats are each checked against their own set. No
    // pairing between them is tested, so any listed depth format matches any listed render-target
    // format.
    if (!FormatInSet(profile_.renderTargetFormats, renderTargetFormat))
        return Fail(D3DERR_NOTAVAILABLE, call, "%s is not a render-target format",
                    FormatName(renderTargetFormat));
    // The software depth buffer works with every colour format.
    if (!FormatInSet(profile_.depthStencilFormats, depthStencilFormat))
        return Fail(D3DERR_NOTAVAILABLE, call, "%s is not a depth-stencil format",
                    FormatName(depthStencilFormat));
    return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) {
    const char* call = "GetDeviceCaps";
    if (!caps) return Fail(D3DERR_INVALIDCALL, call, "null result pointer");
    // D3DERR_NOTAVAILABLE is turned into D3DERR_INVALIDCALL. As a result, asking for the caps of
    // D3DDEVTYPE_SW reports an invalid call.
    if (HRESULT hr = CheckAdapter(call, adapter, deviceType); FAILED(hr))
        return hr == D3DERR_NOTAVAILABLE ? D3DERR_INVALIDCALL : hr;
    // HAL and REF both reach this point, and FillCaps receives the device type to tell them apart.
    FillCaps(profile_, deviceType, caps);
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS* presentationParameters,
                               IDirect3DDevice8** returnedDevice) {
    const char* call = "CreateDevice";
    // The result is cleared before any other check, so the early failures below leave the caller's
    // pointer null.
    if (!returnedDevice) return Fail(D3DERR_INVALIDCALL, call, "null result pointer");
    *returnedDevice = nullptr;
    // Every adapter failure is returned as D3DERR_INVALIDCALL, including D3DDEVTYPE_SW. The code
    // from CheckAdapter is dropped.
    if (HRESULT hr = CheckAdapter(call, adapter, deviceType); FAILED(hr)) return D3DERR_INVALIDCALL;
    if (!presentationParameters) return Fail(D3DERR_INVALIDCALL, call, "null parameters");
    if (behaviorFlags & ~kBehaviorFlags)
        return Fail(D3DERR_INVALIDCALL, call, "unknown behaviour flags 0x%x", behaviorFlags);
    // Masking keeps only the processing bits. For example, SOFTWARE|HARDWARE matches none of the
    // three accepted values and fails, and so does a value with no processing bit at all.
    const DWORD processing = behaviorFlags & kVertexProcessing;
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return Fail(D3DERR_INVALIDCALL, call, "exactly one kind of vertex processing is needed");
    // A pure device is accepted only together with hardware vertex processing.
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return Fail(D3DERR_INVALIDCALL, call, "a pure device needs hardware vertex processing");

    // The presentation is resolved before the device exists. The caller's parameters are
    // overwritten with the filled-in values only after Device::Create succeeds.
    Presentation presentation{};
    if (HRESULT hr = ResolvePresentation(profile_, call, focusWindow, *presentationParameters,
                                         &presentation);
        FAILED(hr))
        return hr;
    if (HRESULT hr = Device::Create(*this, deviceType, focusWindow, behaviorFlags, presentation,
                                    returnedDevice);
        FAILED(hr))
        return hr;
    // Like the platform, tell the caller what was filled in.
    *presentationParameters = presentation.parameters;
    return D3D_OK;
}

} // namespace txruntime

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    // Only an exact match with D3D_SDK_VERSION is accepted. Any other value makes the call return
    // null.
    if (sdkVersion != D3D_SDK_VERSION) {
        txruntime::Fail(D3DERR_INVALIDCALL, "Direct3DCreate8", "version %u; this runtime is %u",
                        sdkVersion, static_cast<unsigned>(D3D_SDK_VERSION));
        return nullptr;
    }
    // Returns null as well when Direct3D::Create cannot allocate the object.
    return txruntime::Direct3D::Create(txruntime::ProfileForNewObject());
}
