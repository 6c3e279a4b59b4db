// The seek for any of several names among an object's own members. Names
// are narrowed to a range of the sorted set while they stream past; values
// and everything below the object are crossed by raw scan.
#include <cstdint>

#include "detail/BlockSkip.h"
#include "detail/ByteRuns.h"
#include "detail/ByteWalker.h"
#include "detail/HexDigit.h"
#include "detail/MemberSeek.h"
#include "detail/ReaderSteps.h"
#include "detail/WantedName.h"
#include "json/JsonUtility.h"

namespace json {
namespace detail {

namespace {

constexpr char STRUCTURE_SET[] = "\"{}[]";

// The containers the seek has entered below the object, whose closing
// brackets must be of their kind. Kinds are kept for 64 levels below the
// object (a local bit stack: nothing is allocated); a deeper closer is taken
// as either kind, as the structural skips take every closer.
struct SeekLevels {
    unsigned long long levels = 1;  // 1: the object's own level
    std::uint64_t kinds = 0;        // bit l - 2: level l is an object

    void open(JsonReader& r, bool object) {
        const unsigned long long bit = levels - 1;
        ++levels;
        if (bit < 64) kinds = object ? kinds | (1ULL << bit) : kinds & ~(1ULL << bit);
        ++(object ? r.objectDepth : r.arrayDepth);
    }
    bool matches(bool brace) const {
        const unsigned long long bit = levels - 2;
        return bit >= 64 || ((kinds >> bit & 1U) != 0) == brace;
    }
    void close(JsonReader& r, bool brace) {
        --levels;
        --(brace ? r.objectDepth : r.arrayDepth);
    }
};

enum class Seek { GO_ON, HIT, END };

// undecorate(s, cp, false) from the backslash, for the escapes that stand
// for one character outside the surrogates; false, for the source's steps
// to decode (or report), for any other.
bool escapeInPlace(ByteWalker& w, int& cp) {
    if (!w.advance()) return false;
    switch (w.ch()) {
        case '"':
        case '/':
        case '\\': cp = w.ch(); break;
        case 'b': cp = 8; break;
        case 'f': cp = 12; break;
        case 'n': cp = 10; break;
        case 'r': cp = 13; break;
        case 't': cp = 9; break;
        case 'u':
            cp = 0;
            for (int i = 0; i < 4; ++i) {
                if (!w.advance()) return false;
                const int d = hexDigit(w.ch());
                if (d < 0) return false;
                cp = cp * 16 + d;
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) return false;
            if (cp == 0) cp = 0x3F;  // as decodeUnicodeEscape takes it
            break;
        default: return false;
    }
    return w.advance();
}

// The first byte of the UTF-8 of `cp`.
inline unsigned char leadByte(int cp) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    if (cp < 0x800) return static_cast<unsigned char>(0xC0 | (cp >> 6));
    if (cp < 0x10000) return static_cast<unsigned char>(0xE0 | (cp >> 12));
    return static_cast<unsigned char>(0xF0 | (cp >> 18));
}

// A string of the object compared in place from its first character, for
// as long as it stays plain: MATCHED on its closing quote, PASSED after it
// (it differs, or its first byte is no wanted name's: the rest is crossed
// raw from the character that differed, as compareName leaves it), REFUSED
// where only the source's own steps can go on (an escape that is not one
// character, an unreadable character, the end of the bytes held).
InPlaceName rangeInPlace(ByteWalker& w, const NameSet& set, NameRange& range) {
    if (!set.mayStart(leadByte(w.ch()))) return w.passString() ? InPlaceName::PASSED : InPlaceName::REFUSED;
    for (;;) {
        const int c = w.ch();
        const char* rest = range.single();
        if (rest != nullptr && c > 0 && c < 0x80) {
            // PERF NOTE: one name left: equal ASCII bytes are taken raw, up
            // to one the walker must decode (or that differs). A backslash
            // is an escape, whatever the name holds.
            const char* p = w.next() - 1;
            const char* end = w.end();
            unsigned long long k = 0;
            while (rest[k] != '\0' && p[k] == rest[k] && p[k] != '\\' &&
                   (end == nullptr || p + k + 1 < end) && p[k + 1] != '\0' &&
                   static_cast<unsigned char>(p[k + 1]) < 0x80)
                ++k;
            if (k > 0) {
                range.matched(k);
                w.foundAt(p + k, true);
                continue;
            }
        }
        if (c == '"') {
            if (range.exact() >= 0) return InPlaceName::MATCHED;
            break;
        }
        if (c == 0 || c == '\n' || c == '\r') return InPlaceName::REFUSED;
        if (c == '\\') {
            int cp = 0;
            if (!escapeInPlace(w, cp)) return InPlaceName::REFUSED;
            // As compareName: the escape is consumed, matching or not.
            if (!range.takeCodePoint(cp)) break;
            continue;
        }
        if (!range.takeCodePoint(c)) break;
        if (!w.advance()) return InPlaceName::REFUSED;
    }
    return w.passString() ? InPlaceName::PASSED : InPlaceName::REFUSED;
}

// Whether the walker could advance from the ASCII character at `p` onto
// the one after it, and that one is ASCII too (a NUL or the end of the
// bytes held is left to the walker, which leaves it to the source).
inline bool plainAfter(const char* p, const char* end) {
    const char* n = p + 1;
    if (end != nullptr && n >= end) return false;
    const unsigned char c = static_cast<unsigned char>(*n);
    return c != 0 && c < 0x80;
}

// PERF NOTE: the rounds that need no comparison, over raw bytes from the
// ASCII character at `p`: the brackets below the object, the strings below
// it, and the strings of the object whose first byte no wanted name has.
// Returns where the walker's rounds take over: the object's own end, a
// string that may be a wanted name, or anything else they would do
// otherwise (a character from 0x80 on right after a quote or a bracket, a
// closer of the other kind, a NUL, the end of the bytes held). The bytes
// crossed are the rounds' own: a raw scan never decodes what it passes.
const char* passPlain(
    const char* p,
    const char* end,
    const NameSet& set,
    SeekLevels& lv,
    JsonReader& r,
    const lex::detail::ByteSearch<5>& structure,
    const lex::detail::ByteSearch<2>& stringStops,
    const char* limit,
    bool& limited) {
    for (;;) {
        // Past `limit` the block passes may take over again.
        if (limit != nullptr && p >= limit) {
            limited = true;
            return p;
        }
        int c = static_cast<unsigned char>(*p);
        if (c != '"' && c != '{' && c != '}' && c != '[' && c != ']') {
            const char* q = end != nullptr ? structure.inBytes(p + 1, end) : structure.inText(p + 1);
            if (q == end || *q == '\0') return p;
            p = q;
            c = static_cast<unsigned char>(*p);
        }
        if (!plainAfter(p, end)) return p;
        if (c == '{' || c == '[') {
            lv.open(r, c == '{');
            ++p;
            continue;
        }
        if (c == '}' || c == ']') {
            const bool brace = c == '}';
            if (lv.levels == 1 || !lv.matches(brace)) return p;
            lv.close(r, brace);
            ++p;
            continue;
        }
        if (lv.levels == 1 && set.mayStart(static_cast<unsigned char>(p[1]))) return p;
        // The string, through its closing quote, escapes in pairs.
        const char* q = p + 1;
        for (;;) {
            q = end != nullptr ? stringStops.inBytes(q, end) : stringStops.inText(q);
            if (q == end || *q == '\0') return p;
            if (*q == '"') break;
            if (!plainAfter(q, end) || !plainAfter(q + 1, end)) return p;
            q += 2;
        }
        if (!plainAfter(q, end)) return p;
        p = q + 1;
    }
}

// PERF NOTE: the rounds of seekAnyMember's loop over the bytes the source
// holds, without a call per round. It hands back, before any round it
// cannot finish in place, exactly the state the rounds done would have
// left; the round is then done by the source's steps, which report faults.
Seek seekInPlace(JsonReader& r, const NameSet& set, bool object, SeekLevels& lv, unsigned long long& index) {
    ByteWalker w(*r.source);
    if (!w.valid()) return Seek::GO_ON;
    const lex::detail::ByteSearch<5> structure(STRUCTURE_SET);
    const lex::detail::ByteSearch<2> stringStops("\"\\");
    MemberBlocks blocks;
    blocks.firstBytes = set.firstBytes;
    Seek result = Seek::GO_ON;
    for (;;) {
        // Whole blocks first, then the plain rounds, then one round that
        // compares (or that only the walker can do).
        blocks.levels = lv.levels;
        blocks.kinds = lv.kinds;
        if (passMemberBlocks(w, blocks)) {
            lv.levels = blocks.levels;
            lv.kinds = blocks.kinds;
            r.objectDepth += static_cast<unsigned long long>(blocks.objects);
            r.arrayDepth += static_cast<unsigned long long>(blocks.arrays);
            blocks.objects = 0;
            blocks.arrays = 0;
        }
        const int current = w.ch();
        if (current > 0 && current < 0x80) {
            // An ASCII character is the byte before the walker's next one.
            const char* from = w.next() - 1;
            bool limited = false;
            const char* to =
                passPlain(from, w.end(), set, lv, r, structure, stringStops, blocks.retryFrom, limited);
            if (to != from) w.foundAt(to, true);
            if (limited && to != from) continue;
        }
        const ByteWalker round = w;
        if (!w.scanTo(structure)) break;
        const int c = w.ch();
        bool done = false;
        if (c == '{' || c == '[') {
            done = w.advance();
            if (done) lv.open(r, c == '{');
        } else if (c == '}' || c == ']') {
            const bool brace = c == '}';
            if (lv.levels == 1) {
                done = brace == object && w.advance() && w.passWhiteSpace();
                if (done) result = Seek::END;
            } else if (lv.matches(brace)) {
                done = w.advance();
                if (done) lv.close(r, brace);
            }
        } else if (w.advance()) {
            if (lv.levels > 1) {
                done = w.passString();
            } else {
                // A string of the object: a name, or a value. Equal to a
                // wanted name, it is that name where a ":" follows.
                NameRange range(set.names, set.count);
                const InPlaceName name = rangeInPlace(w, set, range);
                if (name == InPlaceName::PASSED) {
                    done = true;
                } else if (name == InPlaceName::MATCHED && w.advance() && w.passWhiteSpace()) {
                    if (w.ch() != ':') {
                        done = true;  // a string value
                    } else if (w.advance() && w.passWhiteSpace()) {
                        done = true;
                        result = Seek::HIT;
                        index = static_cast<unsigned long long>(range.exact());
                    }
                }
            }
        }
        if (!done) {
            w = round;
            break;
        }
        if (result != Seek::GO_ON) break;
    }
    w.commit();
    if (result == Seek::HIT) r.nodeType = JSON_NODE_FIELD;
    if (result == Seek::END) closedContainer(r, object);
    return result;
}

// A character of a name that cannot be read: the input ended or the source
// failed, a raw NUL, a malformed escape, a raw line break.
bool unreadableName(JsonReader& r, int cp) {
    const lex::LexSource& s = *r.source;
    if (s.state <= lex::LEX_STATE_EOF) return unterminatedString(r);
    if (scanStoppedOnNul(s)) return nulByte(r);
    if (cp == JSON_ESCAPE_INVALID) return fail(r, JSON_ERROR_INVALID_ESCAPE, JSON_ERROR_INVALID_ESCAPE_MSG);
    if (cp == JSON_ESCAPE_LONE_SURROGATE)
        return fail(r, JSON_ERROR_LONE_SURROGATE, JSON_ERROR_LONE_SURROGATE_MSG);
    return fail(r, JSON_ERROR_INVALID_VALUE, JSON_ERROR_INVALID_VALUE_MSG);
}

// A string of the object by the source's steps, from its first character.
// One whose first byte a wanted name has is decoded as read() decodes it
// for as long as it matches; the rest, and every other string, is passed
// raw through its closing quote (as the passes over the bytes held pass
// them). `hit` is the index of the name it equals when a ":" follows (then
// consumed with the whitespace around it), else -1.
bool nameByRounds(JsonReader& r, const NameSet& set, long long& hit) {
    lex::LexSource& s = *r.source;
    hit = -1;
    NameRange range(set.names, set.count);
    bool atQuote = false;
    if (s.state != lex::LEX_STATE_OK || set.mayStart(leadByte(s.ch))) {
        for (;;) {
            const int c = s.ch;
            if (s.state == lex::LEX_STATE_OK && c == '"') {
                atQuote = true;
                break;
            }
            if (s.state == lex::LEX_STATE_OK && !endsString(c) && c != '\\') {
                // As compareName: a plain character that differs stays current.
                if (!range.takeCodePoint(c)) break;
                s.advanceImpl();
                continue;
            }
            int cp = 1;
            if (!JsonUtility::undecorate(s, cp, false)) return unreadableName(r, cp);
            if (!range.takeCodePoint(cp)) break;
        }
    }
    if (!atQuote || range.exact() < 0) return JsonUtility::skipStringPart(s, true) || unterminatedString(r);
    if (advanceFailedWithError(s) || !skipWhiteSpace(s)) {
        r.error(s);
        return false;
    }
    if (!s.hasCurrent() || s.ch != ':') return true;  // a string value
    if (!consumeAndSkipWhiteSpace(r)) return false;
    if (s.state == lex::LEX_STATE_EOF)
        return fail(r, JSON_ERROR_FIELD_NO_VALUE, JSON_ERROR_FIELD_NO_VALUE_MSG);
    hit = range.exact();
    return true;
}

// The input ended (or the source failed) inside the container.
bool cutContainer(JsonReader& r, bool object) {
    const lex::LexSource& s = *r.source;
    if (scanStoppedOnNul(s)) return nulByte(r);
    if (s.state < lex::LEX_STATE_EOF) {
        r.error(s);
        return false;
    }
    return unterminatedContainer(r, object);
}

// seekAnyMember inside the innermost container, an object or (with no
// names) an array.
bool seekIn(JsonReader& r, const NameSet& set, bool object, unsigned long long& index) {
    lex::LexSource& s = *r.source;
    s.emptyCapture();  // a hit leaves it empty, as skipToField does
    SeekLevels lv;
    for (;;) {
        const Seek inPlace = seekInPlace(r, set, object, lv, index);
        if (inPlace == Seek::HIT) return true;
        if (inPlace == Seek::END) return false;
        if (!s.skipToAny(STRUCTURE_SET)) return cutContainer(r, object);
        const int c = s.ch;
        if (c == '{' || c == '[') {
            if (!consumeOpening(r, c == '{')) return false;
            lv.open(r, c == '{');
            continue;
        }
        if (c == '}' || c == ']') {
            const bool brace = c == '}';
            if (lv.levels == 1 ? brace != object : !lv.matches(brace))
                return fail(r, JSON_ERROR_MISMATCHED_BRACKET, JSON_ERROR_MISMATCHED_BRACKET_MSG);
            if (lv.levels == 1) {
                // End of input right after it closes the root: no failure.
                if (!consumeAndSkipWhiteSpace(r)) return false;
                closedContainer(r, object);
                return false;
            }
            lv.close(r, brace);
            if (!s.advanceImpl()) return cutContainer(r, object);
            continue;
        }
        if (!s.advanceImpl()) return unterminatedString(r);
        if (lv.levels > 1) {
            if (!JsonUtility::skipStringPart(s, true)) return unterminatedString(r);
            continue;
        }
        long long hit = -1;
        if (!nameByRounds(r, set, hit)) return false;
        if (hit >= 0) {
            index = static_cast<unsigned long long>(hit);
            r.nodeType = JSON_NODE_FIELD;
            return true;
        }
    }
}

}  // namespace

bool seekAnyMember(JsonReader& r, const NameSet& set, unsigned long long& index) {
    return seekIn(r, set, true, index);
}

bool passRestOf(JsonReader& r, bool object) {
    // No names, and no first byte that could start one: nothing stops the
    // pass but the container's end.
    static const char* const none[1] = {nullptr};
    const NameSet nothing{none, 0, {0, 0, 0, 0}};
    unsigned long long index = 0;
    return !seekIn(r, nothing, object, index) && !(r.nodeType == JSON_NODE_ERROR || r.lastError != 0);
}

}  // namespace detail
}  // namespace json
