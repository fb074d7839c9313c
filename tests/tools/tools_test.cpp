// txconv and txinfo end to end, as whole processes: what they write is read
// back by txinfo and by the library, and compared with what the library's
// own operations make from the same files.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <tx.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "imagefile/dib_builder.h"
#include "support/image_encoders.h"
#include "support/test_device.h"
#include "support/test_support.h"
#include "texture/com_ref.h"
#include "texture/texture_create.h"
#include "tools/tool_runner.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace txtest {
namespace {

// An RGB PNG: a gradient, or one colour (0xRRGGBB) everywhere.
void WritePng(const std::string& path, uint32_t width, uint32_t height, int64_t color = -1) {
    // The spec holds three samples per pixel, red, green and blue in that order, with the gradient
    // or the one colour widened to 16-bit sample values.
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    // The gradient is made even when a colour is given, because its length (width × height × 3) is
    // what sizes the sample list in both cases.
    const Bytes samples = GradientSamples(width, height, 3);
    // For a colour, i % 3 picks the channel: 0 shifts by 16 (red), 1 by 8 (green), 2 by 0 (blue).
    // With 0x336699, samples 0, 1 and 2 become 0x33, 0x66 and 0x99, and the pattern repeats for
    // every pixel.
    for (size_t i = 0; i < samples.size(); ++i)
        spec.samples.push_back(
            color < 0 ? samples[i] : uint16_t((uint64_t(color) >> (16 - 8 * (i % 3))) & 0xFF));
    // An ASSERT inside a void helper returns only from the helper. The calling test goes on and
    // fails later, when it reads the missing file.
    ASSERT_TRUE(WriteFileBytes(path, EncodePng(spec)));
}

// Runs txinfo --json once for all the files; entry i of the array describes files[i]. Tests that
// expect txinfo to exit with 1 call RunTool directly instead.
json Info(const std::vector<std::string>& files) {
    // The files follow "--json", so each path reaches txinfo as an argument of its own, spaces
    // included.
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), files.begin(), files.end());
    const ToolRun run = RunTool("txinfo", args);
    // A non-zero status is recorded but does not stop the test; the output is still parsed so the
    // caller's checks report what txinfo said.
    EXPECT_EQ(run.status, 0) << run.err;
    // With exceptions off, output that is not JSON parses to a discarded value instead of
    // throwing. Callers then see is_array() false or get null fields.
    return json::parse(run.out, nullptr, false);
}

// The largest difference of red, green or blue between two lists of
// A8R8G8B8 pixels; 256 when they differ in length.
int MaxColorDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // Both lists empty also gives 256. TopPixels returns an empty list when loading fails, so a
    // failed read counts as the largest difference and never passes a tolerance.
    if (a.size() != b.size() || a.empty()) return 256;
    int largest = 0;
    // Shifts 0, 8 and 16 take blue, green and red; the alpha byte is never compared. For
    // 0xFF102030 against 0xFF112032 the differences are 2, 0 and 1, so the result is 2.
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            largest =
                std::max(largest, std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)));
    return largest;
}

// A short name for reading a whole file, used for byte-for-byte comparisons of outputs. Load
// treats an empty result as a failed read.
std::vector<uint8_t> Bytes(const std::string& path) {
    return ReadFileBytes(path);
}

// Each test gets its own temporary folder and its own test device. Every output path is built with
// File, so tests never share files.
class ToolsTest : public LiveObjectTest {
protected:
    void SetUp() override {
        LiveObjectTest::SetUp();
        // Without a temporary folder every File() path would be wrong, so the test stops here.
        ASSERT_FALSE(dir_.path().empty());
    }
    // File("") gives the folder itself; the build-recipe tests use it as the working folder of the
    // shell.
    std::string File(const std::string& name) const { return dir_.File(name); }

    // The whole texture that the library makes of a file in memory (the
    // type the file describes), for comparing levels.
    ComRef<IDirect3DBaseTexture8> Load(const std::string& path, D3DFORMAT format,
                                       UINT levels = TX_DEFAULT) {
        // The file is read into memory and given to the library's resource creation. The texture
        // type (plain, cube or volume) therefore comes from the file and not from the caller.
        const std::vector<uint8_t> data = Bytes(path);
        ComRef<IDirect3DBaseTexture8> texture;
        EXPECT_FALSE(data.empty()) << path;
        // An empty ComRef goes back to the caller, so ASSERT_TRUE(written) stops the test instead
        // of dereferencing null.
        if (data.empty()) return texture;
        ResourceRequest request;
        // TX_DEFAULT levels takes as many levels as the file holds. A format of D3DFMT_UNKNOWN
        // keeps the file's own format, so DXT blocks come back exactly as stored.
        request.mipLevels = levels;
        request.format = format;
        // A scratch pool can be locked and read on the CPU. With no filter, loading changes no
        // pixels, so the bytes compared are the bytes in the file.
        request.pool = D3DPOOL_SCRATCH;
        request.filter = TX_FILTER_NONE;
        const HRESULT hr = CreateResourceFromMemory(device_.device, data.data(),
                                                    UINT(data.size()), request, nullptr,
                                                    texture.Receive());
        EXPECT_EQ(hr, S_OK) << path << ": " << TxGetLastErrorString();
        return texture;
    }

    // The A8R8G8B8 pixels of level 0 of a file, as the library reads them.
    std::vector<uint32_t> TopPixels(const std::string& path, UINT* width = nullptr,
                                    UINT* height = nullptr) {
        ComRef<IDirect3DTexture8> texture;
        // Width and height TX_DEFAULT keep the file's size, and 1 means one level. A8R8G8B8 puts
        // every source, whatever its format, into one layout for comparison. Colour key 0 keys
        // nothing out.
        const HRESULT hr = TxCreateTextureFromFileEx(
            device_.device, path.c_str(), TX_DEFAULT, TX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8,
            D3DPOOL_SCRATCH, TX_FILTER_NONE, TX_DEFAULT, 0, nullptr, nullptr, texture.Receive());
        EXPECT_EQ(hr, S_OK) << path << ": " << TxGetLastErrorString();
        // An empty list on failure; MaxColorDifference turns it into 256, and an EXPECT_EQ against
        // real pixels fails.
        if (FAILED(hr)) return {};
        ComRef<IDirect3DSurface8> surface;
        texture->GetSurfaceLevel(0, surface.Receive());
        return SurfacePixels(surface.get(), width, height);
    }

    // Packs a 32-bit surface's rows tightly, dropping the lock's row padding, and can report its
    // size. It is used only on A8R8G8B8 surfaces.
    static std::vector<uint32_t> SurfacePixels(IDirect3DSurface8* surface, UINT* width = nullptr,
                                               UINT* height = nullptr) {
        D3DSURFACE_DESC desc = {};
        surface->GetDesc(&desc);
        std::vector<uint8_t> bytes = LevelBytes(surface);
        std::vector<uint32_t> pixels(size_t(desc.Width) * desc.Height);
        // LevelBytes copies Pitch × Height bytes for such a surface, so this division recovers the
        // lock's pitch. For example, 1600 bytes over 8 rows gives a pitch of 200.
        const size_t pitch = bytes.size() / desc.Height;
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[size_t(y) * desc.Width], &bytes[y * pitch], desc.Width * 4u);
        if (width) *width = desc.Width;
        if (height) *height = desc.Height;
        return pixels;
    }

    // The bytes of a surface as locked, row by row at the lock's pitch.
    static std::vector<uint8_t> LevelBytes(IDirect3DSurface8* surface) {
        D3DSURFACE_DESC desc = {};
        surface->GetDesc(&desc);
        D3DLOCKED_RECT locked = {};
        // A surface that cannot be locked gives an empty vector.
        if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return {};
        // DXT1 to DXT5 are stored in 4 × 4 blocks, and a locked pitch of such a format spans one
        // row of blocks rather than one row of pixels.
        const bool blocks = desc.Format >= D3DFMT_DXT1 && desc.Format <= D3DFMT_DXT5;
        // Block rows round up: 48 rows give 12 block rows, and a 3-row level still takes one block
        // row.
        const UINT rows = blocks ? (desc.Height + 3) / 4 : desc.Height;
        const auto* bits = static_cast<const uint8_t*>(locked.pBits);
        // The copy takes Pitch × rows bytes, so two surfaces compare equal only when their pitches
        // and any row padding match as well.
        std::vector<uint8_t> bytes(bits, bits + size_t(locked.Pitch) * rows);
        surface->UnlockRect();
        return bytes;
    }

    // dir_ is declared before device_, so the folder exists before the device and outlives it.
    TempDir dir_;
    TestDevice device_;
};

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

