// The 3DNow! set's matrix variants: rows in register pairs, 2×2 blocks moved
// with the unpack instructions, cofactors as 4-D cross products of rows.
#include "mathlib/amd3dnow_kernels.h"
#include "mathlib/composite_ops.h"
#include "mathlib/variant_sets.h"

namespace txmath::amd3dnow {
namespace {

// The 3DNow! entry of the variant tables; the composite operations below are handed it so that
// their inner steps call this set's own functions.
const MathTable& ThisSet() {
    return VariantTable(VariantSet::k3dNow);
}

Pair Row(float a, float b, float c, float d) {
    return Pair{Mm{a, b}, Mm{c, d}};
}

// Writes rows 0 to 3 in order; every caller builds all rows into locals first, so out may be the
// same matrix as an input.
void StoreRows(D3DMATRIX* out, const Pair (&rows)[4]) {
    for (int i = 0; i < 4; ++i)
        StoreRow(out, i, rows[i]);
}

// Rows stored as columns: each 2×2 block transposed with PUNPCKLDQ and
// PUNPCKHDQ and moved to the mirrored place.
void StoreTransposed(D3DMATRIX* out, const Pair (&rows)[4]) {
    // t[j] becomes column j of the input: t[0] = ((r0.x, r1.x), (r2.x, r3.x)) comes from PUNPCKLDQ
    // of the x-y halves, t[1] is the same with PUNPCKHDQ, and t[2] and t[3] come likewise from the
    // z-w halves.
    Pair t[4];
    t[0] = Pair{Punpckldq(rows[0].xy, rows[1].xy), Punpckldq(rows[2].xy, rows[3].xy)};
    t[1] = Pair{Punpckhdq(rows[0].xy, rows[1].xy), Punpckhdq(rows[2].xy, rows[3].xy)};
    t[2] = Pair{Punpckldq(rows[0].zw, rows[1].zw), Punpckldq(rows[2].zw, rows[3].zw)};
    t[3] = Pair{Punpckhdq(rows[0].zw, rows[1].zw), Punpckhdq(rows[2].zw, rows[3].zw)};
    StoreRows(out, t);
}

// Row i of the product is row i of m1 taken as a row vector through m2; m1 and m2 are only read,
// and the results go to the caller's array.
void ProductRows(const D3DMATRIX* m1, const D3DMATRIX* m2, Pair (&rows)[4]) {
    for (int i = 0; i < 4; ++i)
        rows[i] = Transform(m1->m[i][0], m1->m[i][1], m1->m[i][2], m1->m[i][3], m2);
}

// row[i] dotted with row i of the matrix gives the determinant, and dotted with any other row
// gives zero, which is why the four rows scaled by 1/det and then transposed form the inverse.
struct Cofactors {
    Pair row[4];
    Pair first;

    explicit Cofactors(const D3DMATRIX* m) {
        const Pair r0 = LoadRow(m, 0), r1 = LoadRow(m, 1), r2 = LoadRow(m, 2), r3 = LoadRow(m, 3);
        const PairMinors lower = MinorsOf(r2, r3), upper = MinorsOf(r0, r1);
        row[0] = Cross4(r1, lower);
        // Cross4 of r0 with the minors of r2 and r3, dotted with r1, gives the determinant with
        // rows 0 and 1 swapped, which is −det; negating it restores +det. Row 3 is negated for the
        // same reason.
        row[1] = Negated(Cross4(r0, lower));
        row[2] = Cross4(r3, upper);
        row[3] = Negated(Cross4(r2, upper));
        first = r0;
    }

