/*
 * Turns a 64-bit seed into a JSON document paired with the result to expect from reading it.
 * generateDocument picks a shape from the seed's residues, then either fills the root with a
 * scalar, builds a plain chain of containers, or lets Generator grow a tree recursively. Strings
 * and names are lists of pieces that hold the written form beside the decoded bytes; numbers hold
 * their written text beside either an exact canonical text or a double. The draws come from
 * sequential random streams, so adding, dropping or reordering one changes the documents that
 * existing seeds give.
 */
#include "DocumentGenerator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Prng.h"

namespace property {

namespace {

// Encodes one code point as UTF-8, taking the form from its size: 0x20AC is below 0x10000 and
// gives E2 82 AC. It does not reject surrogates or values past 0x10FFFF, so callers must pass
// valid code points, as codePoint() supplies.
std::string utf8(std::uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

struct Shape {
    unsigned maxDepth;         // containers below the root on the generated path
    // Bounds the side containers, not the document: once it is spent, children off the path become
    // scalars, but each container still gets its full width.
    unsigned long long nodes;  // rough budget of values
    bool longNames;
};

class Generator {
public:
    Generator(std::uint64_t seed, Shape shape) : rng(seed), shape(shape) {}

    // --- strings ----------------------------------------------------------

    std::string hex4(std::uint32_t v) {
        static const char LOWER[] = "0123456789abcdef";
        static const char UPPER[] = "0123456789ABCDEF";
        std::string s = "\\u";
        // Takes the four hex digits from the top down, each in a randomly chosen case, so one
        // escape may mix both. Bits above the low 16 are dropped, which is why larger code points
        // must arrive as two surrogates.
        for (int shift = 12; shift >= 0; shift -= 4) {
            unsigned d = (v >> shift) & 0xF;
            s += rng.chance(50) ? LOWER[d] : UPPER[d];
        }
        return s;
    }

    std::uint32_t codePoint(unsigned bytes) {
        switch (bytes) {
            case 1: return static_cast<std::uint32_t>(rng.range(0x20, 0x7E));
            case 2: return static_cast<std::uint32_t>(rng.range(0x80, 0x7FF));
            // The surrogates D800 to DFFF lie inside the three-byte range but have no UTF-8 form
            // of their own, so a draw that lands there is repeated.
            case 3: {
                std::uint32_t cp;
                do
                    cp = static_cast<std::uint32_t>(rng.range(0x800, 0xFFFF));
                while (cp >= 0xD800 && cp <= 0xDFFF);
                return cp;
            }
            default: return static_cast<std::uint32_t>(rng.range(0x10000, 0x10FFFF));
        }
    }

    // Gives one character as the text to write and the bytes it should decode to. The thresholds
    // are cumulative: r < 45, then r < 60, and so on, so moving one changes the share of both
    // neighbouring kinds.
    Piece piece() {
        unsigned r = static_cast<unsigned>(rng.below(100));
        if (r < 45) {  // plain ASCII
            char c;
            // A bare quote would end the string and a bare backslash would start an escape, so
            // both are redrawn here; they appear through the escape branches below.
            do
                c = static_cast<char>(rng.range(0x20, 0x7E));
            while (c == '"' || c == '\\');
            return {std::string(1, c), std::string(1, c)};
        }
        if (r < 60) {  // raw UTF-8 of two to four bytes
            std::string s = utf8(codePoint(static_cast<unsigned>(rng.range(2, 4))));
            return {s, s};
        }
        if (r < 75) {  // short escapes
            // The two tables are parallel: entry i of one must be the meaning of entry i of the
            // other, and the bound of 8 in the draw must match their length.
            static const char* const WRITTEN[] = {"\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t"};
            static const char DECODED[] = {'"', '\\', '/', '\b', '\f', '\n', '\r', '\t'};
            unsigned i = static_cast<unsigned>(rng.below(8));
            return {WRITTEN[i], std::string(1, DECODED[i])};
        }
        if (r < 85) {  // \u of a one-byte code point: controls, quote, backslash, NUL
            std::uint32_t cp = rng.chance(50) ? static_cast<std::uint32_t>(rng.range(0, 0x1F))
                                              : static_cast<std::uint32_t>(rng.range(0x20, 0x7F));
            if (rng.chance(5)) cp = 0;
            // \u0000 cannot be delivered in a C string: the reader gives '?'.
            return {hex4(cp), cp == 0 ? std::string("?") : utf8(cp)};
        }
        if (r < 95) {  // \u of a two- or three-byte code point
            std::uint32_t cp = codePoint(static_cast<unsigned>(rng.range(2, 3)));
            return {hex4(cp), utf8(cp)};
        }
        // a surrogate pair for a four-byte code point
        std::uint32_t cp = codePoint(4);
        // For U+1F600, v is 0xF600: its top ten bits, 0x3D, give D83D and its low ten bits, 0x200,
        // give DE00. The largest code point leaves 0xFFFFF, which still fits the twenty bits a
        // pair can carry.
        std::uint32_t v = cp - 0x10000;
        return {hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF)), utf8(cp)};
    }

