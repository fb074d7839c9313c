// Saving: a texture from a file, its second mipmap level saved as a BMP
// file, and that file read back.
//
//     save_surface <image file> <output.bmp>
#include <tx.h>

#include <cstdio>

#include "example_device.h"

// Each step runs only if every earlier one succeeded, so hr carries the first failure to the final
// report and to the exit code.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_surface <image file> <output.bmp>\n");
        return 2;
    }
    IDirect3DDevice8* device = CreateWindowlessDevice();
    if (!device) return 1;

    IDirect3DTexture8* texture = nullptr;
    IDirect3DSurface8* level = nullptr;
    IDirect3DTexture8* reread = nullptr;
    ImageInfo info = {};
    HRESULT hr = TxCreateTextureFromFile(device, argv[1], &texture);
    // Uses the second mipmap level when the texture has more than one level, otherwise the only
    // level.
    if (SUCCEEDED(hr)) hr = texture->GetSurfaceLevel(texture->GetLevelCount() > 1 ? 1 : 0, &level);
    if (SUCCEEDED(hr)) hr = TxSaveSurfaceToFile(argv[2], TX_IFF_BMP, level, nullptr, nullptr);
    // Reads the saved file back as one scratch-pool level; info receives the file's size, which is
    // printed on success.
    if (SUCCEEDED(hr))
        hr = TxCreateTextureFromFileEx(device, argv[2], TX_DEFAULT, TX_DEFAULT, 1, 0,
                                       D3DFMT_UNKNOWN, D3DPOOL_SCRATCH, TX_DEFAULT, TX_DEFAULT, 0,
                                       &info, nullptr, &reread);
    if (FAILED(hr))
        std::fprintf(stderr, "%s\n(%s)\n", TxGetLastErrorString(), TxGetErrorString(hr));
    else
        std::printf("saved %s: %u x %u\n", argv[2], info.Width, info.Height);

    // Pointers stay null for steps that never ran, so each release is guarded.
    if (reread) reread->Release();
    if (level) level->Release();
    if (texture) texture->Release();
    device->Release();
    return FAILED(hr) ? 1 : 0;
}
