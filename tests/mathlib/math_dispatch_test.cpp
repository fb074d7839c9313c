// The math dispatch table: the initialising stubs, the choice of variant sets
// for the processor, the "DisableV3ODUVAR" switch and TxCpuOptimizations.
#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "math_environment.h"
#include "tx/math_dispatch.h"
#include "tx/math_matrix.h"
#include "tx/math_quaternion.h"
#include "tx/math_vector.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using mathtest::kD3dKey;
using txmath::AnyEntry;
using txmath::MathTable;
using txmath::SlotEntry;
using txmath::VariantSet;
using txmath::VariantTable;

// The value TxCpuOptimizations(0) returns. The tests expect it both before any choice has been
// made and after one, so a reset reports no level.
constexpr int kNotChosen = 0xFFFF;

// Processors as the override presents them: MMX, SSE, SSE2, 3DNow!.
constexpr txplatform::ProcessorOverride kNone{false, false, false, false, false, false};
// SSE with MMX but without SSE2. The processor test expects level 3 and the SSE column from it.
constexpr txplatform::ProcessorOverride kSseOnly{true, true, false, false, false, false};
constexpr txplatform::ProcessorOverride kSse2{true, true, true, false, false, false};
// 3DNow! with MMX and no SSE. The tests use it where they need every slot's entry to differ from
// the plain table's.
constexpr txplatform::ProcessorOverride k3dNow{true, false, false, true, false, false};
// 3DNow! alone. The level still reports 1, but only the x86 set is installed, because that set
// needs MMX too.
constexpr txplatform::ProcessorOverride k3dNowNoMmx{false, false, false, true, false, false};
// Both 3DNow! and SSE2 are present. The expected level is 1 and the 3DNow! column wins over SSE2.
constexpr txplatform::ProcessorOverride k3dNowAndSse2{true, true, true, true, false, false};

// The slots each set replaces, as the slot table's columns list them.
std::set<int> Range(int first, int last) {
    // Inclusive at both ends: Range(0, 7) holds the eight slots 0 to 7.
    std::set<int> slots;
    for (int s = first; s <= last; ++s)
        slots.insert(s);
    return slots;
}
// Takes `a` by value, so the constant sets below are built from copies and none of them is
// changed.
std::set<int> Union(std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
}
// The x86 set's slots, which Expected lays under every other set.
const std::set<int> kX86Slots = Range(0, 7);
// SSE replaces 33 slots: 0–11, 13, 16–22, 24, 25, 27, 28, 44 and 47–54.
const std::set<int> kSseSlots =
    Union(Union(Range(0, 11), Range(16, 22)), Union({13, 24, 25, 27, 28, 44}, Range(47, 54)));
// The same list as SSE but with 30 and 31 in place of 44. On an SSE2 machine, slot 44 therefore
// stays plain.
const std::set<int> kSse2Slots =
    Union(Union(Range(0, 11), Range(16, 22)), Union({13, 24, 25, 27, 28, 30, 31}, Range(47, 54)));
// Only these slots of the SSE2 column hold code of SSE2's own. Its other entries equal the SSE
// column's.
const std::set<int> kSse2OwnSlots = {7, 13, 16, 21, 24, 25, 27, 28, 30, 31};
// The 3DNow! column covers slots 0 to 56 without a gap.
const std::set<int> k3dNowSlots = Range(0, 56);

enum class Expect { kPlain, kX86, kSse, kSse2, k3dNow };

// Which set's variant each slot should hold.
std::vector<Expect> Expected(const std::set<int>& setSlots, Expect set) {
    // The set's slots are written after the x86 ones, so they win where both apply. For example,
    // Expected(kSseSlots, kSse) gives kSse at 3 and 44, kX86 nowhere, and kPlain at 12.
    std::vector<Expect> expected(txmath::kSlotCount, Expect::kPlain);
    for (int s : kX86Slots)
        expected[s] = Expect::kX86;
    for (int s : setSlots)
        expected[s] = set;
    return expected;
}

AnyEntry EntryOf(Expect e, int slot) {
    switch (e) {
    case Expect::kPlain:
        return SlotEntry(txmath::PlainTable(), slot);
    case Expect::kX86:
        return SlotEntry(VariantTable(VariantSet::kX86), slot);
    case Expect::kSse:
        return SlotEntry(VariantTable(VariantSet::kSse), slot);
    case Expect::kSse2:
        return SlotEntry(VariantTable(VariantSet::kSse2), slot);
    case Expect::k3dNow:
        return SlotEntry(VariantTable(VariantSet::k3dNow), slot);
    }
    // Reached only for a value outside the enum. The null then fails the comparison in
    // ExpectSlots.
    return nullptr;
}

