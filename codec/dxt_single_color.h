// The single-colour tables: for every 8-bit channel value, the pair of 5- or
// 6-bit endpoints whose interpolated step comes nearest to it, as hardware
// expands endpoints (bit replication) and interpolates (exactly).
#pragma once

#include <cstdint>

namespace txlib {
namespace dxtq {

// Entries are first | second << 8: the endpoints whose step at a third of
// the way (2 first + second) / 3, or at half of it (first + second) / 2,
// lies nearest to the value. Ties go to the pair with the closer endpoints,
// then to the smaller first endpoint.
struct SingleColorTables {
    int32_t third5[256];
    int32_t third6[256];
    int32_t half5[256];
    int32_t half6[256];
};

const SingleColorTables& SingleColorTable();

// The 8-bit value of a 5- or 6-bit field as hardware expands it.
constexpr int32_t Expand5(int32_t v) {
    return (v << 3) | (v >> 2);
}
constexpr int32_t Expand6(int32_t v) {
    return (v << 2) | (v >> 4);
}

} // namespace dxtq
} // namespace txlib
