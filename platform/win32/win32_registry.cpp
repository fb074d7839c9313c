// RegOpenKeyExA, RegQueryValueExA, RegCloseKey and the registry test
// controls.
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/win32/kernel_objects.h"
#include "platform/win32/registry_store.h"

namespace txwin32 {

namespace {

using namespace txplatform::detail;

// Guards only the open-key table. KeyPath, OpenKey and RegCloseKey hold it just while they touch
// the table, so root lookups and store calls run outside it.
std::mutex& KeyMutex() {
    static std::mutex mutex;
    return mutex;
}

// Open keys by handle value; each remembers the path it names.
std::unordered_map<uintptr_t, std::string>& OpenKeys() {
    // The table is allocated once and never deleted, so it is not destroyed at program exit.
    static auto* keys = new std::unordered_map<uintptr_t, std::string>();
    return *keys;
}

// The path named by a predefined root or an open key.
bool KeyPath(HKEY key, std::string* path) {
    // Predefined roots resolve without the table, so a root never needs an entry in it.
    if (RootKeyPath(key, path)) return true;
    std::lock_guard<std::mutex> lock(KeyMutex());
    const auto found = OpenKeys().find(reinterpret_cast<uintptr_t>(key));
    if (found == OpenKeys().end()) return false;
    *path = found->second;
    return true;
}

LONG OpenKey(HKEY key, LPCSTR subKey, HKEY* result) {
    std::string path;
    // An unknown handle fails before the subkey is looked at. A malformed subkey and a key that
    // does not exist both give ERROR_FILE_NOT_FOUND.
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    if (!AppendSubKey(subKey, &path) || !RegistryKeyExists(path)) return ERROR_FILE_NOT_FOUND;
    // The handle value is obtained outside the lock; only the insertion is guarded.
    const uintptr_t value = NewHandleValue();
    {
        std::lock_guard<std::mutex> lock(KeyMutex());
        OpenKeys().emplace(value, std::move(path));
    }
    *result = reinterpret_cast<HKEY>(value);
    return ERROR_SUCCESS;
}

LONG QueryValue(HKEY key, LPCSTR valueName, DWORD* type, BYTE* data, DWORD* dataSize) {
    std::string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    RegistryValue value;
    const LONG status = RegistryGetValue(path, valueName, &value);
    if (status != ERROR_SUCCESS) return status;
    // The type is written before any size check, so the caller gets it even when ERROR_MORE_DATA
    // is returned.
    if (type) *type = value.type;
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (dataSize == nullptr) return ERROR_SUCCESS; // asked only whether it exists
    if (data == nullptr) {
        *dataSize = size;
        return ERROR_SUCCESS;
    }
    // For a 4-byte DWORD value, room 2 sets *dataSize to 4 and returns ERROR_MORE_DATA; room 8
    // copies 4 bytes and also sets *dataSize to 4.
    const DWORD room = *dataSize;
    *dataSize = size;
    if (room < size) return ERROR_MORE_DATA; // the buffer is left untouched
    // An empty value copies nothing, so the data pointer of an empty vector is never passed to
    // memcpy.
    if (size != 0) std::memcpy(data, value.data.data(), size);
    return ERROR_SUCCESS;
}

// The path of a test control's key; false for an unknown root or a malformed
// subkey, which the controls then ignore.
bool ControlPath(HKEY root, const char* subKey, std::string* path) {
    // The root may also be a key opened by RegOpenKeyExA, because KeyPath consults the open-key
    // table after the predefined roots.
    return KeyPath(root, path) && AppendSubKey(subKey, path);
}

} // namespace

// The options and access mask are not consulted.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, DWORD /*samDesired*/, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    // Allocation failure while building the path or growing the table becomes
    // ERROR_NOT_ENOUGH_MEMORY instead of an exception crossing this C-style interface.
    try {
        return OpenKey(key, subKey, result);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    // A buffer without a size is rejected up front, because QueryValue would then have no capacity
    // to check against.
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr))
        return ERROR_INVALID_PARAMETER;
    try {
        return QueryValue(key, valueName, type, data, dataSize);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LONG RegCloseKey(HKEY key) {
    std::string root;
    if (RootKeyPath(key, &root)) return ERROR_SUCCESS; // predefined keys stay open
    std::lock_guard<std::mutex> lock(KeyMutex());
    // Closing the same handle twice finds nothing the second time and returns
    // ERROR_INVALID_HANDLE.
    return OpenKeys().erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS
                                                              : ERROR_INVALID_HANDLE;
}

} // namespace txwin32

using namespace txwin32;

namespace txplatform {

// The test controls report nothing. An unknown root, a malformed subkey or an allocation failure
// leave the store unchanged.
void RegistrySetDword(HKEY root, const char* subKey, const char* valueName, DWORD value) {
    try {
        std::string path;
        if (!ControlPath(root, subKey, &path)) return;
        RegistryValue stored;
        stored.type = REG_DWORD;
        stored.data.resize(sizeof(DWORD));
        // The DWORD is stored as its bytes in host order, and QueryValue later copies those bytes
        // back unchanged.
        std::memcpy(stored.data.data(), &value, sizeof(DWORD));
        RegistryPutValue(path, valueName, std::move(stored));
    } catch (const std::bad_alloc&) {
    }
}

void RegistrySetString(HKEY root, const char* subKey, const char* valueName, const char* value) {
    try {
        std::string path;
        if (!ControlPath(root, subKey, &path)) return;
        RegistryValue stored;
        stored.type = REG_SZ;
        const char* text = value ? value : "";
        // The terminator is stored as well: "ab" becomes 3 bytes, and a null value becomes the
        // 1-byte empty string.
        stored.data.assign(text, text + std::strlen(text) + 1);
        RegistryPutValue(path, valueName, std::move(stored));
    } catch (const std::bad_alloc&) {
    }
}

void RegistryRemoveValue(HKEY root, const char* subKey, const char* valueName) {
    try {
        std::string path;
        if (ControlPath(root, subKey, &path)) RegistryDeleteValue(path, valueName);
    } catch (const std::bad_alloc&) {
    }
}

void RegistryReset() {
    // Keys already opened keep their entries in the open-key table; only the store is reloaded.
    RegistryReload();
}

} // namespace txplatform
