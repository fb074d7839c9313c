// Conversions between UTF-16 and the multibyte code pages.
#include <functional>
#include <string>
#include <vector>

#include "tx/win32_system.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

const UINT kCodePages[] = {CP_ACP, CP_UTF8};

struct Sample {
    std::u16string wide;
    std::string utf8;
};

const Sample kSamples[] = {
    {u"plain ascii", "plain ascii"},
    {u"caf\u00e9", "caf\xc3\xa9"},                                     // two-byte sequence
    {u"\u20ac \u753b\u50cf", "\xe2\x82\xac \xe7\x94\xbb\xe5\x83\x8f"}, // three-byte
    {u"\U0001F600!\U00010000\U0010FFFF",                               // surrogate pairs, both ends
     "\xf0\x9f\x98\x80!\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
};

TEST(CodePages, NullTerminatedTextRoundTrips) {
    for (UINT cp : kCodePages) {
        for (const Sample& s : kSamples) {
            // A count of -1 includes the terminator, in the size and the output.
            const int bytes =
                WideCharToMultiByte(cp, 0, s.wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
            ASSERT_EQ(bytes, static_cast<int>(s.utf8.size()) + 1) << s.utf8;
            std::vector<char> narrow(bytes, 'x');
            ASSERT_EQ(WideCharToMultiByte(cp, 0, s.wide.c_str(), -1, narrow.data(), bytes, nullptr,
                                          nullptr),
                      bytes);
            EXPECT_EQ(std::string(narrow.data()), s.utf8);

            const int units = MultiByteToWideChar(cp, 0, narrow.data(), -1, nullptr, 0);
            ASSERT_EQ(units, static_cast<int>(s.wide.size()) + 1) << s.utf8;
            std::vector<WCHAR> wide(units, u'x');
            ASSERT_EQ(MultiByteToWideChar(cp, 0, narrow.data(), -1, wide.data(), units), units);
            EXPECT_EQ(std::u16string(wide.data()), s.wide) << s.utf8;
        }
    }
}

// All four checks use the last sample: three four-byte characters and a "!", so 13 UTF-8 bytes and
// 7 UTF-16 units (each surrogate pair counts 2), with no terminator since the counts are given
// explicitly.
TEST(CodePages, CountedTextGetsNoTerminatorAndSmallBuffersAreRefused) {
    const Sample& s = kSamples[3];
    const int bytes = static_cast<int>(s.utf8.size());
    const int units = static_cast<int>(s.wide.size());

    // Exactly enough room: converted, and the byte after is left alone.
    std::vector<char> narrow(bytes + 1, '#');
    // The room given is exactly the 13 bytes the text needs, and the return is the count written,
    // with no terminator added.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, s.wide.data(), units, narrow.data(), bytes, nullptr,
                                  nullptr),
              bytes);
    EXPECT_EQ(std::string(narrow.data(), bytes), s.utf8);
    // The guard byte just past the room is still '#', so the converter wrote nothing beyond the
    // count it was allowed.
    EXPECT_EQ(narrow[bytes], '#');
    std::vector<WCHAR> wide(units + 1, u'#');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, s.utf8.data(), bytes, wide.data(), units), units);
    EXPECT_EQ(std::u16string(wide.data(), units), s.wide);
    EXPECT_EQ(wide[units], u'#');

    // One short: refused, and nothing is written past the room given.
    std::vector<char> shortNarrow(bytes, '#');
    // The last error is cleared first, so the check below can only pass if this call set the error
    // itself.
    SetLastError(ERROR_SUCCESS);
    // The room is 12 bytes here, one less than the 13 needed, and the whole call fails with 0
    // rather than writing a partial result.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, s.wide.data(), units, shortNarrow.data(), bytes - 1,
                                  nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // This is the last byte of the vector, outside the 12 given; it stays '#', so the refused call
    // did not spill over.
    EXPECT_EQ(shortNarrow[bytes - 1], '#');
    std::vector<WCHAR> shortWide(units, u'#');
    SetLastError(ERROR_SUCCESS);
    // A count of -1 adds the terminator, so 7 units plus 1 need 8 while only 7 are given; this is
    // refused even though the text alone would fit.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, s.utf8.c_str(), -1, shortWide.data(), units), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// Each case holds a UTF-16 unit with no partner; the default conversion substitutes a character,
