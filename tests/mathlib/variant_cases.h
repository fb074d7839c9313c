// Every dispatched operation as a case that runs one table's variant of it
// on a pool of inputs, so that the variants of each set can be compared with
// the plain ones over the same inputs.
#pragma once

#include <random>
#include <vector>

#include "mathlib/math_slots.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace mathtest {

// The inputs of one call: each case takes what its operation needs.
struct Inputs {
    D3DMATRIX m[3];
    Vector4 v[4];
    float s[4];
    D3DVIEWPORT8 viewport;
};

// What a call gave: whether it returned its output (or null), and the
// output's floats (left as the sentinel where nothing was written).
struct Outcome {
    bool returnedOutput = true;
    std::vector<float> values;
};

// How the output is placed: apart from the inputs, or as the first or the
// second input of its own type (where the operation has one).
enum class Placement { kApart, kFirstInput, kSecondInput };

enum class InputKind {
    kGeneral,    // every value uniform in −4 … 4, scalars in −2 … 2
    kRotations,  // matrices turn, scale and move; vectors are unit quaternions
    kProjective, // like kGeneral, but w′ = v·(column 3) is a sum of positive terms
    kCamera,     // a projection, a view and a world matrix; v[0] a point in front
                 // of the camera, v[1] and v[2] where it lands on the screen
};

// The bound of a set that leaves the slot alone.
constexpr int kNotReplaced = -1;

struct VariantCase {
    int slot;
    const char* name;
    InputKind kind;
    // Bound on the difference from the plain variant, in units in the last
    // place of the largest component of the plain result, for the x86, SSE,
    // SSE2 and 3DNow! variants (kNotReplaced where the set has none).
    int ulps[4];
    Outcome (*run)(const txmath::MathTable& table, const Inputs& in, Placement placement);
};

const std::vector<VariantCase>& VariantCases();

Inputs RandomInputs(InputKind kind, std::mt19937& random);

// Fixed inputs at the edges: zeros, identities and unit vectors, values too
// small to square, values whose squares overflow, a singular matrix with a
// line parallel to a plane, a projection that sends w to 0, and a quaternion
// beside its negation.
struct EdgeInputs {
    const char* name;
    Inputs inputs;
};
std::vector<EdgeInputs> EdgeCases();

} // namespace mathtest
