// Errors in words: each result code has its name and meaning, and a failing
// call leaves words naming its cause for TxGetLastErrorString, beside the
// unchanged code.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>

#include "../imagefile/dds_builder.h"
#include "../imagefile/dib_builder.h"
#include "../imagefile/tga_builder.h"
#include "errors/failure_words.h"
#include "support/image_encoders.h"
#include "texture/texture_create.h"
#include "tx/texture.h"
#include "texture_test_device.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace texturetest {
namespace {

using dibtest::Bytes;

// Returns the calling thread's last error words as a std::string. Tests read it right after the
// call under test, because a later successful operation empties it (see
// AnOperationForgetsTheWordsOfTheCallsBeforeIt).
std::string Words() {
    return TxGetLastErrorString();
}

// Fixture for the error-word tests: SetUp caches the profile device in device_, and dir_ gives
// each test a temporary folder to name its files under.
class ErrorWordsTest : public ProfileDeviceTest {
protected:
    // Tries to make a texture from `path` and returns the code.
    HRESULT CreateFrom(const std::string& path) {
        // Starts null so that, on failure, Keep receives the same null the creation call left.
        IDirect3DTexture8* texture = nullptr;
        const HRESULT hr = TxCreateTextureFromFile(device_, path.c_str(), &texture);
        // Called whether or not creation succeeded, so a texture from an unexpected success is
        // still handed to the fixture.
        Keep(texture);
        return hr;
    }

    void SetUp() override {
        // The base SetUp runs first; only then does Device() have a device to return.
        ProfileDeviceTest::SetUp();
        device_ = Device();
    }

