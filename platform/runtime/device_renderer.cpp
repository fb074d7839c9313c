/*
 * DeviceRenderer holds the fixed-function state of a device (transforms, viewport, render and
 * stage states, bound textures and streams) and draws into its own sample buffer, target_, instead
 * of straight into surface memory. Stamps on the back buffer and depth surface link the two.
 * TakeProgramWrites reloads the samples when the program has written surface memory since the last
 * sync, and WriteSurfaces resolves drawn samples back into that memory at EndScene and Present.
 * Present scales the back buffer into the window, and a full-screen device also keeps a copy of it
 * for GetFrontBuffer. Create and Reset both run SetDefaults, then PrepareTarget, then
 * FollowWindowMode, and SetDefaults needs back buffer 0 to exist.
 */
#include "platform/runtime/device_renderer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/raster/image_ops.h"
#include "platform/raster/shading.h"
#include "platform/raster/texel_decode.h"
#include "platform/runtime/debug_output.h"
#include "platform/runtime/device.h"
#include "platform/runtime/format_layout.h"
#include "platform/runtime/surface.h"
#include "platform/runtime/texture_base.h"
#include "platform/runtime/vertex_buffer.h"
#include "platform/win32/screen_capture.h"
#include "tx/win32_ui.h"
#include "platform/win32/window_host.h"

