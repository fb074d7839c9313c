// Writing an image list to a file: choose what the file format can store,
// convert in place when needed, and write the file so that the name stays
// what it was (see SaveToName).
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "errors/failure_words.h"
#include "format/pixel_format.h"
#include "imagefile/file_name.h"
#include "imagefile/file_writer.h"
#include "imagefile/image_convert.h"
#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "imagefile/mapped_file.h"
#include "imagefile/tight_layout.h"
#include "platform/block_layout.h"
#include "tx/tx_codes.h"

namespace txlib {

namespace {

// Records that writing `name` failed, with the system's reason, unless the
// writer said more already; returns `result`.
HRESULT WriteFailed(const FileName& name, HRESULT result) {
    if (txplatform::HasFailureWords()) return result;
    return txplatform::FailWith(result, "%s: cannot write: %s", name.Printable().c_str(),
                                txplatform::SystemErrorWords(GetLastError()));
}

// How many times a save looks for a free temporary name before it gives up.
constexpr int kTemporaryNameAttempts = 100;

// Writes the file where it is, as a plain open for writing does: a regular
// file is truncated and rewritten, a device or FIFO just written. For names
// whose replacement would change what they are.
template <typename WriteFn>
HRESULT WriteInPlace(const FileName& target, WriteFn write) {
    MappedFile file;
    if (FAILED(file.Create(target))) return TXERR_INVALIDDATA;
    HRESULT written = write(file.file);
    // Data the system buffered can still fail to reach the disk at close.
    if (!CloseHandle(file.file) && SUCCEEDED(written)) written = E_FAIL;
    file.file = INVALID_HANDLE_VALUE;
    return FAILED(written) ? WriteFailed(target, written) : written;
}

// Writes the finished file under a temporary name beside `target`, then moves
// it over `target`. With a `model`, the temporary file first takes the owner,
// group and mode of that file (the one it replaces). A failure at any point
// removes the temporary file and leaves an existing `target` as it was.
// `*cannotReplace` tells, with nothing written, that no replacement can be
// made here at all: the folder takes no new file, or the model's owner cannot
// be given to one.
template <typename WriteFn>
HRESULT WriteReplacing(const FileName& target, const std::string* model, WriteFn write,
                       bool* cannotReplace) {
    *cannotReplace = false;
    FileName temporary;
    MappedFile file;
    HRESULT hr = TXERR_INVALIDDATA;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof(suffix), ".~tx%d", attempt);
        const HRESULT named = target.WithSuffix(suffix, &temporary);
        if (FAILED(named)) return named;
        hr = file.CreateNew(temporary);
        if (SUCCEEDED(hr)) break;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (FAILED(hr)) {
        *cannotReplace = error == ERROR_ACCESS_DENIED;
        // The temporary name is this function's business: the words name
        // the file the caller asked for.
        return txplatform::FailWith(TXERR_INVALIDDATA, "%s: cannot create: %s",
                                    target.Printable().c_str(),
                                    txplatform::SystemErrorWords(error));
    }
    if (model && !txplatform::CopyOwnerAndMode(file.file, *model)) {
        file.Close();
        temporary.Delete();
        *cannotReplace = true;
        return TXERR_INVALIDDATA;
    }

