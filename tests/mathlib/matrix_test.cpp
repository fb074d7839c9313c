// Matrix operations: products with aliased operands, rotations, the
// look-at view (including its normalisation rule), the projection, and the
// rest of the matrix library: transposes, determinants and inverses,
// scaling and translation, rotations from axes and quaternions, the
// composed transformations, shadows and reflections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "math_environment.h"
#include "tx/math_matrix.h"
#include "tx/math_quaternion.h"
#include "tx/math_vector.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// What the plain variants compute; the other sets are held to these in
// math_variants_test.cpp.
using MatrixMultiply = mathtest::PlainMathTest;
using MatrixRotation = mathtest::PlainMathTest;
using MatrixLookAt = mathtest::PlainMathTest;
using MatrixPerspective = mathtest::PlainMathTest;

D3DMATRIX Numbered(float start) {
    D3DMATRIX m;
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = start + static_cast<float>(i) * 0.5f - static_cast<float>(i % 3);
    return m;
}

bool SameBits(const D3DMATRIX& a, const D3DMATRIX& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectRow(const D3DMATRIX& m, int row, float a, float b, float c, float d,
               float tolerance = 1e-6f) {
    EXPECT_NEAR(m.m[row][0], a, tolerance) << "row " << row;
    EXPECT_NEAR(m.m[row][1], b, tolerance) << "row " << row;
    EXPECT_NEAR(m.m[row][2], c, tolerance) << "row " << row;
    EXPECT_NEAR(m.m[row][3], d, tolerance) << "row " << row;
}

TEST_F(MatrixMultiply, ComputesTheRowByColumnProduct) {
    const D3DMATRIX a = Numbered(1.0f);
    const D3DMATRIX b = Numbered(-3.0f);
    D3DMATRIX out;
    EXPECT_EQ(TxMatrixMultiply(&out, &a, &b), &out);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m[i][k]) * b.m[k][j];
            EXPECT_NEAR(out.m[i][j], sum, 1e-4) << i << "," << j;
        }
    // Row vectors on the left: a translation in row 3 of the second operand
    // moves the result of the first.
    D3DMATRIX move = Numbered(0.0f);
    std::memset(&move, 0, sizeof move);
    move.m[0][0] = move.m[1][1] = move.m[2][2] = move.m[3][3] = 1.0f;
    move.m[3][0] = 5.0f;
    D3DMATRIX identity = move;
    identity.m[3][0] = 0.0f;
    TxMatrixMultiply(&out, &identity, &move);
    EXPECT_TRUE(SameBits(out, move));

    // The products are summed in single precision from k = 0 upwards:
    // 1e8 + 1 rounds back to 1e8, so ((1e8 + 1) - 1e8) + 1 is 1, where
    // another order would give 0 or 2.
    D3DMATRIX row{}, column{};
    const float terms[4] = {1e8f, 1.0f, -1e8f, 1.0f};
    for (int k = 0; k < 4; ++k) {
        row.m[0][k] = terms[k];
        column.m[k][0] = 1.0f;
    }
    TxMatrixMultiply(&out, &row, &column);
    EXPECT_EQ(out.m[0][0], 1.0f);
}

TEST_F(MatrixMultiply, OutputMayBeEitherOperandOrBoth) {
    const D3DMATRIX a = Numbered(1.0f);
    const D3DMATRIX b = Numbered(-3.0f);
    D3DMATRIX expected, squared;
    TxMatrixMultiply(&expected, &a, &b);
    TxMatrixMultiply(&squared, &a, &a);

    D3DMATRIX first = a;
    EXPECT_EQ(TxMatrixMultiply(&first, &first, &b), &first);
    EXPECT_TRUE(SameBits(first, expected));

    D3DMATRIX second = b;
    TxMatrixMultiply(&second, &a, &second);
    EXPECT_TRUE(SameBits(second, expected));

    D3DMATRIX both = a;
    TxMatrixMultiply(&both, &both, &both);
    EXPECT_TRUE(SameBits(both, squared));
}

