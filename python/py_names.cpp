/*
 * Turns the words that Python callers pass into the library's codes, and refuses any other word
 * with an error that lists the accepted ones. Filters, compression qualities and file types share
 * one table lookup, Named, which lowers the word and compares it with each entry. Format names go
 * to the tools' DDS format parser. CompressionScope sets the calling thread's compression level
 * for the span of a conversion and restores the thread's earlier options afterwards.
 */
#include "python/py_names.h"

#include <cctype>
#include <utility>

#include "python/py_errors.h"
#include "tools/common/tool_support.h"

namespace txpython {

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Entries must be lower case, since only the input is lowered. Every entry is gathered into
// `taken`, so a miss lists them all: "cubic" as a filter gives "'cubic' is no filter (point,
// linear, triangle, box, none)". Fail does not return.
template <typename Code, size_t N>
Code Named(const std::pair<const char*, Code> (&names)[N], const std::string& name,
           const char* what) {
    std::string taken;
    for (const auto& [word, code] : names) {
        if (Lower(name) == word) return code;
        taken += std::string(taken.empty() ? "" : ", ") + word;
    }
    Fail(D3DERR_INVALIDCALL, "'" + name + "' is no " + what + " (" + taken + ")");
}

} // namespace

D3DFORMAT FormatNamed(const std::string& name) {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    if (txtools::ParseDdsFormat(name, &format)) return format;
    // When the tools have their own words for this name, those words are raised with E_NOTIMPL;
    // otherwise the general refusal follows.
    const std::string readOnly = txtools::ReadOnlyFormatWords(name);
    if (!readOnly.empty()) Fail(E_NOTIMPL, readOnly);
    Fail(D3DERR_INVALIDCALL,
         "'" + name + "' is no format a DDS file holds (libtx.formats() lists them)");
}

DWORD FilterNamed(const std::string& name, bool dither) {
    static const std::pair<const char*, DWORD> kFilters[] = {{"point", TX_FILTER_POINT},
                                                             {"linear", TX_FILTER_LINEAR},
                                                             {"triangle", TX_FILTER_TRIANGLE},
                                                             {"box", TX_FILTER_BOX},
                                                             {"none", TX_FILTER_NONE}};
    // Dither is a flag added to the named filter, so "none" with dither gives TX_FILTER_NONE |
    // TX_FILTER_DITHER.
    return Named(kFilters, name, "filter") | (dither ? TX_FILTER_DITHER : 0u);
}

TxCompressionLevel QualityNamed(const std::string& name) {
    static const std::pair<const char*, TxCompressionLevel> kLevels[] = {
        {"legacy", TX_COMPRESSION_LEGACY},
        {"fast", TX_COMPRESSION_FAST},
        {"high", TX_COMPRESSION_HIGH},
        {"max", TX_COMPRESSION_MAX}};
    return Named(kLevels, name, "compression quality");
}

TxImageFileFormat FileTypeNamed(const std::string& name) {
    static const std::pair<const char*, TxImageFileFormat> kTypes[] = {
        {"dds", TX_IFF_DDS}, {"bmp", TX_IFF_BMP}, {"dib", TX_IFF_DIB}};
    return Named(kTypes, name, "file type that libtx writes");
}

std::optional<TxImageFileFormat> FileTypeOfPath(const std::string& path) {
    // Searching for either '.' or '/' finds whichever comes last, so a dot in a directory name
    // ("a.dds/file") gives no type; "photo.DDS" lowers to "dds".
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return std::nullopt;
    const std::string extension = Lower(path.substr(dot + 1));
    if (extension == "dds") return TX_IFF_DDS;
    if (extension == "bmp") return TX_IFF_BMP;
    if (extension == "dib") return TX_IFF_DIB;
    return std::nullopt;
}

CompressionScope::CompressionScope(const std::optional<TxCompressionLevel>& level) {
    if (!level) return;
    // All of the thread's options are saved and only the level is changed, so the destructor
    // restores exactly what was there before.
    Check(TxGetCompressionOptions(&saved_));
    TxCompressionOptions options = saved_;
    options.level = *level;
    Check(TxSetCompressionOptions(&options));
    // Set only once the level is in place; with no level given, the options are left untouched and
    // the destructor does nothing.
    set_ = true;
}

CompressionScope::~CompressionScope() {
    // The result is ignored, since a destructor must not throw.
    if (set_) TxSetCompressionOptions(&saved_);
}

} // namespace txpython
