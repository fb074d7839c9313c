/*
 * Holds a file name in the form the running system's file calls accept, and sends each file
 * operation to the narrow or wide Win32 call to match. Set fixes the form once: a narrow name
 * stays narrow, while a wide name stays wide on NT-family systems and is converted to the ANSI
 * code page elsewhere. After that, wide_ alone chooses between narrow_ and wideName_, and the
 * unused one is kept empty.
 */
#include "imagefile/file_name.h"

#include <new>

#include "tx/tx_codes.h"

namespace txlib {

namespace {

// Reads the platform id; only VER_PLATFORM_WIN32_NT counts as the family whose wide file calls are
// used.
bool IsNtFamily() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    // A system that cannot answer is taken as a current one.
    if (!GetVersionExA(&version)) return true;
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

} // namespace

HRESULT FileName::Set(const void* name, BOOL isWide) {
    if (!name) return D3DERR_INVALIDCALL;
    try {
        if (!isWide) {
            wide_ = false;
            narrow_ = static_cast<const char*>(name);
            wideName_.clear();
            return S_OK;
        }
        const auto* wideName = static_cast<const WCHAR*>(name);
        if (IsNtFamily()) {
            wide_ = true;
            wideName_ = wideName;
            narrow_.clear();
            return S_OK;
        }
        // Older systems have no wide file calls: ask for the length first,
        // then convert to the ANSI code page.
        const int length =
            WideCharToMultiByte(CP_ACP, 0, wideName, -1, nullptr, 0, nullptr, nullptr);
        if (length <= 0) return TXERR_INVALIDDATA;
        // The measured length includes the terminating null, so the buffer has room for it; the
        // resize below trims the string at its first null.
        std::string converted(static_cast<size_t>(length), '\0');
        if (WideCharToMultiByte(CP_ACP, 0, wideName, -1, converted.data(), length, nullptr,
                                nullptr) <= 0)
            return TXERR_INVALIDDATA;
        converted.resize(std::char_traits<char>::length(converted.c_str()));
        wide_ = false;
        narrow_ = std::move(converted);
        wideName_.clear();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT FileName::WithSuffix(const char* suffix, FileName* result) const {
    try {
        // Every field of this name overwrites result's before the suffix goes on, so nothing of
        // result's earlier name survives.
        result->wide_ = wide_;
        result->narrow_ = narrow_;
        result->wideName_ = wideName_;
        if (wide_) {
            // Each suffix byte is zero-extended into one UTF-16 unit, which keeps ASCII unchanged:
            // ".tmp" appends four units.
            for (const char* c = suffix; *c; ++c)
                result->wideName_.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
        } else {
            result->narrow_ += suffix;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

std::string FileName::Printable() const {
    if (!wide_) return narrow_;
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wideName_.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // A name that cannot be measured as UTF-8 still yields placeholder text, so a message can be
    // built.
    if (length <= 0) return "(unprintable name)";
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wideName_.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

HANDLE FileName::Create(DWORD access, DWORD share, DWORD disposition, DWORD flags) const {
    return wide_ ? CreateFileW(Wide(), access, share, nullptr, disposition, flags, nullptr)
                 : CreateFileA(Narrow(), access, share, nullptr, disposition, flags, nullptr);
}

BOOL FileName::Delete() const {
    return wide_ ? DeleteFileW(Wide()) : DeleteFileA(Narrow());
}

BOOL FileName::ReplaceFile(const FileName& target) const {
    // One call takes both names, so they must share a form; a narrow and a wide name give FALSE
    // without touching either file.
    if (wide_ != target.wide_) return FALSE;
    return wide_ ? MoveFileExW(Wide(), target.Wide(), MOVEFILE_REPLACE_EXISTING)
                 : MoveFileExA(Narrow(), target.Narrow(), MOVEFILE_REPLACE_EXISTING);
}

bool FileName::FindSaveTarget(txplatform::SaveTarget* target) const {
    return wide_ ? txplatform::FindSaveTarget(Wide(), target)
                 : txplatform::FindSaveTarget(Narrow(), target);
}

} // namespace txlib
