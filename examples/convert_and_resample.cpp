// Pixels from memory into a surface of another format and size: a 32 x 32
// A8R8G8B8 gradient becomes a 20 x 12 R5G6B5 surface, resampled with the
// triangle filter and dithered. Prints the converted corner pixels.
#include <tx.h>

#include <cstdio>
#include <vector>

#include "example_device.h"

int main() {
    IDirect3DDevice8* device = CreateWindowlessDevice();
    if (!device) return 1;

    const UINT size = 32;
    std::vector<DWORD> gradient(size * size);
    for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x)
            gradient[y * size + x] = D3DCOLOR_ARGB(255, x * 8, y * 8, 128);

    IDirect3DSurface8* surface = nullptr;
    HRESULT hr = device->CreateImageSurface(20, 12, D3DFMT_R5G6B5, &surface);
    const RECT source = {0, 0, LONG(size), LONG(size)};
    if (SUCCEEDED(hr))
        hr = TxLoadSurfaceFromMemory(surface, nullptr, nullptr, gradient.data(), D3DFMT_A8R8G8B8,
                                     size * 4, nullptr, &source,
                                     TX_FILTER_TRIANGLE | TX_FILTER_DITHER, 0);
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s\n", TxGetLastErrorString());
    } else {
        D3DLOCKED_RECT locked = {};
        surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        const auto* rows = static_cast<const BYTE*>(locked.pBits);
        const auto pixel = [&](int x, int y) {
            return *reinterpret_cast<const WORD*>(rows + y * locked.Pitch + x * 2);
        };
        std::printf("R5G6B5 corners: %04X %04X %04X %04X\n", pixel(0, 0), pixel(19, 0),
                    pixel(0, 11), pixel(19, 11));
        surface->UnlockRect();
    }
    if (surface) surface->Release();
    device->Release();
    return FAILED(hr) ? 1 : 0;
}
