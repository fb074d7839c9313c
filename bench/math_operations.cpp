// Calls per second of six math operations, each three ways in the same run:
// the plain variant and the variant the dispatch table chooses for this
// processor (both through the public entry, one indirect call each), and the
// same operation in glm, called through a function of the same shape that
// the compiler may neither inline nor specialise (an opaque out-of-line call
// with pointer arguments, as the library's is).
//
// Each iteration runs the operation over 256 prepared inputs, made and
// touched before timing starts; items per second are calls per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "mathlib/math_slots.h"
#include "tx/math_dispatch.h"
#include "tx/math_matrix.h"
#include "tx/math_quaternion.h"
#include "tx/math_vector.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// Each iteration makes 256 calls, one per input; Prepared builds twice as many (512) of
// everything, so the pairs i and i + 1 read by MatrixMultiply and QuaternionSlerp stay in range up
// to i + 1 = 256.
constexpr int kInputs = 256;

enum class Variant { kPlain, kSelected, kGlm };

// Puts the plain table in place, or the processor's choice; returns the
// label of the run.
std::string UseVariant(Variant variant) {
    // Every variant first goes back to the plain table, so a processor choice made by an earlier
    // benchmark does not carry into a plain or glm run. Only the selected variant then asks for
    // the processor's choice, and the level it reports goes into the label.
    TxCpuOptimizations(0);
    if (variant == Variant::kPlain) return "plain";
    if (variant == Variant::kGlm) return "glm";
    return "selected, level " + std::to_string(TxCpuOptimizations(1));
}

// Four parallel arrays of equal length, so index i names one matrix, vector, quaternion and scalar
// in every benchmark and every variant.
struct Inputs {
    std::vector<D3DMATRIX> matrices;
    std::vector<D3DVECTOR> vectors;
    std::vector<Quaternion> quaternions;
    std::vector<float> scalars;
};

D3DMATRIX WellConditioned(std::mt19937& random) {
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), offset(-4.0f, 4.0f);
    D3DMATRIX m, scale;
    TxMatrixRotationYawPitchRoll(&m, angle(random), angle(random), angle(random));
    TxMatrixScaling(&scale, 1.5f, 0.75f, 2.0f);
    TxMatrixMultiply(&m, &m, &scale);
    m.m[3][0] = offset(random), m.m[3][1] = offset(random), m.m[3][2] = offset(random);
    return m;
}

const Inputs& Prepared() {
    // Built once and shared by all benchmarks. The plain table is put in place first and the
    // generator has a fixed seed, so every variant and every run see the same numbers.
    static const Inputs inputs = [] {
        TxCpuOptimizations(0);
        Inputs in;
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> value(-4.0f, 4.0f), unit(0.0f, 1.0f);
        for (int i = 0; i < 2 * kInputs; ++i) {
            in.matrices.push_back(WellConditioned(random));
            in.vectors.push_back(D3DVECTOR{value(random), value(random), value(random)});
            Quaternion q{value(random), value(random), value(random), value(random)};
            // Slerp needs unit quaternions. The scalars drawn beside them lie in [0, 1) and serve
            // as its interpolation parameter.
            TxQuaternionNormalize(&q, &q);
            in.quaternions.push_back(q);
            in.scalars.push_back(unit(random));
        }
        return in;
    }();
    return inputs;
}

glm::mat4 ToGlm(const D3DMATRIX& m) {
    // Row vectors times a matrix are that matrix's transpose times column
    // vectors; glm stores columns, so the same floats serve.
    glm::mat4 g;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            g[r][c] = m.m[r][c];
    return g;
}

struct GlmInputs {
    std::vector<glm::mat4> matrices;
    std::vector<glm::vec3> vectors;
    std::vector<glm::quat> quaternions;
};

const GlmInputs& PreparedGlm() {
    // Converted from the same prepared inputs, so glm and the library work on the same numbers.
    // glm::quat takes w first, hence the order q.w, q.x, q.y, q.z.
    static const GlmInputs inputs = [] {
        const Inputs& in = Prepared();
        GlmInputs g;
        for (size_t i = 0; i < in.matrices.size(); ++i) {
            g.matrices.push_back(ToGlm(in.matrices[i]));
            g.vectors.push_back(glm::vec3(in.vectors[i].x, in.vectors[i].y, in.vectors[i].z));
            const Quaternion& q = in.quaternions[i];
            g.quaternions.push_back(glm::quat(q.w, q.x, q.y, q.z));
        }
        return g;
    }();
    return inputs;
}

