#include "viewer/scene.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "texture/texture.h"
#include "viewer/viewer_state.h"

namespace txviewer {

namespace {
const D3DCOLOR kWhite = 0xFFFFFFFFu;
const D3DCOLOR kBlack = 0xFF000000u;
} // namespace

const SceneVertex kSceneVertices[kSceneVertexCount] = {
    {-1.0f, -1.0f, 0.0f, kWhite, 0.0f, 0.0f}, {1.0f, -1.0f, 0.0f, kWhite, 1.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, kWhite, 0.5f, 1.0f},   {0.0f, -1.0f, -1.0f, kBlack, 0.0f, 0.0f},
    {0.0f, -1.0f, 1.0f, kBlack, 1.0f, 0.0f},  {0.0f, 1.0f, 0.0f, kBlack, 0.5f, 1.0f},
};

namespace {

// Started in another folder than the one with its bitmaps, the viewer shows
// a bare scene: it says once, on standard error, what it looked for and
// where, with the library's words of the failure.
HRESULT UnreadableBitmap() {
    ViewerState& s = viewerState;
    if (s.toldUnreadableBitmap) return E_FAIL;
    s.toldUnreadableBitmap = true;
    char folder[4096] = ".";
    if (!getcwd(folder, sizeof folder)) std::strcpy(folder, ".");
    std::fprintf(stderr,
                 "varnek: %s (it looks for Black.bmp and White.bmp in the working directory, "
                 "%s; viewer/data/ of the source tree has them)\n",
                 TxGetLastErrorString(), folder);
    return E_FAIL;
}

} // namespace

HRESULT CreateSceneResources() {
    ViewerState& s = viewerState;
    if (!s.device) return E_FAIL;

    // Read again on every device, from the working folder: a bitmap that
    // changed between two reconfigurations shows after the second. Each
    // triangle carries the texture of the opposite colour to its vertices.
    if (FAILED(TxCreateTextureFromFile(s.device, "Black.bmp", &s.blackTexture)))
        return UnreadableBitmap();
    if (FAILED(TxCreateTextureFromFile(s.device, "White.bmp", &s.whiteTexture)))
        return UnreadableBitmap();

    const UINT length = sizeof kSceneVertices;
    if (FAILED(s.device->CreateVertexBuffer(length, 0, kSceneVertexFormat, D3DPOOL_DEFAULT,
                                            &s.vertexBuffer))) {
        s.vertexBuffer = nullptr;
        return E_FAIL;
    }
    BYTE* data = nullptr;
    if (FAILED(s.vertexBuffer->Lock(0, length, &data, 0))) return E_FAIL;
    std::memcpy(data, kSceneVertices, length);
    s.vertexBuffer->Unlock();
    return S_OK;
}

} // namespace txviewer