// PNG to DXT1 with the full chain: txinfo describes it, and every level holds
// the blocks that the library's own creation gives the PNG.
TEST_F(ToolsTest, PngToDxt1KeepsTheLibrarysLevels) {
    // 64 × 48 with no --mips gives a full chain down to 1 × 1: the larger side 64 halves six
    // times, giving 7 levels.
    WritePng(File("picture.png"), 64, 48);
    const ToolRun run =
        RunTool("txconv", {"-f", "DXT1", "-o", File("picture.dds"), File("picture.png")});
    ASSERT_EQ(run.status, 0) << run.err;

    const json info = Info({File("picture.dds")});
    ASSERT_TRUE(info.is_array()) << "not JSON";
    EXPECT_EQ(info[0]["fileFormat"], "DDS");
    EXPECT_EQ(info[0]["format"], "DXT1");
    EXPECT_EQ(info[0]["width"], 64);
    EXPECT_EQ(info[0]["height"], 48);
    EXPECT_EQ(info[0]["levels"], 7);
    // 64x48, 32x24, 16x12, 8x6 in 4 x 4 blocks of 8 bytes; 4x3, 2x1 and 1x1
    // one block each.
    EXPECT_EQ(info[0]["pixelBytes"], 8 * (16 * 12 + 8 * 6 + 4 * 3 + 2 * 2 + 1 + 1 + 1));
    EXPECT_EQ(info[0]["ddsHeader"]["mipMapCount"], 7);
    // The words of the fourCC field keep the quotes of a four-character code, hence the escaped
    // quotes.
    EXPECT_EQ(info[0]["ddsHeader"]["pixelFormat.fourCC"]["words"], "\"DXT1\"");

    // The reference is what the library itself makes from the PNG with defaults: all levels (0),
    // the managed pool and default filters. txconv with only -f DXT1 must write the same blocks.
    ComRef<IDirect3DTexture8> expected;
    ASSERT_EQ(TxCreateTextureFromFileEx(device_.device, File("picture.png").c_str(), TX_DEFAULT,
                                        TX_DEFAULT, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, TX_DEFAULT,
                                        TX_DEFAULT, 0, nullptr, nullptr, expected.Receive()),
              S_OK);
    // D3DFMT_UNKNOWN keeps the DDS file's DXT1 data undecoded, so the comparison is block bytes
    // against block bytes.
    ComRef<IDirect3DBaseTexture8> written = Load(File("picture.dds"), D3DFMT_UNKNOWN);
    ASSERT_TRUE(written);
    // The type is checked before the static_cast to a plain texture; a cube or volume here would
    // make the cast invalid.
    ASSERT_EQ(written->GetType(), D3DRTYPE_TEXTURE);
    auto* texture = static_cast<IDirect3DTexture8*>(written.get());
    ASSERT_EQ(texture->GetLevelCount(), expected->GetLevelCount());
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        ComRef<IDirect3DSurface8> a, b;
        expected->GetSurfaceLevel(level, a.Receive());
        texture->GetSurfaceLevel(level, b.Receive());
        // Level bytes are compared whole, so one differing block on any level fails and names that
        // level.
        EXPECT_EQ(LevelBytes(a.get()), LevelBytes(b.get())) << "level " << level;
    }
}

// Resizing, filters, mirror and dither flags and the colour key reach the
// library as the words the options name: the output equals the library's
// creation with those arguments.
TEST_F(ToolsTest, OptionsBecomeTheLibrarysArguments) {
    WritePng(File("in.png"), 40, 30);
    // Each field is one argument of TxCreateTextureFromFileEx in order (width, height, levels,
    // filter, mip filter, colour key), so a case states the call the options must amount to.
    struct Case {
        std::vector<std::string> args;
        UINT width, height, levels;
        DWORD filter, mipFilter;
        D3DCOLOR key;
    };
    // In order, the cases cover a point resize to 32 × 16 with a full chain, 20 × 20 with combined
    // box, mirror and dither words and 3 levels, a single level with a colour key, and capitalised
    // filter words, which must parse like lower case.
    const Case cases[] = {
        {{"--resize", "32x16", "--filter", "point"}, 32, 16, 0, TX_FILTER_POINT, TX_DEFAULT, 0},
        {{"--resize", "20x20", "--filter", "box+mirror-u+dither", "--mips", "3", "--mip-filter",
          "linear"},
         20,
         20,
         3,
         TX_FILTER_BOX | TX_FILTER_MIRROR_U | TX_FILTER_DITHER,
         TX_FILTER_LINEAR,
         0},
        {{"--mips", "none", "--color-key", "0xFF000000"},
         TX_DEFAULT,
         TX_DEFAULT,
         1,
         TX_DEFAULT,
         TX_DEFAULT,
         0xFF000000},
        {{"--filter", "TRIANGLE+MIRROR", "--mip-filter", "point"},
         TX_DEFAULT,
         TX_DEFAULT,
         0,
         TX_FILTER_TRIANGLE | TX_FILTER_MIRROR,
         TX_FILTER_POINT,
         0},
    };
    for (const Case& c : cases) {
        // --force is needed because every case writes the same out.dds, and txconv will not
        // replace an existing output without it.
        std::vector<std::string> args = {"--force", "-f", "A8R8G8B8", "-o", File("out.dds")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(File("in.png"));
        const ToolRun run = RunTool("txconv", args);
        ASSERT_EQ(run.status, 0) << run.err;

        ComRef<IDirect3DTexture8> expected;
        // Zero levels in a case means a full chain, TX_DEFAULT sizes keep 40 × 30, and TX_DEFAULT
        // filters leave the choice to the library, matching an option that was not given.
        ASSERT_EQ(TxCreateTextureFromFileEx(device_.device, File("in.png").c_str(), c.width,
                                            c.height, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            c.filter, c.mipFilter, c.key, nullptr, nullptr,
                                            expected.Receive()),
                  S_OK);
        // c.args[1] labels the case in messages: the size, filter word or "none" that follows its
        // first option.
        EXPECT_EQ(Info({File("out.dds")})[0]["levels"], expected->GetLevelCount()) << c.args[1];
        ComRef<IDirect3DBaseTexture8> written =
            Load(File("out.dds"), D3DFMT_UNKNOWN, expected->GetLevelCount());
        ASSERT_TRUE(written);
        auto* texture = static_cast<IDirect3DTexture8*>(written.get());
        ASSERT_EQ(texture->GetLevelCount(), expected->GetLevelCount()) << c.args[1];
        for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
            ComRef<IDirect3DSurface8> a, b;
            expected->GetSurfaceLevel(level, a.Receive());
            texture->GetSurfaceLevel(level, b.Receive());
            EXPECT_EQ(LevelBytes(a.get()), LevelBytes(b.get())) << c.args[1] << " level " << level;
        }
    }
}

