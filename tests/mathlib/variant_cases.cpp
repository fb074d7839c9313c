/*
 * Builds the table of cases that exercise one MathTable function each, and the input pools they
 * draw on. Each case's run function unpacks the shared Inputs into that function's argument types,
 * fills the output with a sentinel, and places it either apart or over one of the inputs. It then
 * calls the table's entry and records two things in an Outcome: whether the returned pointer is
 * the output, and the output's raw floats. RandomInputs fills a pool according to an InputKind,
 * and EdgeCases supplies fixed pools. Running one case on two tables over the same Inputs gives
 * Outcomes that can be compared float by float.
 */
#include "variant_cases.h"

#include <cmath>
#include <cstring>

namespace mathtest {
namespace {

using txmath::MathTable;

// Views of slot v[i] as each argument type; i must be 0 to 3, since v has four entries. V2 keeps x
// and y only, and V3 drops w.
Vector2 V2(const Inputs& in, int i) {
    return Vector2{in.v[i].x, in.v[i].y};
}
D3DVECTOR V3(const Inputs& in, int i) {
    return D3DVECTOR{in.v[i].x, in.v[i].y, in.v[i].z};
}
Vector4 V4(const Inputs& in, int i) {
    return in.v[i];
}
// Quaternion and Plane take x, y, z, w in order, so one slot can be read as a vector, a quaternion
// or a plane; the edge pools rely on this.
Quaternion Q(const Inputs& in, int i) {
    return Quaternion{in.v[i].x, in.v[i].y, in.v[i].z, in.v[i].w};
}
Plane P(const Inputs& in, int i) {
    return Plane{in.v[i].x, in.v[i].y, in.v[i].z, in.v[i].w};
}

// An output not yet written: every float 1234.5.
template <class T>
T Sentinel() {
    // Every float of T is overwritten, which assumes T consists only of floats; a D3DMATRIX gets
    // 16 copies and a Vector2 gets 2.
    T t;
    float* f = reinterpret_cast<float*>(&t);
    for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
        f[i] = 1234.5f;
    return t;
}

// Appends the floats of t in memory order: a D3DMATRIX adds 16 values, row by row, and a D3DVECTOR
// adds 3.
template <class T>
void Append(std::vector<float>* values, const T& t) {
    const size_t at = values->size();
    // The vector is resized before data() is taken, because resizing may reallocate and move the
    // storage.
    values->resize(at + sizeof(T) / sizeof(float));
    std::memcpy(values->data() + at, &t, sizeof(T));
}

// returnedOutput compares pointer identity only, so returning a copy or null counts as false. The
// values are always read from target, so when the output is placed over an input, what is recorded
// is that input after the call.
template <class T>
Outcome Result(const T* returned, const T* target) {
    Outcome o;
    o.returnedOutput = returned == target;
    Append(&o.values, *target);
    return o;
}

// Where the output goes: a separate object, or one of the inputs of its
// type (the second where there is one, else the first).
template <class T>
T* Target(Placement placement, T* apart, T* first, T* second = nullptr) {
    // Falls back when the operation lacks the requested input. For example, kSecondInput with only
    // a first input gives first, and with neither it gives apart.
    switch (placement) {
    case Placement::kApart:
        return apart;
    case Placement::kFirstInput:
        return first ? first : apart;
    case Placement::kSecondInput:
        return second ? second : (first ? first : apart);
    }
    // Reached only for a value outside the three enumerators.
    return apart;
}

// Angles over several turns, from the first scalars.
float Angle(const Inputs& in, int i) {
    // The general scalars, −2 to 2, give −8 to 8 radians; for example, s = 1.5 gives 6 radians.
    // Rotation pools (0 to 1) give 0 to 4 radians.
    return in.s[i] * 4.0f;
}

// Unary operations of one type: out = op(in).
template <class T>
Outcome Unary(T* (*op)(T*, const T*), const T& input, Placement placement) {
    // The input is copied, so writing in place changes only this local and never the shared Inputs
    // that later cases reuse.
    T a = input, out = Sentinel<T>();
    // No second input is passed, so kSecondInput also writes over a.
    T* target = Target(placement, &out, &a);
    return Result(op(target, &a), target);
}

// Always reads slot 0. The table entry must have exactly the type T* (*)(T*, const T*) for the
// template to deduce T.
#define UNARY(op, view)                                                                            \
    [](const MathTable& t, const Inputs& in, Placement p) { return Unary(t.op, view(in, 0), p); }

// Transforms of a vector by m[0] into an output of the same type.
#define TRANSFORM_SAME(op, view)                                                                   \
    [](const MathTable& t, const Inputs& in, Placement p) {                                        \
        auto a = view(in, 0);                                                                      \
        auto out = Sentinel<decltype(a)>();                                                        \
        auto* target = Target(p, &out, &a);                                                        \
        return Result(t.op(target, &a, &in.m[0]), target);                                         \
    }

// Operations of four points and a scalar (splines) or three points and two
// scalars (barycentric).
#define SPLINE(op, view)                                                                           \
    [](const MathTable& t, const Inputs& in, Placement p) {                                        \
        auto a = view(in, 0), b = view(in, 1), c = view(in, 2), d = view(in, 3);                   \
        auto out = Sentinel<decltype(a)>();                                                        \
        auto* target = Target(p, &out, &a, &d);                                                    \
        return Result(t.op(target, &a, &b, &c, &d, in.s[0]), target);                              \
    }
// As in SPLINE, the "second" input handed to Target is the last point of the call (c here, d
// there), so kSecondInput overwrites the final argument; the weights are s[0] and s[1].
#define BARYCENTRIC(op, view)                                                                      \
    [](const MathTable& t, const Inputs& in, Placement p) {                                        \
        auto a = view(in, 0), b = view(in, 1), c = view(in, 2);                                    \
        auto out = Sentinel<decltype(a)>();                                                        \
        auto* target = Target(p, &out, &a, &c);                                                    \
        return Result(t.op(target, &a, &b, &c, in.s[0], in.s[1]), target);                         \
    }

// The placement is ignored because there is no matrix input to overwrite, so every placement makes
// the same call; the angle comes from s[0].
#define MATRIX_OF_ANGLE(op)                                                                        \
    [](const MathTable& t, const Inputs& in, Placement) {                                          \
        D3DMATRIX out = Sentinel<D3DMATRIX>();                                                     \
        return Result(t.op(&out, Angle(in, 0)), &out);                                             \
    }

// Each of s[0] to s[2] is multiplied by scale; both uses pass 1.0f, so translations and scalings
// stay within −2 to 2 for general pools.
#define MATRIX_OF_THREE(op, scale)                                                                 \
    [](const MathTable& t, const Inputs& in, Placement) {                                          \
        D3DMATRIX out = Sentinel<D3DMATRIX>();                                                     \
        return Result(t.op(&out, in.s[0] * (scale), in.s[1] * (scale), in.s[2] * (scale)), &out);  \
    }

// kFirstInput overwrites the copy of m[0], and kSecondInput overwrites the copy of m[1].
#define MATRIX_PRODUCT(op)                                                                         \
    [](const MathTable& t, const Inputs& in, Placement p) {                                        \
        D3DMATRIX a = in.m[0], b = in.m[1], out = Sentinel<D3DMATRIX>();                           \
        D3DMATRIX* target = Target(p, &out, &a, &b);                                               \
        return Result(t.op(target, &a, &b), target);                                               \
    }

// Projection of v[0], or unprojection of where it landed (v[1] through the
// whole camera, v[2] without view and viewport).
#define PROJECTION(op, source, useView, useViewport)                                               \
    [](const MathTable& t, const Inputs& in, Placement p) {                                        \
        D3DVECTOR a = V3(in, source), out = Sentinel<D3DVECTOR>();                                 \
        D3DVECTOR* target = Target(p, &out, &a);                                                   \
        return Result(t.op(target, &a, (useViewport) ? &in.viewport : nullptr, &in.m[0],           \
                           (useView) ? &in.m[1] : nullptr, &in.m[2]),                              \
                      target);                                                                     \
    }

} // namespace

// The SSE and SSE2 bounds of everything that normalises hold for any
// processor: the reciprocal square root estimate is the processor model's own
// (Intel's and AMD's differ), and the architecture promises only a relative
// error within 1.5 × 2^-12. The bounds were found with estimates at both ends
// of that error put in place of the instruction, not from one processor's.
const std::vector<VariantCase>& VariantCases() {
    using K = InputKind;
    // This function-local static is built once, on the first call, and returned by reference. The
    // lambdas capture nothing, so they convert to the run function pointer. Slots 14 and 15 each
    // appear twice: once with the whole camera, and once with view and viewport null. The
    // Vec3Unproject cases read v[1] or v[2], which kCamera pools fill from the plain Vec3Project
    // of v[0].
    static const std::vector<VariantCase> cases = {
        {0,
         "Vec2Transform",
         K::kGeneral,
         {0, 0, 0, 0},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The output is a Vector4 while the input is a Vector2, so no input can share the
             // output and the placement is ignored.
             const Vector2 a = V2(in, 0);
             Vector4 out = Sentinel<Vector4>();
             return Result(t.Vec2Transform(&out, &a, &in.m[0]), &out);
         }},
        {1,
         "Vec3Transform",
         K::kGeneral,
         {2, 0, 0, 2},
         [](const MathTable& t, const Inputs& in, Placement) {
             // As above, a D3DVECTOR input yields a Vector4, so the output is always apart.
             const D3DVECTOR a = V3(in, 0);
             Vector4 out = Sentinel<Vector4>();
             return Result(t.Vec3Transform(&out, &a, &in.m[0]), &out);
         }},
        {2, "Vec4Transform", K::kGeneral, {2, 0, 0, 2}, TRANSFORM_SAME(Vec4Transform, V4)},
        {3, "MatrixMultiply", K::kGeneral, {2, 0, 0, 2}, MATRIX_PRODUCT(MatrixMultiply)},
        {4,
         "MatrixMultiplyTranspose",
         K::kGeneral,
         {2, 0, 0, 2},
         MATRIX_PRODUCT(MatrixMultiplyTranspose)},
        {5,
         "Vec2TransformNormal",
         K::kGeneral,
         {0, 0, 0, 0},
         TRANSFORM_SAME(Vec2TransformNormal, V2)},
        {6,
         "Vec3TransformNormal",
         K::kGeneral,
         {0, 0, 0, 0},
         TRANSFORM_SAME(Vec3TransformNormal, V3)},
        {7, "Vec3Normalize", K::kGeneral, {24, 6, 6, 2}, UNARY(Vec3Normalize, V3)},
        {8, "Vec4Normalize", K::kGeneral, {kNotReplaced, 6, 6, 2}, UNARY(Vec4Normalize, V4)},
        {9,
         "Vec2TransformCoord",
         K::kProjective,
         {kNotReplaced, 0, 0, 2},
         TRANSFORM_SAME(Vec2TransformCoord, V2)},
        {10,
         "Vec3TransformCoord",
         K::kProjective,
         {kNotReplaced, 0, 0, 4},
         TRANSFORM_SAME(Vec3TransformCoord, V3)},
        {11,
         "MatrixDeterminant",
         K::kRotations,
         {kNotReplaced, 0, 0, 2},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The determinant is returned by value rather than through a pointer, so
             // returnedOutput keeps its default of true and values holds one float.
             Outcome o;
             o.values.push_back(t.MatrixDeterminant(&in.m[0]));
             return o;
         }},
        {12,
         "PlaneFromPointNormal",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 0},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The point comes from v[0] and the normal from v[1]; the Plane output has no input
             // of its type, so it is always apart.
             const D3DVECTOR a = V3(in, 0), n = V3(in, 1);
             Plane out = Sentinel<Plane>();
             return Result(t.PlaneFromPointNormal(&out, &a, &n), &out);
         }},
        {13,
         "PlaneFromPoints",
         K::kGeneral,
         {kNotReplaced, 16, 16, 16},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The three points come from v[0], v[1] and v[2]; the output is always apart.
             const D3DVECTOR a = V3(in, 0), b = V3(in, 1), c = V3(in, 2);
             Plane out = Sentinel<Plane>();
             return Result(t.PlaneFromPoints(&out, &a, &b, &c), &out);
         }},
        {14,
         "Vec3Project",
         K::kCamera,
         {kNotReplaced, kNotReplaced, kNotReplaced, 16},
         PROJECTION(Vec3Project, 0, true, true)},
        {14,
         "Vec3Project, no view, no viewport",
         K::kCamera,
         {kNotReplaced, kNotReplaced, kNotReplaced, 32},
         PROJECTION(Vec3Project, 0, false, false)},
        {15,
         "Vec3Unproject",
         K::kCamera,
         {kNotReplaced, kNotReplaced, kNotReplaced, 1024},
         PROJECTION(Vec3Unproject, 1, true, true)},
        {15,
         "Vec3Unproject, no view, no viewport",
         K::kCamera,
         {kNotReplaced, kNotReplaced, kNotReplaced, 8},
         PROJECTION(Vec3Unproject, 2, false, false)},
        {16,
         "Vec4Cross",
         K::kGeneral,
         {kNotReplaced, 0, 0, 0},
         [](const MathTable& t, const Inputs& in, Placement p) {
             // Three inputs, with kSecondInput resolving to c, the third.
             Vector4 a = V4(in, 0), b = V4(in, 1), c = V4(in, 2), out = Sentinel<Vector4>();
             Vector4* target = Target(p, &out, &a, &c);
             return Result(t.Vec4Cross(target, &a, &b, &c), target);
         }},
        {17, "Vec2Hermite", K::kGeneral, {kNotReplaced, 0, 0, 8}, SPLINE(Vec2Hermite, V2)},
        {18,
         "MatrixInverse",
         K::kRotations,
         {kNotReplaced, 0, 0, 2},
         [](const MathTable& t, const Inputs& in, Placement p) {
             // m[0] is copied so that kFirstInput can invert in place.
             D3DMATRIX a = in.m[0], out = Sentinel<D3DMATRIX>();
             D3DMATRIX* target = Target(p, &out, &a);
             // The determinant output starts at the same sentinel as the matrix, so an unwritten
             // determinant shows as 1234.5.
             float det = 1234.5f;
             Outcome o = Result(t.MatrixInverse(target, &det, &a), target);
             // The determinant follows the 16 matrix floats, giving 17 values.
             o.values.push_back(det);
             return o;
         }},
        {19,
         "QuaternionMultiply",
         K::kRotations,
         {kNotReplaced, 0, 0, 0},
         [](const MathTable& t, const Inputs& in, Placement p) {
             // kFirstInput overwrites a, and kSecondInput overwrites b.
             Quaternion a = Q(in, 0), b = Q(in, 1), out = Sentinel<Quaternion>();
             Quaternion* target = Target(p, &out, &a, &b);
             return Result(t.QuaternionMultiply(target, &a, &b), target);
         }},
        {20,
         "QuaternionNormalize",
         K::kGeneral,
         {kNotReplaced, 6, 6, 2},
         UNARY(QuaternionNormalize, Q)},
        {21, "PlaneNormalize", K::kGeneral, {kNotReplaced, 6, 6, 2}, UNARY(PlaneNormalize, P)},
        {22,
         "PlaneIntersectLine",
         K::kGeneral,
         {kNotReplaced, 0, 0, 8},
         [](const MathTable& t, const Inputs& in, Placement p) {
             // The plane comes from v[0] and is never overwritten; only the line's endpoints, v[1]
             // and v[2], can share the output.
             const Plane plane = P(in, 0);
             D3DVECTOR a = V3(in, 1), b = V3(in, 2), out = Sentinel<D3DVECTOR>();
             D3DVECTOR* target = Target(p, &out, &a, &b);
             return Result(t.PlaneIntersectLine(target, &plane, &a, &b), target);
         }},
        {23,
         "QuaternionToAxisAngle",
         K::kRotations,
         {kNotReplaced, kNotReplaced, kNotReplaced, 1},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The call returns nothing, so returnedOutput stays true; values are the three axis
             // floats followed by the angle.
             const Quaternion a = Q(in, 0);
             D3DVECTOR axis = Sentinel<D3DVECTOR>();
             float angle = 1234.5f;
             t.QuaternionToAxisAngle(&a, &axis, &angle);
             Outcome o;
             Append(&o.values, axis);
             o.values.push_back(angle);
             return o;
         }},
        {24,
         "QuaternionRotationMatrix",
         K::kRotations,
         {kNotReplaced, 0, 0, 2},
         [](const MathTable& t, const Inputs& in, Placement) {
             // m[0] is passed straight from the shared Inputs; the output type differs, so it is
             // always apart.
             Quaternion out = Sentinel<Quaternion>();
             return Result(t.QuaternionRotationMatrix(&out, &in.m[0]), &out);
         }},
        {25,
         "QuaternionRotationYawPitchRoll",
         K::kGeneral,
         {kNotReplaced, 4, 0, 4},
         [](const MathTable& t, const Inputs& in, Placement) {
             // Yaw, pitch and roll come from s[0], s[1] and s[2], each scaled by Angle.
             Quaternion out = Sentinel<Quaternion>();
             return Result(
                 t.QuaternionRotationYawPitchRoll(&out, Angle(in, 0), Angle(in, 1), Angle(in, 2)),
                 &out);
         }},
        {26,
         "MatrixTranslation",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 0},
         MATRIX_OF_THREE(MatrixTranslation, 1.0f)},
        {27,
         "MatrixShadow",
         K::kGeneral,
         {kNotReplaced, 8, 8, 4},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The light is v[0] and the plane is v[1].
             const Vector4 light = V4(in, 0);
             const Plane plane = P(in, 1);
             D3DMATRIX out = Sentinel<D3DMATRIX>();
             return Result(t.MatrixShadow(&out, &light, &plane), &out);
         }},
        {28,
         "MatrixReflect",
         K::kGeneral,
         {kNotReplaced, 12, 12, 4},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The plane is read from v[0].
             const Plane plane = P(in, 0);
             D3DMATRIX out = Sentinel<D3DMATRIX>();
             return Result(t.MatrixReflect(&out, &plane), &out);
         }},
        {29,
         "QuaternionRotationAxis",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 2},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The axis is v[0] and the angle comes from s[0].
             const D3DVECTOR axis = V3(in, 0);
             Quaternion out = Sentinel<Quaternion>();
             return Result(t.QuaternionRotationAxis(&out, &axis, Angle(in, 0)), &out);
         }},
        {30,
         "MatrixRotationX",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, 0, 1},
         MATRIX_OF_ANGLE(MatrixRotationX)},
        {31,
         "MatrixRotationY",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, 0, 1},
         MATRIX_OF_ANGLE(MatrixRotationY)},
        {32,
         "MatrixRotationZ",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 1},
         MATRIX_OF_ANGLE(MatrixRotationZ)},
        {33,
         "MatrixScaling",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 0},
         MATRIX_OF_THREE(MatrixScaling, 1.0f)},
        {34,
         "PlaneTransform",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 2},
         TRANSFORM_SAME(PlaneTransform, P)},
        {35,
         "QuaternionSlerp",
         K::kRotations,
         {kNotReplaced, kNotReplaced, kNotReplaced, 4},
         [](const MathTable& t, const Inputs& in, Placement p) {
             // The interpolation weight is s[0], which lies in 0 to 1 for rotation pools.
             Quaternion a = Q(in, 0), b = Q(in, 1), out = Sentinel<Quaternion>();
             Quaternion* target = Target(p, &out, &a, &b);
             return Result(t.QuaternionSlerp(target, &a, &b, in.s[0]), target);
         }},
        {36,
         "QuaternionBaryCentric",
         K::kRotations,
         {kNotReplaced, kNotReplaced, kNotReplaced, 4},
         BARYCENTRIC(QuaternionBaryCentric, Q)},
        {37,
         "MatrixTranspose",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 0},
         [](const MathTable& t, const Inputs& in, Placement p) {
             // kFirstInput transposes in place, over the copy of m[0].
             D3DMATRIX a = in.m[0], out = Sentinel<D3DMATRIX>();
             D3DMATRIX* target = Target(p, &out, &a);
             return Result(t.MatrixTranspose(target, &a), target);
         }},
        {38,
         "MatrixRotationQuaternion",
         K::kRotations,
         {kNotReplaced, kNotReplaced, kNotReplaced, 0},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The unit quaternion in v[0] becomes the output matrix.
             const Quaternion a = Q(in, 0);
             D3DMATRIX out = Sentinel<D3DMATRIX>();
             return Result(t.MatrixRotationQuaternion(&out, &a), &out);
         }},
        {39,
         "MatrixTransformation",
         K::kRotations,
         {kNotReplaced, kNotReplaced, kNotReplaced, 2},
         [](const MathTable& t, const Inputs& in, Placement) {
             // Slot v[2] is read both as the translation vector here and as the scaling rotation
             // below.
             const D3DVECTOR scalingCentre = V3(in, 0), rotationCentre = V3(in, 1),
                             translation = V3(in, 2);
             // Rotation pools give scalars of 0 to 1, so each scale factor is 2.5 to 3.5 and never
             // zero.
             const D3DVECTOR scaling{in.s[0] + 2.5f, in.s[1] + 2.5f, in.s[2] + 2.5f};
             const Quaternion scalingRotation = Q(in, 2), rotation = Q(in, 3);
             D3DMATRIX out = Sentinel<D3DMATRIX>();
             return Result(t.MatrixTransformation(&out, &scalingCentre, &scalingRotation, &scaling,
                                                  &rotationCentre, &rotation, &translation),
                           &out);
         }},
        {40,
         "MatrixRotationYawPitchRoll",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 8},
         [](const MathTable& t, const Inputs& in, Placement) {
             D3DMATRIX out = Sentinel<D3DMATRIX>();
             return Result(
                 t.MatrixRotationYawPitchRoll(&out, Angle(in, 0), Angle(in, 1), Angle(in, 2)),
                 &out);
         }},
        {41,
         "MatrixAffineTransformation",
         K::kRotations,
         {kNotReplaced, kNotReplaced, kNotReplaced, 2},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The centre is v[0], the translation v[1] and the rotation v[2]; the scale factor
             // s[1] + 2.5 lies between 2.5 and 3.5.
             const D3DVECTOR centre = V3(in, 0), translation = V3(in, 1);
             const Quaternion rotation = Q(in, 2);
             D3DMATRIX out = Sentinel<D3DMATRIX>();
             return Result(t.MatrixAffineTransformation(&out, in.s[1] + 2.5f, &centre, &rotation,
                                                        &translation),
                           &out);
         }},
        {42,
         "MatrixRotationAxis",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 4},
         [](const MathTable& t, const Inputs& in, Placement) {
             // The axis is v[0] and the angle comes from s[0].
             const D3DVECTOR axis = V3(in, 0);
             D3DMATRIX out = Sentinel<D3DMATRIX>();
             return Result(t.MatrixRotationAxis(&out, &axis, Angle(in, 0)), &out);
         }},
        {43,
         "QuaternionSquad",
         K::kRotations,
         {kNotReplaced, kNotReplaced, kNotReplaced, 8},
         SPLINE(QuaternionSquad, Q)},
        {44,
         "QuaternionInverse",
         K::kGeneral,
         {kNotReplaced, 0, kNotReplaced, 2},
         UNARY(QuaternionInverse, Q)},
        {45,
         "QuaternionSquadSetup",
         K::kRotations,
         {kNotReplaced, kNotReplaced, kNotReplaced, 4},
         [](const MathTable& t, const Inputs& in, Placement p) {
             // The inputs are copied into one array, so that a placement over the inputs makes the
             // outputs truly alias them.
             Quaternion q[4] = {Q(in, 0), Q(in, 1), Q(in, 2), Q(in, 3)};
             Quaternion out[3] = {Sentinel<Quaternion>(), Sentinel<Quaternion>(),
                                  Sentinel<Quaternion>()};
             // Placed over the inputs, the outputs take q0, q1, q2 (or q1, q2,
             // q3).
             Quaternion* target =
                 p == Placement::kApart ? out : (p == Placement::kFirstInput ? q : q + 1);
             // Only the first output's pointer is checked against the return value.
             Outcome o;
             o.returnedOutput = t.QuaternionSquadSetup(&target[0], &target[1], &target[2], &q[0],
                                                       &q[1], &q[2], &q[3]) == &target[0];
             // Records 12 floats, one quaternion per output. Under kSecondInput, q[1] to q[3] have
             // been overwritten while q[0] is left unchanged.
             for (int i = 0; i < 3; ++i)
                 Append(&o.values, target[i]);
             return o;
         }},
        {46,
         "Vec2Normalize",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 2},
         UNARY(Vec2Normalize, V2)},
        {47, "Vec2CatmullRom", K::kGeneral, {kNotReplaced, 0, 0, 4}, SPLINE(Vec2CatmullRom, V2)},
        {48,
         "Vec2BaryCentric",
         K::kGeneral,
         {kNotReplaced, 0, 0, 0},
         BARYCENTRIC(Vec2BaryCentric, V2)},
        {49, "Vec3Hermite", K::kGeneral, {kNotReplaced, 0, 0, 2}, SPLINE(Vec3Hermite, V3)},
        {50, "Vec3CatmullRom", K::kGeneral, {kNotReplaced, 0, 0, 4}, SPLINE(Vec3CatmullRom, V3)},
        {51,
         "Vec3BaryCentric",
         K::kGeneral,
         {kNotReplaced, 0, 0, 0},
         BARYCENTRIC(Vec3BaryCentric, V3)},
        {52, "Vec4Hermite", K::kGeneral, {kNotReplaced, 0, 0, 2}, SPLINE(Vec4Hermite, V4)},
        {53, "Vec4CatmullRom", K::kGeneral, {kNotReplaced, 0, 0, 2}, SPLINE(Vec4CatmullRom, V4)},
        {54,
         "Vec4BaryCentric",
         K::kGeneral,
         {kNotReplaced, 0, 0, 0},
         BARYCENTRIC(Vec4BaryCentric, V4)},
        {55,
         "QuaternionLn",
         K::kRotations,
         {kNotReplaced, kNotReplaced, kNotReplaced, 4},
         UNARY(QuaternionLn, Q)},
        {56,
         "QuaternionExp",
         K::kGeneral,
         {kNotReplaced, kNotReplaced, kNotReplaced, 16},
         UNARY(QuaternionExp, Q)},
    };
    return cases;
}

