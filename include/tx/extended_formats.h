// The library's extended formats with 16-bit channels: FourCC formats that
// the image readers produce and the converters read and write, never created
// on a device. Their layouts are described in platform/pixel_layout.h.
#pragma once

#include "d3d8_types.h"

constexpr D3DFORMAT TXFMT_L16 = static_cast<D3DFORMAT>(MAKEFOURCC(' ', 'L', '1', '6'));
constexpr D3DFORMAT TXFMT_A16L16 = static_cast<D3DFORMAT>(MAKEFOURCC('A', 'L', '1', '6'));
constexpr D3DFORMAT TXFMT_R16G16B16 = static_cast<D3DFORMAT>(MAKEFOURCC(' ', 'R', '1', '6'));
constexpr D3DFORMAT TXFMT_A16R16G16B16 = static_cast<D3DFORMAT>(MAKEFOURCC('A', 'R', '1', '6'));