namespace txruntime {

namespace {

// Render states the renderer reads that the shared header does not name.
constexpr DWORD kRenderStateTextureFactor = 60;
// BuildPipeline compares D3DRS_SHADEMODE against this value to choose flat shading; any other
// value is shaded smoothly.
constexpr DWORD kShadeFlat = 1;

// Converted textures kept at once; the viewer uses two.
constexpr size_t kTextureCacheSize = 8;

// Accepts the view and projection matrices, the eight texture matrices and any index from 256 to
// 511; every accepted index is a valid slot of transforms_.
bool IsTransformState(DWORD state) {
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION ||
           (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) || (state >= 256 && state < 512);
}

// Value-initialising zeroes every element, so only the diagonal has to be set.
D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Only these three depth formats let Clear accept D3DCLEAR_STENCIL.
bool HasStencil(D3DFORMAT format) {
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

// Formats whose pixels are 32-bit words, which the renderer reads and writes in place; every other
// format goes through decode or encode into scratch_.
bool ThirtyTwoBit(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// Depth the program can read back: only a lockable D16 surface without
// multisampling keeps its values in memory.
bool ReadableDepth(const Surface* depth) {
    return depth && depth->Info().format == D3DFMT_D16_LOCKABLE &&
           depth->Info().multiSample == D3DMULTISAMPLE_NONE;
}

// The result can be empty or inverted when the rectangles do not overlap; Clear skips those
// instead of clearing them.
RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// True only for a non-empty rectangle wholly inside 0..width by 0..height. For example
// {0,0,640,480} passes for a 640x480 buffer, while {0,0,641,480} and {10,0,10,5} fail.
bool RectWithin(const RECT& r, LONG width, LONG height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
           r.bottom <= height;
}

// Turns an allocation failure during resize (std::bad_alloc or std::length_error, both derived
// from std::exception) into false, so callers can answer E_OUTOFMEMORY instead of throwing through
// the COM interface.
template <class T>
bool Resize(std::vector<T>& v, size_t count) {
    try {
        v.resize(count);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Construction only sets the state; the sample buffer is allocated later by PrepareTarget, which
// Create calls.
DeviceRenderer::DeviceRenderer(Device& device) : device_(device) {
    SetDefaults();
}

// Gives back the full-screen mode only when FollowWindowMode actually entered it, so a failed
// EnterFullScreen is never undone.
DeviceRenderer::~DeviceRenderer() {
    if (fullScreenWindow_) txplatform::LeaveFullScreen(fullScreenWindow_);
}

// Nothing is stored in *renderer unless every step succeeds; on failure the half-built renderer is
// destroyed here.
HRESULT DeviceRenderer::Create(Device& device, std::unique_ptr<DeviceRenderer>* renderer) {
    std::unique_ptr<DeviceRenderer> made(new (std::nothrow) DeviceRenderer(device));
    if (!made) return Fail(E_OUTOFMEMORY, "CreateDevice", "no memory for the renderer");
    // A back buffer format the rasterizer cannot encode, or a sample buffer that cannot be
    // allocated, fails device creation.
    if (HRESULT hr = made->PrepareTarget("CreateDevice"); FAILED(hr)) return hr;
    // Runs after the target is ready; its outcome never fails creation, and a window that does not
    // go full screen is simply left as it is.
    made->FollowWindowMode();
    *renderer = std::move(made);
    return D3D_OK;
}

// Brings every state back to the values a fresh device has. Reset calls it too, so it must not
// depend on anything PrepareTarget sets up.
void DeviceRenderer::SetDefaults() {
    inScene_ = false;
    for (D3DMATRIX& m : transforms_)
        m = Identity();
    // Back buffer 0 must exist; the default viewport covers the whole of it with depth range 0 to
    // 1.
    const Surface* backBuffer = device_.BackBuffer(0);
    viewport_ = {0, 0, backBuffer->Info().width, backBuffer->Info().height, 0.0f, 1.0f};

    for (DWORD& value : renderStates_)
        value = 0;
    // Depth testing starts on only when the device has an automatic depth-stencil surface.
    renderStates_[D3DRS_ZENABLE] =
        device_.PresentationParameters().EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates_[D3DRS_FILLMODE] = 3;  // solid
    renderStates_[D3DRS_SHADEMODE] = 2; // Gouraud
    renderStates_[D3DRS_ZWRITEENABLE] = TRUE;
    renderStates_[D3DRS_SRCBLEND] = 2;  // one
    renderStates_[D3DRS_DESTBLEND] = 1; // zero
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates_[kRenderStateTextureFactor] = 0xFFFFFFFFu;
    renderStates_[D3DRS_LIGHTING] = TRUE;
    renderStates_[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    renderStates_[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;

    // Stage 0 modulates the texture colour with the current colour and takes alpha from the
    // texture, while every later stage starts disabled. Each stage reads the texture coordinate
    // set with its own number.
    for (DWORD stage = 0; stage < kStages; ++stage) {
        DWORD* s = stageStates_[stage];
        for (DWORD type = 0; type < kStageStates; ++type)
            s[type] = 0;
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        // Dropping the bindings here means a Reset never keeps textures or vertex buffers bound
        // from before.
        textures_[stage].Reset();
    }
    for (Stream& stream : streams_) {
        stream.buffer.Reset();
        stream.stride = 0;
    }
    vertexShader_ = 0;
}

// Builds the sample buffer to match back buffer 0 and the depth surface, and forgets everything
// tied to the old target.
HRESULT DeviceRenderer::PrepareTarget(const char* call) {
    const Surface* backBuffer = device_.BackBuffer(0);
    const Surface* depth = device_.DepthStencil();
    const SurfaceInfo& info = backBuffer->Info();
    // The multisample enum value is the sample count, so D3DMULTISAMPLE_4_SAMPLES gives 4 samples
    // per pixel and NONE gives 1.
    const int samples =
        info.multiSample == D3DMULTISAMPLE_NONE ? 1 : static_cast<int>(info.multiSample);
    if (!txraster::CanEncodeFormat(info.format))
        return Fail(D3DERR_INVALIDCALL, call, "cannot draw into a %s back buffer",
                    FormatName(info.format));
    // A depth plane is allocated only when the device has a depth-stencil surface.
    HRESULT hr = target_.Allocate(static_cast<int>(info.width), static_cast<int>(info.height),
                                  samples, depth != nullptr);
    if (FAILED(hr))
        return Fail(hr == E_OUTOFMEMORY ? E_OUTOFMEMORY : D3DERR_INVALIDCALL, call,
                    "no sample buffer for %ux%u with %d samples", info.width, info.height, samples);
    // The fresh samples read as colour 0, which is what the zeroed memory of
    // a new back buffer holds; a depth surface starts undefined.
    colorStamp_ = backBuffer->Pixels().Stamp();
    // Recording the current stamps means only later program writes make TakeProgramWrites reload,
    // and with no depth surface the stamp is simply 0.
    depthStamp_ = depth ? depth->Pixels().Stamp() : 0;
    colorDrawn_ = depthDrawn_ = false;
    // Cached textures and the last full-screen picture are dropped, so GetFrontBuffer gives black
    // until the next Present.
    textureCache_.clear();
    screen_.clear();
    screenWidth_ = screenHeight_ = 0;
    return D3D_OK;
}

// Keeps fullScreenWindow_ equal to the window currently in full-screen mode, or null when none is.
void DeviceRenderer::FollowWindowMode() {
    // Null when windowed, which makes the code below leave any full-screen window it had entered.
    HWND wanted = device_.IsWindowed() ? nullptr : device_.PresentationWindow();
    if (fullScreenWindow_ && fullScreenWindow_ != wanted) {
        txplatform::LeaveFullScreen(fullScreenWindow_);
        fullScreenWindow_ = nullptr;
    }
    // Entering happens only once per window, and a failed attempt leaves fullScreenWindow_ null.
    if (wanted && !fullScreenWindow_ && txplatform::EnterFullScreen(wanted))
        fullScreenWindow_ = wanted;
}

// Every state goes back to its default before the target is rebuilt. If PrepareTarget fails, the
// window mode is not changed.
HRESULT DeviceRenderer::Reset() {
    SetDefaults();
    if (HRESULT hr = PrepareTarget("Reset"); FAILED(hr)) return hr;
    FollowWindowMode();
    return D3D_OK;
}

// Scenes do not nest; a second BeginScene fails without touching the open one.
HRESULT DeviceRenderer::BeginScene() {
    if (inScene_) return Fail(D3DERR_INVALIDCALL, "BeginScene", "a scene is already open");
    inScene_ = true;
    return D3D_OK;
}

// Closing a scene is what makes the drawing visible in surface memory: the samples are resolved
// here.
HRESULT DeviceRenderer::EndScene() {
    if (!inScene_) return Fail(D3DERR_INVALIDCALL, "EndScene", "no scene is open");
    inScene_ = false;
    // inScene_ is already false here, so even when the write-back fails the scene counts as
    // closed.
    return WriteSurfaces("EndScene");
}

// ---------------------------------------------------------------------------
// The sample buffer and the surfaces' memory
// ---------------------------------------------------------------------------

HRESULT DeviceRenderer::TakeProgramWrites(const char* call) {
    // Called before Clear, Draw and Present, so that anything the program wrote into the back
    // buffer or depth surface since the last sync is not lost when the samples are next resolved
    // over it.
    Surface* backBuffer = device_.BackBuffer(0);
    const PixelStorage& pixels = backBuffer->Pixels();
    // A differing stamp means the surface memory was written since the renderer last synced with
    // it.
    if (pixels.Stamp() != colorStamp_) {
        const StorageView view = backBuffer->Storage();
        const size_t width = view.width, height = view.height;
        if (!Resize(scratch_, width * height))
            return Fail(E_OUTOFMEMORY, call, "no memory to read the back buffer");
        txraster::DecodeTexels(view.format, view.bits, view.rowPitch, static_cast<int>(width),
                               static_cast<int>(height), scratch_.data(), width);
        // Every sample of each pixel takes the decoded colour. colorDrawn_ then goes false, since
        // the samples now match memory exactly and do not need writing back.
        target_.LoadColor(scratch_.data(), width);
        colorStamp_ = pixels.Stamp();
        colorDrawn_ = false;
    }
    const Surface* depth = device_.DepthStencil();
    // Depth is reloaded only from a readable depth surface; other depth surfaces keep only the
    // sample buffer's copy.
    if (ReadableDepth(depth) && depth->Pixels().Stamp() != depthStamp_) {
        const StorageView view = depth->Storage();
        // rowPitch is in bytes and each D16 value is two bytes, so a 1280-byte pitch becomes a
        // stride of 640 values.
        target_.LoadDepth(reinterpret_cast<const uint16_t*>(view.bits), view.rowPitch / 2);
        depthStamp_ = depth->Pixels().Stamp();
        depthDrawn_ = false;
    }
    return D3D_OK;
}

HRESULT DeviceRenderer::WriteSurfaces(const char* call) {
    // Nothing is written back unless something was cleared or drawn since the last sync.
    if (colorDrawn_) {
        Surface* backBuffer = device_.BackBuffer(0);
        const StorageView view = backBuffer->Storage();
        // 32-bit back buffers receive the resolved colours directly. Other formats are resolved
        // into scratch_ with a 4-byte-per-pixel pitch and then encoded into surface memory.
        if (ThirtyTwoBit(view.format)) {
            target_.Resolve(target_.Bounds(), reinterpret_cast<uint32_t*>(view.bits),
                            view.rowPitch);
        } else {
            const size_t width = view.width;
            if (!Resize(scratch_, width * view.height))
                return Fail(E_OUTOFMEMORY, call, "no memory to resolve the back buffer");
            target_.Resolve(target_.Bounds(), scratch_.data(), width * 4);
            txraster::EncodeTexels(view.format, scratch_.data(), width, static_cast<int>(width),
                                   static_cast<int>(view.height), view.bits, view.rowPitch);
        }
        // The renderer's own write changes the stamp, so the new value is recorded at once;
        // otherwise the next TakeProgramWrites would mistake it for a program write and reload.
        backBuffer->Pixels().MarkWritten();
        colorStamp_ = backBuffer->Pixels().Stamp();
        colorDrawn_ = false;
    }
    if (depthDrawn_) {
        const Surface* depth = device_.DepthStencil();
        // For a depth surface that is not readable the flag is still cleared, because the samples
        // are its only copy.
        if (ReadableDepth(depth)) {
            const StorageView view = depth->Storage();
            target_.ReadDepth(reinterpret_cast<uint16_t*>(view.bits), view.rowPitch / 2);
            depth->Pixels().MarkWritten();
            depthStamp_ = depth->Pixels().Stamp();
        }
        depthDrawn_ = false;
    }
    return D3D_OK;
}

HRESULT DeviceRenderer::BackBufferPicture(const char* call, const uint32_t** pixels,
                                          size_t* pitch) {
    // Gives a 32-bit pixel view of back buffer 0 with the pitch counted in pixels, not bytes.
    const StorageView view = device_.BackBuffer(0)->Storage();
    // For a 32-bit format the pointer aims straight into surface memory and no copy is made.
    if (ThirtyTwoBit(view.format)) {
        *pixels = reinterpret_cast<const uint32_t*>(view.bits);
        *pitch = view.rowPitch / 4;
        return D3D_OK;
    }
    // Other formats are decoded into scratch_, so the returned pointer is only good until scratch_
    // is next resized or written.
    const size_t width = view.width;
    if (!Resize(scratch_, width * view.height))
        return Fail(E_OUTOFMEMORY, call, "no memory to read the back buffer");
    txraster::DecodeTexels(view.format, view.bits, view.rowPitch, static_cast<int>(width),
                           static_cast<int>(view.height), scratch_.data(), width);
    *pixels = scratch_.data();
    *pitch = width;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Clearing, presenting, reading the screen
// ---------------------------------------------------------------------------

HRESULT DeviceRenderer::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                              float z, DWORD) {
    const char* call = "Clear";
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // Rejects zero flags and any bit outside target, z-buffer and stencil, so a call that would
    // clear nothing counts as an error.
    if (flags == 0 || (flags & ~known)) return Fail(D3DERR_INVALIDCALL, call, "flags 0x%x", flags);
    const Surface* depth = device_.DepthStencil();
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth)
        return Fail(D3DERR_INVALIDCALL, call, "the device has no depth buffer");
    // This test runs only after the one above, so depth is known to be non-null whenever the
    // stencil flag is set.
    if ((flags & D3DCLEAR_STENCIL) && !HasStencil(depth->Info().format))
        return Fail(D3DERR_INVALIDCALL, call, "the depth buffer has no stencil");
    if (count > 0 && !rects)
        return Fail(D3DERR_INVALIDCALL, call, "%u rectangles, none given", count);
    // Written as a negated range test so that a NaN depth is rejected as well.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f))
        return Fail(D3DERR_INVALIDCALL, call, "depth %g outside [0, 1]", z);
    // The program's writes are loaded first, so that the parts of the back buffer outside the
    // cleared areas keep them.
    if (HRESULT hr = TakeProgramWrites(call); FAILED(hr)) return hr;

    // Only the viewport is cleared, and of it only the rectangles asked.
    const RECT viewport{static_cast<LONG>(viewport_.X), static_cast<LONG>(viewport_.Y),
                        static_cast<LONG>(viewport_.X + viewport_.Width),
                        static_cast<LONG>(viewport_.Y + viewport_.Height)};
    const uint16_t depthValue = txraster::DepthToD16(z);
    // A count of 0 clears the whole viewport as a single area.
    const DWORD areas = count > 0 ? count : 1;
    for (DWORD i = 0; i < areas; ++i) {
        // Each rectangle is cut to the viewport. With a 640x480 viewport at the origin, the
        // rectangle (600,400)-(700,500) clears only (600,400)-(640,480).
        const RECT area =
            count > 0
                ? Intersect(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, viewport)
                : viewport;
        // Rectangles lying wholly outside the viewport come out empty or inverted and are skipped.
        if (area.left >= area.right || area.top >= area.bottom) continue;
        if (flags & D3DCLEAR_TARGET) target_.ClearColor(area, color);
        if (flags & D3DCLEAR_ZBUFFER) target_.ClearDepth(area, depthValue);
    }
    // The stencil part of a depth-stencil format is not kept: nothing reads
    // it.
    colorDrawn_ = colorDrawn_ || (flags & D3DCLEAR_TARGET);
    // Clearing only marks the samples as changed; the surfaces are written at EndScene or Present.
    depthDrawn_ = depthDrawn_ || (flags & D3DCLEAR_ZBUFFER);
    return D3D_OK;
}

HRESULT DeviceRenderer::Present(const RECT* sourceRect, const RECT* destRect,
                                HWND destWindowOverride, const void*) {
    const char* call = "Present";
    // Presenting inside an open scene fails before anything is read or shown.
    if (inScene_) return Fail(D3DERR_INVALIDCALL, call, "a scene is open");
    HWND window = destWindowOverride ? destWindowOverride : device_.PresentationWindow();
    if (!window) return Fail(D3DERR_INVALIDCALL, call, "an off-screen device has no window");
    RECT client{};
    // A window whose client area cannot be read fails, and so does the desktop window itself.
    if (!GetClientRect(window, &client) || window == GetDesktopWindow())
        return Fail(D3DERR_INVALIDCALL, call, "no window %p", static_cast<void*>(window));

    // The order matters: program writes are taken first, then drawn samples are resolved, so the
    // back buffer memory holds the full picture before it is read below.
    if (HRESULT hr = TakeProgramWrites(call); FAILED(hr)) return hr;
    if (HRESULT hr = WriteSurfaces(call); FAILED(hr)) return hr;
    const SurfaceInfo& info = device_.BackBuffer(0)->Info();
    const LONG width = static_cast<LONG>(info.width), height = static_cast<LONG>(info.height);
    // With no source rectangle the whole back buffer is shown; a given one must lie fully inside
    // it.
    const RECT from = sourceRect ? *sourceRect : RECT{0, 0, width, height};
    if (!RectWithin(from, width, height))
        return Fail(D3DERR_INVALIDCALL, call, "source rectangle outside the %ldx%ld back buffer",
                    static_cast<long>(width), static_cast<long>(height));
    const LONG clientWidth = client.right, clientHeight = client.bottom;
    if (clientWidth <= 0 || clientHeight <= 0) return D3D_OK; // nothing to show it on
    // Full screen keeps the picture's aspect on whatever screen there is.
    const RECT to = destRect ? *destRect
                    : device_.IsWindowed()
                        ? RECT{0, 0, clientWidth, clientHeight}
                        : txraster::FitKeepingAspect(from.right - from.left, from.bottom - from.top,
                                                     clientWidth, clientHeight);
    // Besides an explicit destination, this also checks the aspect-fitted rectangle computed above
    // against the client area.
    if (!RectWithin(to, clientWidth, clientHeight))
        return Fail(D3DERR_INVALIDCALL, call,
                    "destination rectangle outside the %ldx%ld client area",
                    static_cast<long>(clientWidth), static_cast<long>(clientHeight));

    const uint32_t* picture = nullptr;
    size_t pitch = 0;
    // picture may point into scratch_, so nothing from here to the last StretchNearest may reuse
    // scratch_.
    if (HRESULT hr = BackBufferPicture(call, &picture, &pitch); FAILED(hr)) return hr;
    const size_t clientPixels = size_t(clientWidth) * size_t(clientHeight);
    // When the destination covers the whole client area, no earlier window content is read.
    // previousWidth stays 0, and because the client width is above 0 neither branch below runs;
    // the stretch then fills every pixel.
    const bool whole =
        to.left == 0 && to.top == 0 && to.right == clientWidth && to.bottom == clientHeight;
    std::vector<uint32_t> previous;
    int previousWidth = 0, previousHeight = 0;
    // Outside the destination the window keeps what it showed.
    if (!whole) txplatform::ReadWindowImage(window, &previous, &previousWidth, &previousHeight);
    if (!Resize(windowImage_, clientPixels))
        return Fail(E_OUTOFMEMORY, call, "no memory for a %ldx%ld picture",
                    static_cast<long>(clientWidth), static_cast<long>(clientHeight));
    // The old window content is kept only when its size matches the client area exactly; otherwise
    // the area outside the destination becomes opaque black.
    if (previousWidth == clientWidth && previousHeight == clientHeight)
        std::copy(previous.begin(), previous.end(), windowImage_.begin());
    else if (!whole)
        std::fill(windowImage_.begin(), windowImage_.end(), 0xFF000000u);
    // Scales the source rectangle into the destination rectangle by nearest-pixel sampling.
    txraster::StretchNearest(picture, pitch, from, windowImage_.data(), size_t(clientWidth), to);
    for (LONG y = to.top; y < to.bottom; ++y) {
        // The alpha byte of an X8 back buffer means nothing on the screen.
        uint32_t* row = windowImage_.data() + size_t(y) * size_t(clientWidth);
        for (LONG x = to.left; x < to.right; ++x)
            row[x] |= 0xFF000000u;
    }
    txplatform::ShowWindowImage(window, windowImage_.data(), clientWidth, clientHeight,
                                size_t(clientWidth) * 4);

    // A full-screen device keeps its picture in screen_, at the back buffer's size and as opaque
    // pixels, even though the window shows an aspect-fitted copy.
    if (!device_.IsWindowed()) {
        // The display of a full-screen device is in the device's mode, which
        // is the back buffer's size: that is what GetFrontBuffer reads.
        if (!Resize(screen_, size_t(width) * size_t(height)))
            return Fail(E_OUTOFMEMORY, call, "no memory for the screen");
        screenWidth_ = width;
        screenHeight_ = height;
        std::fill(screen_.begin(), screen_.end(), 0xFF000000u);
        txraster::StretchNearest(picture, pitch, from, screen_.data(), size_t(width),
                                 RECT{0, 0, width, height});
        for (uint32_t& pixel : screen_)
            pixel |= 0xFF000000u;
    }
    return D3D_OK;
}

HRESULT DeviceRenderer::GetFrontBuffer(IDirect3DSurface8* destSurface) {
    const char* call = "GetFrontBuffer";
    // Failing RuntimeCast covers both a null pointer and an object that is not a runtime surface.
    Surface* surface = RuntimeCast<Surface>(destSurface);
    if (!surface) return Fail(D3DERR_INVALIDCALL, call, "no destination surface");
    // Compares device addresses, so a surface made by another device is refused even when it is
    // alike in every other way.
    if (&surface->OwningDevice() != &device_)
        return Fail(D3DERR_INVALIDCALL, call, "the surface belongs to another device");
    const SurfaceInfo& info = surface->Info();
    const D3DDISPLAYMODE mode = device_.DisplayMode();
    if (info.format != D3DFMT_A8R8G8B8)
        return Fail(D3DERR_INVALIDCALL, call, "the surface must be A8R8G8B8");
    // The surface must be at least as large as the display mode. For a windowed device that is the
    // adapter's mode, not the back buffer's size.
    if (info.width < mode.Width || info.height < mode.Height)
        return Fail(D3DERR_INVALIDCALL, call, "a %ux%u surface cannot hold the %ux%u screen",
                    info.width, info.height, mode.Width, mode.Height);
    if (info.multiSample != D3DMULTISAMPLE_NONE || surface->IsLocked())
        return Fail(D3DERR_INVALIDCALL, call, "the surface is %s",
                    surface->IsLocked() ? "locked" : "multisampled");

    const StorageView view = surface->Storage();
    uint32_t* pixels = reinterpret_cast<uint32_t*>(view.bits);
    const int width = static_cast<int>(view.width), height = static_cast<int>(view.height);
    // Full screen: the whole surface is painted opaque black, then the kept picture is copied into
    // the top-left corner, over the overlap of the two sizes.
    if (!device_.IsWindowed()) {
        const size_t pitch = view.rowPitch / 4;
        for (int y = 0; y < height; ++y)
            std::fill(pixels + size_t(y) * pitch, pixels + size_t(y) * pitch + width, 0xFF000000u);
        // For example, a 1024x768 surface and a 640x480 screen_ copy 640x480 pixels, leaving the
        // rest black.
        const RECT shown{0, 0, std::min(width, screenWidth_), std::min(height, screenHeight_)};
        // screen_ is empty until the first full-screen Present after PrepareTarget, and in that
        // case the surface stays all black.
        if (!screen_.empty())
            txraster::StretchNearest(screen_.data(), size_t(screenWidth_), shown, pixels, pitch,
                                     shown);
    } else if (!txplatform::ReadX11Screen(pixels, width, height, view.rowPitch)) {
        // No real screen to read: the desktop as this process shows it.
        txplatform::ComposeScreen(pixels, width, height, view.rowPitch);
    }
    // The stamp changes so that later users of the surface see new contents.
    surface->Pixels().MarkWritten();
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------

HRESULT DeviceRenderer::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return Fail(D3DERR_INVALIDCALL, "SetTransform", "null matrix");
    // The index is checked before it is used, so transforms_[state] stays within the array.
    if (!IsTransformState(state))
        return Fail(D3DERR_INVALIDCALL, "SetTransform", "unknown transform %u",
                    static_cast<unsigned>(state));
    // The matrix is stored as given; nothing is recomputed until a draw reads it.
    transforms_[state] = *matrix;
    return D3D_OK;
}

HRESULT DeviceRenderer::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return Fail(D3DERR_INVALIDCALL, "GetTransform", "null matrix");
    if (!IsTransformState(state))
        return Fail(D3DERR_INVALIDCALL, "GetTransform", "unknown transform %u",
                    static_cast<unsigned>(state));
    *matrix = transforms_[state];
    return D3D_OK;
}

HRESULT DeviceRenderer::SetViewport(const D3DVIEWPORT8* viewport) {
    const char* call = "SetViewport";
    if (!viewport) return Fail(D3DERR_INVALIDCALL, call, "null viewport");
    const Surface* target = device_.BackBuffer(0);
    // The sums are taken in 64 bits so that a huge X plus Width cannot wrap around and slip past
    // the bounds check.
    const uint64_t right = uint64_t(viewport->X) + viewport->Width;
    const uint64_t bottom = uint64_t(viewport->Y) + viewport->Height;
    if (viewport->Width == 0 || viewport->Height == 0 || right > target->Info().width ||
        bottom > target->Info().height)
        return Fail(D3DERR_INVALIDCALL, call, "viewport (%u,%u) %ux%u outside the %ux%u target",
                    viewport->X, viewport->Y, viewport->Width, viewport->Height,
                    target->Info().width, target->Info().height);
    // Requires 0 <= MinZ <= MaxZ <= 1 and is written so that NaN values fail.
    if (!(viewport->MinZ >= 0.0f && viewport->MaxZ <= 1.0f && viewport->MinZ <= viewport->MaxZ))
        return Fail(D3DERR_INVALIDCALL, call, "depth range %g to %g", viewport->MinZ,
                    viewport->MaxZ);
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT DeviceRenderer::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport) return Fail(D3DERR_INVALIDCALL, "GetViewport", "null viewport");
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT DeviceRenderer::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Any value is stored unchecked; only the index is validated, with 0 and anything at or above
    // kRenderStates refused.
    if (state == 0 || state >= kRenderStates)
        return Fail(D3DERR_INVALIDCALL, "SetRenderState", "unknown render state %u",
                    static_cast<unsigned>(state));
    renderStates_[state] = value;
    return D3D_OK;
}

HRESULT DeviceRenderer::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value) return Fail(D3DERR_INVALIDCALL, "GetRenderState", "null result pointer");
    if (state == 0 || state >= kRenderStates)
        return Fail(D3DERR_INVALIDCALL, "GetRenderState", "unknown render state %u",
                    static_cast<unsigned>(state));
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT DeviceRenderer::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    const char* call = "SetTexture";
    if (stage >= kStages) return Fail(D3DERR_INVALIDCALL, call, "stage %u of %u", stage, kStages);
    // A null texture unbinds the stage, while a non-null one must come from this device and not
    // from the scratch pool.
    if (texture && !device_.UsableTexture(texture, call)) return D3DERR_INVALIDCALL;
    textures_[stage].Reset(texture);
    return D3D_OK;
}

HRESULT DeviceRenderer::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    const char* call = "GetTexture";
    if (!texture) return Fail(D3DERR_INVALIDCALL, call, "null result pointer");
    *texture = nullptr;
    if (stage >= kStages) return Fail(D3DERR_INVALIDCALL, call, "stage %u of %u", stage, kStages);
    // *texture was set to null first, so an empty stage or a bad stage index leaves the caller
    // holding null.
    if (IDirect3DBaseTexture8* bound = textures_[stage].get()) HandOut(bound, texture);
    return D3D_OK;
}

HRESULT DeviceRenderer::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                             DWORD value) {
    // Type 0 is refused as well, so slot 0 of every stage keeps its cleared value.
    if (stage >= kStages || type == 0 || type >= kStageStates)
        return Fail(D3DERR_INVALIDCALL, "SetTextureStageState", "stage %u state %u", stage,
                    static_cast<unsigned>(type));
    stageStates_[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceRenderer::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                             DWORD* value) {
    if (!value) return Fail(D3DERR_INVALIDCALL, "GetTextureStageState", "null result pointer");
    if (stage >= kStages || type == 0 || type >= kStageStates)
        return Fail(D3DERR_INVALIDCALL, "GetTextureStageState", "stage %u state %u", stage,
                    static_cast<unsigned>(type));
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT DeviceRenderer::SetVertexShader(DWORD handle) {
    // Only flexible vertex formats: this device has no vertex shaders to
    // hand out handles for.
    txraster::VertexLayout layout;
    // The handle must parse as a flexible vertex format; one without a position, or any other
    // value, is refused.
    if (!txraster::ParseVertexFormat(handle, &layout))
        return Fail(D3DERR_INVALIDCALL, "SetVertexShader",
                    "0x%x is not a flexible vertex format with a position", handle);
    vertexShader_ = handle;
    return D3D_OK;
}

HRESULT DeviceRenderer::GetVertexShader(DWORD* handle) {
    if (!handle) return Fail(D3DERR_INVALIDCALL, "GetVertexShader", "null result pointer");
    *handle = vertexShader_;
    return D3D_OK;
}

HRESULT DeviceRenderer::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData,
                                        UINT stride) {
    const char* call = "SetStreamSource";
    if (streamNumber >= kStreams)
        return Fail(D3DERR_INVALIDCALL, call, "stream %u of %u", streamNumber, kStreams);
    if (streamData && !device_.UsableVertexBuffer(streamData, call)) return D3DERR_INVALIDCALL;
    // Only MaxStreamStride is used from the caps. Stride 0 passes here but is refused by
    // DrawPrimitive.
    D3DCAPS8 caps{};
    device_.GetDeviceCaps(&caps);
    if (stride > caps.MaxStreamStride)
        return Fail(D3DERR_INVALIDCALL, call, "stride %u above %u", stride, caps.MaxStreamStride);
    // A null streamData clears the stream while still recording the stride.
    streams_[streamNumber].buffer.Reset(streamData);
    streams_[streamNumber].stride = stride;
    return D3D_OK;
}

HRESULT DeviceRenderer::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData,
                                        UINT* stride) {
    const char* call = "GetStreamSource";
    if (!streamData || !stride) return Fail(D3DERR_INVALIDCALL, call, "null result pointer");
    *streamData = nullptr;
    *stride = 0;
    if (streamNumber >= kStreams)
        return Fail(D3DERR_INVALIDCALL, call, "stream %u of %u", streamNumber, kStreams);
    if (IDirect3DVertexBuffer8* bound = streams_[streamNumber].buffer.get())
        HandOut(bound, streamData);
    *stride = streams_[streamNumber].stride;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

HRESULT DeviceRenderer::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                                      UINT primitiveCount) {
    const char* call = "DrawPrimitive";
    // Only stream 0 is ever drawn from.
    const Stream& stream = streams_[0];
    const VertexBuffer* buffer = RuntimeCast<VertexBuffer>(stream.buffer.get());
    if (!buffer) return Fail(D3DERR_INVALIDCALL, call, "no vertex buffer on stream 0");
    if (buffer->IsLocked()) return Fail(D3DERR_INVALIDCALL, call, "the vertex buffer is locked");
    if (stream.stride == 0) return Fail(D3DERR_INVALIDCALL, call, "stream 0 has stride 0");
    // Computed in 64 bits so that a large startVertex times the stride cannot wrap.
    const uint64_t offset = uint64_t(startVertex) * stream.stride;
    txraster::VertexLayout layout;
    // A vertex shader that does not parse gives size 0 and therefore no vertices; Draw then
    // reports the real error.
    const UINT vertexSize = txraster::ParseVertexFormat(vertexShader_, &layout) ? layout.stride : 0;
    // The last vertex needs only its own size, not a whole stride.
    const uint64_t room = buffer->Length() > offset ? buffer->Length() - offset : 0;
    // The vertices that fit: the last needs only vertexSize bytes. With stride 32, vertexSize 24,
    // length 100 and startVertex 1, the offset is 32 and room 68, so (68-24)/32+1 = 2 vertices, at
    // bytes 32 and 64.
    const size_t vertices =
        room >= vertexSize && vertexSize > 0 ? size_t((room - vertexSize) / stream.stride + 1) : 0;
    // When room is 0 the pointer stays at the buffer start instead of past its end; vertices is 0
    // then, so Draw refuses any primitive that needs vertices.
    return Draw(call, primitiveType, primitiveCount,
                room > 0 ? buffer->Bytes() + offset : buffer->Bytes(), vertices, stream.stride);
}

HRESULT DeviceRenderer::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                        const void* vertexStreamZeroData,
                                        UINT vertexStreamZeroStride) {
    const char* call = "DrawPrimitiveUP";
    if (!vertexStreamZeroData) return Fail(D3DERR_INVALIDCALL, call, "null vertex data");
    if (vertexStreamZeroStride == 0) return Fail(D3DERR_INVALIDCALL, call, "stride 0");
    // The caller's memory holds what the primitives need.
    const size_t vertices = txraster::VerticesForPrimitives(primitiveType, primitiveCount);
    // The vertex count comes straight from the primitive count, because the caller promises that
    // much data.
    const HRESULT hr = Draw(call, primitiveType, primitiveCount,
                            static_cast<const unsigned char*>(vertexStreamZeroData), vertices,
                            vertexStreamZeroStride);
    // Stream 0 no longer names a buffer afterwards.
    streams_[0].buffer.Reset();
    // Both are cleared whether or not the draw succeeded.
    streams_[0].stride = 0;
    return hr;
}

