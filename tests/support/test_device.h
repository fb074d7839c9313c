// The one device set-up of the tests and benchmarks: a windowed device
// without a window, its back buffer `size` x `size` X8R8G8B8, software vertex
// processing, on an adapter profile of the runtime. Header only and without
// GoogleTest, so that the benchmarks use it too.
#pragma once

#include "tx/direct3d8.h"
#include "tx/runtime_control.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txtest {

// Selects `profile` (when not null; it stays selected) and creates the
// device. On success *device holds it and, when `d3d` is not null, *d3d the
// Direct3D object (the caller releases both); without `d3d` the device keeps
// its Direct3D object alive alone. E_INVALIDARG for an unknown profile, else
// what the runtime answers.
inline HRESULT CreateTestDevice(const char* profile, UINT size, IDirect3DDevice8** device,
                                IDirect3D8** d3d = nullptr) {
    *device = nullptr;
    if (d3d) *d3d = nullptr;
    if (profile && !txplatform::SelectAdapterProfile(profile)) return E_INVALIDARG;
    IDirect3D8* direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!direct3d) return E_FAIL;
    D3DPRESENT_PARAMETERS params = {};
    params.BackBufferWidth = size;
    params.BackBufferHeight = size;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    const HRESULT hr = direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, device);
    if (d3d && SUCCEEDED(hr)) {
        *d3d = direct3d;
    } else {
        direct3d->Release();
    }
    return hr;
}

// The same as an object that releases what it made. `device` is null when
// the runtime refused.
struct TestDevice {
    explicit TestDevice(const char* profile = nullptr, UINT size = 64) {
        result = CreateTestDevice(profile, size, &device, &d3d);
    }
    ~TestDevice() {
        if (device) device->Release();
        if (d3d) d3d->Release();
    }
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    HRESULT result;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
};

} // namespace txtest