    // Draws up to `count` pieces whose decoded bytes stay within maxBytes; the written form may be
    // much longer, since an escape of six characters can stand for one byte.
    std::vector<Piece> pieces(unsigned long long count, unsigned long long maxBytes) {
        std::vector<Piece> out;
        unsigned long long bytes = 0;
        while (out.size() < count) {
            Piece p = piece();
            // A piece that does not fit gives way to a one-byte "a" while there is room. With 20
            // of 21 bytes used, a three-byte character becomes "a", and the next draw finds the
            // limit reached and stops.
            if (bytes + p.decoded.size() > maxBytes) {
                if (bytes + 1 > maxBytes) break;
                p = {"a", "a"};
            }
            bytes += p.decoded.size();
            out.push_back(std::move(p));
        }
        return out;
    }

    std::vector<Piece> stringPieces() {
        unsigned r = static_cast<unsigned>(rng.below(100));
        // Now and then one long enough to come in chunks even at 4096 bytes.
        unsigned long long count = r < 10   ? 0
                                   : r < 80 ? rng.range(1, 12)
                                   : r < 99 ? rng.range(13, 200)
                                            : rng.range(1000, 5000);
        // The byte limit is lifted, so the count alone ends the string. At most 5000 pieces of up
        // to four bytes cannot wrap the sum in pieces().
        return pieces(count, ~0ULL);
    }

    std::vector<Piece> name() {
        if (shape.longNames && rng.chance(30)) {
            // Past what a 25-byte buffer holds; now and then past 256 bytes.
            unsigned long long bytes =
                rng.chance(80) ? rng.range(SHORT_NAME_BYTES + 1, 120) : rng.range(257, 600);
            // Passing the same number as count and limit lets the byte limit decide: each piece
            // decodes to at least one byte, so the count cannot run out before the bytes do.
            std::vector<Piece> p = pieces(bytes, bytes);
            while (decodedText(p).size() <= SHORT_NAME_BYTES)
                p.push_back({"x", "x"});
            return p;
        }
        // Ten four-byte characters would make 40 bytes, so the cap is needed besides the count. A
        // count of zero gives the empty name, which JSON allows.
        return pieces(static_cast<unsigned long long>(rng.range(0, 10)), SHORT_NAME_BYTES);
    }

    // --- numbers ----------------------------------------------------------

    void exact(Value& v, const std::string& written, const std::string& text) {
        v.kind = Kind::Number;
        v.number = written;
        v.canonical = text;
    }
    // A real: the double its text denotes, or null beyond the double range.
    void real(Value& v, const std::string& written) {
        // Only infinity becomes null: 1e400 does, while 1e-400, too small for a double, stays a
        // number that rounds to zero. strtod follows the C locale, so this needs one whose decimal
        // point is a dot.
        const double d = std::strtod(written.c_str(), nullptr);
        if (std::isinf(d)) {
            exact(v, written, "null");
            return;
        }
        v.kind = Kind::Number;
        v.number = written;
        v.approximate = true;
        v.expected = d;
    }

    std::string digits(unsigned n, bool leadingNonZero) {
        std::string s;
        for (unsigned i = 0; i < n; ++i) {
            // JSON forbids leading zeros in an integer part, so callers ask for a nonzero first
            // digit there; digits after the point may start with zero.
            s += static_cast<char>('0' + (i == 0 && leadingNonZero ? rng.range(1, 9) : rng.range(0, 9)));
        }
        return s;
    }

    void integer(Value& v) {
        static const char* const EDGES[] = {
            "0",
            "-0",
            "1",
            "-1",
            "9223372036854775807",
            "-9223372036854775808",
            "9223372036854775806",
            "-9223372036854775807",
            "4294967296",
            "-2147483649"};
        std::string t;
        if (rng.chance(30)) {
            t = EDGES[rng.below(10)];
        } else {
            t = rng.chance(30) ? "-" : "";
            // Eighteen digits at most keep the value below 9223372036854775807, so the strtoll
            // below cannot saturate and give a wrong expected text.
            unsigned n = static_cast<unsigned>(rng.range(1, 18));
            // A single digit may be zero, but a longer number must not start with one.
            t += n == 1 ? digits(1, false) : digits(n, true);
        }
        // The expected text comes from the parsed value rather than the written one, so "-0"
        // expects "0".
        long long value = std::strtoll(t.c_str(), nullptr, 10);
        exact(v, t, std::to_string(value));
    }

