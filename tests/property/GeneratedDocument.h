// A generated JSON document kept as a tree, so that it can be written out as
// text, turned into the text the element writer must produce for it, and
// shrunk when a property fails.
//
// Canonical form: compact JSON as JsonElement::writeToString writes it:
// strings with '"', '\\', \t, \n, \f, \r escaped and the other bytes below
// 0x20 as \u00xx (lowercase), every other byte raw; integers as "%lld";
// non-finite reals as null. A finite real (integers past the 64-bit range
// included) is held as the double its text denotes, as strtod reads it: the
// writer may spell it as it likes, but its text must read back as exactly
// that double.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace property {

// One character of a string or name as written (raw UTF-8 or one escape,
// a surrogate pair counting as one) and the bytes the reader delivers for it.
struct Piece {
    std::string written;
    std::string decoded;
};

enum class Kind { Null, True, False, Number, String, Array, Object };

struct Value {
    Kind kind = Kind::Null;
    std::string number;                     // Number: the text as written
    bool approximate = false;               // Number: a finite real, compared as `expected`
    std::string canonical;                  // Number: the writer's text otherwise
    double expected = 0.0;                  // Number: the real's double, bit for bit
    std::vector<Piece> pieces;              // String
    std::vector<Value> items;               // Array items, Object member values
    std::vector<std::vector<Piece>> names;  // Object member names, one per item
};

struct Document {
    std::uint64_t seed = 0;
    Value root;
    std::uint64_t spacingSeed = 0;  // where whitespace goes between tokens
    unsigned spacing = 0;           // 0 none, 1 some, 2 much
    bool longNames = false;         // names may pass the 25-byte capture buffer
};

// One stretch of the canonical text: exact bytes, or a number that must be
// written in "%.6lf" form and lie within its rounding plus a relative
// tolerance of `value`.
struct Segment {
    bool approximate;
    std::string text;
    double value;
};
using Canonical = std::vector<Segment>;

std::string render(const Document& d);
Canonical canonical(const Document& d);
// Whether `written` (the writer's output) is the canonical text; on a
// mismatch `why` tells where.
bool matches(const std::string& written, const Canonical& c, std::string& why);

// Containers on the deepest path (0 for a scalar).
unsigned depthOf(const Value& v);
// Values in the tree, the root included.
unsigned long long countValues(const Value& v);
// The decoded text of a string or a name.
std::string decodedText(const std::vector<Piece>& pieces);

}  // namespace property