    // Expansion along row 0; first keeps r0 because the constructor's locals are gone by the time
    // this runs.
    float Determinant() const { return Dot4(first, row[0]); }
};

// Row i of a matrix made from a plane p: `diagonal` in place i, minus p[i]
// times `across`.
Pair PlaneRow(int i, float diagonal, const Pair& p, const Pair& across) {
    const float component[4] = {p.xy.lo, p.xy.hi, p.zw.lo, p.zw.hi};
    const Pair onDiagonal = Row(i == 0 ? diagonal : 0.0f, i == 1 ? diagonal : 0.0f,
                                i == 2 ? diagonal : 0.0f, i == 3 ? diagonal : 0.0f);
    // For example, i = 1 with diagonal d gives (0, d, 0, 0) − p.b·across.
    return Sub(onDiagonal, Scale(across, component[i]));
}

} // namespace

D3DMATRIX* MatrixMultiply(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
    Pair rows[4];
    ProductRows(m1, m2, rows);
    StoreRows(out, rows);
    return out;
}

D3DMATRIX* MatrixMultiplyTranspose(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
    Pair rows[4];
    ProductRows(m1, m2, rows);
    StoreTransposed(out, rows);
    return out;
}

D3DMATRIX* MatrixTranspose(D3DMATRIX* out, const D3DMATRIX* m) {
    const Pair rows[4] = {LoadRow(m, 0), LoadRow(m, 1), LoadRow(m, 2), LoadRow(m, 3)};
    StoreTransposed(out, rows);
    return out;
}

float MatrixDeterminant(const D3DMATRIX* m) {
    return Cofactors(m).Determinant();
}

// The determinant is written out even when no inverse follows. A zero det gives the saturated
// estimate FLT_MAX, which the refinement turns into infinity (FLT_MAX + FLT_MAX·1). Singular, NaN
// and overflowing determinants therefore all return nullptr and leave out untouched.
D3DMATRIX* MatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m) {
    const Cofactors c(m);
    const float det = c.Determinant();
    if (determinant) *determinant = det;
    const float scale = Reciprocal(det);
    if (!std::isfinite(scale)) return nullptr;
    const Pair rows[4] = {Scale(c.row[0], scale), Scale(c.row[1], scale), Scale(c.row[2], scale),
                          Scale(c.row[3], scale)};
    // Transposing the scaled cofactor rows gives the adjugate over det, which is the inverse.
    StoreTransposed(out, rows);
    return out;
}

D3DMATRIX* MatrixScaling(D3DMATRIX* out, float sx, float sy, float sz) {
    const Pair rows[4] = {Row(sx, 0, 0, 0), Row(0, sy, 0, 0), Row(0, 0, sz, 0), Row(0, 0, 0, 1)};
    StoreRows(out, rows);
    return out;
}

D3DMATRIX* MatrixTranslation(D3DMATRIX* out, float tx, float ty, float tz) {
    // The offsets sit in the last row because vectors multiply as rows, (x, y, z, 1) × m, the way
    // Transform computes it.
    const Pair rows[4] = {Row(1, 0, 0, 0), Row(0, 1, 0, 0), Row(0, 0, 1, 0), Row(tx, ty, tz, 1)};
    StoreRows(out, rows);
    return out;
}

D3DMATRIX* MatrixRotationX(D3DMATRIX* out, float angle) {
    // SinCos puts the sine in lo and the cosine in hi.
    const Mm sc = SinCos(angle);
    const Pair rows[4] = {Row(1, 0, 0, 0), Row(0, sc.hi, sc.lo, 0), Row(0, -sc.lo, sc.hi, 0),
                          Row(0, 0, 0, 1)};
    StoreRows(out, rows);
    return out;
}

D3DMATRIX* MatrixRotationY(D3DMATRIX* out, float angle) {
    const Mm sc = SinCos(angle);
    const Pair rows[4] = {Row(sc.hi, 0, -sc.lo, 0), Row(0, 1, 0, 0), Row(sc.lo, 0, sc.hi, 0),
                          Row(0, 0, 0, 1)};
    StoreRows(out, rows);
    return out;
}

D3DMATRIX* MatrixRotationZ(D3DMATRIX* out, float angle) {
    const Mm sc = SinCos(angle);
    const Pair rows[4] = {Row(sc.hi, sc.lo, 0, 0), Row(-sc.lo, sc.hi, 0, 0), Row(0, 0, 1, 0),
                          Row(0, 0, 0, 1)};
    StoreRows(out, rows);
    return out;
}

D3DMATRIX* MatrixRotationAxis(D3DMATRIX* out, const D3DVECTOR* axis, float angle) {
    D3DVECTOR unit;
    Vec3Normalize(&unit, axis);
    const Pair n = Load(&unit);
    const Mm sc = SinCos(angle);
    // t = 1 − cos weights the outer product of the unit axis with itself.
    const float s = sc.lo, c = sc.hi, t = 1.0f - c;
    // Row i = (t·n_i)·n + (the rotation's skew part and c on the diagonal).
    const Pair tn = Scale(n, t);
    const Pair rows[4] = {
        Add(Scale(tn, unit.x), Row(c, s * unit.z, -(s * unit.y), 0)),
        Add(Scale(tn, unit.y), Row(-(s * unit.z), c, s * unit.x, 0)),
        Add(Scale(tn, unit.z), Row(s * unit.y, -(s * unit.x), c, 0)),
        Row(0, 0, 0, 1),
    };
    StoreRows(out, rows);
    return out;
}