HRESULT DeviceRenderer::Draw(const char* call, D3DPRIMITIVETYPE type, UINT primitives,
                             const unsigned char* vertices, size_t vertexCount, UINT stride) {
    // The shared checks come in order: scene open, vertex format set and parsable, stride wide
    // enough for a vertex, primitive type known, enough vertices present.
    if (!inScene_) return Fail(D3DERR_INVALIDCALL, call, "outside BeginScene and EndScene");
    if (vertexShader_ == 0) return Fail(D3DERR_INVALIDCALL, call, "no vertex shader set");
    txraster::DrawCall draw;
    if (!txraster::ParseVertexFormat(vertexShader_, &draw.layout))
        return Fail(D3DERR_INVALIDCALL, call, "vertex format 0x%x cannot be drawn", vertexShader_);
    if (stride < draw.layout.stride)
        return Fail(D3DERR_INVALIDCALL, call, "stride %u below the %u bytes of a vertex", stride,
                    draw.layout.stride);
    // An unknown type gives zero vertices; zero primitives of a known type pass and reach the
    // rasterizer.
    if (txraster::VerticesForPrimitives(type, primitives) == 0 && primitives > 0)
        return Fail(D3DERR_INVALIDCALL, call, "unknown primitive type %u",
                    static_cast<unsigned>(type));
    // For example, 2 triangles in a list need 6 vertices, and a buffer holding 5 fails here.
    if (txraster::VerticesForPrimitives(type, primitives) > vertexCount)
        return Fail(D3DERR_INVALIDCALL, call, "%u primitives need %zu vertices, %zu available",
                    primitives, txraster::VerticesForPrimitives(type, primitives), vertexCount);
    draw.type = type;
    draw.primitiveCount = primitives;
    draw.vertices = vertices;
    draw.stride = stride;
    draw.vertexCount = vertexCount;

    // The program's writes are loaded only after every check has passed, so a refused call never
    // touches the sample buffer.
    if (HRESULT hr = TakeProgramWrites(call); FAILED(hr)) return hr;
    txraster::PipelineState state;
    txraster::TextureImage texture;
    if (HRESULT hr = BuildPipeline(call, &state, &texture); FAILED(hr)) return hr;
    // texture lives in this frame, and state.texture may point to it, so both must outlive the
    // rasterizer call.
    const HRESULT hr = rasterizer_.Draw(draw, state, target_);
    if (hr == E_NOTIMPL) return Fail(hr, call, "points and lines are not drawn by this device");
    if (FAILED(hr)) return Fail(hr, call, "the rasterizer refused the call");
    colorDrawn_ = true;
    // The depth samples change only when both testing and writing are on.
    depthDrawn_ = depthDrawn_ || (state.depthTest && state.depthWrite);
    return D3D_OK;
}

