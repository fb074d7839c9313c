// Uses the installed library the way an outside program does, including
// <tx.h> alone: a windowless device made with the ordinary Direct3D 8 calls,
// a texture in each pool, a locked and filled level, CopyRects and
// UpdateTexture; a texture from a bitmap file with its mipmaps, filtered
// again and its top level saved back byte for byte; the words of a failure;
// and every reference given back. Exits with 0 only when all of it worked
// and no runtime object is left alive (counted in consumer_runtime.cpp, which
// includes <tx_runtime.h>). The program also defines CreateFileA,
// GetLastError and RegOpenKeyExA of its own (consumer_win32.cpp): the
// library never calls them, and they answer the program's calls.
//
//   tx_consumer <24-bit bitmap file> <folder to write in>
#include <tx.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "consumer_win32.h"

// From consumer_runtime.cpp.
long RuntimeObjectsAlive();
bool LibraryReportsMissingFile(const char* path);

// Every public operation of the library, taken by address in a table that
// the program exports, so that the compiler keeps it: a declaration missing
// from <tx.h> fails this program's build, and a definition missing from the
// installed archive fails its link.
using Operation = void (*)();
template <class Function>
Operation AsOperation(Function* function) {
    return reinterpret_cast<Operation>(function);
}
extern const Operation kPublicOperations[];
const Operation kPublicOperations[] = {
    AsOperation(&TxLoadSurfaceFromMemory),
    AsOperation(&TxLoadSurfaceFromSurface),
    AsOperation(&TxLoadVolumeFromMemory),
    AsOperation(&TxLoadVolumeFromVolume),
    AsOperation(&TxCheckResourceRequirements),
    AsOperation(&TxCreateTextureFromFile),
    AsOperation(&TxCreateTextureFromFileEx),
    AsOperation(&TxCreateTextureFromFileInMemoryEx),
    AsOperation(&TxFilterTexture),
    AsOperation(&TxSaveSurfaceToFile),
    AsOperation(&TxSaveTextureToFile),
    AsOperation(&TxSetCompressionOptions),
    AsOperation(&TxGetCompressionOptions),
    AsOperation(&TxGetFormatInfo),
    AsOperation(&TxFindClosestFormat),
    AsOperation(&TxFindClosestDeviceFormat),
    AsOperation(&TxMapToStandardFormat),
    AsOperation(&TxDebugMute),
    AsOperation(&TxVec2Transform),
    AsOperation(&TxVec3Transform),
    AsOperation(&TxVec4Transform),
    AsOperation(&TxMatrixMultiply),
    AsOperation(&TxMatrixMultiplyTranspose),
    AsOperation(&TxVec2TransformNormal),
    AsOperation(&TxVec3TransformNormal),
    AsOperation(&TxVec3Normalize),
    AsOperation(&TxVec4Normalize),
    AsOperation(&TxVec2TransformCoord),
    AsOperation(&TxVec3TransformCoord),
    AsOperation(&TxMatrixDeterminant),
    AsOperation(&TxPlaneFromPointNormal),
    AsOperation(&TxPlaneFromPoints),
    AsOperation(&TxVec3Project),
    AsOperation(&TxVec3Unproject),
    AsOperation(&TxVec4Cross),
    AsOperation(&TxVec2Hermite),
    AsOperation(&TxMatrixInverse),
    AsOperation(&TxQuaternionMultiply),
    AsOperation(&TxQuaternionNormalize),
    AsOperation(&TxPlaneNormalize),
    AsOperation(&TxPlaneIntersectLine),
    AsOperation(&TxQuaternionToAxisAngle),
    AsOperation(&TxQuaternionRotationMatrix),
    AsOperation(&TxQuaternionRotationYawPitchRoll),
    AsOperation(&TxMatrixTranslation),
    AsOperation(&TxMatrixShadow),
    AsOperation(&TxMatrixReflect),
    AsOperation(&TxQuaternionRotationAxis),
    AsOperation(&TxMatrixRotationX),
    AsOperation(&TxMatrixRotationY),
    AsOperation(&TxMatrixRotationZ),
    AsOperation(&TxMatrixScaling),
    AsOperation(&TxPlaneTransform),
    AsOperation(&TxQuaternionSlerp),
    AsOperation(&TxQuaternionBaryCentric),
    AsOperation(&TxMatrixTranspose),
    AsOperation(&TxMatrixRotationQuaternion),
    AsOperation(&TxMatrixTransformation),
    AsOperation(&TxMatrixRotationYawPitchRoll),
    AsOperation(&TxMatrixAffineTransformation),
    AsOperation(&TxMatrixRotationAxis),
    AsOperation(&TxQuaternionSquad),
    AsOperation(&TxQuaternionInverse),
    AsOperation(&TxQuaternionSquadSetup),
    AsOperation(&TxVec2Normalize),
    AsOperation(&TxVec2CatmullRom),
    AsOperation(&TxVec2BaryCentric),
    AsOperation(&TxVec3Hermite),
    AsOperation(&TxVec3CatmullRom),
    AsOperation(&TxVec3BaryCentric),
    AsOperation(&TxVec4Hermite),
    AsOperation(&TxVec4CatmullRom),
    AsOperation(&TxVec4BaryCentric),
    AsOperation(&TxQuaternionLn),
    AsOperation(&TxQuaternionExp),
    AsOperation(&TxMatrixLookAtLH),
    AsOperation(&TxMatrixPerspectiveFovLH),
    AsOperation(&TxCpuOptimizations),
    AsOperation(&TxProcessorFeature),
    AsOperation(&TxIsMMXProcessor),
    AsOperation(&Direct3DCreate8),
    AsOperation(&TxGetErrorString),
    AsOperation(&TxGetLastErrorString),
    AsOperation(&TxGetVersion),
    AsOperation(&TxGetVersionString),
    AsOperation(&TxSetMaxImagePixels),
    AsOperation(&TxGetMaxImagePixels),
};

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "tx_consumer: %s failed\n", what);
    ++failures;
}