D3DMATRIX* MatrixRotationQuaternion(D3DMATRIX* out, const Quaternion* q) {
    const Pair a = Load(q);
    // twice = 2q, so each product below is 2·q_i·q_j with a single multiply. The diagonal 1 − 2(…)
    // terms give a pure rotation only for a unit quaternion, and q is not normalised here.
    const Pair twice = Add(a, a);
    // Products 2·q_i·q_j, a pair at a time.
    const Mm xxYy = Pfmul(twice.xy, a.xy);                                     // 2xx, 2yy
    const Mm zzXy = Pfmul(Mm{twice.zw.lo, twice.xy.lo}, Mm{a.zw.lo, a.xy.hi}); // 2zz, 2xy
    const Mm zwXz = Pfmul(Mm{twice.zw.lo, twice.xy.lo}, Mm{a.zw.hi, a.zw.lo}); // 2zw, 2xz
    const Mm ywYz = Pfmul(Splat(twice.xy.hi), Mm{a.zw.hi, a.zw.lo});           // 2yw, 2yz
    // 2xw is the one product left over once the four pairs are filled.
    const float xw = twice.xy.lo * a.zw.hi;                                    // 2xw
    const float xx = xxYy.lo, yy = xxYy.hi, zz = zzXy.lo, xy = zzXy.hi, zw = zwXz.lo, xz = zwXz.hi,
                yw = ywYz.lo, yz = ywYz.hi;
    const Pair rows[4] = {
        Row(1.0f - yy - zz, xy + zw, xz - yw, 0),
        Row(xy - zw, 1.0f - xx - zz, yz + xw, 0),
        Row(xz + yw, yz - xw, 1.0f - xx - yy, 0),
        Row(0, 0, 0, 1),
    };
    StoreRows(out, rows);
    return out;
}

D3DMATRIX* MatrixRotationYawPitchRoll(D3DMATRIX* out, float yaw, float pitch, float roll) {
    return composite::MatrixRotationYawPitchRoll(ThisSet(), out, yaw, pitch, roll);
}

D3DMATRIX* MatrixAffineTransformation(D3DMATRIX* out, float scaling,
                                      const D3DVECTOR* rotationCentre, const Quaternion* rotation,
                                      const D3DVECTOR* translation) {
    return composite::MatrixAffineTransformation(ThisSet(), out, scaling, rotationCentre, rotation,
                                                 translation);
}

D3DMATRIX* MatrixTransformation(D3DMATRIX* out, const D3DVECTOR* scalingCentre,
                                const Quaternion* scalingRotation, const D3DVECTOR* scaling,
                                const D3DVECTOR* rotationCentre, const Quaternion* rotation,
                                const D3DVECTOR* translation) {
    return composite::MatrixTransformation(ThisSet(), out, scalingCentre, scalingRotation, scaling,
                                           rotationCentre, rotation, translation);
}

D3DMATRIX* MatrixShadow(D3DMATRIX* out, const Vector4* light, const Plane* plane) {
    // Row i is d·e_i − p_i·light, with d = p · light over all four components. For example, the
    // plane y = 0, (0, 1, 0, 0), with light (0, 1, 0, 0) gives d = 1 and row 1 = (0, 1, 0, 0) −
    // (0, 1, 0, 0) = 0, which flattens y.
    const Pair p = NormalizedPlane(Load(plane));
    const Pair l = Load(light);
    const float d = Dot4(p, l);
    const Pair rows[4] = {PlaneRow(0, d, p, l), PlaneRow(1, d, p, l), PlaneRow(2, d, p, l),
                          PlaneRow(3, d, p, l)};
    StoreRows(out, rows);
    return out;
}

D3DMATRIX* MatrixReflect(D3DMATRIX* out, const Plane* plane) {
    // Row i is e_i − 2·p_i·(a, b, c, 0). The plane y = 0 gives row 1 = (0, −1, 0, 0), and row 3
    // carries −2d·(a, b, c) as the translation.
    const Pair p = NormalizedPlane(Load(plane));
    const Pair twice = Add(p, p);
    const Pair normal{p.xy, Mm{p.zw.lo, 0.0f}};
    Pair rows[4];
    for (int i = 0; i < 4; ++i) {
        rows[i] = PlaneRow(i, 1.0f, twice, normal);
        rows[i].zw.hi = i == 3 ? 1.0f : 0.0f; // the identity's last column
    }
    StoreRows(out, rows);
    return out;
}

} // namespace txmath::amd3dnow