    // Integer digits past the signed 64-bit range: a real, accumulated digit
    // by digit.
    void overflowingInteger(Value& v) {
        static const char* const EDGES[] = {
            "9223372036854775808",
            "-9223372036854775809",
            "18446744073709551615",
            "18446744073709551616",
            "-18446744073709551615",
            "99999999999999999999"};
        if (rng.chance(60)) {
            real(v, EDGES[rng.below(6)]);
        } else {
            // Two draws, in this order on every compiler.
            const std::string sign = rng.chance(40) ? "-" : "";
            // Twenty digits without a leading zero make at least 10000000000000000000, already
            // past both ends of the signed 64-bit range.
            real(v, sign + digits(static_cast<unsigned>(rng.range(20, 22)), true));
        }
    }

    // A fraction or an exponent, or both: up to 20 significant digits, as
    // measurements and coordinates are written.
    void decimalReal(Value& v) {
        std::string written = rng.chance(35) ? "-" : "";
        unsigned intDigits = static_cast<unsigned>(rng.range(0, 8));
        written += intDigits == 0 ? "0" : digits(intDigits, true);
        // The fraction gets what the integer part leaves of 20 digits: after 8 integer digits, at
        // most 12.
        unsigned fracDigits = static_cast<unsigned>(rng.range(0, 20 - intDigits));
        if (fracDigits > 0) written += "." + digits(fracDigits, false);
        // Without a fraction the exponent is compulsory, since "12" alone would be an integer and
        // not a real.
        if (fracDigits == 0 || rng.chance(40)) {
            written += rng.chance(50) ? "e" : "E";
            const long long e = rng.range(-40, 40);
            if (e < 0)
                written += "-";
            else if (rng.chance(30))
                written += "+";
            // Leading zeros in the exponent, now and then more than a chunk holds.
            std::size_t zeros = rng.chance(10) ? static_cast<std::size_t>(rng.range(3, 30))
                                               : static_cast<std::size_t>(rng.range(0, 2));
            // The sign is already written, so the magnitude follows the zeros: e = -7 with two
            // zeros ends in "-007".
            written += std::string(zeros, '0') + std::to_string(e < 0 ? -e : e);
        }
        real(v, written);
    }

    void extremeReal(Value& v) {
        static const char* const EDGES[] = {
            "-0.0",
            "0.0",
            "-0e0",
            "0E-5",
            "1e400",
            "-1.5E+999",
            "1e-400",
            "-25e-401",
            "1.5e300",
            "-12e200",
            "5e-324",
            "2.4703282292062327e-324",  // half the smallest subnormal: rounds to zero
            "2.4703282292062328e-324",  // just above: rounds up to it
            "-5.96916642387374e-309",
            "2.2250738585072011e-308",
            "2.2250738585072014e-308",
            "1.7976931348623157e308",
            "1.7976931348623158e308",  // still rounds down to the largest double
            "1.7976931348623159e308",  // infinity
            "9007199254740993.0",      // halfway between two doubles: ties to even
            "0.1",
            "0.3",
            "1e23"};
        constexpr unsigned EDGE_COUNT = sizeof EDGES / sizeof EDGES[0];
        switch (rng.below(4)) {
            case 0: real(v, EDGES[rng.below(EDGE_COUNT)]); return;
            case 1: {
                // More significant digits than the reader keeps.
                std::string t = (rng.chance(50) ? "-" : "") +
                                digits(static_cast<unsigned>(rng.range(1, 5)), true) + "." +
                                digits(static_cast<unsigned>(rng.range(30, 90)), false);
                real(v, t);
                return;
            }
            case 2:
                // Zeros after the point add no significant digits but shift the scale: 70 of them
                // before a 1 make 1e-71.
                real(
                    v,
                    "0." + std::string(static_cast<std::size_t>(rng.range(0, 70)), '0') +
                        digits(static_cast<unsigned>(rng.range(1, 17)), true));
                return;
            default: {
                // Anywhere in the double range and a little past it.
                std::string t = digits(1, true) + "." +
                                digits(static_cast<unsigned>(rng.range(1, 16)), false) + "e" +
                                std::to_string(rng.range(-330, 310));
                real(v, t);
                return;
            }
        }
    }