TEST_F(MatrixRotation, AxesTurnTheWayTheTablesSay) {
    const float halfPi = 1.57079637f;
    D3DMATRIX m;
    struct Case {
        D3DMATRIX* (*rotate)(D3DMATRIX*, float);
        const char* name;
        float rows[4][4]; // at a quarter turn
    } const cases[] = {
        {TxMatrixRotationX, "X", {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}},
        {TxMatrixRotationY, "Y", {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}},
        {TxMatrixRotationZ, "Z", {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rotate(&m, 0.0f), &m);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(m.m[r][k], r == k ? 1.0f : 0.0f) << "angle 0 gives the identity";
        c.rotate(&m, halfPi);
        for (int r = 0; r < 4; ++r)
            ExpectRow(m, r, c.rows[r][0], c.rows[r][1], c.rows[r][2], c.rows[r][3]);
    }
    // An arbitrary angle puts sine and cosine where they belong.
    TxMatrixRotationY(&m, 0.3f);
    EXPECT_FLOAT_EQ(m.m[0][0], std::cos(0.3f));
    EXPECT_FLOAT_EQ(m.m[2][0], std::sin(0.3f));
    EXPECT_FLOAT_EQ(m.m[0][2], -std::sin(0.3f));
}

TEST_F(MatrixLookAt, ViewerCameraLooksDownAndAtTheOrigin) {
    const D3DVECTOR eye{0, 3, -5}, at{0, 0, 0}, up{0, 1, 0};
    D3DMATRIX view;
    EXPECT_EQ(TxMatrixLookAtLH(&view, &eye, &at, &up), &view);
    // Columns hold the camera's axes: x, y and z.
    ExpectRow(view, 0, 1, 0, 0, 0);
    ExpectRow(view, 1, 0, 0.857493f, -0.514496f, 0);
    ExpectRow(view, 2, 0, 0.514496f, 0.857493f, 0);
    ExpectRow(view, 3, 0, 0, 5.830952f, 1, 1e-5f);
    // The eye itself lands at the view origin.
    const float ex = eye.x, ey = eye.y, ez = eye.z;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(ex * view.m[0][c] + ey * view.m[1][c] + ez * view.m[2][c] + view.m[3][c], 0,
                    1e-5f);
}

TEST_F(MatrixLookAt, NormalisationKeepsNearUnitVectorsAndZeroesTinyOnes) {
    D3DMATRIX view;
    const D3DVECTOR origin{0, 0, 0}, up{0, 1, 0};

    // Squared length within 2^-23 of one (here 1 - 2^-24): taken as it is;
    // rescaling would move both components by an ulp or more.
    const float x = std::nextafter(0.8f, 0.0f), z = 0.6f;
    const D3DVECTOR nearUnit{x, 0, z};
    TxMatrixLookAtLH(&view, &origin, &nearUnit, &up);
    EXPECT_EQ(view.m[0][2], x);
    EXPECT_EQ(view.m[2][2], z);

    // A longer direction is scaled to unit length.
    const D3DVECTOR far{0, 0, 8};
    TxMatrixLookAtLH(&view, &origin, &far, &up);
    EXPECT_EQ(view.m[2][2], 1.0f);

    // Too short to have a direction (squared length below FLT_MIN): zero
    // rather than a huge scale; the x axis built from it is zero too.
    const D3DVECTOR tiny{1e-20f, 0, 0};
    const D3DVECTOR same{3, 4, 5};
    for (const D3DVECTOR* target : {&tiny, &same}) {
        const D3DVECTOR& eye = target == &tiny ? origin : same;
        TxMatrixLookAtLH(&view, &eye, target, &up);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(view.m[r][c], 0.0f) << r << "," << c;
        EXPECT_EQ(view.m[3][3], 1.0f);
        EXPECT_FALSE(std::isnan(view.m[3][0]));
    }
}

TEST_F(MatrixPerspective, ViewerProjection) {
    D3DMATRIX p;
    EXPECT_EQ(TxMatrixPerspectiveFovLH(&p, 0.785398185f, 1.0f, 1.0f, 100.0f), &p);
    ExpectRow(p, 0, 2.414214f, 0, 0, 0, 1e-5f);
    ExpectRow(p, 1, 0, 2.414214f, 0, 0, 1e-5f);
    ExpectRow(p, 2, 0, 0, 1.010101f, 1, 1e-6f);
    ExpectRow(p, 3, 0, 0, -1.010101f, 0, 1e-6f);

    // The aspect divides only the horizontal scale; near and far map to
    // depths 0 and 1 after the divide by w.
    TxMatrixPerspectiveFovLH(&p, 1.0f, 2.0f, 2.0f, 10.0f);
    EXPECT_FLOAT_EQ(p.m[0][0] * 2.0f, p.m[1][1]);
    for (float z : {2.0f, 10.0f})
        EXPECT_NEAR((z * p.m[2][2] + p.m[3][2]) / z, z == 2.0f ? 0.0f : 1.0f, 1e-6f);
}

using MatrixLibrary = mathtest::PlainMathTest;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

void ExpectMatrixNear(const D3DMATRIX& actual, const D3DMATRIX& expected, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << r << "," << c;
}

D3DMATRIX Product(std::initializer_list<D3DMATRIX> factors) {
    D3DMATRIX result = Identity();
    for (const D3DMATRIX& f : factors)
        TxMatrixMultiply(&result, &result, &f);
    return result;
}

D3DMATRIX Translation(const D3DVECTOR& t, float sign = 1.0f) {
    D3DMATRIX m;
    TxMatrixTranslation(&m, sign * t.x, sign * t.y, sign * t.z);
    return m;
}

D3DVECTOR Moved(const D3DVECTOR& p, const D3DMATRIX& m) {
    D3DVECTOR out;
    TxVec3TransformCoord(&out, &p, &m);
    return out;
}

void ExpectPointNear(const D3DVECTOR& actual, const D3DVECTOR& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(MatrixLibrary, TransposesAndTransposedProducts) {
    const D3DMATRIX a = Numbered(1.0f), b = Numbered(-2.0f);
    D3DMATRIX t;
    EXPECT_EQ(TxMatrixTranspose(&t, &a), &t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.m[r][c], a.m[c][r]);
    D3DMATRIX inPlace = a;
    TxMatrixTranspose(&inPlace, &inPlace);
    EXPECT_TRUE(SameBits(inPlace, t));

    D3DMATRIX product, expected;
    TxMatrixMultiply(&product, &a, &b);
    TxMatrixTranspose(&expected, &product);
    EXPECT_EQ(TxMatrixMultiplyTranspose(&product, &a, &b), &product);
    EXPECT_TRUE(SameBits(product, expected));
    D3DMATRIX first = a;
    TxMatrixMultiplyTranspose(&first, &first, &b);
    EXPECT_TRUE(SameBits(first, expected));
}

TEST_F(MatrixLibrary, DeterminantExpandsAlongRowZero) {
    D3DMATRIX m = Identity();
    EXPECT_EQ(TxMatrixDeterminant(&m), 1.0f);
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = static_cast<float>(i + 2);
    EXPECT_EQ(TxMatrixDeterminant(&m), 120.0f);
    // Two rows swapped: the sign turns.
    std::swap(m.m[1], m.m[3]);
    EXPECT_EQ(TxMatrixDeterminant(&m), -120.0f);
    // A row that is the sum of two others: 0.
    for (int c = 0; c < 4; ++c)
        m.m[2][c] = m.m[0][c] + m.m[1][c];
    EXPECT_EQ(TxMatrixDeterminant(&m), 0.0f);
    // A general matrix against the expansion in double precision.
    const D3DMATRIX g = Numbered(1.0f);
    D3DMATRIX h = g;
    h.m[0][0] += 7.0f, h.m[1][2] -= 3.0f, h.m[3][1] += 2.0f;
    double det = 0;
    for (int j = 0; j < 4; ++j) {
        double minor[3][3];
        for (int r = 1; r < 4; ++r)
            for (int c = 0, k = 0; c < 4; ++c)
                if (c != j) minor[r - 1][k++] = h.m[r][c];
        const double d3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                          minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                          minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
        det += (j % 2 ? -1.0 : 1.0) * h.m[0][j] * d3;
    }
    EXPECT_NEAR(TxMatrixDeterminant(&h), det, 1e-4 * std::fabs(det));
}

TEST_F(MatrixLibrary, InverseUndoesTheMatrixAndReportsItsDeterminant) {
    D3DMATRIX m = Numbered(1.0f);
    for (int i = 0; i < 4; ++i)
        m.m[i][i] += 6.0f;
    D3DMATRIX inverse;
    float det = 0;
    EXPECT_EQ(TxMatrixInverse(&inverse, &det, &m), &inverse);
    EXPECT_EQ(det, TxMatrixDeterminant(&m));
    ExpectMatrixNear(Product({m, inverse}), Identity(), 2e-6f);
    ExpectMatrixNear(Product({inverse, m}), Identity(), 2e-6f);
    // No determinant asked for; in place.
    D3DMATRIX inPlace = m;
    EXPECT_EQ(TxMatrixInverse(&inPlace, nullptr, &inPlace), &inPlace);
    EXPECT_TRUE(SameBits(inPlace, inverse));
    // A tiny but invertible matrix: 1 / determinant is still finite.
    D3DMATRIX small = Identity();
    for (int i = 0; i < 4; ++i)
        small.m[i][i] = 1e-9f;
    EXPECT_EQ(TxMatrixInverse(&inverse, &det, &small), &inverse);
    EXPECT_FLOAT_EQ(inverse.m[2][2], 1e9f);
}

TEST_F(MatrixLibrary, SingularInverseReturnsNullAndLeavesTheOutputAlone) {
    D3DMATRIX zeroRow = Numbered(2.0f);
    for (float& v : zeroRow.m[1])
        v = 0.0f;
    D3DMATRIX tooSmall = Identity(); // determinant 1e-40: 1 / det overflows
    for (int i = 0; i < 4; ++i)
        tooSmall.m[i][i] = 1e-10f;
    D3DMATRIX notANumber = Identity();
    notANumber.m[2][1] = NAN;
    const struct {
        const char* what;
        const D3DMATRIX* m;
        bool detIsZero;
    } cases[] = {{"zero row", &zeroRow, true},
                 {"determinant below the reciprocal's range", &tooSmall, false},
                 {"NaN", &notANumber, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const D3DMATRIX before = Numbered(-5.0f);
        D3DMATRIX out = before;
        float det = 99.0f;
        EXPECT_EQ(TxMatrixInverse(&out, &det, c.m), nullptr);
        EXPECT_TRUE(SameBits(out, before));
        // The determinant is stored all the same.
        if (c.detIsZero) {
            EXPECT_EQ(det, 0.0f);
        } else {
            EXPECT_NE(det, 99.0f);
        }
        EXPECT_EQ(TxMatrixInverse(&out, nullptr, c.m), nullptr);
    }
}

TEST_F(MatrixLibrary, ScalingAndTranslation) {
    D3DMATRIX m;
    EXPECT_EQ(TxMatrixScaling(&m, 2.0f, -3.0f, 0.5f), &m);
    D3DMATRIX expected = Identity();
    expected.m[0][0] = 2.0f, expected.m[1][1] = -3.0f, expected.m[2][2] = 0.5f;
    EXPECT_TRUE(SameBits(m, expected));
    EXPECT_EQ(TxMatrixTranslation(&m, 4.0f, 5.0f, -6.0f), &m);
    expected = Identity();
    expected.m[3][0] = 4.0f, expected.m[3][1] = 5.0f, expected.m[3][2] = -6.0f;
    EXPECT_TRUE(SameBits(m, expected));
}

TEST_F(MatrixLibrary, RotationsFromAxesAndQuaternionsAgree) {
    const float angle = 0.7f;
    D3DMATRIX byAxis, byX;
    const D3DVECTOR xAxis{3.0f, 0.0f, 0.0f}; // normalised first
    EXPECT_EQ(TxMatrixRotationAxis(&byAxis, &xAxis, angle), &byAxis);
    TxMatrixRotationX(&byX, angle);
    ExpectMatrixNear(byAxis, byX, 1e-7f);

    // A third of a turn about (1, 1, 1) carries x to y, y to z, z to x.
    const D3DVECTOR diagonal{1, 1, 1};
    TxMatrixRotationAxis(&byAxis, &diagonal, 2.0943951f);
    ExpectPointNear(Moved(D3DVECTOR{1, 0, 0}, byAxis), D3DVECTOR{0, 1, 0}, 1e-6f);
    ExpectPointNear(Moved(D3DVECTOR{0, 0, 1}, byAxis), D3DVECTOR{1, 0, 0}, 1e-6f);

    // The quaternion of the same rotation gives the same matrix.
    const D3DVECTOR axis{0.3f, -1.0f, 2.0f};
    Quaternion q;
    TxQuaternionRotationAxis(&q, &axis, -1.9f);
    D3DMATRIX byQuaternion;
    EXPECT_EQ(TxMatrixRotationQuaternion(&byQuaternion, &q), &byQuaternion);
    TxMatrixRotationAxis(&byAxis, &axis, -1.9f);
    ExpectMatrixNear(byQuaternion, byAxis, 2e-7f);
    EXPECT_EQ(byQuaternion.m[3][3], 1.0f);
    EXPECT_EQ(byQuaternion.m[0][3], 0.0f);
}

TEST_F(MatrixLibrary, YawPitchRollTurnsRollThenPitchThenYaw) {
    const float yaw = 0.8f, pitch = -0.4f, roll = 1.3f;
    D3DMATRIX m, z, x, y;
    EXPECT_EQ(TxMatrixRotationYawPitchRoll(&m, yaw, pitch, roll), &m);
    TxMatrixRotationZ(&z, roll);
    TxMatrixRotationX(&x, pitch);
    TxMatrixRotationY(&y, yaw);
    ExpectMatrixNear(m, Product({z, x, y}), 3e-7f);
}

TEST_F(MatrixLibrary, AffineTransformationScalesTurnsAboutTheCentreAndMoves) {
    const D3DVECTOR centre{1, 2, 3}, move{-4, 0.5f, 2};
    const D3DVECTOR axis{0, 0, 1};
    Quaternion quarter;
    TxQuaternionRotationAxis(&quarter, &axis, 1.5707964f);
    D3DMATRIX m;
    EXPECT_EQ(TxMatrixAffineTransformation(&m, 2.0f, &centre, &quarter, &move), &m);
    D3DMATRIX scale, turn;
    TxMatrixScaling(&scale, 2, 2, 2);
    TxMatrixRotationQuaternion(&turn, &quarter);
    ExpectMatrixNear(
        m,
        Product({scale, Translation(centre, -1.0f), turn, Translation(centre), Translation(move)}),
        1e-6f);
    // Without scaling the centre stays where it is, then moves.
    TxMatrixAffineTransformation(&m, 1.0f, &centre, &quarter, &move);
    ExpectPointNear(Moved(centre, m), D3DVECTOR{1 - 4, 2.5f, 5}, 1e-6f);
    // Without a rotation the centre plays no part; null parts are left out.
    TxMatrixAffineTransformation(&m, 3.0f, &centre, nullptr, nullptr);
    D3DMATRIX expected;
    TxMatrixScaling(&expected, 3, 3, 3);
    EXPECT_TRUE(SameBits(m, expected));
    TxMatrixAffineTransformation(&m, 1.0f, nullptr, &quarter, nullptr);
    EXPECT_TRUE(SameBits(m, turn));
}

TEST_F(MatrixLibrary, TransformationCombinesItsParts) {
    const D3DVECTOR scalingCentre{1, -1, 2}, scaling{2, 3, 0.5f};
    const D3DVECTOR rotationCentre{0, 4, 1}, move{5, 6, 7};
    const D3DVECTOR axis1{1, 2, 3}, axis2{0, 1, 0};
    Quaternion scalingRotation, rotation;
    TxQuaternionRotationAxis(&scalingRotation, &axis1, 0.6f);
    TxQuaternionRotationAxis(&rotation, &axis2, -1.1f);
    D3DMATRIX m;
    EXPECT_EQ(TxMatrixTransformation(&m, &scalingCentre, &scalingRotation, &scaling,
                                     &rotationCentre, &rotation, &move),
              &m);
    D3DMATRIX s, sr, srT, r;
    TxMatrixScaling(&s, scaling.x, scaling.y, scaling.z);
    TxMatrixRotationQuaternion(&sr, &scalingRotation);
    TxMatrixTranspose(&srT, &sr);
    TxMatrixRotationQuaternion(&r, &rotation);
    ExpectMatrixNear(m,
                     Product({Translation(scalingCentre, -1.0f), srT, s, sr,
                              Translation(scalingCentre), Translation(rotationCentre, -1.0f), r,
                              Translation(rotationCentre), Translation(move)}),
                     2e-5f);

    // Everything null: the identity. A scaling rotation or centre without a
    // scaling is ignored, and so is a scaling centre without its rotation.
    TxMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(SameBits(m, Identity()));
    TxMatrixTransformation(&m, &scalingCentre, &scalingRotation, nullptr, nullptr, nullptr,
                           nullptr);
    EXPECT_TRUE(SameBits(m, Identity()));
    TxMatrixTransformation(&m, &scalingCentre, nullptr, &scaling, nullptr, nullptr, nullptr);
    EXPECT_TRUE(SameBits(m, s));
    // A rotation without a centre turns about the origin.
    TxMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, &rotation, &move);
    EXPECT_TRUE(SameBits(m, Product({r, Translation(move)})));
}

TEST_F(MatrixLibrary, ShadowFlattensOntoThePlaneAwayFromTheLight) {
    const Plane ground{0, 2, 0, 0}; // y = 0, normalised first
    const Vector4 lamp{1, 10, 2, 1}, sun{0.5f, -1, 0.25f, 0};
    D3DMATRIX m;
    for (const Vector4* light : {&lamp, &sun}) {
        EXPECT_EQ(TxMatrixShadow(&m, light, &ground), &m);
        for (const D3DVECTOR& p : {D3DVECTOR{0, 3, 0}, D3DVECTOR{2, 1, -1}, D3DVECTOR{-3, 5, 4}}) {
            const D3DVECTOR s = Moved(p, m);
            EXPECT_NEAR(s.y, 0.0f, 1e-5f);
            // On the line from the light through p (or along the light's
            // direction).
            const D3DVECTOR toPoint =
                light->w == 0 ? D3DVECTOR{light->x, light->y, light->z}
                              : D3DVECTOR{p.x - light->x, p.y - light->y, p.z - light->z};
            const float k = (s.y - p.y) / toPoint.y;
            ExpectPointNear(s, D3DVECTOR{p.x + k * toPoint.x, 0, p.z + k * toPoint.z}, 1e-4f);
        }
    }
}

TEST_F(MatrixLibrary, ReflectionMirrorsInThePlane) {
    const Plane wall{3, 0, 0, -6}; // x = 2, normalised first
    D3DMATRIX m;
    EXPECT_EQ(TxMatrixReflect(&m, &wall), &m);
    ExpectPointNear(Moved(D3DVECTOR{5, 1, 1}, m), D3DVECTOR{-1, 1, 1}, 1e-6f);
    ExpectPointNear(Moved(D3DVECTOR{2, -7, 3}, m), D3DVECTOR{2, -7, 3}, 1e-6f);
    const Plane slanted{1, 2, -2, 3};
    TxMatrixReflect(&m, &slanted);
    ExpectMatrixNear(Product({m, m}), Identity(), 1e-6f);
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

} // namespace
