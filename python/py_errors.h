// Failures of the library as Python exceptions: libtx.Error, with the result
// code as .hresult and the library's words as its message.
#pragma once

#include <pybind11/pybind11.h>

#include <tx.h>

#include <exception>
#include <string>

namespace txpython {

// Thrown by the module's C++ side; Python sees libtx.Error.
class LibraryError : public std::exception {
public:
    LibraryError(HRESULT result, std::string words) : result_(result), words_(std::move(words)) {}
    const char* what() const noexcept override { return words_.c_str(); }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
    std::string words_;
};

// Throws a LibraryError for a failed `result` with the words of this thread's
// last failure (the code's own words when there are none), after `subject`
// ("photo.png: ...") unless they begin with it. Does nothing on success.
void Check(HRESULT result, const std::string& subject = "");

// "subject: words", or the words alone without a subject.
std::string About(const std::string& subject, const std::string& words);

// Throws a LibraryError with words of the module's own.
[[noreturn]] void Fail(HRESULT result, const std::string& words);

// Defines libtx.Error and raises it for every LibraryError.
void DefineErrors(pybind11::module_& module);

} // namespace txpython
