// A bounded cursor over the bytes of an image file held in memory: the one
// way the readers read a file (BMP and DIB now; TGA, PPM and DDS as they are
// written). It reads little-endian integers and spans and reports data that
// ends too early instead of reading past it.
//
// Failure is sticky: a read that does not fit sets Failed(), returns 0 (or a
// null span) and leaves the cursor where it was; every later read fails too.
// So a parser reads a whole header and asks once:
//
//     ByteReader in(data, size);
//     const DWORD headerSize = in.U32();
//     const int32_t height = in.I32();
//     if (in.Failed()) return E_FAIL;
#pragma once

#include <cstdint>

#include "tx/d3d8_types.h"

namespace txlib {

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const BYTE* data, UINT64 size) : data_(data), size_(data ? size : 0) {}

    // Little-endian integers.
    BYTE U8() { return Fits(1) ? data_[offset_++] : BYTE(0); }
    WORD U16() { return static_cast<WORD>(Read(2)); }
    DWORD U32() { return static_cast<DWORD>(Read(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    UINT64 U64() { return Read(8); }

    // The next `bytes` bytes, and the cursor past them; null when fewer are
    // left (a zero-length span is the cursor itself).
    const BYTE* Span(UINT64 bytes) {
        if (!Fits(bytes)) return nullptr;
        const BYTE* at = data_ + offset_;
        offset_ += bytes;
        return at;
    }
    // Moves the cursor `bytes` forward, or fails.
    bool Skip(UINT64 bytes) {
        if (!Fits(bytes)) return false;
        offset_ += bytes;
        return true;
    }
    // Moves the cursor to `offset` from the start (at most Size()), or fails.
    bool Seek(UINT64 offset) {
        if (failed_ || offset > size_) return Fail();
        offset_ = offset;
        return true;
    }

    // A reader over `bytes` bytes from `offset` of this one (the cursor of
    // this one does not move); a failed reader when they are not all there.
    ByteReader At(UINT64 offset, UINT64 bytes) const {
        if (failed_ || offset > size_ || bytes > size_ - offset) return Failing();
        return ByteReader(data_ + offset, bytes);
    }
    // A reader over everything from `offset` to the end.
    ByteReader From(UINT64 offset) const {
        return offset <= size_ ? At(offset, size_ - offset) : Failing();
    }

    UINT64 Offset() const { return offset_; }
    UINT64 Size() const { return size_; }
    UINT64 Remaining() const { return size_ - offset_; }
    // Whether `bytes` more bytes are there (asking does not fail the reader).
    bool Has(UINT64 bytes) const { return !failed_ && bytes <= size_ - offset_; }
    const BYTE* Data() const { return data_; }
    bool Failed() const { return failed_; }

private:
    static ByteReader Failing() {
        ByteReader r;
        r.failed_ = true;
        return r;
    }
    bool Fail() {
        failed_ = true;
        return false;
    }
    bool Fits(UINT64 bytes) { return Has(bytes) || Fail(); }
    UINT64 Read(unsigned bytes) {
        if (!Fits(bytes)) return 0;
        UINT64 v = 0;
        for (unsigned i = 0; i < bytes; ++i)
            v |= UINT64(data_[offset_ + i]) << (8 * i);
        offset_ += bytes;
        return v;
    }

    const BYTE* data_ = nullptr;
    UINT64 size_ = 0;
    UINT64 offset_ = 0;
    bool failed_ = false;
};

} // namespace txlib
