// Mipmap filtering: which filter, from which level, for textures, cube
// textures and volume textures.
#include <gtest/gtest.h>

#include <vector>

#include "tx/texture.h"
#include "texture_test_device.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using texturetest::HalveByBox;
using texturetest::NoisePixels;
using texturetest::ReadPixels32;
using texturetest::ReadVolume32;
using texturetest::WritePixels32;
using texturetest::WriteVolume32;

// Fixture for checking filtered mipmap chains: each test compares what TxFilterTexture writes
// against a reference chain that ByHand builds with one TxLoadSurfaceFromSurface call per level,
// and SameLevels does the level-by-level comparison.
class FilterTextureTest : public texturetest::ProfileDeviceTest {
protected:
    void SetUp() override {
        ProfileDeviceTest::SetUp();
        // The device is kept so that every test and helper creates its textures on it; a null
        // device stops the test in SetUp, before any body runs.
        device_ = Device();
        ASSERT_NE(device_, nullptr);
    }

    // A texture of the same size whose levels are made by hand with the
    // loads: each from level 0 (direct) or from the level above (cascade).
    IDirect3DTexture8* ByHand(const std::vector<DWORD>& top, UINT width, UINT height, DWORD filter,
                              bool cascade) {
        // A level count of 0 gives the full chain (256 by 256 gets 9 levels below), so the
        // reference has as many levels as a texture of the same size made the same way.
        IDirect3DTexture8* texture = Texture(device_, width, height, 0, D3DFMT_A8R8G8B8);
        WritePixels32(Level(texture, 0), top);
        // Levels are made in order from 1 up, so in cascade mode level i - 1 already holds its own
        // filtered result when level i reads it; a failed load is recorded, but the texture is
        // still returned.
        for (UINT i = 1; i < texture->GetLevelCount(); ++i)
            EXPECT_EQ(TxLoadSurfaceFromSurface(Level(texture, i), nullptr, nullptr,
                                               Level(texture, cascade ? i - 1 : 0), nullptr,
                                               nullptr, filter, 0),
                      S_OK);
        return texture;
    }

    // Whether every level below level 0 of `a` equals that of `b`.
    bool SameLevels(IDirect3DTexture8* a, IDirect3DTexture8* b) {
        // Level 0 is skipped because both textures were given the same top; the loop uses the
        // level count of `a`, so both must have at least that many levels.
        for (UINT i = 1; i < a->GetLevelCount(); ++i)
            if (ReadPixels32(Level(a, i)) != ReadPixels32(Level(b, i))) return false;
        return true;
    }

    IDirect3DDevice8* device_ = nullptr;
};

TEST_F(FilterTextureTest, PowerOfTwoTextureIsBoxFilteredLevelByLevel) {
    IDirect3DTexture8* texture = Texture(device_, 256, 256, 0, D3DFMT_A8R8G8B8);
    // 256 halves to 128, 64, ... 1, which with level 0 makes 9 levels.
    ASSERT_EQ(texture->GetLevelCount(), 9u);
    std::vector<DWORD> expected = NoisePixels(256 * 256, 1);
    WritePixels32(Level(texture, 0), expected);

    // Passing TX_DEFAULT for both the source level and the filter means a power-of-two texture is
    // filtered from level 0 with the box filter, each level from the one above.
    ASSERT_EQ(TxFilterTexture(texture, nullptr, TX_DEFAULT, TX_DEFAULT), S_OK);
    UINT size = 256;
    for (UINT i = 1; i < 9; ++i) {
        // `expected` is replaced by its own halving, so level 2 is compared with the half of the
        // expected level 1, not with a half of level 0.
        expected = HalveByBox(expected, size, size);
        size /= 2;
        EXPECT_EQ(ReadPixels32(Level(texture, i)), expected) << "level " << i;
    }
}