// glm's forms of the operations, out of line and opaque to the caller.
__attribute__((noipa)) void GlmMultiply(glm::mat4* out, const glm::mat4* a, const glm::mat4* b) {
    *out = *b * *a;
}
// Divides by the transformed w, as a coordinate transform with a projective matrix must.
__attribute__((noipa)) void GlmTransformCoord(glm::vec3* out, const glm::vec3* v,
                                              const glm::mat4* m) {
    const glm::vec4 r = *m * glm::vec4(*v, 1.0f);
    *out = glm::vec3(r) / r.w;
}
__attribute__((noipa)) void GlmNormalize(glm::vec3* out, const glm::vec3* v) {
    *out = glm::normalize(*v);
}
__attribute__((noipa)) void GlmInverse(glm::mat4* out, const glm::mat4* m) {
    *out = glm::inverse(*m);
}
__attribute__((noipa)) void GlmSlerp(glm::quat* out, const glm::quat* a, const glm::quat* b,
                                     float t) {
    *out = glm::slerp(*a, *b, t);
}
// Multiplies view by world in glm's column convention, so the world matrix applies to the point
// first. This matches the order world, view, projection of the library's call.
__attribute__((noipa)) void GlmProject(glm::vec3* out, const glm::vec3* v,
                                       const glm::vec4* viewport, const glm::mat4* projection,
                                       const glm::mat4* view, const glm::mat4* world) {
    *out = glm::project(*v, *view * *world, *projection, *viewport);
}

