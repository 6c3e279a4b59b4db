/*
 * Turns a generated document tree into two texts and compares a third with them. One walk writes
 * the JSON as a reader gets it, with seeded whitespace between tokens; a second walk builds the
 * canonical form as a list of segments, either exact bytes or a double. The comparison then steps
 * through a writer's output segment by segment and reports the first mismatch. Both walks recurse
 * over the same tree in the same order, and the small measuring functions at the end recurse over
 * it too.
 */
#include "GeneratedDocument.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Prng.h"

namespace property {

namespace {

// Draws whitespace from its own seed, so rendering an unchanged document again gives the same
// bytes. The draws follow the order of the space() calls, so adding or moving one shifts all later
// whitespace.
class Writer {
public:
    Writer(std::uint64_t seed, unsigned spacing) : rng(seed), spacing(spacing) {}

    void space() {
        if (spacing == 0) return;
        static const char* const WS[] = {" ", "\n", "\t", "\r\n", "  ", " \n    ", "\r"};
        unsigned percent = spacing == 1 ? 25 : 70;
        // Integer division makes the chance fall to 0, which ends the loop: 25, 8, 2, 0 allows at
        // most three pieces, and 70, 23, 7, 2, 0 at most four.
        while (rng.chance(percent)) {
            out += WS[rng.below(7)];
            percent /= 3;
        }
    }

    void string(const std::vector<Piece>& pieces) {
        out += '"';
        // The written form already carries its escapes, so it is copied unchanged.
        for (const Piece& p : pieces)
            out += p.written;
        out += '"';
    }

    void value(const Value& v) {
        switch (v.kind) {
            case Kind::Null: out += "null"; break;
            case Kind::True: out += "true"; break;
            case Kind::False: out += "false"; break;
            case Kind::Number: out += v.number; break;
            case Kind::String: string(v.pieces); break;
            case Kind::Array:
                out += '[';
                for (std::size_t i = 0; i < v.items.size(); ++i) {
                    if (i > 0) out += ',';
                    space();
                    value(v.items[i]);
                    space();
                }
                // The loop makes no space() call for an empty array, so this one lets whitespace
                // stand between the brackets.
                if (v.items.empty()) space();
                out += ']';
                break;
            case Kind::Object:
                out += '{';
                for (std::size_t i = 0; i < v.items.size(); ++i) {
                    if (i > 0) out += ',';
                    space();
                    // Names and items run in parallel: there must be a name for every item, or
                    // this reads past the end.
                    string(v.names[i]);
                    space();
                    out += ':';
                    space();
                    value(v.items[i]);
                    space();
                }
                if (v.items.empty()) space();
                out += '}';
                break;
        }
    }

    std::string out;

private:
    Prng rng;
    unsigned spacing;
};

// Collects the canonical text with neighbouring exact pieces merged, so a segment boundary appears
// just where a real stands. For example, [1,2.5] becomes "[1,", the double 2.5 and "]".
class CanonicalBuilder {
public:
    void text(const std::string& t) {
        // Text must not be appended to a real's segment, since the comparison ignores the text of
        // an approximate one.
        if (segments.empty() || segments.back().approximate) segments.push_back({false, "", 0.0});
        segments.back().text += t;
    }
    void number(double v) { segments.push_back({true, "", v}); }

    void string(const std::vector<Piece>& pieces) {
        static const char HEX[] = "0123456789abcdef";
        std::string t = "\"";
        for (const Piece& p : pieces) {
            // The bytes are read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative
            // and fall into the control range below.
            for (unsigned char c : p.decoded) {
                switch (c) {
                    case '"': t += "\\\""; break;
                    case '\\': t += "\\\\"; break;
                    case '\t': t += "\\t"; break;
                    case '\n': t += "\\n"; break;
                    case '\f': t += "\\f"; break;
                    case '\r': t += "\\r"; break;
                    default:
                        if (c < 0x20) {
                            t += "\\u00";
                            t += HEX[c >> 4];
                            t += HEX[c & 0xF];
                        } else {
                            t += static_cast<char>(c);
                        }
                }
            }
        }
        text(t + "\"");
    }