// and the strict flag makes the same input fail.
TEST(CodePages, UnpairedSurrogatesAreReplacedOrRefused) {
    const std::u16string cases[] = {
        std::u16string(u"a") + char16_t(0xD800),                // high at the end
        std::u16string(u"a") + char16_t(0xDC00) + u"b",         // low alone
        std::u16string(u"a") + char16_t(0xD83D) + u"b",         // high, then no low
        std::u16string(1, char16_t(0xDE00)) + char16_t(0xD83D), // reversed pair
    };
    // Each unpaired unit becomes EF BF BD, the UTF-8 form of U+FFFD; the reversed pair gives two
    // of them because a low unit followed by a high one pairs neither.
    const std::string utf8Expected[] = {"a\xef\xbf\xbd",
                                        "a\xef\xbf\xbd"
                                        "b",
                                        "a\xef\xbf\xbd"
                                        "b",
                                        "\xef\xbf\xbd\xef\xbf\xbd"};
    // Under the ANSI page the caller's "*" stands in for each unpaired unit, one per unit, just as
    // U+FFFD does for UTF-8.
    const std::string acpExpected[] = {"a*", "a*b", "a*b", "**"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int units = static_cast<int>(cases[i].size());
        // Sixteen bytes is ample, since the longest expected output is the 6 bytes of two
        // replacement characters.
        char out[16] = {};
        int n = WideCharToMultiByte(CP_UTF8, 0, cases[i].data(), units, out, sizeof(out), nullptr,
                                    nullptr);
        EXPECT_EQ(std::string(out, n), utf8Expected[i]) << "case " << i;

        // The flag starts FALSE in each case, so a TRUE result can only come from this call's
        // substitution.
        BOOL used = FALSE;
        n = WideCharToMultiByte(CP_ACP, 0, cases[i].data(), units, out, sizeof(out), "*", &used);
        EXPECT_EQ(std::string(out, n), acpExpected[i]) << "case " << i;
        EXPECT_TRUE(used) << "case " << i;

        SetLastError(ERROR_SUCCESS);
        // With WC_ERR_INVALID_CHARS the same inputs fail with 0 and ERROR_NO_UNICODE_TRANSLATION
        // instead of being replaced.
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, cases[i].data(), units, out,
                                      sizeof(out), nullptr, nullptr),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
    // The ANSI default character is "?" unless the caller names another,
    // and well-formed text does not use it.
    char out[8] = {};
    // The flag starts TRUE so that the well-formed "ok" conversion below has to clear it.
    BOOL used = TRUE;
    const std::u16string lone(1, char16_t(0xD800));
    // With a null default character the lone high surrogate becomes '?', a single byte.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone.data(), 1, out, sizeof(out), nullptr, &used), 1);
    EXPECT_EQ(out[0], '?');
    // A count of 2 with no terminator returns exactly 2 bytes.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ok", 2, out, sizeof(out), nullptr, &used), 2);
    EXPECT_FALSE(used);
}

// Each case pairs malformed UTF-8 with the expected replacements, one U+FFFD for each rejected
// byte or truncated sequence as the table shows; for example an overlong three-byte form gives
// three and a truncated one gives one.
TEST(CodePages, MalformedUtf8BecomesReplacementCharacters) {
    const std::u16string R(1, char16_t(0xFFFD));
    const struct {
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"\x80", R},                         // stray continuation byte
        {"a\xffz", u"a" + R + u"z"},         // byte that never starts a sequence
        {"\xc0\xaf", R + R},                 // overlong '/'
        {"\xe0\x80\xaf", R + R + R},         // overlong, three bytes
        {"\xed\xa0\x80", R + R + R},         // encoded surrogate
        {"\xf4\x90\x80\x80", R + R + R + R}, // past U+10FFFF
        {"\xe2\x82", R},                     // cut short by the end
        {"\xe2\x82"
         "A",
         R + u"A"},          // cut short by an ASCII byte
        {"\xf0\x9f\x98", R}, // four-byte sequence cut short
        {"\xf0\x9f\x98\x80\x80", u"\U0001F600" + R},
    };
    for (const auto& c : cases) {
        WCHAR out[16] = {};
        // An explicit byte count means no terminator is converted, so n counts only the text units
        // that the comparison covers.
        const int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(),
                                          static_cast<int>(c.bytes.size()), out, 16);
        EXPECT_EQ(std::u16string(out, n), c.expected) << testing::PrintToString(c.bytes);

        SetLastError(ERROR_SUCCESS);
        // With MB_ERR_INVALID_CHARS every case fails, including the last, whose valid four-byte
        // emoji is not returned as a partial result.
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                      static_cast<int>(c.bytes.size()), out, 16),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

// Every refused call returns 0, so only the last-error code tells the causes apart.
TEST(CodePages, BadCallsAreRefused) {
    char narrow[8];
    WCHAR wide[8];
    BOOL used = FALSE;
    const struct {
        const char* what;
        // Each call is wrapped in a lambda that captures the buffers and flag by reference, so the
        // table can be run in one loop.
        std::function<int()> call;
        DWORD error;
    } cases[] = {
        {"unknown code page",
         [&] { return WideCharToMultiByte(1252, 0, u"a", 1, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"unknown code page", [&] { return MultiByteToWideChar(437, 0, "a", 1, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"null input",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, nullptr, 1, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"null input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"empty input",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 0, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"count below -1", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -2, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"null output with room",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"negative room", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, wide, -1); },
         ERROR_INVALID_PARAMETER},
        {"default character in UTF-8",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
        {"unknown flag",
         [&] { return WideCharToMultiByte(CP_UTF8, 0x1, u"a", 1, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
        {"unknown flag", [&] { return MultiByteToWideChar(CP_UTF8, 0x2, "a", 1, wide, 8); },
         ERROR_INVALID_FLAGS},
    };
    for (const auto& c : cases) {
        // The error is cleared before each call, so a code left over from an earlier case cannot
        // satisfy the check.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

} // namespace
