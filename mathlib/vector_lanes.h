// The components of each vector type as a list, so that one template serves
// the 2-, 3- and 4-component forms of an operation.
#pragma once

#include "tx/math_types.h"

namespace txmath {

template <class V>
struct Lanes;

template <>
struct Lanes<Vector2> {
    static constexpr float Vector2::*kAll[] = {&Vector2::x, &Vector2::y};
};
template <>
struct Lanes<D3DVECTOR> {
    static constexpr float D3DVECTOR::*kAll[] = {&D3DVECTOR::x, &D3DVECTOR::y, &D3DVECTOR::z};
};
template <>
struct Lanes<Vector4> {
    static constexpr float Vector4::*kAll[] = {&Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w};
};
template <>
struct Lanes<Quaternion> {
    static constexpr float Quaternion::*kAll[] = {&Quaternion::x, &Quaternion::y, &Quaternion::z,
                                                  &Quaternion::w};
};

} // namespace txmath
