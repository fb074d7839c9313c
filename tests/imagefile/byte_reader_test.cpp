// The bounded byte reader of the image file readers.
#include <gtest/gtest.h>

#include "imagefile/byte_reader.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

const BYTE kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF, 0xFF, 0xFF, 0xFF};

TEST(ByteReader, ReadsLittleEndianIntegersAndSpans) {
    ByteReader in(kBytes, sizeof kBytes);
    EXPECT_EQ(in.U8(), 0x01);
    EXPECT_EQ(in.U16(), 0x0302);
    EXPECT_EQ(in.Offset(), 3u);
    const BYTE* span = in.Span(3);
    ASSERT_EQ(span, kBytes + 3);
    EXPECT_EQ(in.U16(), 0x0807);
    EXPECT_EQ(in.I32(), -1);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_FALSE(in.Failed());
    ByteReader again(kBytes, sizeof kBytes);
    EXPECT_EQ(again.U32(), 0x04030201u);
    EXPECT_EQ(again.U64(), 0xFFFFFFFF08070605u);
}

TEST(ByteReader, ShortDataFailsWithoutReadingPastTheEnd) {
    ByteReader in(kBytes, 5);
    EXPECT_EQ(in.U32(), 0x04030201u);
    EXPECT_EQ(in.U16(), 0u); // one byte left
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.Offset(), 4u); // the cursor stays
    // Failure is sticky: even a read that would fit now fails.
    EXPECT_EQ(in.U8(), 0u);
    EXPECT_EQ(in.Span(0), nullptr);
    EXPECT_FALSE(in.Skip(0));

    ByteReader spans(kBytes, 4);
    EXPECT_EQ(spans.Span(5), nullptr);
    EXPECT_TRUE(spans.Failed());
    ByteReader huge(kBytes, 4);
    EXPECT_FALSE(huge.Skip(~UINT64(0)));
    EXPECT_FALSE(ByteReader(nullptr, 10).Has(1)); // no data: nothing there
}

TEST(ByteReader, SubReadersAndSeeking) {
    const ByteReader in(kBytes, sizeof kBytes);
    ByteReader middle = in.At(4, 4);
    EXPECT_EQ(middle.U32(), 0x08070605u);
    EXPECT_EQ(middle.U8(), 0u);
    EXPECT_TRUE(middle.Failed());
    EXPECT_TRUE(in.At(10, 3).Failed());
    EXPECT_TRUE(in.At(13, 0).Failed());
    EXPECT_FALSE(in.From(12).Failed());
    EXPECT_EQ(in.From(12).Remaining(), 0u);
    EXPECT_TRUE(in.From(13).Failed());
    EXPECT_EQ(in.Offset(), 0u); // the parent's cursor does not move

    ByteReader seek(kBytes, sizeof kBytes);
    EXPECT_TRUE(seek.Seek(8));
    EXPECT_EQ(seek.U8(), 0xFF);
    EXPECT_FALSE(seek.Seek(13));
    EXPECT_TRUE(seek.Failed());
}

} // namespace
