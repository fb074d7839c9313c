// The slot tables of the codecs and filters: which vector instruction sets a
// processor runs, and a table filled once from that answer, which tests may
// reset or fill for other sets.
//
// A slot table is a list of slots declared once (codec/codec_slots.h,
// blit/blit_slots.h), each with its plain variant and the variants of the
// sets below, in the shape of the math dispatch table (math_slots.h). Its
// table in use starts as the plain variants, and each set that the processor
// runs installs its own variants over it, in the order MMX, SSE2, AVX2. Every
// variant gives the plain variant's bits.
#pragma once

#include <atomic>
#include <mutex>

namespace txmath {

enum VectorSet : unsigned {
    kVectorMmx = 1u << 0,  // MMX, as TxIsMMXProcessor answers (so "DisableMMX" counts)
    kVectorSse2 = 1u << 1, // leaf 1's SSE2 bit
    kVectorAvx2 = 1u << 2, // ProcessorRunsAvx2
};
using VectorSets = unsigned;
constexpr VectorSets kNoVectorSets = 0;
constexpr VectorSets kAllVectorSets = kVectorMmx | kVectorSse2 | kVectorAvx2;

// The sets this processor runs, asked of the one probe (txplatform::Cpuid),
// so that a processor a test presents counts here too.
VectorSets ProcessorVectorSets();

// A slot table in use. `fill` builds the table of the given sets from the
// list's columns; the first use fills it for the sets the processor runs, and
// it stays until a test resets it. Safe to use from several threads; a reset
// is for tests, while no codec or filter runs.
template <class Table>
class SlotTable {
public:
    using Fill = Table (*)(VectorSets sets);
    using Probe = VectorSets (*)();

    explicit SlotTable(Fill fill) : fill_(fill) {}

    const Table& InUse() {
        const Table* table = inUse_.load(std::memory_order_acquire);
        return table != nullptr ? *table : FillOnce();
    }

    // For tests: back to "not filled"; the next use asks `probe` (the
    // processor when null) which sets to install.
    void Reset(Probe probe = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        probe_ = probe != nullptr ? probe : ProcessorVectorSets;
        inUse_.store(nullptr, std::memory_order_release);
    }

    // For tests: the table of `sets` (only those this processor runs), as if
    // the processor ran just those, until the next reset.
    void Use(VectorSets sets) {
        std::lock_guard<std::mutex> lock(mutex_);
        filled_ = fill_(sets & ProcessorVectorSets());
        inUse_.store(&filled_, std::memory_order_release);
    }

private:
    const Table& FillOnce() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (inUse_.load(std::memory_order_relaxed) == nullptr) {
            filled_ = fill_(probe_());
            inUse_.store(&filled_, std::memory_order_release);
        }
        return filled_;
    }

    const Fill fill_;
    Probe probe_ = ProcessorVectorSets;
    std::mutex mutex_;
    Table filled_{};
    std::atomic<const Table*> inUse_{nullptr};
};

} // namespace txmath