    void value(const Value& v) {
        switch (v.kind) {
            case Kind::Null: text("null"); break;
            case Kind::True: text("true"); break;
            case Kind::False: text("false"); break;
            case Kind::Number:
                if (v.approximate)
                    number(v.expected);
                else
                    text(v.canonical);
                break;
            case Kind::String: string(v.pieces); break;
            case Kind::Array:
                text("[");
                for (std::size_t i = 0; i < v.items.size(); ++i) {
                    if (i > 0) text(",");
                    value(v.items[i]);
                }
                text("]");
                break;
            case Kind::Object:
                text("{");
                for (std::size_t i = 0; i < v.items.size(); ++i) {
                    if (i > 0) text(",");
                    string(v.names[i]);
                    text(":");
                    value(v.items[i]);
                }
                text("}");
                break;
        }
    }

    Canonical segments;
};

// The length of the JSON real at `at` (a number with a fraction or an
// exponent), 0 when there is none.
std::size_t realLength(const std::string& s, std::size_t at) {
    // Returns its argument unchanged when no digit is there, which the callers test to reject an
    // empty digit run.
    auto digitsFrom = [&s](std::size_t i) {
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i;
    };
    std::size_t i = at;
    if (i < s.size() && s[i] == '-') ++i;
    std::size_t end = digitsFrom(i);
    if (end == i) return 0;
    bool real = false;
    if (end < s.size() && s[end] == '.') {
        std::size_t f = digitsFrom(end + 1);
        if (f == end + 1) return 0;
        end = f;
        real = true;
    }
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        std::size_t x = digitsFrom(e);
        if (x == e) return 0;
        end = x;
        real = true;
    }
    // A plain integer gives 0, so "12" is no real, while "-1.5e3]" gives 6.
    return real ? end - at : 0;
}

}  // namespace

std::string render(const Document& d) {
    Writer w(d.spacingSeed, d.spacing);
    // Whitespace may come before the root, but none is written after it.
    w.space();
    w.value(d.root);
    return w.out;
}

Canonical canonical(const Document& d) {
    CanonicalBuilder b;
    b.value(d.root);
    return b.segments;
}

bool matches(const std::string& written, const Canonical& c, std::string& why) {
    std::size_t at = 0;
    for (const Segment& s : c) {
        if (!s.approximate) {
            // compare() cuts the range at the end of the output, so output that stops early counts
            // as different. The offset stays within the output because it advances only over
            // matched bytes.
            if (written.compare(at, s.text.size(), s.text) != 0) {
                std::size_t i = 0;
                // Walks the segment again to find the first differing byte for the message.
                while (at + i < written.size() && i < s.text.size() && written[at + i] == s.text[i])
                    ++i;
                why = "differs at byte " + std::to_string(at + i) + ": expected \"" + s.text.substr(i, 40) +
                      "\", written \"" + written.substr(at + i, 40) + "\"";
                return false;
            }
            at += s.text.size();
            continue;
        }
        // Whatever its form, the written real must read back as the very
        // double the document's text denotes.
        std::size_t n = realLength(written, at);
        if (n == 0) {
            why = "no real at byte " + std::to_string(at) + ": \"" + written.substr(at, 40) + "\"";
            return false;
        }
        // The copy ends where the measured real ends, so strtod cannot read on into the following
        // text.
        double got = std::strtod(written.substr(at, n).c_str(), nullptr);
        // Comparing bytes instead of values keeps 0.0 and -0.0 apart.
        if (std::memcmp(&got, &s.value, sizeof got) != 0) {
            char expected[64];
            // Seventeen significant digits tell any two different doubles apart.
            std::snprintf(expected, sizeof expected, "%.17g", s.value);
            why = "number at byte " + std::to_string(at) + " is " + written.substr(at, n) + ", expected " +
                  expected;
            return false;
        }
        at += n;
    }
    // Without this check, output with extra bytes after the last segment would pass.
    if (at != written.size()) {
        why = "text goes on after the canonical end at byte " + std::to_string(at) + ": \"" +
              written.substr(at, 40) + "\"";
        return false;
    }
    return true;
}

// An empty container still counts as one level: [] gives 1 and [[],1] gives 2.
unsigned depthOf(const Value& v) {
    if (v.kind != Kind::Array && v.kind != Kind::Object) return 0;
    unsigned deepest = 0;
    for (const Value& i : v.items) {
        unsigned d = depthOf(i);
        if (d > deepest) deepest = d;
    }
    return deepest + 1;
}

unsigned long long countValues(const Value& v) {
    // Starts at 1 for the value itself; member names are not counted, so {"a":[1,2]} gives 4.
    unsigned long long n = 1;
    for (const Value& i : v.items)
        n += countValues(i);
    return n;
}

std::string decodedText(const std::vector<Piece>& pieces) {
    std::string s;
    for (const Piece& p : pieces)
        s += p.decoded;
    return s;
}

}  // namespace property