TEST_F(ToolsTest, Pow2RoundsUpAsAPowerOfTwoDevice) {
    // 100 × 60 rounds up side by side to 128 × 64; the side of 128 gives 8 levels. An RGB PNG
    // without -f becomes X8R8G8B8.
    WritePng(File("odd.png"), 100, 60);
    const ToolRun run = RunTool("txconv", {"--pow2", "-o", File("odd.dds"), File("odd.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    const json info = Info({File("odd.dds")});
    EXPECT_EQ(info[0]["width"], 128);
    EXPECT_EQ(info[0]["height"], 64);
    EXPECT_EQ(info[0]["levels"], 8);
    EXPECT_EQ(info[0]["format"], "X8R8G8B8");
}

// A file of every reader of the corpus into DDS and into BMP: the sizes stay,
// and the bitmap holds the colours the library reads from the source (the
// sources have 8-bit channels or fewer, which a bitmap keeps; a bitmap holds
// no alpha).
TEST_F(ToolsTest, EveryReadersCorpusFileToDdsAndBmp) {
    // With no corpus at all the test is skipped; a single listed file that is missing is reported
    // and the others still run.
    if (CorpusDir().empty()) GTEST_SKIP() << "corpus absent";
    const char* const files[] = {
        "bmp/g/rgb24.bmp",
        "bmp/g/pal8.bmp",
        "png/pngsuite/basn6a08.png",
        "jpeg/pillow/hopper.jpg",
        "tga/truevision/CTC32.TGA",
        "tga/pillow/common/200x32_p_tl_rle.tga",
        "ppm/pillow/hopper_8bit.ppm",
        "dds/gli/kueken7_rgba_dxt5_unorm.dds",
    };
    for (const char* relative : files) {
        const std::string source = CorpusPath(relative);
        if (source.empty()) {
            ADD_FAILURE() << "corpus file missing: " << relative;
            continue;
        }
        // Outputs are named by stem in one folder. Without --force a repeated stem would fail the
        // status check below, so the listed stems must stay distinct.
        const std::string stem = fs::path(relative).stem().string();
        // The DDS output is named with -o; the BMP output goes through --outdir with -t bmp, so
        // txconv derives the name <stem>.bmp itself.
        const ToolRun dds = RunTool("txconv", {"-o", File(stem + ".dds"), source});
        ASSERT_EQ(dds.status, 0) << relative << ": " << dds.err;
        const ToolRun bmp = RunTool("txconv", {"-t", "bmp", "--outdir", dir_.path(), source});
        ASSERT_EQ(bmp.status, 0) << relative << ": " << bmp.err;

        // One txinfo call: index 0 is the source, 1 the DDS and 2 the bitmap, so the loop below
        // checks that both outputs kept the source's size.
        const json info = Info({source, File(stem + ".dds"), File(stem + ".bmp")});
        ASSERT_TRUE(info.is_array());
        for (int i : {1, 2}) {
            EXPECT_EQ(info[i]["width"], info[0]["width"]) << relative;
            EXPECT_EQ(info[i]["height"], info[0]["height"]) << relative;
        }
        EXPECT_EQ(info[2]["fileFormat"], "BMP");
        // DXT colours between the block's end points are no whole 8-bit
        // values: the two ways round may differ by one level.
        const int tolerance = info[0]["format"].get<std::string>().rfind("DXT", 0) == 0 ? 1 : 0;
        // Both sides are read by the library as A8R8G8B8, and MaxColorDifference ignores alpha,
        // which the bitmap does not hold.
        EXPECT_LE(MaxColorDifference(TopPixels(File(stem + ".bmp")), TopPixels(source)), tolerance)
            << relative;
    }
}

// A packed DIB written by txconv is read back by the DIB reader.
TEST_F(ToolsTest, DibRoundTrip) {
    // Odd sizes, 9 × 7, so the rows of the DIB are not a whole number of 4-byte groups.
    WritePng(File("in.png"), 9, 7);
    // The .dib extension of the output selects the packed DIB writer.
    ASSERT_EQ(RunTool("txconv", {"-o", File("in.dib"), File("in.png")}).status, 0);
    const ToolRun back = RunTool("txconv", {"-t", "bmp", "-o", File("back.bmp"), File("in.dib")});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(Info({File("in.dib")})[0]["fileFormat"], "DIB");
    // Exact equality of whole pixels, alpha included: PNG, DIB and BMP all hold this RGB image
    // without loss.
    EXPECT_EQ(TopPixels(File("back.bmp")), TopPixels(File("in.png")));
}

TEST_F(ToolsTest, CubeFromSixFiles) {
    // One solid colour per face, so any face written in the wrong place shows as a wrong colour.
    const uint32_t colors[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    std::vector<std::string> args = {"--cube", "-f", "A8R8G8B8",     "--mips",
                                     "2",      "-o", File("sky.dds")};
    for (int f = 0; f < 6; ++f) {
        // The files are given in face order; file f must become cube face f.
        WritePng(File("face" + std::to_string(f) + ".png"), 8, 8, colors[f]);
        args.push_back(File("face" + std::to_string(f) + ".png"));
    }
    const ToolRun run = RunTool("txconv", args);
    ASSERT_EQ(run.status, 0) << run.err;
    const json info = Info({File("sky.dds")});
    EXPECT_EQ(info[0]["type"], "cube texture");
    EXPECT_EQ(info[0]["faces"], 6);
    EXPECT_EQ(info[0]["levels"], 2);

    ComRef<IDirect3DBaseTexture8> written = Load(File("sky.dds"), D3DFMT_UNKNOWN);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->GetType(), D3DRTYPE_CUBETEXTURE);
    auto* cube = static_cast<IDirect3DCubeTexture8*>(written.get());
    for (int f = 0; f < 6; ++f) {
        for (UINT level = 0; level < 2; ++level) {
            ComRef<IDirect3DSurface8> face;
            // Face index f maps onto D3DCUBEMAP_FACES in its own order, positive X first, so the
            // order of the command line is the order of the faces.
            cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(f), level, face.Receive());
            // Level 1 (4 × 4) must hold the same colour, since reducing a solid colour leaves it
            // unchanged. Alpha is 0xFF because the RGB source becomes opaque A8R8G8B8.
            for (uint32_t pixel : SurfacePixels(face.get()))
                ASSERT_EQ(pixel, 0xFF000000u | colors[f]) << "face " << f << " level " << level;
        }
    }
}

TEST_F(ToolsTest, VolumeFromSlices) {
    // Three solid colours, one per slice, so the depth order of the files can be checked.
    const uint32_t colors[3] = {0x102030, 0x405060, 0x708090};
    std::vector<std::string> args = {"--volume", "-f", "A8R8G8B8",       "--mips",
                                     "none",     "-o", File("stack.dds")};
    for (int z = 0; z < 3; ++z) {
        WritePng(File("slice" + std::to_string(z) + ".png"), 4, 2, colors[z]);
        args.push_back(File("slice" + std::to_string(z) + ".png"));
    }
    const ToolRun run = RunTool("txconv", args);
    ASSERT_EQ(run.status, 0) << run.err;
    const json info = Info({File("stack.dds")});
    EXPECT_EQ(info[0]["type"], "volume texture");
    EXPECT_EQ(info[0]["depth"], 3);

    ComRef<IDirect3DBaseTexture8> written = Load(File("stack.dds"), D3DFMT_UNKNOWN);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->GetType(), D3DRTYPE_VOLUMETEXTURE);
    ComRef<IDirect3DVolume8> volume;
    static_cast<IDirect3DVolumeTexture8*>(written.get())->GetVolumeLevel(0, volume.Receive());
    D3DLOCKED_BOX box = {};
    // Level 0 is locked whole; --mips none means it is the only level.
    ASSERT_EQ(volume->LockBox(&box, nullptr, D3DLOCK_READONLY), S_OK);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                uint32_t pixel;
                // The pixel's offset is slice, row and column at the lock's own pitches. For z 2,
                // y 1, x 3 that is 2 × SlicePitch + RowPitch + 12.
                std::memcpy(&pixel,
                            static_cast<const uint8_t*>(box.pBits) + z * box.SlicePitch +
                                y * box.RowPitch + x * 4,
                            4);
                EXPECT_EQ(pixel, 0xFF000000u | colors[z]) << z << "," << y << "," << x;
            }
    volume->UnlockBox();
}

// ---------------------------------------------------------------------------
// Batches
// ---------------------------------------------------------------------------