template <class Body>
void Run(benchmark::State& state, Variant variant, Body body) {
    // The label is set, and so the table chosen, before timing starts.
    state.SetLabel(UseVariant(variant));
    for (auto _ : state) {
        for (int i = 0; i < kInputs; ++i)
            body(i);
        // Keeps the compiler from dropping or merging the 256 stores of an iteration. Items per
        // second then count calls: for example, 1000 iterations record 256000 items.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
    // Leaves the plain table in place for whichever benchmark runs next.
    TxCpuOptimizations(0);
}

void BM_MatrixMultiply(benchmark::State& state, Variant variant) {
    const Inputs& in = Prepared();
    std::vector<D3DMATRIX> out(kInputs);
    if (variant == Variant::kGlm) {
        const GlmInputs& g = PreparedGlm();
        std::vector<glm::mat4> gOut(kInputs);
        // GlmMultiply computes b * a. In glm's column-major convention that is the same product as
        // the library's a times b on row vectors, with the consecutive matrices i and i + 1.
        Run(state, variant,
            [&](int i) { GlmMultiply(&gOut[i], &g.matrices[i], &g.matrices[i + 1]); });
        benchmark::DoNotOptimize(gOut.data());
        return;
    }
    Run(state, variant,
        [&](int i) { TxMatrixMultiply(&out[i], &in.matrices[i], &in.matrices[i + 1]); });
    benchmark::DoNotOptimize(out.data());
}

void BM_Vec3TransformCoord(benchmark::State& state, Variant variant) {
    const Inputs& in = Prepared();
    // One matrix for all 256 calls, so only the vector changes from call to call.
    D3DMATRIX projective = in.matrices[0];
    projective.m[2][3] = 0.25f; // w′ depends on z: a real division
    std::vector<D3DVECTOR> out(kInputs);
    if (variant == Variant::kGlm) {
        const GlmInputs& g = PreparedGlm();
        const glm::mat4 m = ToGlm(projective);
        std::vector<glm::vec3> gOut(kInputs);
        Run(state, variant, [&](int i) { GlmTransformCoord(&gOut[i], &g.vectors[i], &m); });
        benchmark::DoNotOptimize(gOut.data());
        return;
    }
    Run(state, variant, [&](int i) { TxVec3TransformCoord(&out[i], &in.vectors[i], &projective); });
    benchmark::DoNotOptimize(out.data());
}

void BM_Vec3Normalize(benchmark::State& state, Variant variant) {
    const Inputs& in = Prepared();
    std::vector<D3DVECTOR> out(kInputs);
    if (variant == Variant::kGlm) {
        const GlmInputs& g = PreparedGlm();
        std::vector<glm::vec3> gOut(kInputs);
        Run(state, variant, [&](int i) { GlmNormalize(&gOut[i], &g.vectors[i]); });
        benchmark::DoNotOptimize(gOut.data());
        return;
    }
    Run(state, variant, [&](int i) { TxVec3Normalize(&out[i], &in.vectors[i]); });
    benchmark::DoNotOptimize(out.data());
}

// The selected variant's own function, called through a pointer taken from
// the dispatch table once: the difference to Vec3Normalize/selected is what
// the public entry and its slot cost a call.
void BM_Vec3NormalizeKernel(benchmark::State& state) {
    const Inputs& in = Prepared();
    std::vector<D3DVECTOR> out(kInputs);
    // The table is chosen before the probe call, so the slot read afterwards holds the selected
    // variant and not the plain one.
    state.SetLabel(UseVariant(Variant::kSelected));
    D3DVECTOR probe;
    TxVec3Normalize(&probe, &in.vectors[0]); // fills the table
    D3DVECTOR* (*const kernel)(D3DVECTOR*, const D3DVECTOR*) = txmath::gDispatch.Vec3Normalize;
    // Makes the pointer opaque, so the compiler cannot turn the calls through it back into direct
    // calls or inline them.
    benchmark::DoNotOptimize(kernel);
    for (auto _ : state) {
        for (int i = 0; i < kInputs; ++i)
            kernel(&out[i], &in.vectors[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
    benchmark::DoNotOptimize(out.data());
    // Restores the plain table, as Run does for the other benchmarks.
    TxCpuOptimizations(0);
}
// The name puts this run in the same group as Vec3Normalize/plain, /selected and /glm, where it
// can be compared with them.
BENCHMARK(BM_Vec3NormalizeKernel)->Name("Vec3Normalize/kernel");

void BM_MatrixInverse(benchmark::State& state, Variant variant) {
    const Inputs& in = Prepared();
    std::vector<D3DMATRIX> out(kInputs);
    if (variant == Variant::kGlm) {
        const GlmInputs& g = PreparedGlm();
        std::vector<glm::mat4> gOut(kInputs);
        Run(state, variant, [&](int i) { GlmInverse(&gOut[i], &g.matrices[i]); });
        benchmark::DoNotOptimize(gOut.data());
        return;
    }
    // TxMatrixInverse also writes a determinant, so each call gets its own slot for it. The glm
    // form has no such output.
    std::vector<float> determinants(kInputs);
    Run(state, variant,
        [&](int i) { TxMatrixInverse(&out[i], &determinants[i], &in.matrices[i]); });
    benchmark::DoNotOptimize(out.data());
}

void BM_QuaternionSlerp(benchmark::State& state, Variant variant) {
    const Inputs& in = Prepared();
    std::vector<Quaternion> out(kInputs);
    if (variant == Variant::kGlm) {
        const GlmInputs& g = PreparedGlm();
        std::vector<glm::quat> gOut(kInputs);
        Run(state, variant, [&](int i) {
            GlmSlerp(&gOut[i], &g.quaternions[i], &g.quaternions[i + 1], in.scalars[i]);
        });
        benchmark::DoNotOptimize(gOut.data());
        return;
    }
    Run(state, variant, [&](int i) {
        TxQuaternionSlerp(&out[i], &in.quaternions[i], &in.quaternions[i + 1], in.scalars[i]);
    });
    benchmark::DoNotOptimize(out.data());
}

// A fixed camera 15.3 units from the origin (eye at 0, 3, -15, looking at the origin), a
// 0.8-radian field of view at 4:3 with near 1 and far 100, and a 640 x 480 viewport. Only the
// point and the world matrix change per call.
void BM_Vec3Project(benchmark::State& state, Variant variant) {
    const Inputs& in = Prepared();
    D3DMATRIX projection, view;
    const D3DVECTOR eye{0, 3, -15}, at{0, 0, 0}, up{0, 1, 0};
    TxMatrixPerspectiveFovLH(&projection, 0.8f, 4.0f / 3.0f, 1.0f, 100.0f);
    TxMatrixLookAtLH(&view, &eye, &at, &up);
    const D3DVIEWPORT8 viewport{0, 0, 640, 480, 0.0f, 1.0f};
    std::vector<D3DVECTOR> out(kInputs);
    if (variant == Variant::kGlm) {
        const GlmInputs& g = PreparedGlm();
        const glm::mat4 gProjection = ToGlm(projection), gView = ToGlm(view);
        // glm's viewport is x, y, width and height; it has no depth range like the library's MinZ
        // and MaxZ.
        const glm::vec4 gViewport(0, 0, 640, 480);
        std::vector<glm::vec3> gOut(kInputs);
        Run(state, variant, [&](int i) {
            GlmProject(&gOut[i], &g.vectors[i], &gViewport, &gProjection, &gView, &g.matrices[i]);
        });
        benchmark::DoNotOptimize(gOut.data());
        return;
    }
    Run(state, variant, [&](int i) {
        TxVec3Project(&out[i], &in.vectors[i], &viewport, &projection, &view, &in.matrices[i]);
    });
    benchmark::DoNotOptimize(out.data());
}

// Registers 6 operations × 3 variants = 18 benchmarks named "operation/variant". Each receives its
// variant as the extra argument.
void RegisterAll() {
    const struct {
        const char* name;
        void (*function)(benchmark::State&, Variant);
    } operations[] = {
        {"MatrixMultiply", BM_MatrixMultiply},   {"Vec3TransformCoord", BM_Vec3TransformCoord},
        {"Vec3Normalize", BM_Vec3Normalize},     {"MatrixInverse", BM_MatrixInverse},
        {"QuaternionSlerp", BM_QuaternionSlerp}, {"Vec3Project", BM_Vec3Project}};
    const struct {
        const char* name;
        Variant variant;
    } variants[] = {
        {"plain", Variant::kPlain}, {"selected", Variant::kSelected}, {"glm", Variant::kGlm}};
    for (const auto& op : operations)
        for (const auto& v : variants)
            benchmark::RegisterBenchmark((std::string(op.name) + "/" + v.name).c_str(), op.function,
                                         v.variant);
}

// The comma expression runs RegisterAll during static initialisation, before the main from
// BENCHMARK_MAIN lists and runs what has been registered.
const int kRegistered = (RegisterAll(), 0);

} // namespace

BENCHMARK_MAIN();
