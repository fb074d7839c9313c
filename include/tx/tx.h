// libtx: the texture utility library. Include this one header and link
// Tx::tx (or `pkg-config --libs tx`).
//
// It declares the library's operations and constants and the Direct3D 8
// types and interfaces they take, nothing else: the Win32-style services,
// window messages and runtime controls that tools and tests use are in
// <tx_runtime.h>. docs/api.md lists every operation.
#pragma once

#include "tx_version.h"

// Base types (DWORD, HRESULT, RECT, PALETTEENTRY, IUnknown, ...) and result
// codes; the Direct3D 8 types and interfaces of the software runtime, and
// Direct3DCreate8.
#include "d3d8_types.h"
#include "direct3d8.h"
#include "win32_types.h"

// Vector, matrix, plane and quaternion operations and their processor
// dispatch.
#include "math_dispatch.h"
#include "math_types.h"
#include "math_matrix.h"
#include "math_plane.h"
#include "processor.h"
#include "math_quaternion.h"
#include "math_vector.h"

// Texture operations: loading, creation from image files, filtering, saving,
// the format table, filter words, error codes and their words.
#include "texture.h"
