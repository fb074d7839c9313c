// The consumer's use of the second public header: the runtime's live-object
// count, and the library's own Win32-style file services, which answer
// beside the consumer's functions of the same names (consumer_win32.cpp).
#include <tx_runtime.h>

long RuntimeObjectsAlive() {
    return txplatform::LiveObjectCount();
}

bool LibraryReportsMissingFile(const char* path) {
    const HANDLE file =
        txwin32::CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        txwin32::CloseHandle(file);
        return false;
    }
    return txwin32::GetLastError() == ERROR_FILE_NOT_FOUND;
}