    HRESULT written = write(file.file);
    if (!CloseHandle(file.file) && SUCCEEDED(written)) written = E_FAIL;
    file.file = INVALID_HANDLE_VALUE;
    if (FAILED(written)) {
        WriteFailed(target, written);
        temporary.Delete();
        return written;
    }
    if (!temporary.ReplaceFile(target)) {
        txplatform::FailWith(TXERR_INVALIDDATA, "%s: cannot replace: %s",
                             target.Printable().c_str(),
                             txplatform::SystemErrorWords(GetLastError()));
        temporary.Delete();
        return TXERR_INVALIDDATA;
    }
    return S_OK;
}

// Formats that are read but not written, by their row's name.
HRESULT NoWriterFor(const char* formatName) {
    return txplatform::FailWith(TXERR_INVALIDDATA,
                                "no writer for %s files (BMP, DIB and DDS are written)",
                                formatName);
}

// Whether the caller may write the existing file: one that is read-only to
// them, or open here without write sharing, is not replaced behind its back.
bool MayWrite(const FileName& target) {
    const HANDLE file = target.Create(
        GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
    if (file == INVALID_HANDLE_VALUE || !file) return false;
    CloseHandle(file);
    return true;
}

// Writes to `name` and keeps what the name is. A symbolic link stays and its
// target gets the content. A regular file of one name is replaced whole, only
// once the new content is complete, and keeps its owner, group and mode; where
// that cannot be (no new file in its folder, or an owner the caller cannot
// give), and for a file of several names or a device or FIFO, the file is
// written in place. A folder is refused.
template <typename WriteFn>
HRESULT SaveToName(const FileName& name, WriteFn write) {
    txplatform::SaveTarget found;
    if (!name.FindSaveTarget(&found)) {
        return txplatform::FailWith(TXERR_INVALIDDATA, "%s: cannot follow the name: %s",
                                    name.Printable().c_str(),
                                    txplatform::SystemErrorWords(GetLastError()));
    }
    FileName target;
    HRESULT hr = target.Set(found.path.c_str(), FALSE);
    if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : TXERR_INVALIDDATA;

    bool cannotReplace = false;
    switch (found.kind) {
    case txplatform::SaveTargetKind::Directory:
        return txplatform::FailWith(TXERR_INVALIDDATA, "%s: Is a folder", name.Printable().c_str());
    case txplatform::SaveTargetKind::InPlace:
        return WriteInPlace(target, write);
    case txplatform::SaveTargetKind::Missing:
        return WriteReplacing(target, nullptr, write, &cannotReplace);
    case txplatform::SaveTargetKind::Replaceable:
        break;
    }
    if (!MayWrite(target)) {
        return txplatform::FailWith(TXERR_INVALIDDATA, "%s: cannot write: %s",
                                    target.Printable().c_str(),
                                    txplatform::SystemErrorWords(GetLastError()));
    }
    hr = WriteReplacing(target, &found.path, write, &cannotReplace);
    return cannotReplace ? WriteInPlace(target, write) : hr;
}

// The format asked for, when the file holds it; else why not.
HRESULT CheckStoredFormat(const ImageFormatRow& row, D3DFORMAT wanted) {
    const txplatform::BlockLayout* block = txplatform::FindBlockLayout(wanted);
    if (block && !block->written)
        return txplatform::FailWith(E_NOTIMPL, "%s is read, not written", block->name);
    for (const D3DFORMAT* f = row.storable; *f != D3DFMT_UNKNOWN; ++f)
        if (*f == wanted) return S_OK;
    return txplatform::FailWith(D3DERR_INVALIDCALL, "%s files do not hold pixel format 0x%X",
                                row.name, static_cast<unsigned>(wanted));
}

// Finds the row of `saveFormat` and brings the list to `storedFormat`, or
// when that is D3DFMT_UNKNOWN to the closest format that its writer stores,
// converting in place.
HRESULT PrepareToWrite(ImageFile& list, TxImageFileFormat saveFormat, D3DFORMAT storedFormat,
                       const ImageFormatRow** found) {
    const ImageFormatRow* row = FindImageFormat(saveFormat);
    if (!row)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "unknown image file format %u",
                                    static_cast<unsigned>(saveFormat));
    if (!row->write) return NoWriterFor(row->name);
    for (const ImageFile* face = &list; face; face = face->nextFace.get()) {
        for (const ImageFile* level = face; level; level = level->nextLevel.get())
            if (!level->pixels || level->width == 0 || level->height == 0 || level->depth == 0)
                return txplatform::FailWith(D3DERR_INVALIDCALL, "an image without pixels");
    }

    // A writer that stores the opaque white palette a missing one reads as
    // (the row says so) keeps a palette image without one in its format and
    // its indices.
    const FormatInfo* own = FormatInfoOf(list.format);
    const bool paletteWritten = list.palette != nullptr ||
                                (row->storesMissingPalette && own->kind == FORMAT_KIND_PALETTIZED);
    if (storedFormat != D3DFMT_UNKNOWN) {
        const HRESULT hr = CheckStoredFormat(*row, storedFormat);
        if (FAILED(hr)) return hr;
    }
    const D3DFORMAT target = storedFormat != D3DFMT_UNKNOWN
                                 ? storedFormat
                                 : ClosestFormat(row->storable, paletteWritten, own);
    if (target == D3DFMT_UNKNOWN) {
        return txplatform::FailWith(TXERR_INVALIDDATA,
                                    "pixel format 0x%X has no counterpart that the file can hold",
                                    static_cast<unsigned>(list.format));
    }
    if (target != list.format) {
        const HRESULT hr = ConvertImageList(list, target, TX_FILTER_NONE | TX_FILTER_DITHER);
        if (FAILED(hr)) return hr;
    }
    *found = row;
    return S_OK;
}

} // namespace

HRESULT ImageFile::Save(const void* name, TxImageFileFormat saveFormat, BOOL isWide,
                        D3DFORMAT storedFormat) {
    const ImageFormatRow* row = nullptr;
    HRESULT hr = PrepareToWrite(*this, saveFormat, storedFormat, &row);
    if (FAILED(hr)) return hr;

    FileName fileName;
    hr = fileName.Set(name, isWide);
    if (hr == D3DERR_INVALIDCALL) return txplatform::FailWith(hr, "no file name");
    if (FAILED(hr)) return txplatform::FailWith(TXERR_INVALIDDATA, "the file name cannot be converted");

    hr = SaveToName(fileName, [&](HANDLE file) {
        FileWriter out(file);
        return row->write(*this, out);
    });
    return FAILED(hr) ? hr : S_OK;
}

HRESULT ImageFile::SaveToMemory(TxImageFileFormat saveFormat, std::vector<BYTE>* bytes,
                                D3DFORMAT storedFormat) {
    bytes->clear();
    const ImageFormatRow* row = nullptr;
    HRESULT hr = PrepareToWrite(*this, saveFormat, storedFormat, &row);
    if (FAILED(hr)) return hr;
    // Room for the pixels, headers, a palette and rows padded to 4 bytes,
    // so that the buffer is not moved as it grows.
    UINT64 room = 2048;
    for (const ImageFile* face = this; face; face = face->nextFace.get()) {
        for (const ImageFile* level = face; level; level = level->nextLevel.get())
            room += TightLayoutOf(level->format, level->width, level->height).SlicePitch() *
                        level->depth +
                    UINT64(4) * level->height;
    }
    try {
        bytes->reserve(size_t(room));
    } catch (const std::exception&) {
        return txplatform::FailWith(E_OUTOFMEMORY, "no memory for the %s file", row->name);
    }
    FileWriter out(bytes);
    hr = row->write(*this, out);
    if (FAILED(hr)) {
        bytes->clear();
        if (out.Failed() && !txplatform::HasFailureWords())
            return txplatform::FailWith(E_OUTOFMEMORY, "no memory for the %s file", row->name);
        return hr;
    }
    return S_OK;
}

} // namespace txlib
