// UTF-16 <-> UTF-8 conversion.
#include "platform/win32/utf_convert.h"

namespace txplatform::detail {
namespace {

// Appends bytes while there is room and counts them all, so that one pass
// serves both the size query and the conversion.
class ByteSink {
public:
    ByteSink(char* out, size_t capacity) : out_(out), capacity_(capacity) {}
    void Put(unsigned char byte) {
        // Bytes past the capacity are counted but dropped, so length() always reports the full
        // size needed; with capacity 0 the out pointer is never touched and the pass is a pure
        // size query.
        if (length_ < capacity_) out_[length_] = static_cast<char>(byte);
        ++length_;
    }
    void Put(std::string_view bytes) {
        for (char c : bytes)
            Put(static_cast<unsigned char>(c));
    }
    size_t length() const { return length_; }

private:
    char* out_;
    size_t capacity_;
    size_t length_ = 0;
};

// Counts UTF-16 units the same way ByteSink counts bytes, splitting code points at or above
// U+10000 into a surrogate pair.
class UnitSink {
public:
    UnitSink(WCHAR* out, size_t capacity) : out_(out), capacity_(capacity) {}
    void Put(uint32_t codePoint) {
        // Example: U+1F600 less 0x10000 is 0xF600; the high unit is 0xD800 + 0x3D = 0xD83D and the
        // low unit is 0xDC00 + 0x200 = 0xDE00.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            PutUnit(static_cast<WCHAR>(0xD800 + (codePoint >> 10)));
            PutUnit(static_cast<WCHAR>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            PutUnit(static_cast<WCHAR>(codePoint));
        }
    }
    size_t length() const { return length_; }

private:
    void PutUnit(WCHAR unit) {
        if (length_ < capacity_) out_[length_] = unit;
        ++length_;
    }
    WCHAR* out_;
    size_t capacity_;
    size_t length_ = 0;
};

bool IsHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length is chosen by range. For example, U+00E9 is below 0x800, so it becomes 0xC0|0x03 = C3
// and then 0x80|0x29 = A9. The shown callers never pass values above U+10FFFF.
void PutCodePoint(ByteSink& sink, uint32_t cp) {
    if (cp < 0x80) {
        sink.Put(static_cast<unsigned char>(cp));
    } else if (cp < 0x800) {
        sink.Put(static_cast<unsigned char>(0xC0 | (cp >> 6)));
        sink.Put(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        sink.Put(static_cast<unsigned char>(0xE0 | (cp >> 12)));
        sink.Put(static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)));
        sink.Put(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
    } else {
        sink.Put(static_cast<unsigned char>(0xF0 | (cp >> 18)));
        sink.Put(static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F)));
        sink.Put(static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)));
        sink.Put(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
    }
}

// Shape of a well-formed sequence that starts with `lead`: how many
// continuation bytes follow and the range allowed for the first of them
// (narrower than 80..BF where overlongs, surrogates or values past U+10FFFF
// would otherwise slip through). Returns false for a byte that cannot start
// a sequence.
bool SequenceShape(unsigned char lead, int* continuations, unsigned char* low,
                   unsigned char* high) {
    *low = 0x80;
    *high = 0xBF;
    // C0 and C1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        *continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        *continuations = 2;
        // A first continuation below A0 after E0 would be overlong, and one above 9F after ED
        // would encode a surrogate.
        if (lead == 0xE0) *low = 0xA0;
        if (lead == 0xED) *high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        *continuations = 3;
        // A first continuation below 90 after F0 would be overlong, and one above 8F after F4
        // would exceed U+10FFFF.
        if (lead == 0xF0) *low = 0x90;
        if (lead == 0xF4) *high = 0x8F;
    } else {
        return false;
    }
    return true;
}

} // namespace

ConversionResult Utf16ToUtf8(const WCHAR* in, size_t count, char* out, size_t capacity,
                             std::string_view replacement) {
    ByteSink sink(out, capacity);
    bool hadInvalid = false;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t unit = in[i];
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(in[i + 1])) {
            const uint32_t low = in[++i];
            PutCodePoint(sink, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            hadInvalid = true;
            sink.Put(replacement);
        } else {
            PutCodePoint(sink, unit);
        }
    }
    return {sink.length(), hadInvalid};
}

ConversionResult Utf8ToUtf16(const char* in, size_t count, WCHAR* out, size_t capacity) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(in);
    UnitSink sink(out, capacity);
    bool hadInvalid = false;
    size_t i = 0;
    while (i < count) {
        const unsigned char lead = bytes[i++];
        if (lead < 0x80) {
            sink.Put(lead);
            continue;
        }
        int continuations = 0;
        unsigned char low = 0, high = 0;
        if (!SequenceShape(lead, &continuations, &low, &high)) {
            hadInvalid = true;
            sink.Put(0xFFFD);
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for one continuation, 0x0F for
        // two and 0x07 for three.
        uint32_t cp = lead & (0x3F >> continuations);
        bool complete = true;
        for (int k = 0; k < continuations; ++k) {
            if (i >= count || bytes[i] < low || bytes[i] > high) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (bytes[i++] & 0x3F);
            // The narrowed range applies only to the first continuation byte; the bytes after it
            // use the ordinary 80..BF range.
            low = 0x80;
            high = 0xBF;
        }
        if (!complete) {
            // The valid prefix read so far is one replaced subsequence; the
            // offending byte is looked at again as a possible lead.
            hadInvalid = true;
            cp = 0xFFFD;
        }
        // Example: E2 82 AC builds 0x02, then 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        sink.Put(cp);
    }
    return {sink.length(), hadInvalid};
}

bool Utf16ToUtf8Strict(const WCHAR* in, std::string* out) {
    // The terminator is not counted, so it is neither converted nor stored in out.
    const size_t count = std::char_traits<WCHAR>::length(in);
    // The first pass, with no buffer, measures the result and detects unpaired surrogates. The
    // replacement is never used because any such surrogate makes the call fail.
    const ConversionResult size = Utf16ToUtf8(in, count, nullptr, 0, {});
    if (size.hadInvalid) return false;
    out->resize(size.length);
    // With the same input, this pass produces exactly the measured length, so it fills the string
    // completely and its result needs no check.
    Utf16ToUtf8(in, count, out->data(), out->size(), {});
    return true;
}

} // namespace txplatform::detail
