// The windowless device of the examples (windowless_device.cpp shows it
// step by step).
#pragma once

#include <tx.h>

#include <cstdio>

// A 64 x 64 windowless device; null, with the reason printed, on failure.
inline IDirect3DDevice8* CreateWindowlessDevice() {
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return nullptr;
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice8* device = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device)))
        std::fprintf(stderr, "CreateDevice: %s\n", TxGetLastErrorString());
    d3d->Release(); // the device keeps its Direct3D object
    return device;
}
