// Planes as the plain variants compute them: from a point and a normal or
// from three points, normalised, transformed, and met by a line.
#include <cmath>
#include <cstring>

#include "math_environment.h"
#include "tx/math_matrix.h"
#include "tx/math_plane.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using PlaneTest = mathtest::PlainMathTest;

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

float Distance(const Plane& p, const D3DVECTOR& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

TEST_F(PlaneTest, FromAPointAndANormal) {
    const D3DVECTOR point{1, 2, 3}, normal{0, 0, 2};
    Plane out;
    EXPECT_EQ(TxPlaneFromPointNormal(&out, &point, &normal), &out);
    // The normal is taken as it is: no normalisation.
    EXPECT_TRUE(SameBits(out, Plane{0, 0, 2, -6}));
    EXPECT_EQ(Distance(out, point), 0.0f);
}

TEST_F(PlaneTest, FromThreePoints) {
    const D3DVECTOR a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1};
    Plane out;
    EXPECT_EQ(TxPlaneFromPoints(&out, &a, &b, &c), &out);
    // Normal (b − a) × (c − a) = (1, 1, 1), normalised.
    const float k = 0.57735026f;
    EXPECT_FLOAT_EQ(out.a, k);
    EXPECT_FLOAT_EQ(out.b, k);
    EXPECT_FLOAT_EQ(out.c, k);
    for (const D3DVECTOR& p : {a, b, c})
        EXPECT_NEAR(Distance(out, p), 0.0f, 1e-7f);
    // The other way round the normal turns over.
    Plane reversed;
    TxPlaneFromPoints(&reversed, &a, &c, &b);
    EXPECT_TRUE(SameBits(reversed, Plane{-out.a, -out.b, -out.c, -out.d}));
    // Three points on a line have no normal: all zero, no failure.
    const D3DVECTOR d{2, 0, 0}, e{3, 0, 0};
    TxPlaneFromPoints(&out, &a, &d, &e);
    EXPECT_TRUE(SameBits(out, Plane{0, 0, 0, 0}) || SameBits(out, Plane{0, 0, 0, -0.0f}));
}

TEST_F(PlaneTest, NormalisationScalesDAlongWithTheNormal) {
    Plane out;
    const Plane p{0, 3, 4, 10};
    EXPECT_EQ(TxPlaneNormalize(&out, &p), &out);
    EXPECT_FLOAT_EQ(out.b, 0.6f);
    EXPECT_FLOAT_EQ(out.c, 0.8f);
    EXPECT_FLOAT_EQ(out.d, 2.0f);
    // A unit normal (within 2^-23 in its square) is kept, d and all.
    const Plane unit{0, std::nextafter(0.6f, 1.0f), 0.8f, 123.0f};
    TxPlaneNormalize(&out, &unit);
    EXPECT_TRUE(SameBits(out, unit));
    // A tiny normal gives all zero, d included.
    const Plane tiny{1e-20f, 0, 0, 5};
    TxPlaneNormalize(&out, &tiny);
    EXPECT_TRUE(SameBits(out, Plane{0, 0, 0, 0}));
}

TEST_F(PlaneTest, TransformByTheInverseTransposeMovesThePlaneWithItsPoints) {
    const D3DVECTOR a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1};
    Plane plane;
    TxPlaneFromPoints(&plane, &a, &b, &c);
    D3DMATRIX turn, move, m, inverse, inverseTranspose;
    TxMatrixRotationYawPitchRoll(&turn, 0.3f, 1.1f, -0.5f);
    TxMatrixTranslation(&move, 2, -3, 4);
    TxMatrixMultiply(&m, &turn, &move);
    TxMatrixInverse(&inverse, nullptr, &m);
    TxMatrixTranspose(&inverseTranspose, &inverse);
    Plane moved;
    EXPECT_EQ(TxPlaneTransform(&moved, &plane, &inverseTranspose), &moved);
    for (const D3DVECTOR& p : {a, b, c}) {
        D3DVECTOR q;
        TxVec3TransformCoord(&q, &p, &m);
        EXPECT_NEAR(Distance(moved, q), 0.0f, 1e-5f);
    }
}

TEST_F(PlaneTest, LineMeetsThePlaneOrRunsParallel) {
    const Plane floor{0, 1, 0, -2}; // y = 2
    const D3DVECTOR from{1, 5, 1}, to{3, -1, 2};
    D3DVECTOR out;
    EXPECT_EQ(TxPlaneIntersectLine(&out, &floor, &from, &to), &out);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FLOAT_EQ(out.z, 1.5f);
    // Beyond the segment too: the whole line counts.
    const D3DVECTOR high{0, 10, 0}, higher{1, 12, 0};
    EXPECT_EQ(TxPlaneIntersectLine(&out, &floor, &high, &higher), &out);
    EXPECT_FLOAT_EQ(out.x, -4.0f);

    // Both points at the same distance from the plane: parallel, null, and
    // the output keeps what it held. Same for a degenerate line.
    const D3DVECTOR p{0, 3, 0}, q{5, 3, -7};
    for (const D3DVECTOR* second : {&q, &p}) {
        D3DVECTOR kept{7, 8, 9};
        EXPECT_EQ(TxPlaneIntersectLine(&kept, &floor, &p, second), nullptr);
        EXPECT_TRUE(SameBits(kept, D3DVECTOR{7, 8, 9}));
    }
    // A meeting point that is not a finite distance away: null as well.
    const Plane huge{1, 0, 0, -3e38f};
    const D3DVECTOR near1{0, 0, 0}, near2{1e-30f, 0, 0};
    EXPECT_EQ(TxPlaneIntersectLine(&out, &huge, &near1, &near2), nullptr);
    // In place, over either point.
    D3DVECTOR a = from, b = to;
    TxPlaneIntersectLine(&a, &floor, &a, &b);
    EXPECT_FLOAT_EQ(a.x, 2.0f);
    a = from;
    TxPlaneIntersectLine(&b, &floor, &a, &b);
    EXPECT_FLOAT_EQ(b.z, 1.5f);
}

} // namespace
