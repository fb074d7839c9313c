#include "python/py_errors.h"

#include "tools/common/tool_support.h"

namespace py = pybind11;

namespace txpython {

std::string About(const std::string& subject, const std::string& words) {
    return subject.empty() ? words : subject + ": " + words;
}

void Check(HRESULT result, const std::string& subject) {
    if (SUCCEEDED(result)) return;
    const std::string words = txtools::FailureWords(result);
    // Words that name the file already (a file that cannot be opened) keep
    // their own beginning.
    if (!subject.empty() && words.compare(0, subject.size() + 1, subject + ":") == 0)
        throw LibraryError(result, words);
    throw LibraryError(result, About(subject, words));
}

void Fail(HRESULT result, const std::string& words) {
    throw LibraryError(result, words);
}

void DefineErrors(py::module_& module) {
    // Kept for the life of the interpreter, as the module's own classes are.
    static py::exception<LibraryError> error(module, "Error");
    error.doc() = "A failure of libtx: str(error) is the library's words, .hresult the result "
                  "code (an unsigned 32-bit number, such as 0x88760B59 for TXERR_INVALIDDATA).";
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const LibraryError& failure) {
            // py::exception's call raises; the class itself is called to
            // make an instance that carries the code.
            const auto type = py::reinterpret_borrow<py::object>(error.ptr());
            py::object instance = type(failure.what());
            instance.attr("hresult") = static_cast<uint32_t>(failure.result());
            PyErr_SetObject(error.ptr(), instance.ptr());
        }
    });
}

} // namespace txpython