// Checks the live table gDispatch slot by slot. A null entry stops the check through ASSERT_NE,
// since the later comparisons would be meaningless.
void ExpectSlots(const std::vector<Expect>& expected) {
    for (int slot = 0; slot < txmath::kSlotCount; ++slot) {
        const AnyEntry entry = SlotEntry(txmath::gDispatch, slot);
        ASSERT_NE(entry, nullptr) << "slot " << slot;
        EXPECT_FALSE(txmath::SlotHoldsStub(slot)) << "slot " << slot;
        EXPECT_EQ(entry, EntryOf(expected[slot], slot)) << "slot " << slot;
    }
}

class MathDispatchTest : public mathtest::MathEnvironmentTest {
protected:
    void SetUp() override {
        MathEnvironmentTest::SetUp();
        // Defaults every test to an NT 5.1 system, so that the old-Windows refusal seen in the
        // Windows 98 cases never holds back the SSE sets unless a case asks for it.
        txplatform::SetVersionOverride(VER_PLATFORM_WIN32_NT, 5, 1, 2600);
    }
};

// Each set's variants are code of their own: no slot of a set's column holds
// the plain variant or another set's, and the SSE2 set installs the SSE
// variants exactly outside its own slots.
TEST_F(MathDispatchTest, EachSetCarriesItsOwnVariants) {
    const struct {
        VariantSet set;
        const std::set<int>* slots;
    } sets[] = {{VariantSet::kX86, &kX86Slots},
                {VariantSet::kSse, &kSseSlots},
                {VariantSet::kSse2, &kSse2Slots},
                {VariantSet::k3dNow, &k3dNowSlots}};
    for (const auto& s : sets) {
        // A build without SSE variants leaves slot 0 of those columns null. Its SSE and SSE2
        // checks are skipped rather than failed.
        if (s.set != VariantSet::kX86 && s.set != VariantSet::k3dNow &&
            SlotEntry(VariantTable(s.set), 0) == nullptr)
            continue; // no SSE in this build
        for (int slot = 0; slot < txmath::kSlotCount; ++slot) {
            const AnyEntry entry = SlotEntry(VariantTable(s.set), slot);
            SCOPED_TRACE(testing::Message()
                         << "set " << static_cast<int>(s.set) << ", slot " << slot);
            // A set must leave every slot outside its listed columns null, so installing it never
            // touches them.
            if (!s.slots->count(slot)) {
                EXPECT_EQ(entry, nullptr);
                continue;
            }
            ASSERT_NE(entry, nullptr);
            EXPECT_NE(entry, SlotEntry(txmath::PlainTable(), slot));
            // kSse2 and the plain table are left out because they are checked elsewhere. An SSE2
            // entry must equal the SSE entry outside kSse2OwnSlots and differ inside it.
            for (VariantSet other : {VariantSet::kX86, VariantSet::kSse, VariantSet::k3dNow}) {
                const bool sharedWithSse = s.set == VariantSet::kSse2 &&
                                           other == VariantSet::kSse && !kSse2OwnSlots.count(slot);
                if (other == s.set) continue;
                if (sharedWithSse) {
                    EXPECT_EQ(entry, SlotEntry(VariantTable(other), slot));
                } else {
                    EXPECT_NE(entry, SlotEntry(VariantTable(other), slot));
                }
            }
        }
    }
}

// `level` is what TxCpuOptimizations(1) must return for the processor and system version given
// here. `slots` is the set expected in each slot.
struct ProcessorCase {
    const char* what;
    txplatform::ProcessorOverride processor;
    DWORD platform, major, minor, build;
    int level;
    std::vector<Expect> slots;
};

