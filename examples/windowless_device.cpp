// The smallest libtx program: a Direct3D 8 device without a window, made with
// the ordinary Direct3D 8 calls, and a texture on it.
//
// A windowless device needs a windowed presentation with an explicit
// back-buffer size (no window means no client area to take the size from),
// a back-buffer format (or D3DFMT_UNKNOWN for the desktop's), a swap effect,
// and software vertex processing. Pass null as the focus window.
#include <tx.h>

#include <cstdio>

int main() {
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return 1;

    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;      // no window: windowed presentation
    pp.BackBufferWidth = 64; // with an explicit back-buffer size
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_UNKNOWN; // the desktop's format
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice8* device = nullptr;
    HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device);
    if (FAILED(hr)) {
        std::fprintf(stderr, "CreateDevice: %s\n", TxGetLastErrorString());
        d3d->Release();
        return 1;
    }

    IDirect3DTexture8* texture = nullptr;
    hr = device->CreateTexture(256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    if (SUCCEEDED(hr)) {
        std::printf("libtx %s: a 256 x 256 texture with %u levels\n", TxGetVersionString(),
                    static_cast<unsigned>(texture->GetLevelCount()));
        texture->Release();
    } else {
        std::fprintf(stderr, "CreateTexture: %s\n", TxGetLastErrorString());
    }
    device->Release();
    d3d->Release();
    return SUCCEEDED(hr) ? 0 : 1;
}
