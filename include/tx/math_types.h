// The value types of the math layer. Matrices (D3DMATRIX), 3-float vectors
// (D3DVECTOR) and viewports (D3DVIEWPORT8) are the platform's own; these add
// the 2- and 4-float vectors, quaternions and planes, laid out as plain
// floats so that callers may pass arrays of them.
#pragma once

#include "d3d8_types.h"

struct Vector2 {
    float x;
    float y;
};

struct Vector4 {
    float x;
    float y;
    float z;
    float w;
};

// x, y, z the vector part, w the scalar part.
struct Quaternion {
    float x;
    float y;
    float z;
    float w;
};

// The plane a·x + b·y + c·z + d = 0.
struct Plane {
    float a;
    float b;
    float c;
    float d;
};