HRESULT DeviceRenderer::BuildPipeline(const char* call, txraster::PipelineState* state,
                                      txraster::TextureImage* texture) {
    // Copies the states into the rasterizer's form on each draw; only stage 0 of the texture
    // stages is used.
    const DWORD* rs = renderStates_;
    state->world = transforms_[D3DTS_WORLD];
    state->view = transforms_[D3DTS_VIEW];
    state->projection = transforms_[D3DTS_PROJECTION];
    state->viewport = viewport_;
    state->cullMode = rs[D3DRS_CULLMODE];
    // Depth buffering with w is done with z.
    state->depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    state->depthWrite = rs[D3DRS_ZWRITEENABLE] != 0;
    state->depthFunc = rs[D3DRS_ZFUNC];
    state->lighting = rs[D3DRS_LIGHTING] != 0;
    state->flatShading = rs[D3DRS_SHADEMODE] == kShadeFlat;
    state->textureFactor = rs[kRenderStateTextureFactor];
    state->multisampleAntialias = rs[D3DRS_MULTISAMPLEANTIALIAS] != 0;
    state->sampleMask = rs[D3DRS_MULTISAMPLEMASK];

    // Only stage 0 is handed to the rasterizer; the states of later stages are kept but never
    // drawn with.
    const DWORD* stage = stageStates_[0];
    txraster::StageState& s = state->stage0;
    s.colorOp = stage[D3DTSS_COLOROP];
    s.colorArg1 = stage[D3DTSS_COLORARG1];
    s.colorArg2 = stage[D3DTSS_COLORARG2];
    s.alphaOp = stage[D3DTSS_ALPHAOP];
    s.alphaArg1 = stage[D3DTSS_ALPHAARG1];
    s.alphaArg2 = stage[D3DTSS_ALPHAARG2];
    s.texCoordIndex = stage[D3DTSS_TEXCOORDINDEX];
    s.addressU = stage[D3DTSS_ADDRESSU];
    s.addressV = stage[D3DTSS_ADDRESSV];

    // The texture is converted only when the stage reads it.
    state->texture = nullptr;
    // state->texture stays null when the shading does not read a texture, or when stage 0 has
    // nothing usable bound.
    if (txraster::MakeShadingSetup(*state).readsTexture) {
        bool found = false;
        if (HRESULT hr = StageTexture(call, texture, &found); FAILED(hr)) return hr;
        if (found) state->texture = texture;
    }
    return D3D_OK;
}

