/*
 * Writes bytes in order, either to a file handle or onto the end of a caller's vector, and latches
 * failed_ at the first error. Every later write then does nothing, and the caller checks Result
 * once at the end. WriteZeros, WriteU16 and WriteU32 all go through Write.
 */
#include "imagefile/file_writer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace txlib {

void FileWriter::Write(const void* data, size_t count) {
    const auto* bytes = static_cast<const BYTE*>(data);
    if (bytes_) {
        // In memory mode, an allocation failure or a vector grown past its maximum size latches
        // failure rather than throwing.
        if (failed_ || count == 0) return;
        try {
            bytes_->insert(bytes_->end(), bytes, bytes + count);
        } catch (const std::bad_alloc&) {
            failed_ = true;
        } catch (const std::length_error&) {
            failed_ = true;
        }
        return;
    }
    while (count > 0 && !failed_) {
        // WriteFile takes a 32-bit count; larger blocks go in pieces.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 0x40000000u));
        DWORD written = 0;
        if (!WriteFile(file_, bytes, chunk, &written, nullptr) || written != chunk) {
            failed_ = true;
            return;
        }
        bytes += chunk;
        count -= chunk;
    }
}

void FileWriter::WriteZeros(size_t count) {
    static const BYTE zeros[256] = {};
    while (count > 0 && !failed_) {
        // Zeros go from one static 256-byte block: 600 zeros become writes of 256, 256 and 88.
        const size_t chunk = std::min(count, sizeof(zeros));
        Write(zeros, chunk);
        count -= chunk;
    }
}

void FileWriter::WriteU16(WORD value) {
    const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
    Write(bytes, sizeof(bytes));
}

void FileWriter::WriteU32(DWORD value) {
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    Write(bytes, sizeof(bytes));
}

} // namespace txlib
