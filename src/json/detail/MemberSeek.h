// The seek among the remaining members of the innermost object for any of
// a sorted set of names, without capturing the names it passes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CodePointBytes.h"
#include "json/JsonReader.h"

namespace json {
namespace detail {

// The names of a set, sorted by strcmp, that a document's name can still be
// while it streams past, one byte of its UTF-8 at a time: names that share
// a prefix are adjacent, so the candidates stay one range.
class NameRange {
public:
    NameRange(const char* const* names, unsigned long long count) : names_(names), hi_(count) {}

    // Takes the next byte of the name; false once no name is left.
    bool take(unsigned char b) {
        if (hi_ - lo_ <= 8) {
            // PERF NOTE: a few names (most often one) are stepped through.
            while (lo_ < hi_ && static_cast<unsigned char>(names_[lo_][at_]) < b)
                ++lo_;
            unsigned long long last = lo_;
            while (last < hi_ && static_cast<unsigned char>(names_[last][at_]) == b)
                ++last;
            hi_ = last;
        } else {
            lo_ = after(lo_, hi_, b, false);
            hi_ = after(lo_, hi_, b, true);
        }
        ++at_;
        return lo_ < hi_;
    }

    // Takes a decoded code point (as the capture holds it: \u0000 is '?').
    bool takeCodePoint(int cp) {
        if (cp < 0x80) return cp != 0 ? take(static_cast<unsigned char>(cp)) : none();
        char bytes[4];
        const std::size_t n = putCodePoint(bytes, static_cast<unsigned>(cp));
        for (std::size_t i = 0; i < n; ++i) {
            if (!take(static_cast<unsigned char>(bytes[i]))) return false;
        }
        return true;
    }

    bool empty() const { return lo_ >= hi_; }

    // The one name left: the part of it still to match.
    const char* single() const { return hi_ - lo_ == 1 ? names_[lo_] + at_ : nullptr; }
    // That many bytes of the single name matched.
    void matched(unsigned long long n) { at_ += n; }

    // At the name's end: the index of the name equal to it (the shortest
    // of the range, so its first), or -1.
    long long exact() const {
        return lo_ < hi_ && names_[lo_][at_] == '\0' ? static_cast<long long>(lo_) : -1;
    }

private:
    bool none() {
        hi_ = lo_;
        return false;
    }

    // The first index of [a, b) whose byte at `at_` is above `b` (with
    // `orEqual`) or at least `b`. Every name of the range is at least `at_`
    // bytes long, so the byte read is at most its NUL.
    unsigned long long after(
        unsigned long long a, unsigned long long b, unsigned char c, bool orEqual) const {
        while (a < b) {
            const unsigned long long mid = a + (b - a) / 2;
            const unsigned char m = static_cast<unsigned char>(names_[mid][at_]);
            if (m < c || (orEqual && m == c)) {
                a = mid + 1;
            } else {
                b = mid;
            }
        }
        return a;
    }

    const char* const* names_;
    unsigned long long lo_ = 0;
    unsigned long long hi_;
    unsigned long long at_ = 0;  // bytes taken
};

// The names a seek looks for, and the bytes that a string of the object
// must start with to be compared with them at all.
struct NameSet {
    const char* const* names;  // sorted by strcmp
    unsigned long long count;
    // Bit b: a name starts with byte b (the empty one with '"'); '\\' is
    // always in, as an escape may spell any character.
    std::uint64_t firstBytes[4];

    void noteFirstBytes() {
        firstBytes[0] = firstBytes[1] = firstBytes[2] = firstBytes[3] = 0;
        note('\\');
        for (unsigned long long i = 0; i < count; ++i)
            note(names[i][0] != '\0' ? static_cast<unsigned char>(names[i][0]) : '"');
    }
    bool mayStart(unsigned char b) const { return (firstBytes[b >> 6] >> (b & 63) & 1U) != 0; }

private:
    void note(unsigned char b) { firstBytes[b >> 6] |= 1ULL << (b & 63); }
};

// Lenient readers only. From a reader inside an object, between two of its
// members (on the object's own node, or after a member's value, that
// value's last node current), passes members until one whose decoded name
// is in `set` (as findName would find the decoded name): true with the
// reader on JSON_NODE_FIELD, the source on the value, the capture buffer
// empty, and `index` that name's. Only the strings of the object's own
// level whose first byte a wanted name has are compared (decoded for as
// long as they match), none captured, so names of any length pass; such a
// string is a hit only where a ":" follows it (a string value equal to a
// name is none). Everything else is crossed by raw scan, with each closing
// bracket matched to the kind of the container it closes (for 64 levels
// below the object). False at the object's end, the reader then on its
// JSON_NODE_END_OBJECT with no error, or on a failure: a document cut
// inside the object, a malformed escape or unreadable character in the
// part of a string that is compared, a NUL byte, a closing bracket of the
// other kind, a failed source.
bool seekAnyMember(JsonReader& r, const NameSet& set, unsigned long long& index);

// The same pass without names, for an object or an array (`object`) whose
// element or member is done (or whose own node is current): true with the
// reader on the container's end node, as skipRest leaves it; false on the
// failures above.
bool passRestOf(JsonReader& r, bool object);

}  // namespace detail
}  // namespace json