// Point and box make each level from the one just made; the other filters
// make every level from the source level. The default for sizes that are not
// powers of two is the triangle filter with dithering.
TEST_F(FilterTextureTest, EachFilterTakesItsSourceLevels) {
    const DWORD triangleDither = TX_FILTER_TRIANGLE | TX_FILTER_DITHER;
    struct Case {
        const char* name;
        UINT width, height, levels;
        DWORD filter;   // given to TxFilterTexture
        DWORD madeWith; // what the levels are made with
        bool cascade;
        DWORD notWith; // a filter whose levels differ, or 0
    };
    // Level counts follow the larger side: 100 by 60 gives 100, 50, 25, 12, 6, 3, 1 (7 levels), 20
    // by 12 gives 20, 10, 5, 2, 1 (5 levels).
    const Case cases[] = {
        {"DefaultOnOtherSizes", 100, 60, 7, TX_DEFAULT, triangleDither, false, TX_FILTER_TRIANGLE},
        {"Linear", 8, 8, 4, TX_FILTER_LINEAR, TX_FILTER_LINEAR, false, 0},
        {"Triangle", 16, 16, 5, TX_FILTER_TRIANGLE, TX_FILTER_TRIANGLE, false, 0},
        {"Point", 20, 12, 5, TX_FILTER_POINT, TX_FILTER_POINT, true, 0},
        {"BoxOnOtherSizes", 20, 12, 5, TX_FILTER_BOX, TX_FILTER_BOX, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DWORD> top = NoisePixels(size_t(c.width) * c.height, 2);
        IDirect3DTexture8* texture = Texture(device_, c.width, c.height, 0, D3DFMT_A8R8G8B8);
        ASSERT_EQ(texture->GetLevelCount(), c.levels);
        WritePixels32(Level(texture, 0), top);
        ASSERT_EQ(TxFilterTexture(texture, nullptr, 0, c.filter), S_OK);
        // Matching the chain made in the case's mode and not matching the one made in the other
        // mode is what shows whether levels come from level 0 or from the level above.
        EXPECT_TRUE(SameLevels(texture, ByHand(top, c.width, c.height, c.madeWith, c.cascade)));
        EXPECT_FALSE(SameLevels(texture, ByHand(top, c.width, c.height, c.madeWith, !c.cascade)));
        // For the default case this shows that dithering changes the result, so the triangle
        // filter on its own would not pass.
        if (c.notWith != 0) {
            EXPECT_FALSE(SameLevels(texture, ByHand(top, c.width, c.height, c.notWith, false)));
        }
    }
}

TEST_F(FilterTextureTest, SourceLevelBoundsTheLevelsWritten) {
    // Four levels: 8, 4, 2 and 1 pixels square, each filled with its own noise so that any level
    // that is rewritten shows up.
    IDirect3DTexture8* texture = Texture(device_, 8, 8, 4, D3DFMT_A8R8G8B8);
    std::vector<std::vector<DWORD>> before;
    for (UINT i = 0; i < 4; ++i) {
        const UINT size = 8 >> i;
        before.push_back(NoisePixels(size_t(size) * size, 10 + i));
        WritePixels32(Level(texture, i), before[i]);
    }
    auto unchanged = [&](UINT from) {
        for (UINT i = from; i < 4; ++i)
            EXPECT_EQ(ReadPixels32(Level(texture, i)), before[i]) << "level " << i;
    };

    // Level 3 is the last one, so filtering from it has nothing to write, yet it still succeeds.
    EXPECT_EQ(TxFilterTexture(texture, nullptr, 3, TX_DEFAULT), S_OK);
    unchanged(0);
    // A source level equal to the level count or beyond it is refused before anything is written.
    EXPECT_EQ(TxFilterTexture(texture, nullptr, 4, TX_DEFAULT), D3DERR_INVALIDCALL);
    EXPECT_EQ(TxFilterTexture(texture, nullptr, 100, TX_DEFAULT), D3DERR_INVALIDCALL);
    unchanged(0);

    // From level 1: levels 0 and 1 stay, 2 and 3 are halved from 1.
    ASSERT_EQ(TxFilterTexture(texture, nullptr, 1, TX_DEFAULT), S_OK);
    EXPECT_EQ(ReadPixels32(Level(texture, 0)), before[0]);
    EXPECT_EQ(ReadPixels32(Level(texture, 1)), before[1]);
    // Level 1 is 4 by 4, so level 2 is its 2 by 2 half and level 3 the 1 by 1 half of that.
    const std::vector<DWORD> level2 = HalveByBox(before[1], 4, 4);
    EXPECT_EQ(ReadPixels32(Level(texture, 2)), level2);
    EXPECT_EQ(ReadPixels32(Level(texture, 3)), HalveByBox(level2, 2, 2));
}

TEST_F(FilterTextureTest, FailuresAreReturnedAndReleaseEverything) {
    EXPECT_EQ(TxFilterTexture(nullptr, nullptr, 0, TX_DEFAULT), D3DERR_INVALIDCALL);
    IDirect3DTexture8* texture = Texture(device_, 8, 8, 3, D3DFMT_A8R8G8B8);
    // Reserved bits of the filter word: the first load refuses it.
    EXPECT_EQ(TxFilterTexture(texture, nullptr, 0, TX_FILTER_BOX | 0x00100000u),
              D3DERR_INVALIDCALL);
    // A filter word of 0 is refused, unlike TX_DEFAULT.
    EXPECT_EQ(TxFilterTexture(texture, nullptr, 0, 0), D3DERR_INVALIDCALL);
    // A locked level cannot be loaded: the error comes back after level 1 was
    // made, level 2 keeps its old contents, and the lock is the caller's to
    // undo.
    std::vector<std::vector<DWORD>> before;
    for (UINT i = 0; i < 3; ++i) {
        const UINT size = 8 >> i;
        before.push_back(NoisePixels(size_t(size) * size, 70 + i));
        WritePixels32(Level(texture, i), before[i]);
    }
    D3DLOCKED_RECT locked;
    // Level 2 stays locked during the call, so the load into it fails.
    ASSERT_EQ(texture->LockRect(2, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(TxFilterTexture(texture, nullptr, 0, TX_DEFAULT), D3DERR_INVALIDCALL);
    // Unlocked before reading back, since ReadPixels32 has to lock the levels itself.
    texture->UnlockRect(2);
    // Level 1 was loaded before the failure, box-halved from level 0.
    EXPECT_EQ(ReadPixels32(Level(texture, 1)), HalveByBox(before[0], 8, 8));
    EXPECT_EQ(ReadPixels32(Level(texture, 2)), before[2]);
    // The fixture's live-object check shows that every level was released.
}

TEST_F(FilterTextureTest, CubeFacesAreFilteredEachFromItsOwnLevelWithMirroring) {
    // Six by six is no power of two: triangle filtering, whose edges differ
    // between wrapping and mirroring.
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(6, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    Keep(cube);
    // 6 halves to 3 and then 1: three levels.
    ASSERT_EQ(cube->GetLevelCount(), 3u);
    std::vector<std::vector<DWORD>> tops;
    for (UINT face = 0; face < 6; ++face) {
        // Each face gets a different seed, so a face filtered from another face's level 0 would
        // not match its own reference.
        tops.push_back(NoisePixels(36, 20 + face));
        WritePixels32(Face(cube, face, 0), tops[face]);
    }
    ASSERT_EQ(TxFilterTexture(cube, nullptr, 0, TX_DEFAULT), S_OK);

    const DWORD triangle = TX_FILTER_TRIANGLE | TX_FILTER_DITHER;
    bool mirroringMattered = false;
    for (UINT face = 0; face < 6; ++face) {
        IDirect3DTexture8* mirrored = ByHand(tops[face], 6, 6, triangle | TX_FILTER_MIRROR, false);
        IDirect3DTexture8* wrapped = ByHand(tops[face], 6, 6, triangle, false);
        for (UINT i = 1; i < 3; ++i) {
            const std::vector<DWORD> made = ReadPixels32(Face(cube, face, i));
            EXPECT_EQ(made, ReadPixels32(Level(mirrored, i))) << "face " << face << " level " << i;
            // At least one level has to differ from the wrapped result; otherwise this data could
            // not tell mirroring from wrapping.
            mirroringMattered |= made != ReadPixels32(Level(wrapped, i));
        }
    }
    EXPECT_TRUE(mirroringMattered);
}

TEST_F(FilterTextureTest, CubeFacesAreMirroredWithAGivenFilterToo) {
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    Keep(cube);
    const std::vector<DWORD> top = NoisePixels(64, 30);
    // Every face gets the same top, so a single reference chain serves all six faces.
    for (UINT face = 0; face < 6; ++face)
        WritePixels32(Face(cube, face, 0), top);
    ASSERT_EQ(TxFilterTexture(cube, nullptr, TX_DEFAULT, TX_FILTER_LINEAR), S_OK);
    IDirect3DTexture8* expected = ByHand(top, 8, 8, TX_FILTER_LINEAR | TX_FILTER_MIRROR, false);
    IDirect3DTexture8* wrapped = ByHand(top, 8, 8, TX_FILTER_LINEAR, false);
    // Checks that mirroring changes the linear result on this data, so the comparison per face
    // really tests it.
    EXPECT_FALSE(SameLevels(expected, wrapped));
    for (UINT face = 0; face < 6; ++face)
        for (UINT i = 1; i < 4; ++i)
            EXPECT_EQ(ReadPixels32(Face(cube, face, i)), ReadPixels32(Level(expected, i)))
                << "face " << face << " level " << i;
}

TEST_F(FilterTextureTest, VolumesCascadeWithBoxAndResampleOtherSizesDirectly) {
    struct Case {
        UINT width, height, depth;
        bool cascade;
        DWORD filter; // what the default stands for
    };
    const Case cases[] = {
        {8, 8, 8, true, TX_FILTER_BOX},
        {6, 6, 3, false, TX_FILTER_TRIANGLE | TX_FILTER_DITHER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.depth);
        IDirect3DVolumeTexture8* texture = nullptr;
        IDirect3DVolumeTexture8* byHand = nullptr;
        // Both volumes get the same level 0 from seed 40: one is filtered by the library, the
        // other level by level below.
        for (IDirect3DVolumeTexture8** t : {&texture, &byHand}) {
            ASSERT_EQ(device_->CreateVolumeTexture(c.width, c.height, c.depth, 0, 0,
                                                   D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t),
                      D3D_OK);
            Keep(*t);
            WriteVolume32(VolumeLevel(*t, 0),
                          NoisePixels(size_t(c.width) * c.height * c.depth, 40));
        }
        ASSERT_EQ(TxFilterTexture(texture, nullptr, 0, TX_DEFAULT), S_OK);
        // Both volumes have the same size and were made the same way, so they have the same level
        // count.
        const UINT levels = texture->GetLevelCount();
        // The loop goes in order, so in cascade mode level i - 1 of the reference is already made
        // when level i is loaded from it.
        for (UINT i = 1; i < levels; ++i)
            ASSERT_EQ(TxLoadVolumeFromVolume(VolumeLevel(byHand, i), nullptr, nullptr,
                                             VolumeLevel(byHand, c.cascade ? i - 1 : 0), nullptr,
                                             nullptr, c.filter, 0),
                      S_OK);
        for (UINT i = 1; i < levels; ++i)
            EXPECT_EQ(ReadVolume32(VolumeLevel(texture, i)), ReadVolume32(VolumeLevel(byHand, i)))
                << "level " << i;
    }
}

} // namespace