    // Null until SetUp runs. Most tests use it; TextureCreationNamesWhatItCannotMake also asks
    // Device for each named profile.
    IDirect3DDevice8* device_ = nullptr;
    // Each test's files are built from dir_.File(name), so paths in the expected words are known
    // in advance.
    txtest::TempDir dir_;
};

// A 1x1 bitmap with 16-bit masks; `alpha` joins them in a 56-byte header.
Bytes MaskedBitmap(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    dibtest::Dib dib;
    dib.headerSize = 56;
    dib.bitCount = 16;
    // Compression 3 is BI_BITFIELDS, which makes the reader take the colour layout from the masks.
    dib.compression = 3;
    dib.masks = {red, green, blue, alpha};
    // One 16-bit pixel is 2 bytes, and rows are padded to 4 bytes, so the single row holds 4
    // bytes.
    dib.pixels = {0, 0, 0, 0};
    return dibtest::WithFileHeader(dib.Build());
}

TEST_F(ErrorWordsTest, FilesThatCannotBeReadSayWhy) {
    const std::string text = dir_.File("passwd");
    // Plain text with no image signature, so every reader refuses it.
    ASSERT_TRUE(txtest::WriteFileBytes(text, {'r', 'o', 'o', 't', ':', 'x', ':', '0', '\n'}));
    const std::string empty = dir_.File("empty.bmp");
    ASSERT_TRUE(txtest::WriteFileBytes(empty, {}));
    const std::string folder = dir_.File("folder.bmp");
    // A folder named like a bitmap, so the open fails with "Is a folder" rather than on the
    // extension.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);

    const struct {
        std::string path;
        std::string words;
    } cases[] = {
        {dir_.File("Black.bmp"),
         dir_.File("Black.bmp") + ": cannot open: No such file or directory"},
        {dir_.File("none/Black.bmp"),
         dir_.File("none/Black.bmp") + ": cannot open: No such folder"},
        {folder, folder + ": cannot open: Is a folder"},
        {empty, empty + ": the file is empty"},
        {text, text + ": not an image that any reader accepts"},
    };
    // Five different causes, one unchanged code: only the words tell them apart.
    for (const auto& c : cases) {
        // The code is the one it always was; the words are new.
        EXPECT_EQ(CreateFrom(c.path), TXERR_INVALIDDATA) << c.path;
        EXPECT_EQ(Words(), c.words);
    }
}

TEST_F(ErrorWordsTest, TheBitmapReaderNamesWhatItRefuses) {
    const std::string masks = dir_.File("masks.bmp");
    // The masks 0x7C00, 0x3E0 and 0x1F give 5 bits each to red, green and blue. Alpha 0x8001 takes
    // bit 15 and also bit 0, which blue's 0x1F already holds, so no 16-bit format matches.
    ASSERT_TRUE(txtest::WriteFileBytes(masks, MaskedBitmap(0x7C00, 0x3E0, 0x1F, 0x8001)));
    EXPECT_EQ(CreateFrom(masks), TXERR_INVALIDDATA);
    EXPECT_EQ(Words(), masks + ": BMP: 16-bit masks 0x7C00/0x3E0/0x1F/0x8001 match no format");

    dibtest::Dib planes;
    // Only the planes field is set, so the plane count is the one thing this file gets wrong.
    planes.planes = 3;
    planes.pixels = {1, 2, 3, 0};
    const std::string twoPlanes = dir_.File("planes.bmp");
    ASSERT_TRUE(txtest::WriteFileBytes(twoPlanes, dibtest::WithFileHeader(planes.Build())));
    EXPECT_EQ(CreateFrom(twoPlanes), TXERR_INVALIDDATA);
    EXPECT_EQ(Words(), twoPlanes + ": BMP: 3 planes, not 1");

    // The same bytes in memory: the words have no file name.
    const Bytes bytes = MaskedBitmap(0x7C00, 0x3E0, 0x1F, 0x8001);
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(TxCreateTextureFromFileInMemoryEx(device_, bytes.data(), UINT(bytes.size()),
                                                TX_DEFAULT, TX_DEFAULT, TX_DEFAULT, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, TX_DEFAULT,
                                                TX_DEFAULT, 0, nullptr, nullptr, &texture),
              TXERR_INVALIDDATA);
    EXPECT_EQ(Words(), "BMP: 16-bit masks 0x7C00/0x3E0/0x1F/0x8001 match no format");
}

// Copies only the characters, with no terminating zero, so each PPM case's data ends exactly at
// its last written character.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The DDS, PNG, JPEG, TGA and PPM readers name the format and the cause of
// what they refuse; the code stays TXERR_INVALIDDATA.
TEST_F(ErrorWordsTest, TheReadersNameWhatTheyRefuse) {
    using ddstest::FourCC;
    ddstest::Dds etc2;
    etc2.pixelFormat = ddstest::WithFourCC(FourCC('E', 'T', 'C', '2'));
    etc2.pixels.assign(16, 0);
    ddstest::Dds bc5s;
    // A DX10 FourCC followed by an extended header whose DXGI format 84 the reader names in its
    // refusal.
    bc5s.pixelFormat = ddstest::WithFourCC(FourCC('D', 'X', '1', '0'));
    bc5s.extended = true;
    bc5s.extension.dxgiFormat = 84;
    bc5s.pixels.assign(16, 0);
    ddstest::Dds cut;
    cut.pixelFormat = ddstest::WithMasks(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    // One byte less than a 4 x 4 level at 4 bytes a pixel (64), so the file ends inside level 0.
    cut.pixels.assign(4 * 4 * 4 - 1, 0);
    const Bytes cutFile = cut.Build();
    // The first 100 bytes of a valid file, 28 short of the 128 bytes that the words give as the
    // header size.
    const Bytes cutHeader(cutFile.begin(), cutFile.begin() + 100);

    tgatest::Tga longRun;
    longRun.imageType = 10; // true-colour, run-length
    // A run-length packet whose count goes past the last pixel of the image. The reader refuses it
    // rather than writing beyond the image.
    tgatest::PutRun(longRun.pixels, 2, {1, 2, 3, 4});
    tgatest::Tga grey16;
    grey16.imageType = 3;
    grey16.pixelDepth = 16;
    grey16.pixels.assign(2, 0);
    // Twelve bytes are fewer than the 2 x 2 raw image needs at the builder's default depth, so the
    // file ends inside the pixels.
    tgatest::Tga shortRaw;
    shortRaw.width = 2;
    shortRaw.height = 2;
    shortRaw.pixels.assign(12, 0);

    txtest::JpegSpec cmyk;
    cmyk.inputSpace = JCS_CMYK;
    cmyk.samples = txtest::GradientSamples(cmyk.width, cmyk.height, 4);
    txtest::JpegSpec arithmetic;
    arithmetic.samples = txtest::GradientSamples(arithmetic.width, arithmetic.height, 3);
    // A valid JPEG apart from its arithmetic entropy coding, which the reader refuses.
    arithmetic.arithmetic = true;

    txtest::PngSpec png;
    png.samples = {1, 2, 3};
    const Bytes goodPng = txtest::EncodePng(png);
    Bytes badCrc = goodPng;
    // The 8-byte signature, then IHDR's 4-byte length and 4-byte type, then its 13 data bytes:
    // index 29 is the first CRC byte. XOR with 0xFF changes it, so the stored CRC no longer
    // matches.
    badCrc[8 + 8 + 13] ^= 0xFF; // the IHDR chunk's CRC

    // The PNG cut at 40 bytes keeps the signature and all 25 bytes of IHDR (8 + 13 + 4), ending 7
    // bytes into the next chunk's 8-byte length and type. The frameless JPEG is a start marker
    // followed directly by an end marker.
    const struct {
        const char* name;
        Bytes file;
        const char* words;
    } cases[] = {
        {"DDS FourCC", etc2.Build(), "DDS: FourCC 'ETC2' is not read"},
        {"DDS DXGI format", bc5s.Build(), "DDS: BC5 (signed) (DXGI format 84) is not read"},
        {"DDS pixels", cutFile, "DDS: the file ends inside the pixels of level 0"},
        {"DDS header", cutHeader, "DDS: the file of 100 bytes ends inside the 128-byte header"},
        {"PNG cut", Bytes(goodPng.begin(), goodPng.begin() + 40),
         "PNG: the data end inside a chunk"},
        {"PNG CRC", badCrc, "PNG: IHDR: CRC error"},
        {"JPEG CMYK", txtest::EncodeJpeg(cmyk), "JPEG: CMYK images are not read"},
        {"JPEG arithmetic", txtest::EncodeJpeg(arithmetic), "JPEG: arithmetic coding is not read"},
        {"JPEG without a frame",
         {0xFF, 0xD8, 0xFF, 0xD9},
         "JPEG: JPEG datastream contains no image"},
        {"TGA run", longRun.Build(), "TGA: run-length packet runs past the last pixel"},
        {"TGA depth", grey16.Build(), "TGA: grey images of 16 bits per pixel are not read"},
        {"TGA pixels", shortRaw.Build(), "TGA: the file ends inside the pixels"},
        {"PGM", Text("P5\n1 1\n255\n\x7F"), "PPM: P5 files (greymaps) are not read"},
        {"PPM wide samples", Text("P6\n1 1\n65535\n\x01\x02\x03\x04\x05\x06"),
         "PPM: binary samples of two bytes (maximum value 65535) are not read"},
        {"PPM pixels", Text("P3\n2 1\n255\n1 2 3 4"),
         "PPM: pixel 2 of 2 is missing or not a number"},
        {"PPM width", Text("P6\n0 1 255\n"), "PPM: a width of 0 is not read"},
    };
    // Among the PPM cases, "1 2 3 4" gives the second of two pixels only one sample, and "0 1 255"
    // declares a width of 0.
    for (const auto& c : cases) {
        // Guards against a builder or encoder that produced nothing, which would otherwise pass as
        // a reader refusal.
        ASSERT_FALSE(c.file.empty()) << c.name;
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(TxCreateTextureFromFileInMemoryEx(device_, c.file.data(), UINT(c.file.size()),
                                                    TX_DEFAULT, TX_DEFAULT, TX_DEFAULT, 0,
                                                    D3DFMT_UNKNOWN, D3DPOOL_MANAGED, TX_DEFAULT,
                                                    TX_DEFAULT, 0, nullptr, nullptr, &texture),
                  TXERR_INVALIDDATA)
            << c.name;
        // Passed to Keep even though the call is expected to fail and leave it null.
        Keep(texture);
        EXPECT_EQ(Words(), c.words) << c.name;
    }
}

TEST_F(ErrorWordsTest, ThePixelLimitAndTheDeviceLimitAreNamed) {
    dibtest::Dib dib;
    dib.width = 8;
    dib.height = 8;
    // Eight rows of 24 bytes, 3 bytes per pixel, already a multiple of 4 so no padding is needed.
    dib.pixels.assign(8 * 24, 0);
    const std::string path = dir_.File("eight.bmp");
    ASSERT_TRUE(txtest::WriteFileBytes(path, dibtest::WithFileHeader(dib.Build())));
    // Saved so the global limit can be restored at the end; otherwise later tests would inherit
    // the lowered value.
    const UINT64 limit = TxGetMaxImagePixels();
    // 63 is one below 8 x 8 = 64, so the image exceeds the limit by a single pixel.
    ASSERT_EQ(TxSetMaxImagePixels(63), S_OK);
    EXPECT_EQ(CreateFrom(path), TXERR_INVALIDDATA);
    EXPECT_EQ(Words(), path + ": image of 8 x 8 x 1 pixels exceeds the limit of 63 pixels "
                              "(TxSetMaxImagePixels)");
    ASSERT_EQ(TxSetMaxImagePixels(limit), S_OK);
    // Zero is refused with D3DERR_INVALIDCALL, not TXERR_INVALIDDATA, and the limit restored just
    // before is left in place.
    EXPECT_EQ(TxSetMaxImagePixels(0), D3DERR_INVALIDCALL);
    EXPECT_NE(Words().find("refuse every image"), std::string::npos) << Words();

    IDirect3DTexture8* texture = nullptr;
    // 9000 passes the runtime's 16384 but fails the device's 8192, while 70000 fails the runtime
    // check. The two sets of words show which check refused each size.
    EXPECT_EQ(device_->CreateTexture(9000, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Words(), "CreateTexture: 9000x64 exceeds the largest texture 8192x8192");
    EXPECT_EQ(device_->CreateTexture(70000, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Words(), "CreateTexture: 70000x64x1 exceeds the runtime's limit 16384");
}

TEST_F(ErrorWordsTest, SavingSaysWhyTheFileCannotBeWritten) {
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, &surface), D3D_OK);
    Keep(surface);
    const std::string folder = dir_.File("shots");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The path names an existing folder, so the file cannot be written.
    EXPECT_EQ(TxSaveSurfaceToFile(folder.c_str(), TX_IFF_BMP, surface, nullptr, nullptr),
              TXERR_INVALIDDATA);
    EXPECT_EQ(Words(), folder + ": Is a folder");

    // The parent folder does not exist. The expected words show that creation of the temporary
    // file fails under the requested name.
    const std::string missing = dir_.File("none/0.bmp");
    EXPECT_EQ(TxSaveSurfaceToFile(missing.c_str(), TX_IFF_BMP, surface, nullptr, nullptr),
              TXERR_INVALIDDATA);
    // The words name the file asked for, not the temporary one written first.
    EXPECT_EQ(Words(), missing + ": cannot create: No such folder") << Words();

    // PNG is a valid file-format choice that has no writer; the words list the formats that do.
    EXPECT_EQ(
        TxSaveSurfaceToFile(dir_.File("a.png").c_str(), TX_IFF_PNG, surface, nullptr, nullptr),
        TXERR_INVALIDDATA);
    EXPECT_EQ(Words(), "no writer for PNG files (BMP, DIB and DDS are written)");

    // Left equals right, so the width is 0 even though the height is 2, and the rectangle holds no
    // pixels.
    const RECT empty = {2, 2, 2, 4};
    EXPECT_EQ(TxSaveSurfaceToFile(dir_.File("b.bmp").c_str(), TX_IFF_BMP, surface, nullptr, &empty),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Words(), "the rectangle (2, 2)-(2, 4) holds no pixels");
}

// Refusals deep in loading and filtering, which once came without words:
// a filter word that names no filter, a rectangle outside the surface, a
// format without codec, a source level beyond the chain.
TEST_F(ErrorWordsTest, LoadingAndFilteringNameWhatTheyRefuse) {
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, &surface), D3D_OK);
    Keep(surface);
    // Sixteen zero pixels, a 4 x 4 image; the pitch of 16 passed below is 4 pixels at 4 bytes
    // each.
    const DWORD pixels[16] = {};
    const RECT source = {0, 0, 4, 4};
    // Right edge 9 against a surface 4 wide.
    const RECT outside = {0, 0, 9, 4};
    // A format value that the library has no pixel codec for.
    const auto unknown = static_cast<D3DFORMAT>(0x44434241);
    struct Case {
        const RECT* destRect;
        D3DFORMAT format;
        DWORD filter;
        HRESULT result;
        const char* words;
    };
    // Each case changes one argument of an otherwise valid call. Filter word 0 fails while
    // TX_FILTER_NONE in the others does not, so the two differ. Only the codec case returns
    // E_FAIL.
    const Case cases[] = {
        {nullptr, D3DFMT_A8R8G8B8, 0, D3DERR_INVALIDCALL, "the filter word 0x0 names no filter"},
        {&outside, D3DFMT_A8R8G8B8, TX_FILTER_NONE, D3DERR_INVALIDCALL,
         "the rectangle (0, 0)-(9, 4) is not within the 4x4 surface"},
        {nullptr, unknown, TX_FILTER_NONE, E_FAIL,
         "no pixel codec for the source format 0x44434241"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(TxLoadSurfaceFromMemory(surface, nullptr, c.destRect, pixels, c.format, 16,
                                          nullptr, &source, c.filter, 0),
                  c.result);
        EXPECT_EQ(Words(), c.words);
    }

    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    Keep(texture);
    // The texture was made with 1 level, so source level 5 is outside the chain.
    EXPECT_EQ(TxFilterTexture(texture, nullptr, 5, TX_FILTER_BOX), D3DERR_INVALIDCALL);
    EXPECT_EQ(Words(), "source level 5 is beyond the texture's 1 levels");
}

// Refusals of texture creation that once came without words: a format that
// no device format can stand for with the usage asked (render targets of a
// signed format, on every profile), a cube asked of an image of one face,
// and video pixels whose rows end before the last pair.
TEST_F(ErrorWordsTest, TextureCreationNamesWhatItCannotMake) {
    // Profiles are numbered from 0 until AdapterProfileName returns null.
    for (unsigned i = 0; txplatform::AdapterProfileName(i); ++i) {
        const std::string profile = txplatform::AdapterProfileName(i);
        SCOPED_TRACE(profile);
        IDirect3DDevice8* device = Device(profile.c_str());
        ASSERT_NE(device, nullptr);
        D3DFORMAT format = D3DFMT_X8L8V8U8;
        // The format is passed by pointer. The call is expected to fail with D3DERR_NOTAVAILABLE,
        // and the words give its value as 0x3E with usage 0x1.
        EXPECT_EQ(TxCheckResourceRequirements(D3DUSAGE_RENDERTARGET, device, nullptr, nullptr,
                                              nullptr, nullptr, &format, D3DPOOL_DEFAULT,
                                              D3DRTYPE_TEXTURE),
                  D3DERR_NOTAVAILABLE);
        EXPECT_EQ(Words(), "the device has no texture format for format 0x3E with usage 0x1");
    }

    dibtest::Dib dib;
    dib.width = 4;
    dib.height = 4;
    dib.pixels.assign(4 * 12, 0x40);
    const Bytes bitmap = dibtest::WithFileHeader(dib.Build());
    IDirect3DTexture8* texture = nullptr;
    // Creation from a file reaches the same refusal and produces the same words as the direct
    // check above.
    EXPECT_EQ(TxCreateTextureFromFileInMemoryEx(device_, bitmap.data(), UINT(bitmap.size()), 4, 4,
                                                1, D3DUSAGE_RENDERTARGET, D3DFMT_X8L8V8U8,
                                                D3DPOOL_DEFAULT, TX_DEFAULT, TX_DEFAULT, 0, nullptr,
                                                nullptr, &texture),
              D3DERR_NOTAVAILABLE);
    Keep(texture);
    EXPECT_EQ(Words(), "the device has no texture format for format 0x3E with usage 0x1");

    // Clears the words of the previous call, so the words read next come only from
    // CreateResourceFromMemory, which is called directly here rather than through a public entry
    // point.
    txplatform::ClearFailure();
    IDirect3DBaseTexture8* cube = nullptr;
    ResourceRequest cubeRequest;
    cubeRequest.resourceType = D3DRTYPE_CUBETEXTURE;
    EXPECT_EQ(CreateResourceFromMemory(device_, bitmap.data(), UINT(bitmap.size()), cubeRequest,
                                       nullptr, &cube),
              E_FAIL);
    Keep(cube);
    // The bitmap holds one face, and a cube texture needs six.
    EXPECT_EQ(Words(), "a cube texture needs an image of six faces; this one has 1");

    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(3, 1, D3DFMT_X8R8G8B8, &surface), D3D_OK);
    Keep(surface);
    // YUY2 stores two pixels in 4 bytes. A row of 3 pixels at pitch 6 holds the pair of pixels 1
    // and 2 plus 2 bytes, so it ends inside the pair of pixels 2 and 3.
    const BYTE yuy2[8] = {};
    const RECT three = {0, 0, 3, 1};
    EXPECT_EQ(TxLoadSurfaceFromMemory(surface, nullptr, nullptr, yuy2, D3DFMT_YUY2, 6, nullptr,
                                      &three, TX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Words(),
              "rows of 6 bytes end inside the pair of pixels 2 and 3 of format 0x32595559");
}

TEST_F(ErrorWordsTest, AnOperationForgetsTheWordsOfTheCallsBeforeIt) {
    EXPECT_EQ(CreateFrom(dir_.File("missing.bmp")), TXERR_INVALIDDATA);
    // The failed open leaves words behind. The successful save below must empty them.
    EXPECT_FALSE(Words().empty());
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, &surface), D3D_OK);
    Keep(surface);
    EXPECT_EQ(
        TxSaveSurfaceToFile(dir_.File("fine.bmp").c_str(), TX_IFF_BMP, surface, nullptr, nullptr),
        D3D_OK);
    // Success leaves an empty string, not the words of the earlier failure.
    EXPECT_EQ(Words(), "");
}

