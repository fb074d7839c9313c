// Quaternions as the plain variants compute them: composition, inverses,
// rotations to and from axes, matrices and angles, the logarithm and the
// exponential, and the spherical interpolations.
#include <cmath>
#include <cstring>

#include "math_environment.h"
#include "tx/math_matrix.h"
#include "tx/math_quaternion.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using QuaternionTest = mathtest::PlainMathTest;

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void ExpectNear(const Quaternion& a, const Quaternion& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// The same rotation: q or −q.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float tolerance) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance);
}

Quaternion AboutAxis(float x, float y, float z, float angle) {
    const D3DVECTOR axis{x, y, z};
    Quaternion q;
    TxQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

float Length(const Quaternion& q) {
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

TEST_F(QuaternionTest, MultiplicationComposesFirstThenSecond) {
    const Quaternion a = AboutAxis(1, 0, 0, 0.5f), b = AboutAxis(0.2f, 1, -0.3f, 1.7f);
    Quaternion ab;
    EXPECT_EQ(TxQuaternionMultiply(&ab, &a, &b), &ab);
    D3DMATRIX ma, mb, mab, expected;
    TxMatrixRotationQuaternion(&ma, &a);
    TxMatrixRotationQuaternion(&mb, &b);
    TxMatrixRotationQuaternion(&mab, &ab);
    TxMatrixMultiply(&expected, &ma, &mb);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(mab.m[r][c], expected.m[r][c], 3e-7f);
    // The identity changes nothing; in place works.
    const Quaternion one{0, 0, 0, 1};
    Quaternion q = a;
    TxQuaternionMultiply(&q, &q, &one);
    EXPECT_TRUE(SameBits(q, a));
}

TEST_F(QuaternionTest, InverseConjugatesAndDividesByTheSquaredLength) {
    Quaternion out;
    const struct {
        Quaternion in, expected;
    } cases[] = {
        {{0, 0, 0, 1e-10f}, {0, 0, 0, 0}}, // squared length 1e-20 ≤ 2^-63
        {{0, 0, 0, 2}, {0, 0, 0, 0.5f}},
        {{0.6f, 0, 0, 0.8f}, {-0.6f, 0, 0, 0.8f}}, // unit: conjugate only
        {{1, 2, 2, 0}, {-1 / 9.0f, -2 / 9.0f, -2 / 9.0f, 0}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TxQuaternionInverse(&out, &c.in), &out);
        ExpectNear(out, c.expected, 1e-7f);
    }
    // q × inverse(q) is the identity.
    const Quaternion q{0.5f, -1, 2, 0.25f};
    Quaternion inverse, product;
    TxQuaternionInverse(&inverse, &q);
    TxQuaternionMultiply(&product, &q, &inverse);
    ExpectNear(product, Quaternion{0, 0, 0, 1}, 1e-6f);
}

TEST_F(QuaternionTest, AxisAndAngleThereAndBack) {
    const Quaternion q = AboutAxis(0, 3, 4, 1.2f); // axis normalised first
    EXPECT_NEAR(Length(q), 1.0f, 1e-7f);
    EXPECT_FLOAT_EQ(q.w, std::cos(0.6f));
    D3DVECTOR axis;
    float angle;
    TxQuaternionToAxisAngle(&q, &axis, &angle);
    EXPECT_NEAR(angle, 1.2f, 1e-6f);
    // The axis comes out scaled by sin(angle / 2), as (x, y, z) / |q|.
    EXPECT_NEAR(axis.y, 0.6f * std::sin(0.6f), 1e-7f);
    EXPECT_NEAR(axis.z, 0.8f * std::sin(0.6f), 1e-7f);
    // Either output may be left out.
    TxQuaternionToAxisAngle(&q, nullptr, &angle);
    TxQuaternionToAxisAngle(&q, &axis, nullptr);

    // A quaternion too short to have a direction: axis x, angle 0.
    const Quaternion tiny{1e-20f, 0, 0, 1e-20f};
    axis = D3DVECTOR{7, 7, 7};
    angle = 7;
    TxQuaternionToAxisAngle(&tiny, &axis, &angle);
    EXPECT_TRUE(SameBits(axis, D3DVECTOR{1, 0, 0}));
    EXPECT_EQ(angle, 0.0f);

    // A unit quaternion whose w rounding has pushed past 1 still has an
    // angle, where the arc cosine alone would give NaN.
    const Quaternion past{0, 0, 0, 1.0000001f}, pastNegative{0, 0, 0, -1.0000001f};
    TxQuaternionToAxisAngle(&past, &axis, &angle);
    EXPECT_EQ(angle, 0.0f);
    TxQuaternionToAxisAngle(&pastNegative, &axis, &angle);
    EXPECT_FLOAT_EQ(angle, 6.2831855f);
}

TEST_F(QuaternionTest, RotationMatrixBackToTheQuaternion) {
    // Each of the four branches: the trace positive, and each diagonal term
    // the largest.
    const Quaternion rotations[] = {AboutAxis(1, 2, 3, 0.5f), AboutAxis(1, 0.1f, 0.2f, 3.0f),
                                    AboutAxis(0.1f, 1, 0.2f, 3.0f), AboutAxis(0.1f, 0.2f, 1, 3.0f)};
    for (const Quaternion& q : rotations) {
        D3DMATRIX m;
        TxMatrixRotationQuaternion(&m, &q);
        Quaternion back;
        EXPECT_EQ(TxQuaternionRotationMatrix(&back, &m), &back);
        ExpectSameRotation(back, q, 1e-6f);
        ExpectNear(back, q.w < 0 ? Quaternion{-q.x, -q.y, -q.z, -q.w} : q, 2e-6f);
    }
    // A half turn about z: trace −1, the diagonal terms −1, −1, 1.
    D3DMATRIX halfTurn;
    TxMatrixRotationZ(&halfTurn, 3.14159265f);
    Quaternion back;
    TxQuaternionRotationMatrix(&back, &halfTurn);
    ExpectNear(back, Quaternion{0, 0, 1, 0}, 1e-6f);
    // Ties go to the earlier term: with the diagonal (−1, −1, −1) x is
    // taken from it (and y and z from the zero terms beside it).
    D3DMATRIX tie{};
    tie.m[0][0] = tie.m[1][1] = tie.m[2][2] = -1.0f;
    tie.m[3][3] = 1.0f;
    TxQuaternionRotationMatrix(&back, &tie);
    EXPECT_FLOAT_EQ(back.x, 0.70710678f);
    EXPECT_EQ(back.y, 0.0f);
    EXPECT_EQ(back.z, 0.0f);
    EXPECT_EQ(back.w, 0.0f);
}

TEST_F(QuaternionTest, YawPitchRollMatchesTheMatrixForm) {
    Quaternion q;
    EXPECT_EQ(TxQuaternionRotationYawPitchRoll(&q, 0.8f, -0.4f, 1.3f), &q);
    D3DMATRIX fromQ, expected;
    TxMatrixRotationQuaternion(&fromQ, &q);
    TxMatrixRotationYawPitchRoll(&expected, 0.8f, -0.4f, 1.3f);
    EXPECT_TRUE(SameBits(fromQ, expected));
    // Roll about z, then pitch about x, then yaw about y.
    const Quaternion roll = AboutAxis(0, 0, 1, 1.3f), pitch = AboutAxis(1, 0, 0, -0.4f),
                     yaw = AboutAxis(0, 1, 0, 0.8f);
    Quaternion composed;
    TxQuaternionMultiply(&composed, &roll, &pitch);
    TxQuaternionMultiply(&composed, &composed, &yaw);
    ExpectNear(q, composed, 2e-7f);
}

TEST_F(QuaternionTest, LogarithmAndExponential) {
    Quaternion out{9, 9, 9, 9};
    const Quaternion identity{0, 0, 0, 1}, zero{0, 0, 0, 0};
    EXPECT_EQ(TxQuaternionLn(&out, &identity), &out);
    EXPECT_TRUE(SameBits(out, zero));
    EXPECT_EQ(TxQuaternionExp(&out, &zero), &out);
    EXPECT_TRUE(SameBits(out, identity));

    // Ln of a rotation by θ about n is (θ/2)·n; Exp takes it back.
    const Quaternion q = AboutAxis(1, -2, 2, 1.4f);
    Quaternion ln, back;
    TxQuaternionLn(&ln, &q);
    EXPECT_EQ(ln.w, 0.0f);
    EXPECT_NEAR(ln.x, 0.7f / 3, 1e-6f);
    EXPECT_NEAR(ln.y, -1.4f / 3, 1e-6f);
    TxQuaternionExp(&back, &ln);
    ExpectNear(back, q, 2e-7f);
    // Exp ignores w.
    Quaternion withW = ln;
    withW.w = 5;
    TxQuaternionExp(&out, &withW);
    EXPECT_TRUE(SameBits(out, back));

    // A pure quaternion of length π is a half turn: Exp gives (≈0, −1), a
    // unit quaternion, although sin π is within 2^-23 of 0.
    const Quaternion halfTurn{0, 0, 3.14159265f, 0};
    TxQuaternionExp(&out, &halfTurn);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out.w, -1.0f);
    EXPECT_NEAR(Length(out), 1.0f, 1e-6f);
}

TEST_F(QuaternionTest, SlerpTakesTheShortArc) {
    const Quaternion a = AboutAxis(0, 1, 0, 0.4f), b = AboutAxis(0, 1, 0, 1.6f);
    Quaternion out;
    EXPECT_EQ(TxQuaternionSlerp(&out, &a, &b, 0.25f), &out);
    ExpectNear(out, AboutAxis(0, 1, 0, 0.7f), 1e-6f);
    // The ends exactly.
    TxQuaternionSlerp(&out, &a, &b, 0.0f);
    EXPECT_TRUE(SameBits(out, a));
    TxQuaternionSlerp(&out, &a, &b, 1.0f);
    EXPECT_TRUE(SameBits(out, b));
    // Beyond them it goes on along the arc.
    TxQuaternionSlerp(&out, &a, &b, 2.0f);
    ExpectNear(out, AboutAxis(0, 1, 0, 2.8f), 1e-6f);
    TxQuaternionSlerp(&out, &a, &b, 0.75f);
    ExpectNear(out, AboutAxis(0, 1, 0, 1.3f), 1e-6f);

    // Between q and −q (the same rotation) the short way stays put: q at
    // t = 0.5, not the zero quaternion.
    const Quaternion minusA{-a.x, -a.y, -a.z, -a.w};
    TxQuaternionSlerp(&out, &a, &minusA, 0.5f);
    ExpectNear(out, a, 1e-7f);
    // Towards −b it goes to the same places as towards b.
    const Quaternion minusB{-b.x, -b.y, -b.z, -b.w};
    Quaternion viaMinus;
    TxQuaternionSlerp(&viaMinus, &a, &minusB, 0.25f);
    TxQuaternionSlerp(&out, &a, &b, 0.25f);
    ExpectNear(viaMinus, out, 1e-7f);

    // Equal quaternions: the linear weights 1 − t and t, exactly.
    TxQuaternionSlerp(&out, &a, &a, 0.3f);
    EXPECT_TRUE(SameBits(out, Quaternion{0.7f * a.x + 0.3f * a.x, 0.7f * a.y + 0.3f * a.y,
                                         0.7f * a.z + 0.3f * a.z, 0.7f * a.w + 0.3f * a.w}));
}

TEST_F(QuaternionTest, SquadAndBarycentricPassThroughTheirEnds) {
    const Quaternion q0 = AboutAxis(1, 0, 0, 0.1f), q1 = AboutAxis(0, 1, 0, 0.9f),
                     q2 = AboutAxis(0, 0, 1, 1.7f), q3 = AboutAxis(1, 1, 0, 2.5f);
    Quaternion a, b, c;
    EXPECT_EQ(TxQuaternionSquadSetup(&a, &b, &c, &q0, &q1, &q2, &q3), &a);
    EXPECT_TRUE(SameBits(c, q2));
    Quaternion out;
    EXPECT_EQ(TxQuaternionSquad(&out, &q1, &a, &b, &c, 0.0f), &out);
    ExpectNear(out, q1, 1e-6f);
    TxQuaternionSquad(&out, &q1, &a, &b, &c, 1.0f);
    ExpectNear(out, q2, 1e-6f);
    TxQuaternionSquad(&out, &q1, &a, &b, &c, 0.5f);
    EXPECT_NEAR(Length(out), 1.0f, 1e-6f);

    // Neighbours on the far side are negated first: −q2 gives −q2 back as
    // the end point, turned to q2's side.
    const Quaternion minusQ2{-q2.x, -q2.y, -q2.z, -q2.w};
    Quaternion a2, b2, c2;
    TxQuaternionSquadSetup(&a2, &b2, &c2, &q0, &q1, &minusQ2, &q3);
    ExpectNear(c2, q2, 0.0f);
    ExpectNear(a2, a, 1e-6f);
    ExpectNear(b2, b, 1e-6f);
    // Outputs over the inputs.
    Quaternion p[4] = {q0, q1, q2, q3};
    TxQuaternionSquadSetup(&p[0], &p[1], &p[2], &p[0], &p[1], &p[2], &p[3]);
    EXPECT_TRUE(SameBits(p[0], a));
    EXPECT_TRUE(SameBits(p[1], b));
    EXPECT_TRUE(SameBits(p[2], c));

    // Barycentric: q1 when f + g is nearly 0, q2 at f = 1, q3 at g = 1.
    EXPECT_EQ(TxQuaternionBaryCentric(&out, &q1, &q2, &q3, 0.0f, 0.0f), &out);
    EXPECT_TRUE(SameBits(out, q1));
    TxQuaternionBaryCentric(&out, &q1, &q2, &q3, 1e-8f, -1e-8f);
    EXPECT_TRUE(SameBits(out, q1));
    TxQuaternionBaryCentric(&out, &q1, &q2, &q3, 1.0f, 0.0f);
    ExpectNear(out, q2, 1e-6f);
    TxQuaternionBaryCentric(&out, &q1, &q2, &q3, 0.0f, 1.0f);
    ExpectNear(out, q3, 1e-6f);
}

TEST_F(QuaternionTest, NormalisationFollowsTheVectorRule) {
    Quaternion out;
    const Quaternion q{0, 3, 0, 4}, tiny{1e-20f, 0, 0, 0}, unit{0.6f, 0, 0, 0.8f};
    EXPECT_EQ(TxQuaternionNormalize(&out, &q), &out);
    EXPECT_FLOAT_EQ(out.y, 0.6f);
    EXPECT_FLOAT_EQ(out.w, 0.8f);
    TxQuaternionNormalize(&out, &tiny);
    EXPECT_TRUE(SameBits(out, Quaternion{0, 0, 0, 0}));
    TxQuaternionNormalize(&out, &unit);
    EXPECT_TRUE(SameBits(out, unit));
}

} // namespace
