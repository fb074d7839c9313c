// The vector variant of the BC7 row decoder against the plain one: the same
// bytes for blocks of every mode, every partition, rotation and index
// selection, random and extreme endpoints, the block without a mode, in
// rows longer than the variant's runs and with either alpha kept or zeroed.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec_test_util.h"

namespace {

using codectest::VectorPaths;

// The bits after the mode's, and the field right after the mode bit that
// chooses a partition, or rotation and index selection.
struct ModeHeader {
    unsigned mode;
    unsigned fieldBits;
};
constexpr ModeHeader kHeaders[8] = {{0, 4}, {1, 6}, {2, 6}, {3, 6}, {4, 3}, {5, 2}, {6, 0}, {7, 6}};

// Every value of every mode's field, each with random bodies and bodies of
// all zeros and all ones; blocks whose first byte is 0 among them.
std::vector<BYTE> EveryKindOfBlock() {
    std::mt19937_64 random(20261213);
    std::vector<BYTE> blocks;
    auto add = [&](unsigned __int128 bits) {
        for (int i = 0; i < 16; ++i)
            blocks.push_back(BYTE(bits >> (8 * i)));
    };
    for (const ModeHeader& h : kHeaders) {
        const unsigned headerBits = h.mode + 1 + h.fieldBits;
        for (unsigned field = 0; field < (1u << h.fieldBits); ++field) {
            const unsigned __int128 header = (unsigned __int128)((field << (h.mode + 1)) |
                                                                 (1u << h.mode));
            for (int k = 0; k < 10; ++k) {
                unsigned __int128 body = (unsigned __int128)random() << 64 | random();
                if (k == 0) body = 0;
                if (k == 1) body = ~(unsigned __int128)0;
                add(body << headerBits | header);
            }
        }
        // No mode: transparent black whatever follows.
        add((unsigned __int128)random() << 64 | (random() << 8));
    }
    return blocks;
}

TEST(Bc7RowsTest, VectorVariantGivesPlainBytes) {
    if (!codectest::ProcessorRunsAvx2Paths()) GTEST_SKIP() << "no AVX2 on this processor";
    codecslots::Bc7DecodeBlocks* plainRows;
    codecslots::Bc7DecodeBlocks* vectorRows;
    {
        VectorPaths paths(txmath::kNoVectorSets);
        plainRows = CodecSlotsInUse().Bc7DecodeBlocks;
    }
    {
        VectorPaths paths(txmath::kAllVectorSets);
        vectorRows = CodecSlotsInUse().Bc7DecodeBlocks;
    }
    ASSERT_NE(plainRows, vectorRows);

    const std::vector<BYTE> blocks = EveryKindOfBlock();
    const size_t count = blocks.size() / 16;
    ASSERT_GT(count, 600u); // more than two of the vector variant's runs
    const size_t pitch = count * 16 + 12;
    for (uint32_t keep : {0xFFFFFFFFu, 0x00FFFFFFu}) {
        std::vector<BYTE> expected(4 * pitch, 0xA5), actual(4 * pitch, 0xA5);
        plainRows(blocks.data(), count, expected.data(), pitch, keep);
        vectorRows(blocks.data(), count, actual.data(), pitch, keep);
        for (size_t b = 0; b < count; ++b)
            for (size_t r = 0; r < 4; ++r)
                ASSERT_EQ(0, std::memcmp(expected.data() + r * pitch + 16 * b,
                                         actual.data() + r * pitch + 16 * b, 16))
                    << "block " << b << " (first byte " << int(blocks[16 * b]) << "), row " << r
                    << ", keep " << std::hex << keep;
        // Past the last block, nothing written.
        for (size_t r = 0; r < 4; ++r)
            for (size_t i = count * 16; i < pitch; ++i)
                ASSERT_EQ(0xA5, actual[r * pitch + i]);
    }
}

} // namespace
