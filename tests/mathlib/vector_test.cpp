// The vector operations as the plain variants compute them: transforms and
// the division by w, the normalisation rule, the splines, the 4-D cross
// product, and projection to and from the screen.
#include <cmath>
#include <cstring>

#include "math_environment.h"
#include "tx/math_matrix.h"
#include "tx/math_vector.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using VectorTest = mathtest::PlainMathTest;

D3DMATRIX Numbered() {
    D3DMATRIX m;
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = 0.5f * static_cast<float>(i) - 3.0f + (i % 3 == 0 ? 0.25f : 0.0f);
    return m;
}

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST_F(VectorTest, TransformsExtendTheVectorWithZeroAndOne) {
    const D3DMATRIX m = Numbered();
    const Vector4 full{1.5f, -2.0f, 0.75f, 3.0f};
    Vector4 out;
    EXPECT_EQ(TxVec4Transform(&out, &full, &m), &out);
    const float in[4] = {full.x, full.y, full.z, full.w};
    const float got[4] = {out.x, out.y, out.z, out.w};
    for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += double(in[k]) * m.m[k][c];
        EXPECT_NEAR(got[c], sum, 1e-5) << c;
    }

    // The 2- and 3-vector forms equal the 4-vector form with z = 0, w = 1
    // and w = 1, bit for bit.
    const Vector2 v2{1.5f, -2.0f};
    const D3DVECTOR v3{1.5f, -2.0f, 0.75f};
    const Vector4 as2{1.5f, -2.0f, 0.0f, 1.0f}, as3{1.5f, -2.0f, 0.75f, 1.0f};
    Vector4 a, b;
    TxVec2Transform(&a, &v2, &m);
    TxVec4Transform(&b, &as2, &m);
    EXPECT_TRUE(SameBits(a, b));
    TxVec3Transform(&a, &v3, &m);
    TxVec4Transform(&b, &as3, &m);
    EXPECT_TRUE(SameBits(a, b));

    // Directions leave the translation row out.
    D3DVECTOR n;
    EXPECT_EQ(TxVec3TransformNormal(&n, &v3, &m), &n);
    const Vector4 direction{1.5f, -2.0f, 0.75f, 0.0f};
    TxVec4Transform(&b, &direction, &m);
    EXPECT_TRUE(SameBits(n, D3DVECTOR{b.x, b.y, b.z}));
    Vector2 n2;
    EXPECT_EQ(TxVec2TransformNormal(&n2, &v2, &m), &n2);
    EXPECT_EQ(n2.x, 1.5f * m.m[0][0] + -2.0f * m.m[1][0]);
    EXPECT_EQ(n2.y, 1.5f * m.m[0][1] + -2.0f * m.m[1][1]);
}

TEST_F(VectorTest, CoordinatesAreDividedByWUnlessItIsNearlyOne) {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f;
    m.m[3][0] = 0.5f; // x′ = x + 0.5
    const D3DVECTOR v{2.5f, -1.0f, 4.0f};
    D3DVECTOR out;

    // w′ within 2^-23 of 1 (here 1 − 2^-24): no division, so x′ stays 3
    // where 3 / w′ would be 3.0000002.
    m.m[3][3] = 0.99999994f;
    EXPECT_EQ(TxVec3TransformCoord(&out, &v, &m), &out);
    EXPECT_EQ(out.x, 3.0f);
    EXPECT_EQ(out.z, 4.0f);
    Vector2 out2;
    const Vector2 v2{2.5f, -1.0f};
    EXPECT_EQ(TxVec2TransformCoord(&out2, &v2, &m), &out2);
    EXPECT_EQ(out2.x, 3.0f);

    // Beyond it every component is multiplied by 1 / w′.
    m.m[3][3] = 2.0f;
    TxVec3TransformCoord(&out, &v, &m);
    EXPECT_EQ(out.x, 1.5f);
    EXPECT_EQ(out.y, -0.5f);
    EXPECT_EQ(out.z, 2.0f);
    m.m[3][3] = 1.0f + 2.0f * 1.1920929e-7f;
    TxVec3TransformCoord(&out, &v, &m);
    EXPECT_EQ(out.x, 3.0f * (1.0f / m.m[3][3]));
    EXPECT_NE(out.x, 3.0f);

    // w′ = 0 is no failure: infinities (NaN for a zero component).
    m.m[3][3] = 0.0f;
    const D3DVECTOR withZero{2.5f, -1.0f, 0.0f};
    EXPECT_EQ(TxVec3TransformCoord(&out, &withZero, &m), &out);
    EXPECT_EQ(out.x, INFINITY);
    EXPECT_EQ(out.y, -INFINITY);
    EXPECT_TRUE(std::isnan(out.z));
}

