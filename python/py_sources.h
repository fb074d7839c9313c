// What libtx.load and libtx.info read: the bytes of a file named by a path
// (str, bytes or os.PathLike), or bytes held by a Python object (bytes,
// bytearray, memoryview, any contiguous buffer).
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "python/py_image.h"

namespace txpython {

class Source {
public:
    // Reads a named file at once (the GIL given up meanwhile); takes a bytes
    // object as it is and copies other buffers. A libtx.Error names a file
    // that cannot be read.
    explicit Source(const pybind11::object& source);

    const BYTE* data() const { return data_; }
    size_t size() const { return size_; }
    // The path as the caller gave it, for the words of failures; empty for
    // bytes.
    const std::string& subject() const { return subject_; }
    // Hands what `image` borrows from over to it: the bytes read, or the
    // bytes object.
    void KeepFor(Image& image);

private:
    const BYTE* data_ = nullptr;
    size_t size_ = 0;
    std::string subject_;
    std::vector<BYTE> read_;
    pybind11::object holder_;
};

} // namespace txpython