TEST_F(MathDispatchTest, FirstUseChoosesTheSetsForTheProcessor) {
    const DWORD nt = VER_PLATFORM_WIN32_NT, w9x = VER_PLATFORM_WIN32_WINDOWS;
    const std::vector<Expect> x86Only = Expected({}, Expect::kPlain);
    // The expected levels are 0 with no extension, 1 for 3DNow!, 2 for SSE2 and 3 for SSE. Windows
    // 98 build 1372 gets level 0 and x86 only, while build 1998 gets SSE2.
    std::vector<ProcessorCase> cases = {
        {"no extensions", kNone, nt, 5, 1, 2600, 0, x86Only},
        {"SSE", kSseOnly, nt, 5, 1, 2600, 3, Expected(kSseSlots, Expect::kSse)},
        {"SSE2", kSse2, nt, 5, 1, 2600, 2, Expected(kSse2Slots, Expect::kSse2)},
        {"3DNow! with MMX", k3dNow, nt, 5, 1, 2600, 1, Expected(k3dNowSlots, Expect::k3dNow)},
        // The 3DNow! set needs MMX as well; without it the level still says
        // 3DNow! but nothing beyond the x86 set is installed.
        {"3DNow! without MMX", k3dNowNoMmx, nt, 5, 1, 2600, 1, x86Only},
        {"3DNow! and SSE2: 3DNow! first", k3dNowAndSse2, nt, 5, 1, 2600, 1,
         Expected(k3dNowSlots, Expect::k3dNow)},
        // A system that does not keep the SSE registers across task switches.
        {"SSE2 on Windows 98 build 1372", kSse2, w9x, 4, 10, 1372, 0, x86Only},
        {"SSE2 on Windows 98 build 1998", kSse2, w9x, 4, 10, 1998, 2,
         Expected(kSse2Slots, Expect::kSse2)},
    };
    // The SSE2 set installs the SSE variants outside its own slots.
    for (ProcessorCase& c : cases)
        for (int slot = 0; slot < txmath::kSlotCount; ++slot)
            if (c.slots[slot] == Expect::kSse2 && !kSse2OwnSlots.count(slot))
                c.slots[slot] = Expect::kSse;

    for (const ProcessorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases at level 2 or 3 need the SSE column, which a build without SSE lacks.
        if ((c.level == 2 || c.level == 3) &&
            SlotEntry(VariantTable(VariantSet::kSse), 0) == nullptr)
            continue; // no SSE in this build
        // The reset comes before the overrides, so the next TxCpuOptimizations(1) makes a new
        // choice under exactly this case's processor and version.
        txmath::ResetMathDispatch();
        txplatform::SetProcessorOverride(c.processor);
        txplatform::SetVersionOverride(c.platform, c.major, c.minor, c.build);
        EXPECT_EQ(TxCpuOptimizations(1), c.level);
        ExpectSlots(c.slots);
        // Asked again, the level is only reported.
        txplatform::SetProcessorOverride(kNone);
        // With the processor override now cleared, an unchanged level and table show the earlier
        // choice is kept, not made again.
        EXPECT_EQ(TxCpuOptimizations(1), c.level);
        ExpectSlots(c.slots);
    }
}

// Only the DWORD 1 under HKEY_LOCAL_MACHINE disables the sets, and the key and value names match
// in any letter case. The values 0, 2 and 0xFFFFFFFF, the string "1" and the same DWORD under
// HKEY_CURRENT_USER all leave the sets in place.
TEST_F(MathDispatchTest, DisableV3oduvarKeepsOnlyThePlainAndX86Sets) {
    const struct {
        const char* what;
        std::function<void()> store;
        bool disabled;
    } cases[] = {
        {"absent", [] {}, false},
        {"1",
         [] { txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, kD3dKey, "DisableV3ODUVAR", 1); },
         true},
        {"0",
         [] { txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, kD3dKey, "DisableV3ODUVAR", 0); },
         false},
        {"2",
         [] { txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, kD3dKey, "DisableV3ODUVAR", 2); },
         false},
        {"0xFFFFFFFF",
         [] {
             txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, kD3dKey, "DisableV3ODUVAR",
                                          0xFFFFFFFFu);
         },
         false},
        {"the string \"1\"",
         [] { txplatform::RegistrySetString(HKEY_LOCAL_MACHINE, kD3dKey, "DisableV3ODUVAR", "1"); },
         false},
        {"1 under HKEY_CURRENT_USER",
         [] { txplatform::RegistrySetDword(HKEY_CURRENT_USER, kD3dKey, "DisableV3ODUVAR", 1); },
         false},
        {"1 in other letter case",
         [] {
             txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\DIRECT3D",
                                          "disablev3oduvar", 1);
         },
         true},
    };
    // Each registry case runs under an SSE2 processor and a 3DNow! processor. The SSE2 pass is
    // skipped in a build without SSE.
    for (const txplatform::ProcessorOverride& processor : {kSse2, k3dNow}) {
        const bool amd = processor.amd3dNow;
        if (!amd && SlotEntry(VariantTable(VariantSet::kSse), 0) == nullptr) continue;
        txplatform::SetProcessorOverride(processor);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (amd ? ", 3DNow!" : ", SSE2"));
            // Registry and table are both reset before the store, so each case sees only its own
            // value and the choice is made after it.
            txplatform::RegistryReset();
            txmath::ResetMathDispatch();
            c.store();
            if (c.disabled) {
                EXPECT_EQ(TxCpuOptimizations(1), 0);
                ExpectSlots(Expected({}, Expect::kPlain));
            } else {
                // Only the level and one slot are checked here. Under SSE2 the quaternion-inverse
                // slot lies outside the SSE2 and x86 columns, so it holds the plain entry, while
                // under 3DNow! it holds the 3DNow! one.
                EXPECT_EQ(TxCpuOptimizations(1), amd ? 1 : 2);
                EXPECT_EQ(
                    SlotEntry(txmath::gDispatch, txmath::kSlotQuaternionInverse),
                    EntryOf(amd ? Expect::k3dNow : Expect::kPlain, txmath::kSlotQuaternionInverse));
            }
        }
    }
}

