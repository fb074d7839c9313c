// What the codecs' and the blit's slot tables share (mathlib/vector_sets.h
// has the pattern): the variants' declarations from a slot list, and the
// definition of a table's columns and of its table in use. A slot list is a
// macro LIST(ROW) whose rows are ROW(slot, operation, PLAIN, MMX, SSE2,
// AVX2); each set column names its set when the set has a variant of its own
// (<variants>::<set>::<operation>), NONE when it keeps what the sets before it
// installed.
#pragma once

// Macros only, so that the one file built for AVX2 as a whole can declare
// its variants without compiling any inline code; the file that defines a
// table includes mathlib/vector_sets.h too.
#include "codec/simd_support.h"

// The variants of a list, declared from the slots' types (inside the
// namespace that holds those types).
#define TX_SLOT_VARIANT(slot, op, ...) op op;
#define TX_DECLARE_SLOT_VARIANTS(LIST)                                                             \
    namespace plain {                                                                              \
    LIST(TX_SLOT_VARIANT)                                                                          \
    }                                                                                              \
    namespace mmx {                                                                                \
    LIST(TX_SLOT_VARIANT)                                                                          \
    }                                                                                              \
    namespace sse2 {                                                                               \
    LIST(TX_SLOT_VARIANT)                                                                          \
    }                                                                                              \
    namespace avx2 {                                                                               \
    LIST(TX_SLOT_VARIANT)                                                                          \
    }

// A column's entry: the set's variant, or nothing (also for a set whose
// instructions this build has no code for).
#define TX_SLOT_NONE(ns, op) nullptr
#define TX_SLOT_PLAIN(ns, op) &ns::plain::op
#define TX_SLOT_MMX(ns, op) &ns::mmx::op
#if TX_CODEC_SSE2
#define TX_SLOT_SSE2(ns, op) &ns::sse2::op
#else
#define TX_SLOT_SSE2(ns, op) nullptr
#endif
#if TX_CODEC_AVX2
#define TX_SLOT_AVX2(ns, op) &ns::avx2::op
#else
#define TX_SLOT_AVX2(ns, op) nullptr
#endif

#define TX_SLOT_PLAIN_ENTRY(slot, op, plain, mmx, sse2, avx2) TX_SLOT_##plain(TX_SLOT_NS, op),
#define TX_SLOT_MMX_ENTRY(slot, op, plain, mmx, sse2, avx2) TX_SLOT_##mmx(TX_SLOT_NS, op),
#define TX_SLOT_SSE2_ENTRY(slot, op, plain, mmx, sse2, avx2) TX_SLOT_##sse2(TX_SLOT_NS, op),
#define TX_SLOT_AVX2_ENTRY(slot, op, plain, mmx, sse2, avx2) TX_SLOT_##avx2(TX_SLOT_NS, op),
#define TX_SLOT_INSTALL(slot, op, ...)                                                             \
    if (column.op != nullptr) table.op = column.op;

// Defines, for the list LIST of the struct Table whose variants are in the
// namespace TX_SLOT_NS (a macro defined before), the functions
//   Table FilledName(unsigned sets)  the plain column, each set's over it
//   const Table& InUseName()         the table in use, filled on first use
//   void ResetName(unsigned (*probe)())  for tests: not filled, `probe` next
//   void UseName(unsigned sets)      for tests: the table of those sets
#define TX_DEFINE_SLOT_TABLE(LIST, Table, FilledName, InUseName, ResetName, UseName)               \
    namespace {                                                                                    \
    constexpr Table kPlainColumn = {LIST(TX_SLOT_PLAIN_ENTRY)};                                    \
    constexpr Table kMmxColumn = {LIST(TX_SLOT_MMX_ENTRY)};                                        \
    constexpr Table kSse2Column = {LIST(TX_SLOT_SSE2_ENTRY)};                                      \
    constexpr Table kAvx2Column = {LIST(TX_SLOT_AVX2_ENTRY)};                                      \
    void Install(Table& table, const Table& column){                                               \
        LIST(TX_SLOT_INSTALL)} txmath::SlotTable<Table>& TableInUse() {                            \
        static txmath::SlotTable<Table> table(FilledName);                                         \
        return table;                                                                              \
    }                                                                                              \
    }                                                                                              \
    Table FilledName(unsigned sets) {                                                              \
        Table table = kPlainColumn;                                                                \
        if (sets & txmath::kVectorMmx) Install(table, kMmxColumn);                                 \
        if (sets & txmath::kVectorSse2) Install(table, kSse2Column);                               \
        if (sets & txmath::kVectorAvx2) Install(table, kAvx2Column);                               \
        return table;                                                                              \
    }                                                                                              \
    const Table& InUseName() {                                                                     \
        return TableInUse().InUse();                                                               \
    }                                                                                              \
    void ResetName(unsigned (*probe)()) {                                                          \
        TableInUse().Reset(probe);                                                                 \
    }                                                                                              \
    void UseName(unsigned sets) {                                                                  \
        TableInUse().Use(sets);                                                                    \
    }