TEST_F(ErrorWordsTest, WordsBelongToTheThreadThatFailed) {
    EXPECT_EQ(CreateFrom(dir_.File("mine.bmp")), TXERR_INVALIDDATA);
    const std::string mine = Words();
    std::string theirs = "unset";
    // Captures theirs by reference. The join below finishes the write before it is read.
    std::thread other([&] { theirs = TxGetLastErrorString(); });
    other.join();
    // A fresh thread sees no words, even though this thread's last call failed.
    EXPECT_EQ(theirs, "");
    EXPECT_EQ(Words(), mine);
}

TEST_F(ErrorWordsTest, AFailureThatTheCallerExpectsLeavesNoWords) {
    EXPECT_EQ(CreateFrom(dir_.File("before.bmp")), TXERR_INVALIDDATA);
    const std::string before = Words();
    // Muting surrounds only the failure the caller expects. It is switched off again right after,
    // so later calls record their words as usual.
    TxDebugMute(TRUE);
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(70000, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    TxDebugMute(FALSE);
    // The expected failure left the earlier words as they were, neither replacing nor clearing
    // them.
    EXPECT_EQ(Words(), before);
}

TEST(ErrorStringTest, EveryCodeOfTheLibraryHasItsNameAndMeaning) {
    const struct {
        HRESULT code;
        const char* name;
    } codes[] = {
        {S_OK, "S_OK"},
        {E_FAIL, "E_FAIL"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {TXERR_INVALIDDATA, "TXERR_INVALIDDATA"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
    };
    for (const auto& c : codes) {
        const std::string words = TxGetErrorString(c.code);
        // rfind at position 0 checks that the words begin with the name followed by ": ".
        EXPECT_EQ(words.rfind(std::string(c.name) + ": ", 0), 0u) << words;
        // Beyond the name, the words hold ": " and at least 7 more characters, so each code has a
        // meaning as well as its name.
        EXPECT_GT(words.size(), std::string(c.name).size() + 8) << words;
    }
    // A code outside the table is shown as "unknown result" followed by its value in hexadecimal.
    EXPECT_EQ(std::string(TxGetErrorString(static_cast<HRESULT>(0x80001234u))),
              "unknown result 0x80001234");
}

} // namespace
} // namespace texturetest