HRESULT DeviceRenderer::StageTexture(const char* call, txraster::TextureImage* image, bool* found) {
    *found = false;
    // Returns the decoded top-level-clamped image for stage 0 through a cache keyed by surface and
    // stamp, so an unchanged texture is decoded only once.
    IDirect3DBaseTexture8* bound = textures_[0].get();
    const TextureLevels* levels = RuntimeCast<TextureLevels>(bound);
    // Cube and volume textures need coordinates this stage does not take:
    // they read like no texture.
    if (!levels || levels->FaceCount() != 1 || !levels->SurfaceAt(0, 0)) return D3D_OK;
    // The texture's LOD picks the level, clamped to the last one: an LOD of 5 on a 3-level texture
    // uses level 2.
    const UINT level = std::min<UINT>(bound->GetLOD(), levels->LevelCount() - 1);
    const Surface* surface = levels->SurfaceAt(0, level);
    // A changed stamp means the surface has been written since it was decoded, so the cached copy
    // is stale.
    const uint64_t stamp = surface->Pixels().Stamp();
    ++textureUses_;

    // Looks entries up by surface address, so each surface has at most one entry.
    auto cached = std::find_if(textureCache_.begin(), textureCache_.end(),
                               [surface](const CachedTexture& c) { return c.surface == surface; });
    // Decodes only when the surface is not cached or its cached copy is stale.
    if (cached == textureCache_.end() || cached->stamp != stamp) {
        const StorageView view = surface->Storage();
        // An undecodable format reads as no texture and is not an error, and any existing entry is
        // left as it was.
        if (!txraster::CanDecodeFormat(view.format)) return D3D_OK;
        if (cached == textureCache_.end()) {
            // With all kTextureCacheSize entries in use, the least recently used one is
            // overwritten, the one with the smallest lastUse.
            if (textureCache_.size() >= kTextureCacheSize) {
                cached = std::min_element(textureCache_.begin(), textureCache_.end(),
                                          [](const CachedTexture& a, const CachedTexture& b) {
                                              return a.lastUse < b.lastUse;
                                          });
            } else {
                try {
                    textureCache_.emplace_back();
                } catch (const std::exception&) {
                    return Fail(E_OUTOFMEMORY, call, "no memory for a texture");
                }
                cached = textureCache_.end() - 1;
            }
        }
        // Unless the resize and decode both finish, the entry matches no surface, so a failed
        // conversion cannot be found later and read as valid.
        cached->surface = nullptr; // unusable until converted
        // The texels are stored tightly packed, with a pitch of width pixels.
        if (!Resize(cached->texels, size_t(view.width) * view.height))
            return Fail(E_OUTOFMEMORY, call, "no memory to convert a %ux%u texture", view.width,
                        view.height);
        txraster::DecodeTexels(view.format, view.bits, view.rowPitch, static_cast<int>(view.width),
                               static_cast<int>(view.height), cached->texels.data(), view.width);
        cached->surface = surface;
        cached->stamp = stamp;
        cached->width = static_cast<int>(view.width);
        cached->height = static_cast<int>(view.height);
    }
    // Each use takes a new value from the increasing counter, which is what eviction ranks entries
    // by.
    cached->lastUse = textureUses_;
    *image = txraster::TextureImage{cached->texels.data(), cached->width, cached->height,
                                    size_t(cached->width)};
    *found = true;
    return D3D_OK;
}

} // namespace txruntime