TEST_F(VectorTest, NormalisationKeepsUnitVectorsAndZeroesTinyOnes) {
    struct Case {
        const char* what;
        D3DVECTOR in, expected;
        bool exact;
    } const cases[] = {
        {"zero", {0, 0, 0}, {0, 0, 0}, true},
        {"square below the smallest normal float", {1e-20f, 0, 0}, {0, 0, 0}, true},
        {"square just above it", {2e-19f, 0, 0}, {1, 0, 0}, false},
        {"unit", {0, 0, 1}, {0, 0, 1}, true},
        // Squared length 1 − 2^-24 is within 2^-23 of 1: copied as it is.
        {"nearly unit",
         {std::nextafter(0.8f, 0.0f), 0, 0.6f},
         {std::nextafter(0.8f, 0.0f), 0, 0.6f},
         true},
        {"3-4-5", {3, 0, 4}, {0.6f, 0, 0.8f}, false},
        {"negative", {0, -2, 0}, {0, -1, 0}, true},
        {"squares overflow to infinity", {1e20f, 0, 0}, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DVECTOR out{9, 9, 9};
        EXPECT_EQ(TxVec3Normalize(&out, &c.in), &out);
        if (c.exact) {
            EXPECT_TRUE(SameBits(out, c.expected)) << out.x << " " << out.y << " " << out.z;
        } else {
            EXPECT_FLOAT_EQ(out.x, c.expected.x);
            EXPECT_FLOAT_EQ(out.y, c.expected.y);
            EXPECT_FLOAT_EQ(out.z, c.expected.z);
        }
        // In place, the same.
        D3DVECTOR inPlace = c.in;
        TxVec3Normalize(&inPlace, &inPlace);
        EXPECT_TRUE(SameBits(inPlace, out));
    }
    // The 2- and 4-component forms follow the same rule.
    const Vector2 tiny2{1e-20f, 1e-20f}, two{0, -5};
    Vector2 out2;
    TxVec2Normalize(&out2, &tiny2);
    EXPECT_TRUE(SameBits(out2, Vector2{0, 0}));
    TxVec2Normalize(&out2, &two);
    EXPECT_TRUE(SameBits(out2, Vector2{0, -1}));
    const Vector4 tiny4{0, 0, 0, 1e-20f}, four{2, 2, 2, 2}, unit4{0, 1, 0, 0};
    Vector4 out4;
    TxVec4Normalize(&out4, &tiny4);
    EXPECT_TRUE(SameBits(out4, Vector4{0, 0, 0, 0}));
    TxVec4Normalize(&out4, &four);
    EXPECT_TRUE(SameBits(out4, Vector4{0.5f, 0.5f, 0.5f, 0.5f}));
    TxVec4Normalize(&out4, &unit4);
    EXPECT_TRUE(SameBits(out4, unit4));
}

TEST_F(VectorTest, SplinesPassThroughTheirPoints) {
    const Vector4 p0{-1, 2, 0, 5}, p1{0, 1, 2, 3}, p2{4, -2, 1, 0}, p3{7, 0, -3, 1};
    const Vector4 t1{1, 1, 0, -2}, t2{0, 3, 1, 1};
    Vector4 out;
    for (float s : {0.0f, 1.0f}) {
        const Vector4& end = s == 0.0f ? p1 : p2;
        EXPECT_EQ(TxVec4Hermite(&out, &p1, &t1, &p2, &t2, s), &out);
        EXPECT_TRUE(SameBits(out, end)) << "Hermite at " << s;
        EXPECT_EQ(TxVec4CatmullRom(&out, &p0, &p1, &p2, &p3, s), &out);
        EXPECT_TRUE(SameBits(out, end)) << "Catmull-Rom at " << s;
    }
    // Halfway: Hermite gives (p1 + p2)/2 + (t1 − t2)/8, Catmull-Rom
    // (−p0 + 9·p1 + 9·p2 − p3)/16.
    TxVec4Hermite(&out, &p1, &t1, &p2, &t2, 0.5f);
    EXPECT_FLOAT_EQ(out.x, (0 + 4) / 2.0f + (1 - 0) / 8.0f);
    EXPECT_FLOAT_EQ(out.y, (1 - 2) / 2.0f + (1 - 3) / 8.0f);
    TxVec4CatmullRom(&out, &p0, &p1, &p2, &p3, 0.5f);
    EXPECT_FLOAT_EQ(out.x, (-p0.x + 9 * p1.x + 9 * p2.x - p3.x) / 16);
    EXPECT_FLOAT_EQ(out.w, (-p0.w + 9 * p1.w + 9 * p2.w - p3.w) / 16);
    // Barycentric weights: p1 at (0, 0), p2 at (1, 0), p3 at (0, 1).
    const D3DVECTOR a{1, 2, 3}, b{-4, 0, 8}, c{2, 2, -2};
    D3DVECTOR v;
    EXPECT_EQ(TxVec3BaryCentric(&v, &a, &b, &c, 0.0f, 0.0f), &v);
    EXPECT_TRUE(SameBits(v, a));
    TxVec3BaryCentric(&v, &a, &b, &c, 1.0f, 0.0f);
    EXPECT_TRUE(SameBits(v, b));
    TxVec3BaryCentric(&v, &a, &b, &c, 0.0f, 1.0f);
    EXPECT_TRUE(SameBits(v, c));
    TxVec3BaryCentric(&v, &a, &b, &c, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(v.x, 1 + 0.25f * -5 + 0.5f * 1);
    EXPECT_FLOAT_EQ(v.z, 3 + 0.25f * 5 + 0.5f * -5);
    // The 2-component forms agree with the others.
    const Vector2 a2{1, 2}, b2{-4, 0}, c2{2, 2};
    Vector2 v2;
    TxVec2BaryCentric(&v2, &a2, &b2, &c2, 0.25f, 0.5f);
    EXPECT_TRUE(SameBits(v2, Vector2{v.x, v.y}));
}

TEST_F(VectorTest, CrossProductIsOrthogonalToItsThreeVectors) {
    const Vector4 e1{1, 0, 0, 0}, e2{0, 1, 0, 0}, e3{0, 0, 1, 0};
    Vector4 out;
    EXPECT_EQ(TxVec4Cross(&out, &e1, &e2, &e3), &out);
    EXPECT_TRUE(SameBits(out, Vector4{0, 0, 0, -1}));
    const Vector4 u{1, 2, -1, 3}, v{0.5f, -2, 4, 1}, w{3, 1, 1, -2};
    TxVec4Cross(&out, &u, &v, &w);
    for (const Vector4* p : {&u, &v, &w})
        EXPECT_NEAR(out.x * p->x + out.y * p->y + out.z * p->z + out.w * p->w, 0.0f, 1e-4f);
    // Swapping two vectors turns it round.
    Vector4 swapped;
    TxVec4Cross(&swapped, &v, &u, &w);
    EXPECT_TRUE(SameBits(swapped, Vector4{-out.x, -out.y, -out.z, -out.w}));
}

// The viewer's camera over a 640 × 480 viewport.
struct Camera {
    D3DMATRIX projection, view, world;
    D3DVIEWPORT8 viewport{20, 10, 640, 480, 0.25f, 0.75f};
    Camera() {
        const D3DVECTOR eye{0, 3, -5}, at{0, 0, 0}, up{0, 1, 0};
        TxMatrixPerspectiveFovLH(&projection, 0.785398185f, 640.0f / 480.0f, 1.0f, 100.0f);
        TxMatrixLookAtLH(&view, &eye, &at, &up);
        TxMatrixRotationY(&world, 0.4f);
    }
};

TEST_F(VectorTest, ProjectionMapsIntoTheViewportAndBack) {
    const Camera cam;
    const D3DVECTOR p{0.3f, -0.6f, 0.2f};
    D3DVECTOR screen;
    EXPECT_EQ(TxVec3Project(&screen, &p, &cam.viewport, &cam.projection, &cam.view, &cam.world),
              &screen);

    // The same by hand in double precision.
    double v[4] = {p.x, p.y, p.z, 1.0};
    for (const D3DMATRIX* m : {&cam.world, &cam.view, &cam.projection}) {
        double r[4];
        for (int c = 0; c < 4; ++c)
            r[c] = v[0] * m->m[0][c] + v[1] * m->m[1][c] + v[2] * m->m[2][c] + v[3] * m->m[3][c];
        std::memcpy(v, r, sizeof v);
    }
    EXPECT_NEAR(screen.x, 20 + 640 * (v[0] / v[3] + 1) * 0.5, 1e-3);
    EXPECT_NEAR(screen.y, 10 + 480 * (1 - v[1] / v[3]) * 0.5, 1e-3);
    EXPECT_NEAR(screen.z, 0.25 + v[2] / v[3] * 0.5, 1e-6);

    D3DVECTOR back;
    EXPECT_EQ(
        TxVec3Unproject(&back, &screen, &cam.viewport, &cam.projection, &cam.view, &cam.world),
        &back);
    EXPECT_NEAR(back.x, p.x, 2e-4);
    EXPECT_NEAR(back.y, p.y, 2e-4);
    EXPECT_NEAR(back.z, p.z, 2e-4);

    // Viewport corners: clip-space (−1, 1) is the top left, (1, −1) the
    // bottom right; without a viewport the clip coordinates come out.
    D3DMATRIX identity{};
    identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
    const D3DVECTOR topLeft{-1, 1, 0}, bottomRight{1, -1, 1};
    TxVec3Project(&screen, &topLeft, &cam.viewport, nullptr, nullptr, nullptr);
    EXPECT_TRUE(SameBits(screen, D3DVECTOR{20, 10, 0.25f}));
    TxVec3Project(&screen, &bottomRight, &cam.viewport, &identity, nullptr, nullptr);
    EXPECT_TRUE(SameBits(screen, D3DVECTOR{660, 490, 0.75f}));
    TxVec3Project(&screen, &p, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(SameBits(screen, p));

    // Only the given matrices take part: world alone, projection alone.
    D3DVECTOR viaWorld, expected;
    TxVec3Project(&viaWorld, &p, nullptr, nullptr, nullptr, &cam.world);
    TxVec3TransformCoord(&expected, &p, &cam.world);
    EXPECT_TRUE(SameBits(viaWorld, expected));
    TxVec3Unproject(&back, &expected, nullptr, nullptr, nullptr, &cam.world);
    EXPECT_NEAR(back.x, p.x, 1e-6);
    EXPECT_NEAR(back.z, p.z, 1e-6);

    // In place.
    D3DVECTOR inPlace = p;
    TxVec3Project(&inPlace, &inPlace, &cam.viewport, &cam.projection, &cam.view, &cam.world);
    TxVec3Project(&screen, &p, &cam.viewport, &cam.projection, &cam.view, &cam.world);
    EXPECT_TRUE(SameBits(inPlace, screen));
}

// A product that cannot be inverted has no way back: null, and the output
// keeps what it held, rather than a point made from the uninverted product.
TEST_F(VectorTest, UnprojectionThroughASingularMatrixReturnsNull) {
    D3DMATRIX flat{};
    flat.m[0][0] = flat.m[1][1] = flat.m[3][3] = 1.0f; // z squashed to 0
    const D3DVECTOR v{0.5f, 0.5f, 0.5f};
    const D3DVIEWPORT8 viewport{0, 0, 100, 100, 0, 1};
    for (int given = 1; given < 8; ++given) {
        const D3DMATRIX* projection = (given & 1) ? &flat : nullptr;
        const D3DMATRIX* view = (given & 2) ? &flat : nullptr;
        const D3DMATRIX* world = (given & 4) ? &flat : nullptr;
        D3DVECTOR out{7, 8, 9};
        EXPECT_EQ(TxVec3Unproject(&out, &v, &viewport, projection, view, world), nullptr) << given;
        EXPECT_TRUE(SameBits(out, D3DVECTOR{7, 8, 9})) << given;
    }
    // With no matrix at all there is nothing to invert.
    D3DVECTOR out;
    EXPECT_EQ(TxVec3Unproject(&out, &v, nullptr, nullptr, nullptr, nullptr), &out);
    EXPECT_TRUE(SameBits(out, v));
}

} // namespace