TEST_F(MathDispatchTest, DisableV3oduvarFromTheRegistryFile) {
    // The value read from a registry text file disables the sets just as a stored value does.
    UseRegistryFile("[HKEY_LOCAL_MACHINE\\Software\\Direct3D]\n"
                    "\"DisableV3ODUVAR\"=dword:00000001\n");
    txplatform::SetProcessorOverride(k3dNow);
    EXPECT_EQ(TxCpuOptimizations(1), 0);
    ExpectSlots(Expected({}, Expect::kPlain));
}

// One call of a dispatched operation with fixed arguments, its results
// flattened into floats (with the returned pointer's position).
struct FirstCall {
    const char* name;
    std::function<std::vector<float>()> call;
};

// Reinterprets raw result bytes as floats, so that comparisons by memcmp are bit for bit, NaN and
// negative zero included.
std::vector<float> Floats(const void* data, size_t bytes) {
    std::vector<float> out(bytes / sizeof(float));
    std::memcpy(out.data(), data, bytes);
    return out;
}

// Element i, stored row by row, is start + 0.25·(i² mod 7), less 2 when i is a multiple of 5. For
// start 1: i = 0 gives −1, i = 1 gives 1.25, and i = 5 gives 1 + 1 − 2 = 0.
D3DMATRIX Sample(float start) {
    D3DMATRIX m;
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] =
            start + 0.25f * static_cast<float>(i * i % 7) - (i % 5 == 0 ? 2.0f : 0.0f);
    return m;
}

