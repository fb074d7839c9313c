// The stored fields of a DDS file's header, as they are in the file (before
// the reader decides anything), for those who debug files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace txtools {

struct DdsField {
    std::string name;
    uint32_t value;
    // The flag names set in the value, or the FourCC's letters; may be empty.
    std::string words;
};

// The header's fields in file order, then those of the "DX10" extension when
// the FourCC names it. Empty when the data do not start with "DDS " and a
// whole header.
std::vector<DdsField> ReadDdsHeader(const unsigned char* data, size_t size);

} // namespace txtools
