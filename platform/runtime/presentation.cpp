/*
 * Checks the presentation parameters a device is created with against the adapter profile,
 * completes them, and writes the result into a Presentation. ResolvePresentation first checks the
 * swap effect, back-buffer count and flags. It then sends windowed requests to ResolveWindowed,
 * which fills a missing format and size from the desktop and the window, and full-screen requests
 * to ResolveFullScreen, which picks a matching display mode of the profile. Checks on windows,
 * size limits, multisampling and the depth-stencil format follow, and the output is written only
 * when every check passes.
 */
#include "platform/runtime/presentation.h"

#include "platform/runtime/debug_output.h"
#include "platform/runtime/format_layout.h"
#include "platform/runtime/pixel_storage.h"
#include "tx/win32_ui.h"
#include "platform/win32/window_host.h"

namespace txruntime {

namespace {

// More back buffers than a swap chain can rotate through.
constexpr UINT kMaxBackBuffers = 3;

HRESULT ResolveWindowed(const AdapterProfile& profile, const char* call, D3DPRESENT_PARAMETERS& p,
                        HWND window) {
    // A windowed request must leave both full-screen fields at zero and default; other values are
    // refused, not ignored.
    if (p.FullScreen_RefreshRateInHz != 0)
        return Fail(D3DERR_INVALIDCALL, call, "a windowed device has no refresh rate");
    if (p.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT)
        return Fail(D3DERR_INVALIDCALL, call, "a windowed device has no presentation interval");
    // D3DFMT_UNKNOWN takes the desktop format, which must still be a render-target format of the
    // profile.
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = profile.desktop.Format;
    if (!FormatInSet(profile.renderTargetFormats, p.BackBufferFormat))
        return Fail(D3DERR_INVALIDCALL, call, "%s cannot be a back buffer",
                    FormatName(p.BackBufferFormat));
    // Only a zero dimension is taken from the window's client area, and an empty client area gives
    // 1: width 0 on a 0x300 client becomes 1, and a height already given stays.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        if (!window)
            return Fail(D3DERR_INVALIDCALL, call,
                        "a device without window needs a back-buffer width and height");
        RECT client{};
        if (!GetClientRect(window, &client))
            return Fail(D3DERR_INVALIDCALL, call, "the window's client area is unknown");
        const LONG width = client.right - client.left;
        const LONG height = client.bottom - client.top;
        if (p.BackBufferWidth == 0) p.BackBufferWidth = width > 0 ? static_cast<UINT>(width) : 1;
        if (p.BackBufferHeight == 0)
            p.BackBufferHeight = height > 0 ? static_cast<UINT>(height) : 1;
    }
    return D3D_OK;
}

HRESULT ResolveFullScreen(const AdapterProfile& profile, const char* call,
                          const D3DPRESENT_PARAMETERS& p, HWND window, D3DDISPLAYMODE* mode) {
    if (!window) return Fail(D3DERR_INVALIDCALL, call, "a full-screen device needs a window");
    const UINT interval = p.FullScreen_PresentationInterval;
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
        interval != D3DPRESENT_INTERVAL_IMMEDIATE)
        return Fail(D3DERR_INVALIDCALL, call, "unknown presentation interval 0x%x", interval);
    // The first mode in profile order with matching size and format wins. A refresh rate of 0
    // accepts any rate, so with 640x480 listed at 60 Hz and then at 75 Hz, 0 picks 60.
    for (UINT i = 0; i < profile.modeCount; ++i) {
        const D3DDISPLAYMODE& m = profile.modes[i];
        if (m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight &&
            BackBufferMatchesDisplay(m.Format, p.BackBufferFormat) &&
            (p.FullScreen_RefreshRateInHz == 0 || p.FullScreen_RefreshRateInHz == m.RefreshRate)) {
            *mode = m;
            return D3D_OK;
        }
    }
    return Fail(D3DERR_INVALIDCALL, call, "no display mode %ux%u %s at %u Hz", p.BackBufferWidth,
                p.BackBufferHeight, FormatName(p.BackBufferFormat), p.FullScreen_RefreshRateInHz);
}

} // namespace

HRESULT ResolvePresentation(const AdapterProfile& profile, const char* call, HWND focusWindow,
                            const D3DPRESENT_PARAMETERS& requested, Presentation* resolved) {
    // Work on a copy, so the caller's parameters stay unchanged even when a check fails.
    D3DPRESENT_PARAMETERS p = requested;
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC)
        return Fail(D3DERR_INVALIDCALL, call, "unknown swap effect %u",
                    static_cast<unsigned>(p.SwapEffect));
    if (p.BackBufferCount > kMaxBackBuffers)
        return Fail(D3DERR_INVALIDCALL, call, "%u back buffers; at most %u", p.BackBufferCount,
                    kMaxBackBuffers);
    // A count of 0 means one back buffer, so the copying-effect check below sees 1.
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    if ((p.SwapEffect == D3DSWAPEFFECT_COPY || p.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC) &&
        p.BackBufferCount > 1)
        return Fail(D3DERR_INVALIDCALL, call, "a copying swap effect has one back buffer");
    if (p.Flags & ~D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)
        return Fail(D3DERR_INVALIDCALL, call, "unknown presentation flags 0x%x", p.Flags);

    // The device window falls back to the focus window; both may be null for a windowed device
    // whose width and height are given.
    const HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    D3DDISPLAYMODE mode{};
    // For a windowed device, mode stays zeroed.
    HRESULT hr = p.Windowed ? ResolveWindowed(profile, call, p, window)
                            : ResolveFullScreen(profile, call, p, window, &mode);
    if (FAILED(hr)) return hr;
    // Parameters that are wrong in any build are refused as such first.
    if (window && !txplatform::WindowsAvailable())
        return Fail(D3DERR_NOTAVAILABLE, call,
                    "this libtx is built without windows (TX_WITH_WINDOWS=OFF); a device "
                    "without window works");
    // Checked after resolution, because a size taken from the window's client area can exceed the
    // limit as well.
    if (p.BackBufferWidth > kMaxDimension || p.BackBufferHeight > kMaxDimension)
        return Fail(D3DERR_INVALIDCALL, call, "a %ux%u back buffer exceeds the runtime's limit %u",
                    p.BackBufferWidth, p.BackBufferHeight, kMaxDimension);

    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) {
        if (p.SwapEffect != D3DSWAPEFFECT_DISCARD)
            return Fail(D3DERR_INVALIDCALL, call, "multisampling needs D3DSWAPEFFECT_DISCARD");
        if (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)
            return Fail(D3DERR_INVALIDCALL, call, "a multisampled back buffer cannot be lockable");
    }
    // This runs even without multisampling, and any failure it reports becomes D3DERR_INVALIDCALL.
    if (FAILED(CheckMultiSample(profile, call, p.BackBufferFormat, p.Windowed, p.MultiSampleType)))
        return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil) {
        if (!FormatInSet(profile.depthStencilFormats, p.AutoDepthStencilFormat))
            return Fail(D3DERR_INVALIDCALL, call, "%s is not a depth-stencil format",
                        FormatName(p.AutoDepthStencilFormat));
        if (FAILED(CheckMultiSample(profile, call, p.AutoDepthStencilFormat, p.Windowed,
                                    p.MultiSampleType)))
            return D3DERR_INVALIDCALL;
    }
    // The output is written only here, after every check has passed.
    resolved->parameters = p;
    resolved->window = window;
    resolved->fullScreenMode = mode;
    return D3D_OK;
}

} // namespace txruntime