namespace {

// A new distribution is made for each draw, but every draw consumes the shared engine. The same
// seed and the same order of calls therefore reproduce the same values; the result lies in [low,
// high).
float Uniform(std::mt19937& random, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
}

// A unit quaternion, normalised in double precision.
Vector4 UnitQuaternion(std::mt19937& random) {
    // Rejection sampling draws four components and retries while the squared norm is below 0.01 (a
    // norm under 0.1), so the division never magnifies a near-zero vector. For example, (0.5, 0.5,
    // 0.5, 0.5) has a norm of 1 and is returned unchanged.
    double q[4], n = 0;
    do {
        n = 0;
        for (double& c : q) {
            c = Uniform(random, -1.0f, 1.0f);
            n += c * c;
        }
    } while (n < 0.01);
    n = std::sqrt(n);
    return Vector4{float(q[0] / n), float(q[1] / n), float(q[2] / n), float(q[3] / n)};
}

// Rotation (from a unit quaternion, in double precision), then scaling of
// each row, then a translation.
D3DMATRIX TurnScaleMove(std::mt19937& random) {
    // Rows 0 to 2 form the scaled rotation and row 3 the translation; column 3 stays zero apart
    // from m[3][3] = 1, from the zero-initialised m.
    const Vector4 q = UnitQuaternion(random);
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    // The rotation matrix of q in double precision; q = (0, 0, 0, 1) gives the identity.
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                            {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                            {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    D3DMATRIX m{};
    for (int i = 0; i < 3; ++i) {
        // Each row has its own scale, from 0.5 to 2. The rotation's determinant of 1 is thus
        // multiplied by a factor between 0.125 and 8, so the matrix is never singular.
        const double scale = Uniform(random, 0.5f, 2.0f);
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = static_cast<float>(r[i][j] * scale);
        // The translation row, with each component in −4 to 4.
        m.m[3][i] = Uniform(random, -4.0f, 4.0f);
    }
    m.m[3][3] = 1.0f;
    return m;
}

} // namespace

// Every field is first drawn as for kGeneral, and the chosen kind then redraws what it overrides.
// The number of draws taken from the engine therefore depends on the kind.
Inputs RandomInputs(InputKind kind, std::mt19937& random) {
    Inputs in{};
    for (D3DMATRIX& m : in.m)
        for (auto& row : m.m)
            for (float& v : row)
                v = Uniform(random, -4.0f, 4.0f);
    for (Vector4& v : in.v)
        v = Vector4{Uniform(random, -4.0f, 4.0f), Uniform(random, -4.0f, 4.0f),
                    Uniform(random, -4.0f, 4.0f), Uniform(random, -4.0f, 4.0f)};
    for (float& s : in.s)
        s = Uniform(random, -2.0f, 2.0f);
    // Width and Height are drawn from [1, 1000) and truncated to 1 to 999, so they are never zero;
    // MinZ is at most 0.5 and MaxZ at least 0.5.
    in.viewport = D3DVIEWPORT8{static_cast<DWORD>(Uniform(random, 0, 100)),
                               static_cast<DWORD>(Uniform(random, 0, 100)),
                               static_cast<DWORD>(Uniform(random, 1, 1000)),
                               static_cast<DWORD>(Uniform(random, 1, 1000)),
                               Uniform(random, 0.0f, 0.5f),
                               Uniform(random, 0.5f, 1.0f)};
    switch (kind) {
    case InputKind::kGeneral:
        break;
    case InputKind::kProjective:
        // Each row's element 3 is column 3, set to 0.25 to 1, and every vector component is 0.25
        // to 4. Each term of w′ is therefore at least 0.0625 and positive, so w′ is never zero or
        // negative.
        for (D3DMATRIX& m : in.m)
            for (auto& row : m.m)
                row[3] = Uniform(random, 0.25f, 1.0f);
        for (Vector4& v : in.v)
            v = Vector4{Uniform(random, 0.25f, 4.0f), Uniform(random, 0.25f, 4.0f),
                        Uniform(random, 0.25f, 4.0f), Uniform(random, 0.25f, 4.0f)};
        break;
    case InputKind::kRotations:
        // Non-singular matrices, unit quaternions, and scalars in 0 to 1 for interpolation
        // weights.
        for (D3DMATRIX& m : in.m)
            m = TurnScaleMove(random);
        for (Vector4& v : in.v)
            v = UnitQuaternion(random);
        for (float& s : in.s)
            s = Uniform(random, 0.0f, 1.0f);
        break;
    case InputKind::kCamera: {
        // m[0] a perspective projection, m[1] a view, m[2] a world matrix;
        // the point lies in front of the camera.
        const float fov = Uniform(random, 0.3f, 2.0f), aspect = Uniform(random, 0.5f, 2.0f);
        const float zNear = Uniform(random, 1.0f, 4.0f), zFar = Uniform(random, 60.0f, 200.0f);
        // yScale is 1/tan(fov/2), so fov from 0.3 to 2 gives about 6.62 down to 0.64.
        const float yScale = static_cast<float>(1.0 / std::tan(fov / 2.0));
        in.m[0] = D3DMATRIX{};
        // With row vectors, z′ = z·zFar/(zFar−zNear) − zNear·zFar/(zFar−zNear) and w′ = z. For
        // zNear = 2 and zFar = 102, m[2][2] = 1.02 and m[3][2] = −2.04: z = 2 gives depth 0, and z
        // = 102 gives 102/102 = 1.
        in.m[0].m[0][0] = yScale / aspect;
        in.m[0].m[1][1] = yScale;
        in.m[0].m[2][2] = zFar / (zFar - zNear);
        in.m[0].m[2][3] = 1.0f;
        in.m[0].m[3][2] = -zNear * zFar / (zFar - zNear);
        // The view is a random non-singular matrix with its z translation then raised by 30.
        in.m[1] = TurnScaleMove(random);
        in.m[1].m[3][2] += 30.0f; // the scene lies ahead of the eye, before the far plane
        in.m[2] = TurnScaleMove(random);
        // screen and clip start unset, and both are written by the plain Vec3Project calls below.
        D3DVECTOR point = V3(in, 0), screen, clip;
        // Uses the same argument order as the projection cases: viewport, m[0], m[1], m[2].
        // Projecting with the plain variant gives every table the same screen point to unproject
        // back towards v[0].
        txmath::plain::Vec3Project(&screen, &point, &in.viewport, &in.m[0], &in.m[1], &in.m[2]);
        txmath::plain::Vec3Project(&clip, &point, nullptr, &in.m[0], nullptr, &in.m[2]);
        // The projected points replace v[1] and v[2], with w set to 0.
        in.v[1] = Vector4{screen.x, screen.y, screen.z, 0.0f};
        in.v[2] = Vector4{clip.x, clip.y, clip.z, 0.0f};
        break;
    }
    }
    return in;
}

std::vector<EdgeInputs> EdgeCases() {
    std::vector<EdgeInputs> edges;
    // Every matrix element, every vector component and every scalar takes one value each; the
    // viewport is a fixed 640 × 480 with depths 0 to 1.
    auto filled = [](float matrixValue, float vectorValue, float scalar) {
        Inputs in{};
        for (D3DMATRIX& m : in.m)
            for (auto& row : m.m)
                for (float& v : row)
                    v = matrixValue;
        for (Vector4& v : in.v)
            v = Vector4{vectorValue, vectorValue, vectorValue, vectorValue};
        for (float& s : in.s)
            s = scalar;
        in.viewport = D3DVIEWPORT8{0, 0, 640, 480, 0.0f, 1.0f};
        return in;
    };
    // Takes Inputs by value and replaces all three matrices with scale times the identity, m[3][3]
    // included, leaving vectors and scalars alone.
    auto identities = [](Inputs in, float scale) {
        for (D3DMATRIX& m : in.m) {
            m = D3DMATRIX{};
            for (int i = 0; i < 4; ++i)
                m.m[i][i] = scale;
        }
        return in;
    };
    // All-zero matrices and vectors: every normalisation sees a zero length and every determinant
    // is 0.
    edges.push_back({"zeros", filled(0.0f, 0.0f, 0.0f)});
    {
        // Identity matrices, the four axis vectors, and weights of 0.5.
        Inputs in = identities(filled(0, 0, 0.5f), 1.0f);
        in.v[0] = Vector4{1, 0, 0, 0};
        in.v[1] = Vector4{0, 1, 0, 0};
        in.v[2] = Vector4{0, 0, 1, 0};
        in.v[3] = Vector4{0, 0, 0, 1};
        edges.push_back({"identities and unit vectors", in});
    }
    // Squares below the smallest float: 0 in every variant.
    edges.push_back({"too small to square", identities(filled(0, 1e-30f, 1e-30f), 1e-30f)});
    // 1e20 squared is 1e40, above the largest float (about 3.4e38), so sums of squares overflow to
    // infinity; the identity matrices scaled by 1e20 overflow their determinants too. Scalars of
    // 0.25 give angles of 1 radian.
    edges.push_back({"squares overflow", identities(filled(0, 1e20f, 0.25f), 1e20f)});
    {
        // m[0] with a zero row; the line from v[1] to v[2] runs parallel to
        // the plane v[0] (both at distance 3).
        Inputs in = identities(filled(0, 0, 0.5f), 2.0f);
        in.m[0].m[2][2] = 0.0f;
        // The plane 0x + 0y + 1z − 1 = 0 is z = 1. The endpoints both have z = 4, so the line's
        // direction, (−4, 3, 0), has a zero dot product with the normal.
        in.v[0] = Vector4{0, 0, 1, -1};
        in.v[1] = Vector4{1, 2, 4, 0};
        in.v[2] = Vector4{-3, 5, 4, 0};
        // v[3] is a unit quaternion, since 4 × 0.25 = 1.
        in.v[3] = Vector4{0.5f, 0.5f, 0.5f, 0.5f};
        edges.push_back({"singular matrix, parallel line", in});
    }
    {
        // Column 3 zero: w′ = 0 and the coordinate transforms give
        // infinities (or NaN where a component is 0 too).
        Inputs in = identities(filled(0, 0, 0.5f), 1.0f);
        // With m[3][3] also zero, column 3 of the identity is entirely zero, so w′ = 0 for every
        // input.
        for (D3DMATRIX& m : in.m)
            m.m[3][3] = 0.0f;
        in.v[0] = Vector4{1.5f, -2.0f, 0.0f, 1.0f};
        edges.push_back({"w′ = 0", in});
    }
    {
        // q beside −q: the interpolations go the short way.
        Inputs in = identities(filled(0, 0, 0.5f), 1.0f);
        // All four are unit quaternions, since 0.36 + 0.64 = 1; v[1] and v[3] are the negations of
        // v[0] and v[2].
        in.v[0] = Vector4{0.5f, 0.5f, 0.5f, 0.5f};
        in.v[1] = Vector4{-0.5f, -0.5f, -0.5f, -0.5f};
        in.v[2] = Vector4{0, 0.6f, 0, 0.8f};
        in.v[3] = Vector4{0, -0.6f, 0, -0.8f};
        edges.push_back({"q and −q", in});
    }
    {
        // Angles far beyond the reduced range of the processors' own sine
        // and cosine, and at its limit.
        Inputs in = identities(filled(0, 0.5f, 0.0f), 1.0f);
        // Angle multiplies each scalar by 4, giving 120000, −8192, 4e7 and about 49382.7 radians.
        // The vectors of 0.5 are unit quaternions, so only the angles are at their edge.
        in.s[0] = 30000.0f;
        in.s[1] = -2048.0f;
        in.s[2] = 1e7f;
        in.s[3] = 12345.678f;
        edges.push_back({"large angles", in});
    }
    return edges;
}

} // namespace mathtest
