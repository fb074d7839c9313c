/*
 * Backs a resource's pixels with one zeroed buffer sized from its format layout, and guards access
 * with a lock flag and a write stamp. Allocate must succeed before Lock is used. Lock hands out a
 * pointer into the buffer at the region's first block. Unlock clears the flag and takes a new
 * stamp, as Allocate does, so a copy made of the pixels can tell that it is out of date.
 */
#include "platform/runtime/pixel_storage.h"

#include "platform/runtime/debug_output.h"

namespace txruntime {

namespace {

// Stamps are unique across all storages, so that storage allocated where an
// old one lay never matches a copy made of the old one.
uint64_t gLastStamp = 0;

} // namespace

void PixelStorage::MarkWritten() const {
    stamp_ = ++gLastStamp;
}

bool StorageBytes(const FormatLayout& layout, UINT width, UINT height, UINT depth,
                  uint64_t* total) {
    // Dimensions past kMaxDimension are refused before any size is computed; after that, total is
    // written even when it exceeds kMaxResourceBytes and false is returned.
    if (width > kMaxDimension || height > kMaxDimension || depth > kMaxDimension) return false;
    *total = SliceBytes(layout, width, height) * depth;
    return *total <= kMaxResourceBytes;
}

HRESULT PixelStorage::Allocate(const FormatLayout& layout, UINT width, UINT height, UINT depth,
                               HRESULT outOfMemory, const char* call) {
    uint64_t total = 0;
    // Both failures return outOfMemory, the code the caller chose.
    if (!StorageBytes(layout, width, height, depth, &total))
        return Fail(outOfMemory, call, "%ux%ux%u %s is larger than the runtime holds", width,
                    height, depth, layout.name);
    BYTE* bytes = static_cast<BYTE*>(std::calloc(static_cast<size_t>(total), 1));
    if (!bytes)
        return Fail(outOfMemory, call, "no memory for %llu bytes",
                    static_cast<unsigned long long>(total));
    // Members change only after the allocation succeeds, so a failed Allocate leaves the storage's
    // earlier state as it was.
    bytes_.reset(bytes);
    layout_ = &layout;
    width_ = width;
    height_ = height;
    depth_ = depth;
    rowPitch_ = txruntime::RowPitch(layout, width);
    slicePitch_ = static_cast<UINT>(SliceBytes(layout, width, height));
    MarkWritten();
    return D3D_OK;
}

HRESULT PixelStorage::Lock(const char* call, const Region* region, DWORD flags, BYTE** bits) {
    if (locked_) return Fail(D3DERR_INVALIDCALL, call, "already locked");
    // Flags are checked before the region, so a bad flag is reported even when the region is bad
    // too.
    if (flags & ~kKnownLockFlags)
        return Fail(D3DERR_INVALIDCALL, call, "unknown lock flags 0x%x", flags);
    if ((flags & D3DLOCK_READONLY) && (flags & D3DLOCK_DISCARD))
        return Fail(D3DERR_INVALIDCALL, call, "D3DLOCK_READONLY and D3DLOCK_DISCARD together");
    // Without a region the lock covers the whole resource and starts at offset 0; only a given
    // region is checked.
    Region whole{0, 0, width_, height_, 0, depth_};
    const Region& r = region ? *region : whole;
    if (region && !RegionFits(*layout_, r, width_, height_, depth_))
        return Fail(D3DERR_INVALIDCALL, call,
                    "region (%u,%u,%u)-(%u,%u,%u) does not fit %ux%ux%u %s on block boundaries",
                    r.left, r.top, r.front, r.right, r.bottom, r.back, width_, height_, depth_,
                    layout_->name);
    *bits = bytes_.get() + BlockOffset(*layout_, rowPitch_, slicePitch_, r.left, r.top, r.front);
    locked_ = true;
    return D3D_OK;
}

HRESULT PixelStorage::Unlock(const char* call) {
    if (!locked_) return Fail(D3DERR_INVALIDCALL, call, "not locked");
    locked_ = false;
    // Unlock takes a new stamp even after a read-only lock.
    MarkWritten();
    return D3D_OK;
}

bool RegionFromRect(const RECT* rect, UINT width, UINT height, Region* region) {
    if (!rect) {
        *region = {0, 0, width, height, 0, 1};
        return true;
    }
    // Negative coordinates are refused before the casts to UINT, which would turn them into very
    // large values. A null rect means the whole surface, one slice deep.
    if (rect->left < 0 || rect->top < 0 || rect->right < 0 || rect->bottom < 0) return false;
    *region = {static_cast<UINT>(rect->left),
               static_cast<UINT>(rect->top),
               static_cast<UINT>(rect->right),
               static_cast<UINT>(rect->bottom),
               0,
               1};
    return true;
}

bool RectInside(const RECT* rect, UINT width, UINT height) {
    Region region{};
    // Only order and bounds are checked here, not block alignment: on a 4x4 surface, the rect
    // 0,0,5,3 fails because 5 > 4.
    return RegionFromRect(rect, width, height, &region) && region.left <= region.right &&
           region.top <= region.bottom && region.right <= width && region.bottom <= height;
}

} // namespace txruntime
