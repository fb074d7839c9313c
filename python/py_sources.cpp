/*
 * Resolves the caller's argument to a single byte range, data_ and size_, and keeps alive whatever
 * that range points into. A bytes object is used in place and held by holder_; other buffers and
 * named files are copied into read_. KeepFor runs after the image is loaded and moves that store
 * into the image only when the image still borrows from it.
 */
#include "python/py_sources.h"

#include "python/py_errors.h"
#include "tools/common/tool_support.h"

namespace py = pybind11;

namespace txpython {

Source::Source(const py::object& source) {
    if (py::isinstance<py::bytes>(source)) {
        char* bytes = nullptr;
        ssize_t length = 0;
        // The pointer is into the bytes object itself; holder_ keeps a reference to it, so the
        // pointer stays valid.
        if (PyBytes_AsStringAndSize(source.ptr(), &bytes, &length) != 0)
            throw py::error_already_set();
        data_ = reinterpret_cast<const BYTE*>(bytes);
        size_ = size_t(length);
        holder_ = source;
        return;
    }
    if (PyObject_CheckBuffer(source.ptr())) {
        // A bytearray or a memoryview may change after the call: its bytes
        // are copied.
        Py_buffer view;
        if (PyObject_GetBuffer(source.ptr(), &view, PyBUF_SIMPLE) != 0)
            throw py::error_already_set();
        const auto* bytes = static_cast<const BYTE*>(view.buf);
        read_.assign(bytes, bytes + view.len);
        PyBuffer_Release(&view);
        data_ = read_.data();
        size_ = read_.size();
        return;
    }
    // A path: str, bytes of one, or os.PathLike, in the file system's
    // encoding.
    const py::module_ os = py::module_::import("os");
    // fsencode takes str, bytes or os.PathLike and gives the bytes the file system uses; fsdecode
    // gives the readable form used in failure words.
    const py::bytes encoded = os.attr("fsencode")(source);
    const std::string path = encoded;
    subject_ = py::str(os.attr("fsdecode")(source));
    std::string error;
    bool read;
    {
        // The GIL is given up only around the read, which touches no Python object.
        py::gil_scoped_release released;
        read = txtools::ReadWholeFile(path, &read_, &error);
    }
    if (!read) Fail(TXERR_INVALIDDATA, About(subject_, error));
    data_ = read_.data();
    size_ = read_.size();
}

void Source::KeepFor(Image& image) {
    if (!image.BorrowsPixels()) return;
    if (holder_) {
        image.keepAlive = holder_;
    } else {
        // Moving the vector keeps its heap buffer, so the image's pointers into data_ stay valid.
        image.ownBytes = std::move(read_);
    }
}

} // namespace txpython