// Built once on first use. Each lambda makes a fresh call, so calling one twice compares two runs
// of the same operation.
const std::vector<FirstCall>& FirstCalls() {
    static const std::vector<FirstCall> calls = {
        {"TxQuaternionLn",
         [] {
             // A unit quaternion: 0.04 + 0.09 + 0.16 + 0.84261498² ≈ 1.
             const Quaternion q{0.2f, -0.3f, 0.4f, 0.84261498f};
             Quaternion out;
             const bool same = TxQuaternionLn(&out, &q) == &out;
             std::vector<float> r = Floats(&out, sizeof out);
             // Stored as 1 or 0, so a wrong returned pointer also makes the flattened results
             // differ.
             r.push_back(same);
             return r;
         }},
        {"TxMatrixDeterminant",
         [] {
             const D3DMATRIX m = Sample(1.0f);
             return std::vector<float>{TxMatrixDeterminant(&m)};
         }},
        {"TxQuaternionToAxisAngle",
         [] {
             // A unit rotation about the y axis, since 0.6² + 0.8² = 1.
             const Quaternion q{0.0f, 0.6f, 0.0f, 0.8f};
             D3DVECTOR axis{};
             float angle = 0;
             TxQuaternionToAxisAngle(&q, &axis, &angle);
             return std::vector<float>{axis.x, axis.y, axis.z, angle};
         }},
        {"TxMatrixInverse, singular",
         [] {
             // The zeroed third row makes the matrix singular. `out` and `det` start filled, so
             // whatever the call leaves in them enters the compared result.
             D3DMATRIX m = Sample(2.0f), out = Sample(9.0f);
             for (float& v : m.m[2])
                 v = 0.0f;
             float det = 7.0f;
             const bool null = TxMatrixInverse(&out, &det, &m) == nullptr;
             std::vector<float> r = Floats(&out, sizeof out);
             r.push_back(det);
             r.push_back(null);
             return r;
         }},
        {"TxQuaternionSquadSetup",
         [] {
             const Quaternion q0{0, 0, 0, 1}, q1{0, 0.6f, 0, 0.8f}, q2{0.6f, 0, 0, -0.8f},
                 q3{0, 0, 1, 0};
             Quaternion a, b, c;
             const bool same = TxQuaternionSquadSetup(&a, &b, &c, &q0, &q1, &q2, &q3) == &a;
             std::vector<float> r = Floats(&a, sizeof a);
             for (const Quaternion* q : {&b, &c})
                 r.insert(r.end(), {q->x, q->y, q->z, q->w});
             r.push_back(same);
             return r;
         }},
        {"TxMatrixTransformation",
         [] {
             const D3DVECTOR centre{1, 2, 3}, scaling{2, 3, 4}, translation{-1, 0, 5};
             const Quaternion rotation{0, 0.6f, 0, 0.8f};
             D3DMATRIX out;
             // Two pointer arguments are null, so the call also runs the operation's path for
             // absent inputs.
             TxMatrixTransformation(&out, &centre, nullptr, &scaling, nullptr, &rotation,
                                    &translation);
             return Floats(&out, sizeof out);
         }},
        {"TxMatrixRotationYawPitchRoll",
         [] {
             D3DMATRIX out;
             TxMatrixRotationYawPitchRoll(&out, 0.5f, -1.25f, 2.0f);
             return Floats(&out, sizeof out);
         }},
        {"TxVec3Project",
         [] {
             const D3DVECTOR v{0.5f, -0.25f, 2.0f};
             // Viewport at X 10 and Y 20, 640 by 480, with depth from 0 to 1. The view matrix is
             // passed as null.
             const D3DVIEWPORT8 viewport{10, 20, 640, 480, 0.0f, 1.0f};
             const D3DMATRIX world = Sample(0.5f);
             D3DMATRIX projection;
             TxMatrixPerspectiveFovLH(&projection, 0.8f, 1.5f, 0.5f, 50.0f);
             D3DVECTOR out;
             TxVec3Project(&out, &v, &viewport, &projection, nullptr, &world);
             return Floats(&out, sizeof out);
         }},
    };
    return calls;
}

// After a reset every slot holds its initialising stub. The first call of any single operation
// must fill all slots with the chosen set and return what a later call returns, bit for bit.
TEST_F(MathDispatchTest, FirstCallOfAnyOperationFillsEverySlot) {
    txplatform::SetProcessorOverride(k3dNow); // every slot changes
    for (const FirstCall& c : FirstCalls()) {
        SCOPED_TRACE(c.name);
        txmath::ResetMathDispatch();
        for (int slot = 0; slot < txmath::kSlotCount; ++slot)
            ASSERT_TRUE(txmath::SlotHoldsStub(slot)) << "slot " << slot;
        const std::vector<float> first = c.call();
        ExpectSlots(Expected(k3dNowSlots, Expect::k3dNow));
        const std::vector<float> later = c.call();
        ASSERT_EQ(first.size(), later.size());
        EXPECT_EQ(std::memcmp(first.data(), later.data(), first.size() * sizeof(float)), 0);
        EXPECT_EQ(TxCpuOptimizations(1), 1);
    }
}

// Threads whose first calls meet all run the chosen set's variants: none
// runs the slot of a table still being chosen (while one thread reads the
// switch and asks the processor, the others wait for its choice).
TEST_F(MathDispatchTest, FirstCallsOfSeveralThreadsAllRunTheChosenSet) {
    txplatform::SetProcessorOverride(k3dNow); // every slot changes
    // The calls whose 3DNow! results differ from the plain ones tell which
    // variant ran.
    std::vector<const FirstCall*> telling;
    std::vector<std::vector<float>> chosen;
    for (const FirstCall& c : FirstCalls()) {
        // Resetting to the plain table gives the plain result. Choosing again then gives the
        // 3DNow! result, and only calls where the two differ can show which variant a thread ran.
        TxCpuOptimizations(0);
        const std::vector<float> plain = c.call();
        ASSERT_EQ(TxCpuOptimizations(1), 1);
        std::vector<float> result = c.call();
        if (std::memcmp(plain.data(), result.data(), plain.size() * sizeof(float)) != 0) {
            telling.push_back(&c);
            chosen.push_back(std::move(result));
        }
    }
    // At least two telling calls are needed, so that the threads spread over different operations.
    ASSERT_GE(telling.size(), 2u);

    constexpr int kThreads = 4;
    for (int round = 0; round < 50; ++round) {
        txmath::ResetMathDispatch();
        // Each thread counts down and then spins until all four are ready. Their first calls thus
        // meet while the table still holds the stubs.
        std::atomic<int> waiting{kThreads};
        std::vector<std::vector<float>> results(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                results[t] = telling[t % telling.size()]->call();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t) {
            // Thread t ran telling[t % n], so its result must equal that call's 3DNow! result from
            // the loop above.
            const std::vector<float>& expected = chosen[t % chosen.size()];
            ASSERT_EQ(results[t].size(), expected.size());
            ASSERT_EQ(
                std::memcmp(results[t].data(), expected.data(), expected.size() * sizeof(float)), 0)
                << "round " << round << ": " << telling[t % telling.size()]->name
                << " ran another set's variant";
        }
    }
}

