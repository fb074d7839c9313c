// The library's extended formats: FourCC formats that the image readers
// produce and the converters read and write, never created on a device. The
// layouts of the 16-bit ones are described in platform/pixel_layout.h, those
// of the block formats in platform/block_layout.h.
#pragma once

#include "d3d8_types.h"

constexpr D3DFORMAT TXFMT_L16 = static_cast<D3DFORMAT>(MAKEFOURCC(' ', 'L', '1', '6'));
constexpr D3DFORMAT TXFMT_A16L16 = static_cast<D3DFORMAT>(MAKEFOURCC('A', 'L', '1', '6'));
constexpr D3DFORMAT TXFMT_R16G16B16 = static_cast<D3DFORMAT>(MAKEFOURCC(' ', 'R', '1', '6'));
constexpr D3DFORMAT TXFMT_A16R16G16B16 = static_cast<D3DFORMAT>(MAKEFOURCC('A', 'R', '1', '6'));

// Four 32-bit floats a pixel, red first (16 bytes): what DDS files of half
// and float channels and BC6H blocks are read into. Converters read and
// write it; a texture made from it takes the nearest device format, each
// channel stored as that format's encoder stores any value (docs/codecs.md).
constexpr D3DFORMAT TXFMT_A32B32G32R32F = static_cast<D3DFORMAT>(MAKEFOURCC('A', '3', '2', 'F'));

// Block-compressed formats beyond DXT1 to DXT5, 4 x 4 pixels a block, read
// from DDS files: BC4 (one channel) and BC5 (two), which the library also
// writes, the DXT5 blocks of RXGB normal maps, BC6H (half-float colour,
// unsigned and signed) and BC7. Never created on a device: a texture of one
// is made in the format TxMapToStandardFormat names.
constexpr D3DFORMAT TXFMT_BC4 = static_cast<D3DFORMAT>(MAKEFOURCC('A', 'T', 'I', '1'));
constexpr D3DFORMAT TXFMT_BC5 = static_cast<D3DFORMAT>(MAKEFOURCC('A', 'T', 'I', '2'));
constexpr D3DFORMAT TXFMT_RXGB = static_cast<D3DFORMAT>(MAKEFOURCC('R', 'X', 'G', 'B'));
constexpr D3DFORMAT TXFMT_BC6H_UF16 = static_cast<D3DFORMAT>(MAKEFOURCC('B', 'C', '6', 'H'));
constexpr D3DFORMAT TXFMT_BC6H_SF16 = static_cast<D3DFORMAT>(MAKEFOURCC('B', 'C', '6', 'S'));
constexpr D3DFORMAT TXFMT_BC7 = static_cast<D3DFORMAT>(MAKEFOURCC('B', 'C', '7', ' '));
