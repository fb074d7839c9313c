/*
 * Wraps a file handle, a read-only mapping and its view, so readers get a whole existing file as
 * one span of memory and writers get a writable handle. Open maps an existing file, while Create
 * and CreateNew only open a file for writing. Each entry point calls Close first, so an object
 * holds at most one file at a time. On failure, whatever handles were obtained stay in the fields
 * until Close or the destructor releases them. Failures report TXERR_INVALIDDATA with the
 * printable file name, except a null name, which keeps D3DERR_INVALIDCALL.
 */
#include "imagefile/mapped_file.h"

#include "imagefile/file_name.h"
#include "tx/tx_codes.h"
#include "errors/failure_words.h"

namespace txlib {

namespace {

// Records why `name` cannot be read or written, from the last error of the
// system services, and returns TXERR_INVALIDDATA.
HRESULT CannotUse(const FileName& name, const char* what) {
    const DWORD error = GetLastError();
    txplatform::SaveTarget found;
    // Access denied is what a folder gives too, so the name is looked up to say "Is a folder"
    // instead of the system's words.
    const bool folder = error == ERROR_ACCESS_DENIED && name.FindSaveTarget(&found) &&
                        found.kind == txplatform::SaveTargetKind::Directory;
    return txplatform::FailWith(TXERR_INVALIDDATA, "%s: %s: %s", name.Printable().c_str(), what,
                                folder ? "Is a folder" : txplatform::SystemErrorWords(error));
}

// The system answers failure with either null or INVALID_HANDLE_VALUE
// depending on the call; the fields only ever hold the latter.
HANDLE ValidOrInvalid(HANDLE handle) {
    return handle ? handle : INVALID_HANDLE_VALUE;
}

} // namespace

HRESULT MappedFile::Open(const void* name, BOOL isWide) {
    Close();
    FileName fileName;
    const HRESULT hr = fileName.Set(name, isWide);
    if (hr == D3DERR_INVALIDCALL) return txplatform::FailWith(hr, "no file name");
    if (FAILED(hr)) return txplatform::FailWith(TXERR_INVALIDDATA, "the file name cannot be converted");

    file = ValidOrInvalid(
        fileName.Create(GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS));
    if (file == INVALID_HANDLE_VALUE) return CannotUse(fileName, "cannot open");

    DWORD sizeHigh = 0;
    // GetFileSize can return 0 or INVALID_FILE_SIZE as real sizes, so the last error is cleared
    // first to tell a real size from a failure.
    SetLastError(ERROR_SUCCESS);
    const DWORD sizeLow = GetFileSize(file, &sizeHigh);
    if (sizeLow == 0 && sizeHigh == 0 && GetLastError() == ERROR_SUCCESS) {
        return txplatform::FailWith(TXERR_INVALIDDATA, "%s: the file is empty",
                                    fileName.Printable().c_str());
    }

    mapping = ValidOrInvalid(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (mapping == INVALID_HANDLE_VALUE) return CannotUse(fileName, "cannot map");

    view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view) return CannotUse(fileName, "cannot map");

    // The readers take a 32-bit size: a larger file would be seen truncated.
    if (sizeHigh != 0 || (sizeLow == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)) {
        return txplatform::FailWith(TXERR_INVALIDDATA, "%s: the file is 4 GiB or larger",
                                    fileName.Printable().c_str());
    }
    // Only the low part is kept, which is the whole size once sizeHigh is 0; for example,
    // 0x00000001 high refuses a 4 GiB file above.
    size = sizeLow;
    return S_OK;
}

HRESULT MappedFile::Create(const void* name, BOOL isWide) {
    Close();
    FileName fileName;
    const HRESULT hr = fileName.Set(name, isWide);
    if (hr == D3DERR_INVALIDCALL) return txplatform::FailWith(hr, "no file name");
    if (FAILED(hr)) return txplatform::FailWith(TXERR_INVALIDDATA, "the file name cannot be converted");
    return Create(fileName);
}

HRESULT MappedFile::Create(const FileName& name) {
    Close();
    return CreateWith(name, CREATE_ALWAYS);
}

HRESULT MappedFile::CreateNew(const FileName& name) {
    Close();
    return CreateWith(name, CREATE_NEW);
}

HRESULT MappedFile::CreateWith(const FileName& name, DWORD disposition) {
    // Share mode 0 keeps others from opening the file while it is written.
    file = ValidOrInvalid(name.Create(GENERIC_WRITE, 0, disposition, 0));
    return file == INVALID_HANDLE_VALUE ? CannotUse(name, "cannot create") : S_OK;
}

HRESULT MappedFile::Close() {
    // The view goes before the mapping, and the mapping before the file it was made from. The size
    // is zeroed with the view because it describes the view.
    if (view) {
        UnmapViewOfFile(view);
        view = nullptr;
        size = 0;
    }
    if (mapping != INVALID_HANDLE_VALUE) {
        CloseHandle(mapping);
        mapping = INVALID_HANDLE_VALUE;
    }
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    return S_OK;
}

} // namespace txlib
