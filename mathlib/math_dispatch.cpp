// The math dispatch table: initialising stubs, the plain table, the variant
// sets as columns of the slot table, and the choice of sets for the
// processor.
#include "tx/math_dispatch.h"

#include "mathlib/math_slots.h"
#include "tx/processor.h"
#include "mathlib/processor_internal.h"
#include "mathlib/variant_sets.h"

#include <mutex>

namespace txmath {
namespace {

constexpr DWORD kFeatureSse = 6;
constexpr DWORD kFeature3dNow = 7;
constexpr DWORD kFeatureSse2 = 10;

// The first call of any slot chooses the variants, then continues into
// whatever the slot holds now, with the caller's own arguments.
template <class Entry, Entry MathTable::*Slot>
struct InitialisingStub;

template <class Result, class... Args, Result (*MathTable::*Slot)(Args...)>
struct InitialisingStub<Result (*)(Args...), Slot> {
    static Result Call(Args... args) {
        ChooseMathSets(1);
        return (gDispatch.*Slot)(args...);
    }
};

// Columns of the slot table: a set's variant of an operation, or nothing.
#define NONE(op) nullptr
#define X86(op) &x86::op
#define N3D(op) &amd3dnow::op
#if TX_MATH_HAVE_SSE
#define SSE(op) &sse::op
#define SSE2(op) &sse2::op
#else
#define SSE(op) nullptr
#define SSE2(op) nullptr
#endif

constexpr MathTable kStubTable = {
#define TX_STUB_ENTRY(slot, op, ...)                                                               \
    &InitialisingStub<decltype(MathTable::op), &MathTable::op>::Call,
    TX_MATH_SLOT_TABLE(TX_STUB_ENTRY)
#undef TX_STUB_ENTRY
};

constexpr MathTable kPlainTable = {
#define TX_PLAIN_ENTRY(slot, op, ...) &plain::op,
    TX_MATH_SLOT_TABLE(TX_PLAIN_ENTRY)
#undef TX_PLAIN_ENTRY
};

#define TX_X86_ENTRY(slot, op, x86, sse, sse2, amd3dNow) x86(op),
#define TX_SSE_ENTRY(slot, op, x86, sse, sse2, amd3dNow) sse(op),
#define TX_SSE2_ENTRY(slot, op, x86, sse, sse2, amd3dNow) sse2(op),
#define TX_3DNOW_ENTRY(slot, op, x86, sse, sse2, amd3dNow) amd3dNow(op),
constexpr MathTable kX86Set = {TX_MATH_SLOT_TABLE(TX_X86_ENTRY)};
constexpr MathTable kSseSet = {TX_MATH_SLOT_TABLE(TX_SSE_ENTRY)};
constexpr MathTable kSse2Set = {TX_MATH_SLOT_TABLE(TX_SSE2_ENTRY)};
constexpr MathTable k3dNowSet = {TX_MATH_SLOT_TABLE(TX_3DNOW_ENTRY)};
#undef TX_X86_ENTRY
#undef TX_SSE_ENTRY
#undef TX_SSE2_ENTRY
#undef TX_3DNOW_ENTRY
#undef NONE
#undef X86
#undef N3D
#undef SSE
#undef SSE2

int gLevel = kLevelNotChosen;
std::mutex gChoosing;

// "DisableV3ODUVAR" = 1 keeps the processor sets off; any other value, and
// a value of another type, does not.
bool ProcessorSetsDisabled() {
    DWORD value = 0;
    return ReadDirect3DDword("DisableV3ODUVAR", &value) && value == 1;
}

} // namespace

MathTable gDispatch = kStubTable;

const MathTable& PlainTable() {
    return kPlainTable;
}

const MathTable& VariantTable(VariantSet set) {
    switch (set) {
    case VariantSet::kX86:
        return kX86Set;
    case VariantSet::kSse:
        return kSseSet;
    case VariantSet::kSse2:
        return kSse2Set;
    case VariantSet::k3dNow:
        return k3dNowSet;
    case VariantSet::kPlain:
        break;
    }
    return kPlainTable;
}

MathTable Overlaid(const MathTable& base, const MathTable& set) {
    MathTable result = base;
#define TX_OVERLAY_SLOT(slot, op, ...)                                                             \
    if (set.op) result.op = set.op;
    TX_MATH_SLOT_TABLE(TX_OVERLAY_SLOT)
#undef TX_OVERLAY_SLOT
    return result;
}

AnyEntry SlotEntry(const MathTable& table, int slot) {
    switch (slot) {
#define TX_SLOT_CASE(slot, op, ...)                                                                \
    case slot:                                                                                     \
        return reinterpret_cast<AnyEntry>(table.op);
        TX_MATH_SLOT_TABLE(TX_SLOT_CASE)
#undef TX_SLOT_CASE
    }
    return nullptr;
}

bool SlotHoldsStub(int slot) {
    return SlotEntry(gDispatch, slot) == SlotEntry(kStubTable, slot);
}

void ResetMathDispatch() {
    std::lock_guard<std::mutex> lock(gChoosing);
    gDispatch = kStubTable;
    gLevel = kLevelNotChosen;
}

int ChooseMathSets(int enable) {
    // First calls of several threads wait here for one choice. The table is
    // chosen whole and published by one assignment, so a slot read meanwhile
    // holds its stub (which waits here) or its final entry, never the plain
    // entry of a table half installed.
    std::lock_guard<std::mutex> lock(gChoosing);
    if (enable == 0) {
        gDispatch = kPlainTable;
        gLevel = kLevelNotChosen;
        return gLevel;
    }
    if (gLevel != kLevelNotChosen) return gLevel;

    int level = kLevelPlain;
    MathTable chosen = Overlaid(kPlainTable, kX86Set);
    if (!ProcessorSetsDisabled()) {
        if (ProcessorFeature(kFeature3dNow)) {
            // The 3DNow! code also uses the MMX registers, so it asks the
            // processor for both bits itself; without them nothing changes.
            if (ProcessorReportsMmx() && ProcessorReports3dNow())
                chosen = Overlaid(chosen, k3dNowSet);
            level = kLevel3dNow;
        } else if (ProcessorFeature(kFeatureSse2)) {
            chosen = Overlaid(chosen, kSse2Set);
            level = kLevelSse2;
        } else if (ProcessorFeature(kFeatureSse)) {
            chosen = Overlaid(chosen, kSseSet);
            level = kLevelSse;
        }
    }
    gDispatch = chosen;
    gLevel = level;
    return gLevel;
}

} // namespace txmath

int TxCpuOptimizations(int enable) {
    return txmath::ChooseMathSets(enable);
}
