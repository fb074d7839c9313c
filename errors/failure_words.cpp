/*
 * Keeps one failure string per thread: FailWith and FailWithList format it and replace it,
 * PrefixFailure puts context in front, ClearFailure empties it, and FailureWords and
 * HasFailureWords read it. Both writers cap the text at kMaxWords bytes. SystemErrorWords
 * separately turns Win32 error codes into fixed words, with a per-thread fallback buffer. Pointers
 * handed out are into per-thread storage, so they are valid only on that thread until its next
 * write.
 */
#include "errors/failure_words.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "tx/win32_system.h"

namespace txplatform {

namespace {

// The limit excludes the terminator, so FailWithList's buffer is one byte longer.
const size_t kMaxWords = 1023;

thread_local std::string tWords;

} // namespace

// Gathers the variable arguments and hands them to FailWithList. It returns `result` unchanged, so
// a caller can record and return in one statement.
HRESULT FailWith(HRESULT result, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FailWithList(result, format, args);
    va_end(args);
    return result;
}

// vsnprintf cuts anything past 1023 characters and still terminates the buffer. The assignment
// replaces earlier words rather than adding to them.
HRESULT FailWithList(HRESULT result, const char* format, va_list args) {
    char text[kMaxWords + 1];
    std::vsnprintf(text, sizeof text, format, args);
    tWords = text;
    return result;
}

void ClearFailure() {
    tWords.clear();
}

const char* FailureWords() {
    return tWords.c_str();
}

bool HasFailureWords() {
    return !tWords.empty();
}

// A null prefix leaves the words untouched. With words "bad header" and prefix "a.bmp" the result
// is "a.bmp: bad header"; with no words it is just "a.bmp". The string is built in a local before
// it is stored, and truncation to 1023 bytes cuts from the end, so the earlier words are lost
// before the prefix.
void PrefixFailure(const char* prefix) {
    if (!prefix) return;
    std::string words = prefix;
    if (!tWords.empty()) words += ": " + tWords;
    if (words.size() > kMaxWords) words.resize(kMaxWords);
    tWords = std::move(words);
}

// Listed codes get string literals, and ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS share theirs.
// Any other code becomes "error <decimal>" in a per-thread buffer, for example "error 1234". That
// text is overwritten by the next unlisted code on the same thread. The 32 bytes fit "error " plus
// ten digits.
const char* SystemErrorWords(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return "no error";
    case ERROR_FILE_NOT_FOUND:
        return "No such file or directory";
    case ERROR_PATH_NOT_FOUND:
        return "No such folder";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "Too many open files";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_INVALID_HANDLE:
        return "Invalid handle";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "Not enough memory";
    case ERROR_NOT_SAME_DEVICE:
        return "Not on the same device";
    case ERROR_WRITE_FAULT:
        return "Write fault";
    case ERROR_READ_FAULT:
        return "Read fault";
    case ERROR_GEN_FAILURE:
        return "Input/output error";
    case ERROR_SHARING_VIOLATION:
        return "The file is in use and not shared for this access";
    case ERROR_NOT_SUPPORTED:
        return "Not supported";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return "File exists";
    case ERROR_INVALID_PARAMETER:
        return "Invalid argument";
    case ERROR_DISK_FULL:
        return "No space left on device";
    case ERROR_INVALID_NAME:
        return "Invalid file name";
    case ERROR_FILE_INVALID:
        return "The file is no longer valid";
    case ERROR_NO_UNICODE_TRANSLATION:
        return "The name is not valid UTF-16 or UTF-8";
    case ERROR_USER_MAPPED_FILE:
        return "The file is mapped";
    default:
        break;
    }
    thread_local char text[32];
    std::snprintf(text, sizeof text, "error %u", static_cast<unsigned>(error));
    return text;
}

} // namespace txplatform
