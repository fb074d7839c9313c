// The words the module takes for the library's codes: format names, filters,
// compression levels and file types; a misspelt one is a libtx.Error naming
// what is taken.
#pragma once

#include <tx.h>

#include <optional>
#include <string>

namespace txpython {

// A format a DDS file holds, by the names txconv takes ("DXT1", "BC1",
// "a8r8g8b8", "D3DFMT_R5G6B5").
D3DFORMAT FormatNamed(const std::string& name);

// "point", "linear", "triangle", "box" or "none", with TX_FILTER_DITHER when
// `dither` is set.
DWORD FilterNamed(const std::string& name, bool dither);

// "legacy", "fast", "high" or "max".
TxCompressionLevel QualityNamed(const std::string& name);

// "dds", "bmp" or "dib" (any case).
TxImageFileFormat FileTypeNamed(const std::string& name);

// The file type a path's extension names (.dds, .bmp, .dib), if any.
std::optional<TxImageFileFormat> FileTypeOfPath(const std::string& path);

// The compression level of the calling thread for the life of the scope:
// the library keeps its options per thread, so the scope is made on the
// thread that converts; the thread's options come back after it.
class CompressionScope {
public:
    explicit CompressionScope(const std::optional<TxCompressionLevel>& level);
    ~CompressionScope();
    CompressionScope(const CompressionScope&) = delete;
    CompressionScope& operator=(const CompressionScope&) = delete;

private:
    bool set_ = false;
    TxCompressionOptions saved_ = {};
};

} // namespace txpython
