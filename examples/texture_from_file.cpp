// A texture with its whole mipmap chain from an image file:
//
//     texture_from_file <image file>
//
// prints what the file holds and what texture was made, or why it failed.
#include <tx.h>

#include <cstdio>

#include "example_device.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: texture_from_file <image file>\n");
        return 2;
    }
    IDirect3DDevice8* device = CreateWindowlessDevice();
    if (!device) return 1;

    ImageInfo info = {};
    IDirect3DTexture8* texture = nullptr;
    // Every choice at its default: the file's size and format as far as the
    // device takes them, the whole mipmap chain, box-filtered levels.
    const HRESULT hr = TxCreateTextureFromFileEx(
        device, argv[1], TX_DEFAULT, TX_DEFAULT, TX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
        TX_DEFAULT, TX_DEFAULT, 0, &info, nullptr, &texture);
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s\n(%s)\n", TxGetLastErrorString(), TxGetErrorString(hr));
        device->Release();
        return 1;
    }
    D3DSURFACE_DESC top = {};
    texture->GetLevelDesc(0, &top);
    std::printf("file: %u x %u, format %u; texture: %u x %u, format %u, %u levels\n", info.Width,
                info.Height, static_cast<unsigned>(info.Format), top.Width, top.Height,
                static_cast<unsigned>(top.Format), static_cast<unsigned>(texture->GetLevelCount()));
    texture->Release();
    device->Release();
    return 0;
}