TEST_F(ToolsTest, KodakBatchWithTwoJobsEqualsOneJob) {
    std::vector<std::string> sources;
    // GTEST_SKIP inside the loop ends the whole test when any of the four images is missing.
    for (const char* name : {"kodim01.png", "kodim02.png", "kodim03.png", "kodim04.png"}) {
        const std::string path = CorpusPath(std::string("kodak/") + name);
        if (path.empty()) GTEST_SKIP() << "Kodak suite absent";
        sources.push_back(path);
    }
    // Each job count writes to its own folder, jobs1 or jobs2, so the two runs' files can be
    // compared name by name.
    for (const char* jobs : {"1", "2"}) {
        std::vector<std::string> args = {
            "-f", "DXT1", "-q", "--jobs", jobs, "--outdir", File(std::string("jobs") + jobs)};
        args.insert(args.end(), sources.begin(), sources.end());
        const ToolRun run = RunTool("txconv", args);
        ASSERT_EQ(run.status, 0) << run.err;
        // -q silences both streams of a successful batch.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
    for (const std::string& source : sources) {
        const std::string name = fs::path(source).stem().string() + ".dds";
        const std::vector<uint8_t> one = Bytes(File("jobs1/" + name));
        // More than 128 bytes means more than a DDS magic and header, so pixel data was written.
        EXPECT_GT(one.size(), 128u) << name;
        EXPECT_EQ(one, Bytes(File("jobs2/" + name))) << name;
    }
}

// One file resized and compressed on 1, 2 and 3 threads at every quality
// level: the same bytes.
TEST_F(ToolsTest, ThreadsGiveTheBytesOfOneThreadAtEveryLevel) {
    const std::string source = CorpusPath("kodak/kodim05.png");
    if (source.empty()) GTEST_SKIP() << "Kodak suite absent";
    // The level order does not matter here; each level is compared only among its own thread
    // counts.
    for (const char* level : {"legacy", "fast", "high", "max"}) {
        std::vector<uint8_t> one;
        for (const char* threads : {"1", "2", "3"}) {
            const std::string out = File(std::string(level) + "-threads" + threads + ".dds");
            // --mips 1 keeps one level; a resize to 1536 × 1000 gives the threads a large enough
            // image to divide.
            const ToolRun run = RunTool("txconv", {"-f", "DXT1", "-q", "--quality", level, "--mips",
                                                   "1", "--resize", "1536x1000", "--threads",
                                                   threads, "-o", out, source});
            ASSERT_EQ(run.status, 0) << run.err;
            // `one` is declared inside the level loop, so the one-thread output of each level is
            // the reference for that level's two- and three-thread outputs.
            if (one.empty()) {
                one = Bytes(out);
                // DXT1 of 1536 × 1000 holds 384 × 250 blocks of 8 bytes, 768000 bytes, so a full
                // file with its header must be larger.
                EXPECT_GT(one.size(), 768000u);
            } else {
                EXPECT_EQ(one, Bytes(out)) << level << ", " << threads << " threads";
            }
        }
    }
    // A thread count of 0 is refused before anything is converted; only a non-zero status is
    // required.
    EXPECT_NE(RunTool("txconv", {"--threads", "0", source}).status, 0);
}

// A folder at each quality level: the same bytes with one job and with two,
// legacy the default's bytes, the other levels their own.
TEST_F(ToolsTest, QualityLevelsOfAFolderWithOneAndTwoJobs) {
    // The three images are copied into one folder, so -r finds them as a batch.
    fs::create_directories(File("quality-in"));
    for (const char* name : {"kodim03.png", "kodim07.png", "kodim23.png"}) {
        const std::string path = CorpusPath(std::string("kodak/") + name);
        if (path.empty()) GTEST_SKIP() << "Kodak suite absent";
        fs::copy_file(path, File(std::string("quality-in/") + name));
    }
    // The lambda uses EXPECT, not ASSERT, so a failed conversion is reported and the comparisons
    // still run.
    auto convert = [&](const std::string& out, const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"-r", "-f", "DXT5",     "--mips",
                                         "3",  "-q", "--outdir", File(out)};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(File("quality-in"));
        const ToolRun run = RunTool("txconv", args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    };
    // The default run has no --quality, so it can be checked against the legacy level.
    convert("default", {"--jobs", "1"});
    std::map<std::string, std::vector<uint8_t>> byLevel;
    for (const char* level : {"legacy", "fast", "high", "max"}) {
        for (const char* jobs : {"1", "2"})
            convert(std::string(level) + jobs, {"--quality", level, "--jobs", jobs});
        for (const char* name : {"kodim03.dds", "kodim07.dds", "kodim23.dds"}) {
            const std::vector<uint8_t> one = Bytes(File(std::string(level) + "1/" + name));
            EXPECT_GT(one.size(), 128u) << level << " " << name;
            EXPECT_EQ(one, Bytes(File(std::string(level) + "2/" + name))) << level << " " << name;
            // "legacy" comes first in the list, so legacy1 already exists when the other levels
            // are compared against it.
            if (std::string(level) == "legacy")
                EXPECT_EQ(one, Bytes(File(std::string("default/") + name))) << name;
            else
                EXPECT_NE(one, Bytes(File(std::string("legacy1/") + name))) << level << " " << name;
        }
    }
}

// One bad file among good ones: exit 1, the message names it and says why,
// the others are written and nothing is written for it.
TEST_F(ToolsTest, BadFileAmongGoodOnes) {
    // a.png, sub/c.png, b.png that holds text, and notes.txt. Only b.png should fail.
    fs::create_directories(File("in/sub"));
    WritePng(File("in/a.png"), 8, 8);
    WritePng(File("in/sub/c.png"), 8, 8);
    // Eight bytes of text under an image extension, so no reader accepts them.
    ASSERT_TRUE(WriteFileBytes(File("in/b.png"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i'}));
    ASSERT_TRUE(WriteFileBytes(File("in/notes.txt"), {'x'}));
    const ToolRun run =
        RunTool("txconv", {"-r", "--jobs", "2", "--outdir", File("out"), File("in")});
    // Exit 1 means a file failed; usage errors use 2, as the usage test below checks.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("b.png: not an image that any reader accepts"), std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(File("out/a.dds")));
    // The sub folder is mirrored under the output folder.
    EXPECT_TRUE(fs::exists(File("out/sub/c.dds")));
    EXPECT_FALSE(fs::exists(File("out/b.dds")));
    EXPECT_FALSE(fs::exists(File("out/notes.dds"))) << "-r takes images only";
    // notes.txt is counted neither as converted nor as failed: 2 converted, 1 failed.
    EXPECT_NE(run.out.find("2 converted, 1 failed"), std::string::npos) << run.out;

    // A missing input also gives 1, with the system's reason in the message.
    const ToolRun missing = RunTool("txconv", {"-o", File("x.dds"), File("missing.png")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.png: cannot open: No such file"), std::string::npos)
        << missing.err;
}

TEST_F(ToolsTest, ExistingOutputKeptWithoutForce) {
    WritePng(File("a.png"), 8, 8);
    // A four-byte placeholder sits where the output would go.
    ASSERT_TRUE(WriteFileBytes(File("a.dds"), {'k', 'e', 'e', 'p'}));
    // With no -o, the output takes the input's name with .dds beside it: a.png becomes a.dds.
    const ToolRun kept = RunTool("txconv", {File("a.png")});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("a.dds: exists (--force replaces it)"), std::string::npos) << kept.err;
    // The refused run must leave the old file's bytes untouched.
    EXPECT_EQ(Bytes(File("a.dds")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

    const ToolRun replaced = RunTool("txconv", {"--force", File("a.png")});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(Info({File("a.dds")})[0]["fileFormat"], "DDS");
}

// Outputs that would meet keep their inputs' extensions, whatever the
// order; outputs that meet even so fail all but the first.
TEST_F(ToolsTest, OutputsThatWouldMeetKeepTheirInputsExtensions) {
    fs::create_directories(File("in/a"));
    fs::create_directories(File("in/b"));
    WritePng(File("in/x.png"), 8, 8);
    WritePng(File("in/y.png"), 8, 8);
    // An 8 × 8 RGB JPEG with the same stem as x.png, so both would make x.dds.
    ASSERT_TRUE(WriteFileBytes(File("in/x.jpg"), EncodeJpeg(JpegSpec{8, 8, JCS_RGB, JCS_UNKNOWN,
                                                                     GradientSamples(8, 8, 3)})));
    // x.png and x.jpg would both become out/x.dds, so both keep their extensions; y.png meets no
    // other output and becomes y.dds.
    const ToolRun run = RunTool("txconv", {"-r", "--outdir", File("out"), File("in")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("x.jpg -> " + File("out/x.jpg.dds")), std::string::npos) << run.out;
    // x.png.dds holds the PNG's pixels exactly, so the names were not swapped with the JPEG's
    // output.
    EXPECT_EQ(TopPixels(File("out/x.png.dds")), TopPixels(File("in/x.png")));
    EXPECT_EQ(Info({File("out/x.jpg.dds")})[0]["fileFormat"], "DDS");
    EXPECT_TRUE(fs::exists(File("out/y.dds"))) << "an output that meets no other keeps its name";
    EXPECT_FALSE(fs::exists(File("out/x.dds")));

    // Named in the other order, the same names.
    const ToolRun reversed =
        RunTool("txconv", {"--outdir", File("again"), File("in/x.png"), File("in/x.jpg")});
    EXPECT_EQ(reversed.status, 0) << reversed.err;
    EXPECT_TRUE(fs::exists(File("again/x.png.dds")));
    EXPECT_TRUE(fs::exists(File("again/x.jpg.dds")));

    // a/z.png and b/z.png into one folder: z.png.dds twice.
    WritePng(File("in/a/z.png"), 8, 8);
    WritePng(File("in/b/z.png"), 8, 8);
    // a/z.png and b/z.png keep the same extension, so both would be flat/z.png.dds. The first is
    // written and the second fails.
    const ToolRun meet =
        RunTool("txconv", {"--outdir", File("flat"), File("in/a/z.png"), File("in/b/z.png")});
    EXPECT_EQ(meet.status, 1);
    // The message for the second input names the first input as the owner of that output.
    EXPECT_NE(meet.err.find("is the output of " + File("in/a/z.png")), std::string::npos)
        << meet.err;
    EXPECT_TRUE(fs::exists(File("flat/z.png.dds")));
}

// A save that fails names the file asked for, not the temporary one that
// the library writes first.
TEST_F(ToolsTest, AFailedSaveNamesTheOutput) {
    WritePng(File("a.png"), 8, 8);
    // No file can be made at the top of /proc, not even by root.
    const ToolRun run = RunTool("txconv", {"-o", "/proc/txconv-test.dds", File("a.png")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("txconv: /proc/txconv-test.dds: cannot create: "), std::string::npos)
        << run.err;
    // The error must name neither a "~tx" temporary nor a reader, so it comes from creating the
    // output and not from reading the input.
    EXPECT_EQ(run.err.find("~tx"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("reader"), std::string::npos) << run.err;
}

// ---------------------------------------------------------------------------
// What a conversion changed, and the default format
// ---------------------------------------------------------------------------

// Each file's line describes the file as written and says what was changed
// without being asked for, once; without lines the changes go to standard
// error.
TEST_F(ToolsTest, ChangesAreToldOncePerFile) {
    WritePng(File("wide.png"), 16, 8);
    // 600 × 4 is wider than the device's largest volume side of 512.
    WritePng(File("long.png"), 600, 4);
    struct Case {
        std::vector<std::string> args;
        std::string line; // what the line says after "-> <output>: "
    };
    // Six copies of the 16 × 8 file make a cube from faces that are not square.
    const std::vector<std::string> faces(6, File("wide.png"));
    std::vector<std::string> cube = {"--cube", "-f", "A8R8G8B8", "--mips", "none"};
    cube.insert(cube.end(), faces.begin(), faces.end());
    // Each case gives the words after "-> <output>: ". The part after the first "; " is what was
    // changed without being asked for.
    const Case cases[] = {
        {{"-t", "bmp", "-f", "DXT1", File("wide.png")},
         "R8G8B8 16x8; DXT1 pixels stored as R8G8B8 (a bitmap holds no DXT1)\n"},
        {{"-f", "BC1", "--mips", "none", File("wide.png")}, "DXT1 16x8, 1 level\n"},
        {{"-f", "DXT5", "--mips", "none", "--resize", "10x6", File("wide.png")},
         "DXT5 12x8, 1 level; resized from 10x6 to 12x8 (DXT5 takes whole 4x4 blocks)\n"},
        {cube, "A8R8G8B8 16x16 cube, 1 level; faces of 16x8 resized to 16x16 (cube faces are "
               "square)\n"},
        {{"--volume", "-f", "A8R8G8B8", "--mips", "none", File("long.png"), File("long.png")},
         "A8R8G8B8 512x4x2, 1 level; resized from 600x4x2 to 512x4x2 (the device's largest "
         "volume is 512)\n"},
        {{"--volume", "-f", "A8R8G8B8", "--mips", "none", File("long.png"), File("wide.png")},
         "A8R8G8B8 512x4x2, 1 level; " + File("wide.png") +
             " of 16x8 resized to 600x4 (the first slice's size); resized from 600x4x2 to "
             "512x4x2 (the device's largest volume is 512)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The bitmap case alone has "bmp" as its second argument, so its output is out.bmp; all
        // the others write out.dds.
        std::vector<std::string> args = {"--force", "-o",
                                         File("out") + (c.args[1] == "bmp" ? ".bmp" : ".dds")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun lines = RunTool("txconv", args);
        ASSERT_EQ(lines.status, 0) << lines.err;
        // The description starts at the first ": " after " -> ", which skips any colon in the
        // input path.
        const size_t at = lines.out.find(": ", lines.out.find(" -> "));
        ASSERT_NE(at, std::string::npos) << lines.out;
        // The comparison is the length of the expected line, newline included, so the line must
        // end exactly there.
        EXPECT_EQ(lines.out.substr(at + 2, c.line.size()), c.line);
        EXPECT_EQ(lines.err, "");

        // -q goes first, so args becomes "-q", "--force", "-o", output, and args[3] is the output
        // path.
        args.insert(args.begin(), "-q");
        const ToolRun quiet = RunTool("txconv", args);
        ASSERT_EQ(quiet.status, 0) << quiet.err;
        EXPECT_EQ(quiet.out, "");
        // In quiet mode only the changes reach standard error, prefixed with "txconv: <output>: ".
        // "DXT1 16x8, 1 level\n" has no "; ", so nothing is expected; the DXT5 case expects
        // "resized from 10x6 to 12x8 …".
        const size_t semicolon = c.line.find("; ");
        const std::string told = semicolon == std::string::npos
                                     ? ""
                                     : "txconv: " + args[3] + ": " + c.line.substr(semicolon + 2);
        EXPECT_EQ(quiet.err, told);
    }
}

// Without -f a DDS file stays uncompressed, and its line says how to
// compress; a compressed or bitmap output has no such hint. BC1 and BC3 are
// DXT1 and DXT5 by the names other tools use.
TEST_F(ToolsTest, TheUncompressedDefaultIsToldAndBcNamesCompress) {
    // 16 × 16 gives 5 levels, 16 down to 1, as the expected line says.
    WritePng(File("in.png"), 16, 16);
    const std::string hint = "uncompressed (-f DXT1 or -f DXT5 compresses)";
    const ToolRun plain = RunTool("txconv", {"-o", File("plain.dds"), File("in.png")});
    EXPECT_NE(plain.out.find("X8R8G8B8 16x16, 5 levels; " + hint), std::string::npos) << plain.out;
    // Aliases are accepted in any case and with a D3DFMT_ prefix, and each must give the same
    // bytes as the DXT name.
    for (const auto& [alias, name] : {std::pair<std::string, std::string>{"BC1", "DXT1"},
                                      {"bc3", "DXT5"},
                                      {"D3DFMT_BC2", "DXT3"}}) {
        const ToolRun byAlias =
            RunTool("txconv", {"-f", alias, "-o", File(alias + ".dds"), File("in.png")});
        ASSERT_EQ(byAlias.status, 0) << byAlias.err;
        // A compressed output carries no hint to compress.
        EXPECT_EQ(byAlias.out.find("uncompressed"), std::string::npos) << byAlias.out;
        const ToolRun byName =
            RunTool("txconv", {"-f", name, "-o", File(name + ".dds"), File("in.png")});
        ASSERT_EQ(byName.status, 0) << byName.err;
        EXPECT_EQ(Bytes(File(alias + ".dds")), Bytes(File(name + ".dds"))) << alias;
    }
    // A .bmp output is not DDS, so the uncompressed hint is not given.
    const ToolRun bitmap = RunTool("txconv", {"-o", File("in.bmp"), File("in.png")});
    EXPECT_EQ(bitmap.out.find("uncompressed"), std::string::npos) << bitmap.out;

    const ToolRun help = RunTool("txconv", {"--help"});
    EXPECT_NE(help.out.find("uncompressed"), std::string::npos);
    EXPECT_NE(help.out.find("-f DXT1"), std::string::npos);
    EXPECT_NE(help.out.find("BC1 for DXT1"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Build systems
// ---------------------------------------------------------------------------

// --update converts what is missing or older than its inputs and leaves the
// rest untouched; --depfile names every input of every output as make reads
// it.
TEST_F(ToolsTest, UpdateConvertsOnlyWhatIsOutOfDate) {
    WritePng(File("a.png"), 8, 8);
    // The space in "b c.png" tests the escaping of the depfile; its solid colour makes it a
    // different image from a.png.
    WritePng(File("b c.png"), 8, 8, 0x336699);
    // Without -o each output lies beside its input: a.dds and "b c.dds".
    const std::vector<std::string> args = {"--update", "--depfile",   File("deps.d"), "-f",
                                           "DXT1",     File("a.png"), File("b c.png")};
    const ToolRun first = RunTool("txconv", args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("2 converted, 0 failed"), std::string::npos) << first.out;
    const auto escaped = [](std::string path) {
        for (size_t at = 0; (at = path.find(' ', at)) != std::string::npos; at += 2)
            path.insert(at, "\\");
        return path;
    };
    // One rule per output: the escaped output, a colon, a backslash line continuation, then the
    // input indented by two spaces.
    const std::string rules = escaped(File("a.dds")) + ": \\\n  " + escaped(File("a.png")) + "\n" +
                              escaped(File("b c.dds")) + ": \\\n  " + escaped(File("b c.png")) +
                              "\n";
    const std::vector<uint8_t> deps = Bytes(File("deps.d"));
    EXPECT_EQ(std::string(deps.begin(), deps.end()), rules);

    // The file time is kept so the second run can be shown not to have rewritten a.dds.
    const auto written = fs::last_write_time(File("a.dds"));
    const ToolRun second = RunTool("txconv", args);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("a.png -> " + File("a.dds") + ": up to date"), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("0 converted, 2 up to date, 0 failed"), std::string::npos)
        << second.out;
    EXPECT_EQ(fs::last_write_time(File("a.dds")), written);
    const std::vector<uint8_t> again = Bytes(File("deps.d"));
    // The depfile is rewritten on every run and still lists the outputs that were up to date.
    EXPECT_EQ(std::string(again.begin(), again.end()), rules) << "up-to-date outputs stay listed";

    // A newer input, or a missing output, is converted again.
    fs::last_write_time(File("b c.dds"),
                        fs::last_write_time(File("b c.png")) - std::chrono::seconds(10));
    fs::remove(File("a.dds"));
    const ToolRun third = RunTool("txconv", args);
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_NE(third.out.find("2 converted, 0 failed"), std::string::npos) << third.out;

    // A cube's rule names its six faces.
    std::vector<std::string> cube = {"--cube", "--depfile", File("cube.d"), "-o", File("sky.dds")};
    for (int f = 0; f < 6; ++f)
        cube.push_back(File("a.png"));
    ASSERT_EQ(RunTool("txconv", cube).status, 0);
    const std::vector<uint8_t> cubeRule = Bytes(File("cube.d"));
    std::string expected = File("sky.dds") + ":";
    for (int f = 0; f < 6; ++f)
        expected += " \\\n  " + File("a.png");
    EXPECT_EQ(std::string(cubeRule.begin(), cubeRule.end()), expected + "\n");

    // A folder in the output's place is no output that is up to date.
    fs::create_directories(File("d.dds"));
    fs::copy_file(File("a.png"), File("d.png"));
    fs::last_write_time(File("d.png"), fs::last_write_time(File("d.dds")) - std::chrono::hours(1));
    const ToolRun folder = RunTool("txconv", {"--update", File("d.png")});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find(File("d.dds") + ": Is a folder"), std::string::npos) << folder.err;
}

// The same inputs with the same options make the same bytes, run after run
// and with any number of workers: caches of build systems rely on it.
TEST_F(ToolsTest, IdenticalInputsAndOptionsGiveIdenticalBytes) {
    fs::create_directories(File("in"));
    // Six images of widths 24 to 64 and height 16. Odd i gets a solid colour (0x204060, 0x60C120,
    // 0xA141E0 for 1, 3, 5); even i gets the gradient.
    for (int i = 0; i < 6; ++i)
        WritePng(File("in/" + std::to_string(i) + ".png"), 24 + 8 * i, 16,
                 i % 2 ? int64_t(0x204060 * i) : -1);
    // DXT1, DXT5 with a resize and dither, an uncompressed format with a level count, and bitmaps.
    const std::vector<std::vector<std::string>> optionSets = {
        {"-f", "DXT1"},
        {"-f", "DXT5", "--resize", "32x32", "--filter", "linear+dither"},
        {"-f", "R5G6B5", "--mips", "3"},
        {"-t", "bmp"},
    };
    for (const auto& options : optionSets) {
        for (const char* run : {"1", "2", "3"}) {
            // Run 1 uses one job and runs 2 and 3 use two, so equal bytes show both repeatability
            // and independence from the job count.
            std::vector<std::string> args = {"-q", "--jobs",   run[0] == '1' ? "1" : "2",
                                             "-r", "--outdir", File(std::string("run") + run)};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back(File("in"));
            const ToolRun made = RunTool("txconv", args);
            ASSERT_EQ(made.status, 0) << made.err;
        }
        const std::string extension = options[0] == "-t" ? ".bmp" : ".dds";
        for (int i = 0; i < 6; ++i) {
            const std::string name = std::to_string(i) + extension;
            const std::vector<uint8_t> first = Bytes(File("run1/" + name));
            // More than 54 bytes, the size of a bitmap's file and information headers, so some
            // pixels were written; every DDS output is larger still.
            EXPECT_GT(first.size(), 54u) << name;
            EXPECT_EQ(first, Bytes(File("run2/" + name))) << options[1] << " " << name;
            EXPECT_EQ(first, Bytes(File("run3/" + name))) << options[1] << " " << name;
        }
        // The run folders are removed because the next option set reuses their names, and existing
        // outputs would be refused without --force.
        fs::remove_all(File("run1"));
        fs::remove_all(File("run2"));
        fs::remove_all(File("run3"));
    }
}

// The Ninja file and the Makefile of docs/tools.md, run as written there
// with the built txconv first on PATH: everything is made once, a second run
// makes nothing, a changed input remakes its output alone.
class BuildRecipeTest : public ToolsTest, public ::testing::WithParamInterface<const char*> {};

// Returns the body of the first fenced block tagged with `language`, or an empty string when there
// is no such block or it is never closed.
std::string RecipeFromDocs(const std::string& language) {
    const std::vector<uint8_t> bytes = ReadFileBytes(TestDataPath("../../docs/tools.md"));
    const std::string docs(bytes.begin(), bytes.end());
    const std::string fence = "```" + language + "\n";
    const size_t start = docs.find(fence);
    if (start == std::string::npos) return "";
    // The closing fence is searched for after the opening one, so the body is everything between
    // them.
    const size_t end = docs.find("```\n", start + fence.size());
    return end == std::string::npos ? ""
                                    : docs.substr(start + fence.size(), end - start - fence.size());
}

// Runs a shell command line in `folder` with the built tools first on PATH:
// its output and exit status.
ToolRun Shell(const std::string& folder, const std::string& line) {
    // The folder holding the built txconv goes first on PATH, so a recipe that calls plain txconv
    // runs the tool under test.
    const std::string tools = fs::path(ToolPath("txconv")).parent_path().string();
    // The folder and the tools path are put inside single quotes as given. 2>&1 merges the
    // program's error output into `out`.
    return RunProgram("/bin/sh", {"-c", "cd '" + folder + "' && PATH='" + tools + "':\"$PATH\" " +
                                            line + " 2>&1"});
}

TEST_P(BuildRecipeTest, ASecondRunConvertsNothing) {
    const std::string language = GetParam();
    const std::string program = language == "ninja" ? "ninja" : "make";
    // `command -v` finds out whether ninja or make exists before anything is written.
    if (Shell(File(""), "command -v " + program).status != 0)
        GTEST_SKIP() << program << " is not installed";
    const std::string recipe = RecipeFromDocs(language);
    ASSERT_FALSE(recipe.empty()) << "no " << language << " block in docs/tools.md";
    const std::string file = language == "ninja" ? "build.ninja" : "Makefile";
    ASSERT_TRUE(WriteFileBytes(File(file), std::vector<uint8_t>(recipe.begin(), recipe.end())));
    fs::create_directories(File("textures"));
    fs::create_directories(File("sky"));
    WritePng(File("textures/stone.png"), 16, 16);
    WritePng(File("textures/grass.png"), 12, 8, 0x40A040);
    for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"})
        WritePng(File(std::string("sky/") + face + ".png"), 8, 8, 0x4080FF);

    // make runs with -j2 so its rules are also run side by side.
    const std::string command = program + (language == "ninja" ? "" : " -j2");
    const ToolRun first = Shell(File(""), command);
    ASSERT_EQ(first.status, 0) << first.out;
    // Only the Ninja recipe makes the sky cube; both recipes make stone and grass.
    std::vector<std::string> outputs = {"out/stone.dds", "out/grass.dds"};
    if (language == "ninja") outputs.push_back("out/sky.dds");
    for (const std::string& output : outputs)
        EXPECT_EQ(Info({File(output)})[0]["format"], "DXT1") << output;
    if (language == "ninja") {
        EXPECT_EQ(Info({File("out/sky.dds")})[0]["faces"], 6);
    }

    const ToolRun second = Shell(File(""), command);
    ASSERT_EQ(second.status, 0) << second.out;
    // Both programs print the commands they run, so an output that never mentions txconv means
    // nothing was converted.
    EXPECT_EQ(second.out.find("txconv"), std::string::npos) << second.out;

    // A changed input, one of a cube's faces for Ninja: older than it, the
    // output is out of date.
    const std::string changed = language == "ninja" ? "sky/ny.png" : "textures/grass.png";
    const std::string remade = language == "ninja" ? "out/sky.dds" : "out/grass.dds";
    fs::last_write_time(File(remade),
                        fs::last_write_time(File(changed)) - std::chrono::seconds(10));
    const ToolRun third = Shell(File(""), command);
    ASSERT_EQ(third.status, 0) << third.out;
    EXPECT_NE(third.out.find(remade), std::string::npos) << third.out;
    // stone.dds must not be remade, so only the changed input's output was rebuilt.
    EXPECT_EQ(third.out.find("out/stone.dds"), std::string::npos) << third.out;
    const ToolRun fourth = Shell(File(""), command);
    EXPECT_EQ(fourth.out.find("txconv"), std::string::npos) << fourth.out;
}

// Each recipe runs as its own test, named by its language.
INSTANTIATE_TEST_SUITE_P(Docs, BuildRecipeTest, ::testing::Values("ninja", "make"));

// ---------------------------------------------------------------------------
// What the tools tell
// ---------------------------------------------------------------------------

TEST_F(ToolsTest, ProgressBarOnATerminalOnly) {
    for (const char* name : {"a.png", "b.png", "c.png"})
        WritePng(File(name), 16, 16);
    const std::vector<std::string> inputs = {File("a.png"), File("b.png"), File("c.png")};

    std::vector<std::string> args = {"--jobs", "2", "--outdir", File("tty")};
    args.insert(args.end(), inputs.begin(), inputs.end());
    // On a terminal both streams reach `out`, so the bar appears there.
    const ToolRun terminal = RunToolOnTerminal("txconv", args);
    EXPECT_EQ(terminal.status, 0) << terminal.out;
    // "\r\033[K" returns to the start of the line and clears it before each redraw; twenty # signs
    // and 3/3 is the finished bar.
    EXPECT_NE(terminal.out.find("\r\033[K[####################] 3/3"), std::string::npos)
        << terminal.out;
    EXPECT_NE(terminal.out.find("files/s"), std::string::npos);

    // Through pipes no bar is drawn: no carriage return and no escape sequence in standard error,
    // and one line per file on standard output.
    args = {"--jobs", "2", "--outdir", File("pipe")};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const ToolRun pipe = RunTool("txconv", args);
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(pipe.err.find('\r'), std::string::npos) << pipe.err;
    EXPECT_EQ(pipe.err.find("\033["), std::string::npos);
    EXPECT_NE(pipe.out.find("a.png -> " + File("pipe/a.dds") + ": X8R8G8B8 16x16, 5 levels"),
              std::string::npos)
        << pipe.out;

    args = {"-q", "--outdir", File("quiet")};
    args.insert(args.end(), inputs.begin(), inputs.end());
    // Quiet on a terminal writes nothing at all, bar included.
    const ToolRun quiet = RunToolOnTerminal("txconv", args);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
}

// Lossless formats measure no error, lossy ones a small one; the figures of
// txconv --metrics and txinfo --compare agree.
TEST_F(ToolsTest, MetricsAgainstTheSource) {
    WritePng(File("in.png"), 32, 32);
    const ToolRun exact =
        RunTool("txconv", {"--metrics", "-f", "A8R8G8B8", "-o", File("exact.dds"), File("in.png")});
    ASSERT_EQ(exact.status, 0) << exact.err;
    // A lossless format gives RMSE 0.00 on every channel and an infinite PSNR.
    EXPECT_NE(exact.out.find("RMSE R 0.00 G 0.00 B 0.00 A 0.00 RGB 0.00  PSNR R inf G inf B inf "
                             "A inf RGB inf dB"),
              std::string::npos)
        << exact.out;

    const ToolRun lossy =
        RunTool("txconv", {"--metrics", "-f", "R5G6B5", "-o", File("lossy.dds"), File("in.png")});
    ASSERT_EQ(lossy.status, 0) << lossy.err;
    // The first "RGB " in the line is the RMSE figure, which comes before the PSNR figures.
    const size_t at = lossy.out.find("RGB ");
    ASSERT_NE(at, std::string::npos) << lossy.out;
    const double rmse = std::stod(lossy.out.substr(at + 4));
    EXPECT_GT(rmse, 0.5); // 5 and 6 bits lose up to 4 levels
    EXPECT_LT(rmse, 4.0);

    const json compared = [&] {
        const ToolRun run =
            RunTool("txinfo", {"--json", "--compare", File("in.png"), File("lossy.dds")});
        EXPECT_EQ(run.status, 0) << run.err;
        return json::parse(run.out, nullptr, false);
    }();
    // The two tools print figures to two decimals, so 0.006 allows for the rounding of each.
    EXPECT_NEAR(compared[0]["metrics"]["rmse"]["rgb"].get<double>(), rmse, 0.006);

    // A batch closes with the mean figures: a file without error halves the
    // mean RMSE and stays out of the mean PSNR.
    WritePng(File("black.png"), 32, 32, 0x000000);
    const ToolRun batch = RunTool("txconv", {"--metrics", "-f", "R5G6B5", "--outdir", File("b"),
                                             File("in.png"), File("black.png")});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const std::string lossyLine = File("b/in.dds") + ": ";
    const size_t lossyAt = batch.out.find(lossyLine);
    const size_t meanAt = batch.out.find("mean of 2 files: RMSE ");
    ASSERT_NE(lossyAt, std::string::npos) << batch.out;
    ASSERT_NE(meanAt, std::string::npos) << batch.out;
    EXPECT_NE(batch.out.find(File("b/black.dds") + ": RMSE R 0.00"), std::string::npos);
    // Returns the number after the first `name` found from `from`, or -1 when there is none.
    const auto figure = [&](size_t from, const std::string& name) {
        const size_t found = batch.out.find(name, from);
        return found == std::string::npos ? -1.0 : std::stod(batch.out.substr(found + name.size()));
    };
    // The mean RMSE over two files, one of them with no error, is half the lossy file's RMSE.
    EXPECT_NEAR(figure(meanAt, " RGB "), rmse / 2, 0.006);
    const size_t lossyPsnr = batch.out.find("PSNR", lossyAt);
    const size_t meanPsnr = batch.out.find("PSNR", meanAt);
    // The black file's infinite PSNR is left out of the mean, so the mean's PSNR text equals the
    // lossy file's.
    EXPECT_EQ(batch.out.substr(lossyPsnr, batch.out.find('\n', lossyPsnr) - lossyPsnr),
              batch.out.substr(meanPsnr, batch.out.find('\n', meanPsnr) - meanPsnr));
}

TEST_F(ToolsTest, UsageErrorsExitWithTwo) {
    WritePng(File("a.png"), 8, 8);
    // Each case is a usage error: a malformed option value, a colour key wider than 32 bits, a
    // cube with two files, -o with two inputs, an extension with no writer, or -t disagreeing with
    // the extension of -o.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", File("a.png")},
        {"-f", "RGBA9", File("a.png")},
        {"--mips", "many", File("a.png")},
        {"--filter", "cubic", File("a.png")},
        {"--filter", "box+sharp", File("a.png")},
        {"--resize", "12", File("a.png")},
        {"--color-key", "0x1FFFFFFFF", File("a.png")},
        {"--cube", File("a.png"), File("a.png")},
        {"--cube", "--volume", File("a.png")},
        {"-o", File("x.dds"), File("a.png"), File("a.png")},
        {"-o", File("x.png"), File("a.png")},
        {"--jobs", "0", File("a.png")},
        {"--jobs", "-1", File("a.png")},
        {"-t", "dds", "-o", File("x.bmp"), File("a.png")},
        {"-t", "bmp", "-o", File("x.dds"), File("a.png")},
        {"--quality", "best", File("a.png")},
    };
    for (const auto& args : cases) {
        const ToolRun run = RunTool("txconv", args);
        // The empty case has no args[0], so it is labelled "(none)".
        EXPECT_EQ(run.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_NE(run.err.find("txconv"), std::string::npos);
        // A usage error must stop before any output is made.
        EXPECT_FALSE(fs::exists(File("x.dds")));
        EXPECT_FALSE(fs::exists(File("x.bmp")));
    }
    // The words of the ones that were once unclear or silent.
    EXPECT_NE(RunTool("txconv", {"--jobs", "-1", File("a.png")})
                  .err.find("--jobs takes a count from 1 to 1024, not '-1'"),
              std::string::npos);
    EXPECT_NE(RunTool("txconv", {"-t", "dds", "-o", File("x.bmp"), File("a.png")})
                  .err.find("-o " + File("x.bmp") + " names a BMP file, but --type says dds"),
              std::string::npos);
    // txinfo also exits with 2 with no files or an unknown option.
    EXPECT_EQ(RunTool("txinfo", {}).status, 2);
    EXPECT_EQ(RunTool("txinfo", {"--bogus"}).status, 2);
}

TEST_F(ToolsTest, HelpAndVersion) {
    for (const char* tool : {"txconv", "txinfo"}) {
        const ToolRun help = RunTool(tool, {"--help"});
        EXPECT_EQ(help.status, 0);
        // rfind at position 0 is a prefix test: the help must start with "Usage: " and the tool's
        // name.
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + tool, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
        const ToolRun version = RunTool(tool, {"--version"});
        EXPECT_EQ(version.status, 0);
        // The version line is the tool's name, "(libtx)" and the library's version string.
        EXPECT_EQ(version.out, std::string(tool) + " (libtx) " + TxGetVersionString() + "\n");
    }
    // Every format a DDS file holds can be named, and no option's line stops
    // mid-sentence.
    const ToolRun help = RunTool("txconv", {"--help"});
    EXPECT_NE(help.out.find("changes are still told"), std::string::npos);
    // Each format name follows a space, so a name found only inside a longer word does not count.
    for (const char* name : {"A8R8G8B8", "R5G6B5", "DXT1", "DXT5", "V16U16", "UYVY", "P8"})
        EXPECT_NE(help.out.find(std::string(" ") + name), std::string::npos) << name;
}

// ---------------------------------------------------------------------------
// txinfo
// ---------------------------------------------------------------------------

TEST_F(ToolsTest, InfoOfPalettesHeadersAndFailures) {
    // A 4 x 1 bitmap of 8 bits with four colours.
    dibtest::Dib dib;
    // A 4 × 1 bitmap whose table uses four colours.
    dib.width = 4;
    dib.bitCount = 8;
    dib.colorsUsed = 4;
    dib.table = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    // One index per pixel, each colour used once.
    dib.pixels = {0, 1, 2, 3};
    // A file header in front of the packed DIB gives a .bmp file.
    ASSERT_TRUE(WriteFileBytes(File("pal.bmp"), dibtest::WithFileHeader(dib.Build())));
    ASSERT_TRUE(WriteFileBytes(File("junk.bin"), {1, 2, 3}));

    const ToolRun run =
        RunTool("txinfo", {"--json", "--palette", File("pal.bmp"), File("junk.bin")});
    // junk.bin fails, so the status is 1, but the JSON array still holds an entry for each file.
    EXPECT_EQ(run.status, 1);
    const json info = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(info.is_array()) << run.out;
    EXPECT_EQ(info[0]["format"], "P8");
    // The palette has 256 entries even though only 4 colours are used. Entry 1, 0x445566, becomes
    // [0x44, 0x55, 0x66] with alpha 255.
    ASSERT_EQ(info[0]["palette"].size(), 256u);
    EXPECT_EQ(info[0]["palette"][1], json({0x44, 0x55, 0x66, 255}));
    EXPECT_EQ(info[1]["error"], "not an image that any reader accepts");
    EXPECT_NE(run.err.find("junk.bin: not an image"), std::string::npos);

    // A P8 DDS keeps the palette.
    ASSERT_EQ(
        RunTool("txconv", {"-f", "P8", "--mips", "none", "-o", File("pal.dds"), File("pal.bmp")})
            .status,
        0);
    // The library makes no palettes of its own.
    WritePng(File("colors.png"), 4, 4);
    // An RGB PNG cannot become A8P8, and no output file is left behind.
    const ToolRun colors = RunTool("txconv", {"-f", "A8P8", File("colors.png")});
    EXPECT_EQ(colors.status, 1);
    EXPECT_NE(
        colors.err.find("colors.png: A8P8 needs a palettized image, and this one is X8R8G8B8"),
        std::string::npos)
        << colors.err;
    EXPECT_FALSE(fs::exists(File("colors.dds")));

    const json dds = Info({File("pal.dds")});
    EXPECT_EQ(dds[0]["format"], "P8");
    // The P8 DDS's pixel format flags say its data is palette indices.
    EXPECT_EQ(dds[0]["ddsHeader"]["pixelFormat.flags"]["words"], "PALETTEINDEXED8");
    const ToolRun text = RunTool("txinfo", {"--palette", "--header", File("pal.dds")});
    EXPECT_EQ(text.status, 0);
    // The text form gives entry 2, 0x778899, in decimal: 119 136 153, alpha 255.
    EXPECT_NE(text.out.find("  2: 119 136 153 255"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("pixelFormat.flags"), std::string::npos);
}

// File names are bytes, not always UTF-8 (a Latin-1 "café"): the JSON stays
// valid, with U+FFFD for each byte that is no UTF-8, for every file, and
// words that hold such a name (a file compared against) too.
TEST_F(ToolsTest, InfoJsonOfNamesThatAreNotUtf8) {
    // The name holds the single byte 0xE9, which is not UTF-8; `shown` is the name as it must
    // appear in the JSON.
    const std::string latin1 = File("caf\xE9.png"), shown = File("caf\xEF\xBF\xBD.png");
    WritePng(latin1, 4, 4);
    WritePng(File("plain.png"), 4, 4);
    // The file with 0xFC in its name does not exist, so it gets an error entry and the status is
    // 1.
    const ToolRun run =
        RunTool("txinfo", {"--json", latin1, File("plain.png"), File("gr\xFCn.png")});
    EXPECT_EQ(run.status, 1) << run.err;
    const json info = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(info.is_array()) << run.out;
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[0]["file"], shown);
    EXPECT_EQ(info[0]["width"], 4);
    EXPECT_EQ(info[1]["file"], File("plain.png"));
    EXPECT_EQ(info[2]["file"], File("gr\xEF\xBF\xBDn.png"));
    EXPECT_TRUE(info[2].contains("error"));

    // A failed comparison's error text holds the missing file's name, also with its byte replaced.
    const ToolRun compared =
        RunTool("txinfo", {"--json", "--compare", File("gr\xFCn.png"), File("plain.png")});
    EXPECT_EQ(compared.status, 1);
    const json against = json::parse(compared.out, nullptr, false);
    ASSERT_TRUE(against.is_array()) << compared.out;
    EXPECT_NE(against[0]["error"].get<std::string>().find(File("gr\xEF\xBF\xBDn.png")),
              std::string::npos)
        << against[0]["error"];
}

TEST_F(ToolsTest, InfoOfCorpusCubeDescribesWithoutDecoding) {
    const std::string cube = CorpusPath("dds/grit/cube.dds");
    if (cube.empty()) GTEST_SKIP() << "corpus absent";
    // Describing the file only reads its header, so this passes whether or not the file could be
    // decoded.
    const json info = Info({cube});
    EXPECT_EQ(info[0]["type"], "cube texture");
    EXPECT_EQ(info[0]["faces"], 6);
    EXPECT_EQ(info[0]["levels"], 8) << "as the header's mipMapCount";
    EXPECT_EQ(info[0]["ddsHeader"]["caps2"]["words"],
              "CUBEMAP|POSITIVEX|NEGATIVEX|POSITIVEY|NEGATIVEY|POSITIVEZ|NEGATIVEZ");
    // 256 x 256 x 24 bits down to 2 x 2 ... the file's levels, six times.
    uint64_t bytes = 0;
    // Sides 256 down to 2 are 8 levels of 3 bytes per pixel: 87380 pixels, 262140 bytes per face,
    // 1572840 for six faces.
    for (uint64_t side = 256; side >= 2; side /= 2)
        bytes += side * side * 3;
    EXPECT_EQ(info[0]["pixelBytes"], 6 * bytes);
}

} // namespace
} // namespace txtest