    void number(Value& v) {
        unsigned r = static_cast<unsigned>(rng.below(100));
        if (r < 50)
            integer(v);
        else if (r < 60)
            overflowingInteger(v);
        else if (r < 95)
            decimalReal(v);
        else
            extremeReal(v);
    }

    // --- values -----------------------------------------------------------

    void scalar(Value& v) {
        unsigned r = static_cast<unsigned>(rng.below(100));
        if (r < 5)
            v.kind = Kind::Null;
        else if (r < 10)
            v.kind = Kind::True;
        else if (r < 15)
            v.kind = Kind::False;
        else if (r < 55)
            number(v);
        else {
            v.kind = Kind::String;
            v.pieces = stringPieces();
        }
    }

    // Fills v with children, recursing for nested containers. The root is depth 1, so with
    // maxDepth 3 the path consists of the root and two containers inside it; onPath marks the one
    // branch that must reach that depth.
    void container(Value& v, unsigned depth, bool onPath) {
        v.kind = rng.chance(50) ? Kind::Array : Kind::Object;
        unsigned long long width = rng.chance(15) ? 0 : rng.range(1, onPath ? 4 : 6);
        bool goDeeper = onPath && depth < shape.maxDepth;
        // An empty container would cut the path short, so one that must go deeper gets at least
        // one child.
        if (goDeeper && width == 0) width = 1;
        // The index of the child that carries the path on, or none.
        unsigned long long path = goDeeper ? rng.below(width) : width;
        for (unsigned long long i = 0; i < width; ++i) {
            Value child;
            if (i == path) {
                container(child, depth + 1, true);
            } else if (depth < shape.maxDepth && used < shape.nodes && rng.chance(depth < 3 ? 40 : 15)) {
                ++used;
                container(child, depth + 1, false);
            } else {
                ++used;
                scalar(child);
            }
            // Names and items run in parallel, one name per child. The name is drawn after the
            // whole child has been built, and names are not compared, so an object may repeat one.
            if (v.kind == Kind::Object) v.names.push_back(name());
            v.items.push_back(std::move(child));
        }
    }

private:
    Prng rng;
    Shape shape;
    // Counts the children off the path, scalars included; containers on the path are not charged,
    // so a small budget cannot stop the path from reaching its depth.
    unsigned long long used = 0;
};

}  // namespace

Document generateDocument(std::uint64_t seed) {
    Document d;
    d.seed = seed;
    Prng pick(seed ^ 0xD1B54A32D192ED03ULL);
    // The seed's residue picks the kind, so that consecutive seeds cover all.
    unsigned kind = static_cast<unsigned>(seed % 500);
    // Seeds that are 5 modulo 12 are also 1 modulo 4, so long names come together with the deep
    // paths set below, unless a chain kind replaces the shape.
    Shape shape{
        static_cast<unsigned>(pick.range(1, 6)),
        static_cast<unsigned long long>(pick.range(1, 120)),
        seed % 12 == 5};
    bool rootScalar = false;
    // The first match wins, so the order matters: seed 77 fits both 77 % 4 == 1 and 77 % 25 == 2,
    // and gets the deep path rather than a root scalar.
    if (kind == 1)
        shape = {5000, 0, false};
    else if (kind == 2)
        shape = {1000, 0, false};
    else if (kind == 3)
        shape = {1001, 0, false};
    else if (seed % 4 == 1)
        shape.maxDepth = static_cast<unsigned>(pick.range(7, 200));
    else if (seed % 25 == 2)
        rootScalar = true;
    // Read after the choices above, because the chain kinds replace the whole shape and turn long
    // names off.
    d.longNames = shape.longNames;
    d.spacing = static_cast<unsigned>(pick.below(3));
    d.spacingSeed = pick.next();

    Generator g(pick.next(), shape);
    if (rootScalar) {
        g.scalar(d.root);
    } else if (shape.maxDepth >= 1000) {
        // A plain chain: the depth, not the width, is what is tested.
        Value* v = &d.root;
        // Goes down one level per round without recursion. Each container receives a single item
        // and is not appended to again, so the pointer to that item stays valid.
        for (unsigned level = 1; level <= shape.maxDepth; ++level) {
            v->kind = level % 3 == 0 ? Kind::Object : Kind::Array;
            // Leaves the innermost container empty. Every third level is an object, and 1000, 1001
            // and 5000 are not multiples of three, so the innermost one is an array.
            if (level == shape.maxDepth) break;
            if (v->kind == Kind::Object) v->names.push_back({{"k", "k"}});
            v->items.emplace_back();
            v = &v->items.back();
        }
    } else {
        g.container(d.root, 1, true);
    }
    return d;
}

}  // namespace property
