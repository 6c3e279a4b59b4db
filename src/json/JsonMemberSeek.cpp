// The seek for any of several names among an object's own members. Names
// are narrowed to a range of the sorted set while they stream past; values
// and everything below the object are crossed by raw scan.
#include <cstdint>

#include "detail/ByteRuns.h"
#include "detail/ByteWalker.h"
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

// A name of the object compared in place from its first character, for as
// long as it stays plain: MATCHED on its closing quote, PASSED after it
// (it differs: the rest is crossed raw from the character that differed,
// as compareName leaves it), REFUSED where only the source's own steps can
// go on (an escape, an unreadable character, the end of the bytes held).
InPlaceName rangeInPlace(ByteWalker& w, NameRange& range) {
    for (;;) {
        const int c = w.ch();
        if (c == '"') {
            if (range.exact() >= 0) return InPlaceName::MATCHED;
            break;
        }
        if (c == '\\' || c == 0 || c == '\n' || c == '\r') return InPlaceName::REFUSED;
        if (!range.takeCodePoint(c)) break;
        if (!w.advance()) return InPlaceName::REFUSED;
    }
    return w.passString() ? InPlaceName::PASSED : InPlaceName::REFUSED;
}

// PERF NOTE: the rounds of seekAnyMember's loop over the bytes the source
// holds, without a call per round. It hands back, before any round it
// cannot finish in place, exactly the state the rounds done would have
// left; the round is then done by the source's steps, which report faults.
Seek seekInPlace(
    JsonReader& r,
    const char* const* names,
    unsigned long long count,
    SeekLevels& lv,
    unsigned long long& index) {
    ByteWalker w(*r.source);
    if (!w.valid()) return Seek::GO_ON;
    const lex::detail::ByteSearch<5> structure(STRUCTURE_SET);
    Seek result = Seek::GO_ON;
    for (;;) {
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
                done = brace && w.advance() && w.passWhiteSpace();
                if (done) result = Seek::END;
            } else if (lv.matches(brace)) {
                done = w.advance();
                if (done) lv.close(r, brace);
            }
        } else if (w.advance()) {
            if (lv.levels > 1) {
                done = w.passString();
            } else {
                // A name of the object: its ":" follows, then its value,
                // whose string (were it equal to a name) is passed here.
                NameRange range(names, count);
                const InPlaceName name = rangeInPlace(w, range);
                if (name == InPlaceName::REFUSED || (name == InPlaceName::MATCHED && !w.advance()) ||
                    !w.passWhiteSpace()) {
                    // to the rounds
                } else if (w.ch() != ':') {
                    done = true;  // a string value
                } else if (w.advance() && w.passWhiteSpace()) {
                    if (name == InPlaceName::MATCHED) {
                        done = true;
                        result = Seek::HIT;
                        index = static_cast<unsigned long long>(range.exact());
                    } else {
                        done = w.ch() != '"' || (w.advance() && w.passString());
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
    if (result == Seek::END) {
        --r.objectDepth;
        r.nodeType = JSON_NODE_END_OBJECT;
    }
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

// A string of the object by the source's steps, from its first character:
// decoded as read() decodes it, then its closing quote and whitespace, and
// when a ":" follows (a name) the ":" and whitespace. `hit` is the index of
// the name it equals, -1 for another name, -2 for a string value.
bool nameByRounds(JsonReader& r, const char* const* names, unsigned long long count, long long& hit) {
    lex::LexSource& s = *r.source;
    NameRange range(names, count);
    bool atQuote = false;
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
    if (!atQuote && !JsonUtility::skipStringPart(s, false)) return unterminatedString(r);
    if (advanceFailedWithError(s)) {
        r.error(s);
        return false;
    }
    if (!skipWhiteSpace(s)) {
        r.error(s);
        return false;
    }
    hit = -2;
    if (!s.hasCurrent() || s.ch != ':') return true;
    if (!consumeAndSkipWhiteSpace(r)) return false;
    hit = atQuote ? range.exact() : -1;
    if (hit >= 0 && s.state == lex::LEX_STATE_EOF)
        return fail(r, JSON_ERROR_FIELD_NO_VALUE, JSON_ERROR_FIELD_NO_VALUE_MSG);
    return true;
}

// The input ended (or the source failed) inside the object.
bool cutObject(JsonReader& r) {
    const lex::LexSource& s = *r.source;
    if (scanStoppedOnNul(s)) return nulByte(r);
    if (s.state < lex::LEX_STATE_EOF) {
        r.error(s);
        return false;
    }
    return unterminatedContainer(r, true);
}

}  // namespace

bool seekAnyMember(
    JsonReader& r, const char* const* names, unsigned long long count, unsigned long long& index) {
    lex::LexSource& s = *r.source;
    s.emptyCapture();  // a hit leaves it empty, as skipToField does
    SeekLevels lv;
    for (;;) {
        const Seek inPlace = seekInPlace(r, names, count, lv, index);
        if (inPlace == Seek::HIT) return true;
        if (inPlace == Seek::END) return false;
        if (!s.skipToAny(STRUCTURE_SET)) return cutObject(r);
        const int c = s.ch;
        if (c == '{' || c == '[') {
            if (!consumeOpening(r, c == '{')) return false;
            lv.open(r, c == '{');
            continue;
        }
        if (c == '}' || c == ']') {
            const bool brace = c == '}';
            if (lv.levels == 1 ? !brace : !lv.matches(brace))
                return fail(r, JSON_ERROR_MISMATCHED_BRACKET, JSON_ERROR_MISMATCHED_BRACKET_MSG);
            if (lv.levels == 1) {
                // End of input right after it closes the root: no failure.
                if (!consumeAndSkipWhiteSpace(r)) return false;
                --r.objectDepth;
                r.nodeType = JSON_NODE_END_OBJECT;
                return false;
            }
            lv.close(r, brace);
            if (!s.advanceImpl()) return cutObject(r);
            continue;
        }
        if (!s.advanceImpl()) return unterminatedString(r);
        if (lv.levels > 1) {
            if (!JsonUtility::skipStringPart(s, true)) return unterminatedString(r);
            continue;
        }
        long long hit = -1;
        if (!nameByRounds(r, names, count, hit)) return false;
        if (hit >= 0) {
            index = static_cast<unsigned long long>(hit);
            r.nodeType = JSON_NODE_FIELD;
            return true;
        }
        if (hit == -1 && s.hasCurrent() && s.ch == '"') {
            if (!s.advanceImpl() || !JsonUtility::skipStringPart(s, true)) return unterminatedString(r);
        }
    }
}

}  // namespace detail
}  // namespace json
