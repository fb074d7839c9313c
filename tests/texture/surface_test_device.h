// A software device for the surface tests, and a surface that records how it
// is locked.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tx/direct3d8.h"
#include "support/test_device.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace surfacetest {

// A windowed device without window, released with the fixture.
class DeviceTest : public txtest::LiveObjectTest {
protected:
    void SetUp() override {
        LiveObjectTest::SetUp();
        ASSERT_EQ(txtest::CreateTestDevice(nullptr, 64, &device_, &d3d_), D3D_OK);
    }

    void TearDown() override {
        for (IUnknown* object : owned_)
            object->Release();
        owned_.clear();
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        device_ = nullptr;
        d3d_ = nullptr;
        LiveObjectTest::TearDown();
    }

    // Released at the end of the test.
    template <typename T>
    T* Keep(T* object) {
        if (object) owned_.push_back(object);
        return object;
    }

    IDirect3DTexture8* Texture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(width, height, levels, usage, format, pool, &texture),
                  D3D_OK);
        return Keep(texture);
    }

    IDirect3DSurface8* Level(IDirect3DTexture8* texture, UINT level = 0) {
        IDirect3DSurface8* surface = nullptr;
        EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
        return Keep(surface);
    }

    IDirect3DSurface8* ImageSurface(UINT width, UINT height, D3DFORMAT format) {
        IDirect3DSurface8* surface = nullptr;
        EXPECT_EQ(device_->CreateImageSurface(width, height, format, &surface), D3D_OK);
        return Keep(surface);
    }

    // Fills a 32-bit surface of any pool through a system-memory surface.
    void Fill32(IDirect3DSurface8* surface, const std::vector<DWORD>& pixels) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
        IDirect3DSurface8* staging = ImageSurface(desc.Width, desc.Height, desc.Format);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(staging->LockRect(&locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) +
                                         size_t(y) * locked.Pitch)[x] = pixels[y * desc.Width + x];
        staging->UnlockRect();
        ASSERT_EQ(device_->CopyRects(staging, nullptr, 0, surface, nullptr), D3D_OK);
    }

    // Reads a 32-bit surface of any pool through a system-memory surface.
    std::vector<DWORD> Read32(IDirect3DSurface8* surface) {
        D3DSURFACE_DESC desc;
        EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
        IDirect3DSurface8* staging = ImageSurface(desc.Width, desc.Height, desc.Format);
        EXPECT_EQ(device_->CopyRects(surface, nullptr, 0, staging, nullptr), D3D_OK);
        std::vector<DWORD> pixels;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(staging->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                pixels.push_back(reinterpret_cast<const DWORD*>(
                    static_cast<const BYTE*>(locked.pBits) + size_t(y) * locked.Pitch)[x]);
        staging->UnlockRect();
        return pixels;
    }

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;

private:
    std::vector<IUnknown*> owned_;
};

// Forwards the calls that every locked resource shares to the real one. The
// spy lives on the test's stack: its reference count is not kept.
template <typename Interface, typename Desc>
class Forwarder : public Interface {
public:
    explicit Forwarder(Interface* real) : real_(real) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        return real_->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetDevice(IDirect3DDevice8** device) override { return real_->GetDevice(device); }
    HRESULT GetContainer(REFIID riid, void** container) override {
        return real_->GetContainer(riid, container);
    }
    HRESULT GetDesc(Desc* desc) override { return real_->GetDesc(desc); }

protected:
    Interface* real_;
};

// Forwards to a real surface and records every LockRect.
class SpySurface final : public Forwarder<IDirect3DSurface8, D3DSURFACE_DESC> {
public:
    using Forwarder::Forwarder;

    struct LockCall {
        bool whole;
        RECT rect;
        DWORD flags;
    };
    std::vector<LockCall> locks;
    int unlocks = 0;

    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        locks.push_back({rect == nullptr, rect ? *rect : RECT{}, flags});
        return real_->LockRect(locked, rect, flags);
    }
    HRESULT UnlockRect() override {
        ++unlocks;
        return real_->UnlockRect();
    }
};

// Forwards to a real volume and records the flags of every LockBox.
class SpyVolume final : public Forwarder<IDirect3DVolume8, D3DVOLUME_DESC> {
public:
    using Forwarder::Forwarder;

    std::vector<DWORD> lockFlags;

    HRESULT LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override {
        lockFlags.push_back(flags);
        return real_->LockBox(locked, box, flags);
    }
    HRESULT UnlockBox() override { return real_->UnlockBox(); }
};

} // namespace surfacetest