template <class T>
void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Copies a default-pool level (which cannot be locked) into system memory
// and compares it with `expected`.
bool LevelEquals(IDirect3DDevice8* device, IDirect3DSurface8* level, const BYTE* expected,
                 size_t bytes) {
    IDirect3DSurface8* image = nullptr;
    if (FAILED(device->CreateImageSurface(16, 16, D3DFMT_A8R8G8B8, &image))) return false;
    bool same = false;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(device->CopyRects(level, nullptr, 0, image, nullptr)) &&
        SUCCEEDED(image->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        same = std::memcmp(locked.pBits, expected, bytes) == 0;
        image->UnlockRect();
    }
    Release(image);
    return same;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// A texture from the bitmap with its whole mipmap chain, the chain filtered
// again, the top level saved as a bitmap: the same bytes as the file read.
// Then a file that is not there, and the words that say so.
void LoadFilterSave(IDirect3DDevice8* device, const std::string& bitmap,
                    const std::string& folder) {
    IDirect3DTexture8* texture = nullptr;
    ImageInfo info{};
    HRESULT hr = TxCreateTextureFromFileEx(device, bitmap.c_str(), TX_DEFAULT, TX_DEFAULT,
                                           TX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           TX_FILTER_NONE, TX_DEFAULT, 0, &info, nullptr, &texture);
    Check(SUCCEEDED(hr), "TxCreateTextureFromFileEx");
    if (FAILED(hr)) {
        std::fprintf(stderr, "  %s\n", TxGetLastErrorString());
        return;
    }
    Check(texture->GetLevelCount() > 1, "a mipmap chain");
    Check(SUCCEEDED(TxFilterTexture(texture, nullptr, 0, TX_FILTER_BOX)), "TxFilterTexture");
    IDirect3DSurface8* top = nullptr;
    Check(SUCCEEDED(texture->GetSurfaceLevel(0, &top)), "GetSurfaceLevel");
    const std::string saved = folder + "/saved.bmp";
    if (top) {
        Check(SUCCEEDED(TxSaveSurfaceToFile(saved.c_str(), TX_IFF_BMP, top, nullptr, nullptr)),
              "TxSaveSurfaceToFile");
        const std::vector<unsigned char> original = ReadAll(bitmap);
        Check(!original.empty() && ReadAll(saved) == original, "the saved file, byte for byte");
    }
    Release(top);
    Release(texture);

    const std::string missing = folder + "/missing.bmp";
    hr = TxCreateTextureFromFile(device, missing.c_str(), &texture);
    Check(hr == TXERR_INVALIDDATA, "the code of a missing file");
    const std::string words = TxGetLastErrorString();
    std::printf("tx_consumer: %s (%s)\n", words.c_str(), TxGetErrorString(hr));
    Check(words == missing + ": cannot open: No such file or directory",
          "the words of a missing file");
}

// The program's Win32-style functions and the library's, side by side.
void OwnWin32Layer(const std::string& folder) {
    Check(OutsideWin32Calls() == 0, "the library leaves the program's own CreateFileA, "
                                    "GetLastError and RegOpenKeyExA alone");
    Check(CreateFileA("any", 0, 0, nullptr, 0, 0, nullptr) ==
              reinterpret_cast<HANDLE>(kOutsideHandle),
          "the program's CreateFileA");
    Check(GetLastError() == kOutsideLastError, "the program's GetLastError");
    HKEY key = nullptr;
    Check(RegOpenKeyExA(nullptr, "Software", 0, 0, &key) == kOutsideRegistryResult,
          "the program's RegOpenKeyExA");
    Check(OutsideWin32Calls() == 3, "three calls of the program's own functions");
    Check(LibraryReportsMissingFile((folder + "/missing.bmp").c_str()),
          "the library's CreateFileA and GetLastError beside the program's");
}

void Run(const std::string& bitmap, const std::string& folder) {

    IDirect3D8* direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    Check(direct3d != nullptr, "Direct3DCreate8");
    if (!direct3d) return;

    D3DPRESENT_PARAMETERS parameters{};
    parameters.Windowed = TRUE;
    parameters.BackBufferWidth = 64;
    parameters.BackBufferHeight = 64;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice8* device = nullptr;
    Check(SUCCEEDED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                           &device)),
          "CreateDevice");
    if (!device) {
        Release(direct3d);
        return;
    }

    const D3DPOOL pools[] = {D3DPOOL_DEFAULT, D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM, D3DPOOL_SCRATCH};
    IDirect3DTexture8* textures[4] = {};
    for (int i = 0; i < 4; ++i)
        Check(
            SUCCEEDED(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, pools[i], &textures[i])),
            "CreateTexture");
    IDirect3DTexture8* defaultPool = textures[0];
    IDirect3DTexture8* managed = textures[1];
    IDirect3DTexture8* systemMemory = textures[2];

    BYTE pattern[16 * 16 * 4];
    for (size_t i = 0; i < sizeof pattern; ++i)
        pattern[i] = static_cast<BYTE>(i * 13 + 5);
    D3DLOCKED_RECT locked{};
    if (systemMemory && SUCCEEDED(systemMemory->LockRect(0, &locked, nullptr, 0))) {
        Check(locked.Pitch == 16 * 4, "pitch of a 16-pixel A8R8G8B8 row");
        std::memcpy(locked.pBits, pattern, sizeof pattern);
        Check(SUCCEEDED(systemMemory->UnlockRect(0)), "UnlockRect");
    } else {
        Check(false, "LockRect");
    }

    IDirect3DSurface8* source = nullptr;
    IDirect3DSurface8* managedLevel = nullptr;
    IDirect3DSurface8* defaultLevel = nullptr;
    if (systemMemory && managed && defaultPool) {
        systemMemory->GetSurfaceLevel(0, &source);
        managed->GetSurfaceLevel(0, &managedLevel);
        defaultPool->GetSurfaceLevel(0, &defaultLevel);
    }
    if (source && managedLevel && defaultLevel) {
        Check(SUCCEEDED(device->CopyRects(source, nullptr, 0, managedLevel, nullptr)), "CopyRects");
        if (SUCCEEDED(managedLevel->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            Check(std::memcmp(locked.pBits, pattern, sizeof pattern) == 0,
                  "contents after CopyRects");
            managedLevel->UnlockRect();
        }
        Check(SUCCEEDED(device->UpdateTexture(systemMemory, defaultPool)), "UpdateTexture");
        Check(LevelEquals(device, defaultLevel, pattern, sizeof pattern),
              "contents after UpdateTexture");
    } else {
        Check(false, "GetSurfaceLevel");
    }
    Release(source);
    Release(managedLevel);
    Release(defaultLevel);
    for (IDirect3DTexture8*& texture : textures)
        Release(texture);
    LoadFilterSave(device, bitmap, folder);
    Release(device);
    Release(direct3d);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tx_consumer <24-bit bitmap file> <folder to write in>\n");
        return 2;
    }
    std::printf("tx_consumer: libtx %s, compiled against %s\n", TxGetVersionString(),
                TX_VERSION_STRING);
    if (TxGetVersion() != TX_VERSION) ++failures;
    Run(argv[1], argv[2]);
    OwnWin32Layer(argv[2]);
    const long alive = RuntimeObjectsAlive();
    if (alive != 0) {
        std::fprintf(stderr, "tx_consumer: %ld runtime objects left alive\n", alive);
        ++failures;
    }
    if (failures == 0) std::printf("tx_consumer: ok\n");
    return failures == 0 ? 0 : 1;
}