TEST_F(MathDispatchTest, ZeroRestoresThePlainTableUntilAskedAgain) {
    txplatform::SetProcessorOverride(k3dNow);
    // The reset happens before any choice has been made, and it must still leave every slot plain
    // rather than holding a stub.
    EXPECT_EQ(TxCpuOptimizations(0), kNotChosen);
    const std::vector<Expect> plain(txmath::kSlotCount, Expect::kPlain);
    ExpectSlots(plain);
    // Dispatched calls now run the plain variants without choosing again.
    for (const FirstCall& c : FirstCalls()) {
        c.call();
        ExpectSlots(plain);
    }
    // A second reset changes nothing.
    EXPECT_EQ(TxCpuOptimizations(0), kNotChosen);
    ExpectSlots(plain);
    // Asked again, the sets are chosen again.
    EXPECT_EQ(TxCpuOptimizations(1), 1);
    ExpectSlots(Expected(k3dNowSlots, Expect::k3dNow));
    // And after a reset made once initialised, too.
    txplatform::SetProcessorOverride(kNone);
    EXPECT_EQ(TxCpuOptimizations(0), kNotChosen);
    // An argument other than 0 or 1 also makes a choice. With no extensions present, that choice
    // is level 0: the plain and x86 sets.
    EXPECT_EQ(TxCpuOptimizations(7), 0);
    ExpectSlots(Expected({}, Expect::kPlain));
}

// The viewer's four dispatched matrix operations give what their slot's
// variant gives, bit for bit, whichever set is in place.
TEST_F(MathDispatchTest, ViewerMatrixOperationsGoThroughTheirSlots) {
    // Each processor gets a fresh reset and choice, so the slots compared below are the ones that
    // processor's set installs.
    const D3DMATRIX a = Sample(1.0f), b = Sample(-2.0f);
    for (const txplatform::ProcessorOverride& processor : {kNone, kSse2, k3dNow}) {
        txmath::ResetMathDispatch();
        txplatform::SetProcessorOverride(processor);
        TxCpuOptimizations(1);
        // A reference to the live table, so the slot pointers are read after TxCpuOptimizations(1)
        // has filled it.
        const MathTable& slots = txmath::gDispatch;
        D3DMATRIX viaEntry, viaSlot;
        TxMatrixMultiply(&viaEntry, &a, &b);
        slots.MatrixMultiply(&viaSlot, &a, &b);
        EXPECT_EQ(std::memcmp(&viaEntry, &viaSlot, sizeof viaSlot), 0);
        // About 63 angles from −3.1 to 3.1 in steps of 0.1. The float steps accumulate error, but
        // both paths receive the same value.
        for (float angle = -3.1f; angle < 3.2f; angle += 0.1f) {
            const struct {
                D3DMATRIX* (*entry)(D3DMATRIX*, float);
                D3DMATRIX* (*slot)(D3DMATRIX*, float);
            } rotations[] = {{TxMatrixRotationX, slots.MatrixRotationX},
                             {TxMatrixRotationY, slots.MatrixRotationY},
                             {TxMatrixRotationZ, slots.MatrixRotationZ}};
            for (const auto& r : rotations) {
                r.entry(&viaEntry, angle);
                r.slot(&viaSlot, angle);
                EXPECT_EQ(std::memcmp(&viaEntry, &viaSlot, sizeof viaSlot), 0) << angle;
            }
        }
    }
}

} // namespace
