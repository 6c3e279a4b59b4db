// One whole step of read() over the bytes a source holds in memory: the
// separator or closing bracket after the current node, and the node after
// it, lexed in place with the source's state in locals and written back
// once. It takes only what it can finish exactly as the character-at-a-time
// path would (the same nodes, text, numbers and source state); anything
// else (the end of the bytes held, a character from 0x80 on outside a plain
// string run, an escape, a value longer than the buffer, every error) is
// left untouched to that path.
#pragma once

#include <type_traits>

#include "ByteRuns.h"
#include "CodePointBytes.h"
#include "HexDigit.h"
#include "InPlaceToken.h"
#include "LiteralInPlace.h"
#include "NumberDigits.h"
#include "NumberValue.h"
#include "ReaderSteps.h"
#include "StepInline.h"
#include "StrictGrammar.h"
#include "json/JsonReader.h"
#include "lex/detail/Utf8Lead.h"

namespace json {
namespace detail {

// How a step over the bytes ended.
enum class InPlaceStep {
    REFUSED,       // nothing changed: the general path takes the whole step
    DONE,          // the node is read; read() returns true
    AT_VALUE,      // the separator is passed and a value starts at the current
                   // character: the general path reads it (readAnyOpen)
    SCALAR,        // a number or literal is lexed whole, the source on the
                   // character after it: the general path finishes the node
    FAILED,        // reading stopped on a failure of the source; read() returns false
    NUMBER_CHUNK,  // the first chunk of a number too long for the buffer is
                   // due at the current character, the separator before it
                   // passed: takeNumberChunk's to read
};

// The source's reading state, stepped over its bytes: `Bounded` where they
// end at a pointer (a mapping, a block), else at a NUL (a text).
template <bool Bounded>
class StepBytes {
public:
    // On a character the source stands on: an ASCII one, or with
    // `anyCharacter` any (a string's character the buffer refused).
    // `cursor` and `end` are what inputBytes() has just given.
    bool open(lex::LexSource& s, const char** cursor, const char* end, bool anyCharacter = false) {
        if (!(s.state == lex::LEX_STATE_OK || (anyCharacter && s.state == lex::LEX_STATE_OUT_OF_MEMORY)) ||
            (s.ch >= 0x80 && !anyCharacter))
            return false;
        source_ = &s;
        cursor_ = cursor;
        end_ = end;
        next_ = *cursor;
        ch_ = s.ch;
        origin_ = s.position - reinterpret_cast<std::uintptr_t>(next_);
        return true;
    }

    int ch() const { return ch_; }
    unsigned long long position() const { return origin_ + reinterpret_cast<std::uintptr_t>(next_); }
    const char* next() const { return next_; }
    const char* end() const { return end_; }

    bool held(const char* p) const {
        if (Bounded) return p != end_;
        return *p != '\0';
    }

    // advanceImpl() onto an ASCII byte the source holds; false otherwise.
    bool advance() {
        if (!held(next_)) return false;
        const auto b = static_cast<unsigned char>(*next_);
        if (b >= 0x80) return false;
        ch_ = b;
        ++next_;
        return true;
    }

    // passWhiteSpace(), as far as the bytes held and ASCII go. PERF NOTE:
    // no whitespace is above the space, and most characters are.
    PULLJSON_STEP_INLINE bool passWhiteSpace() {
        while (ch_ <= ' ' && WhiteSpaceBytes::in(static_cast<unsigned char>(ch_))) {
            if (held(next_) && WhiteSpaceBytes::in(static_cast<unsigned char>(*next_))) {
                const std::size_t n = runLength<WhiteSpaceBytes>(next_, end_, ~std::size_t{0} >> 1);
                next_ += n;
            }
            if (!advance()) return false;
        }
        return true;
    }

    // Moves past `n` bytes after the current character and onto the one
    // after them, which the caller has found to be ASCII and held.
    void jump(std::size_t n) {
        ch_ = static_cast<unsigned char>(next_[n]);
        next_ += n + 1;
    }

    // Stands on the character of `length` bytes at `at` (code point `cp`),
    // taken from the bytes after the current character.
    void standOn(const char* at, int cp, int length) {
        next_ = at + length;
        ch_ = cp;
    }

    void commit() const {
        *cursor_ = next_;
        source_->ch = ch_;
        source_->position = position();
    }

    // The committed state as a token's bytes, for the in-place lexers.
    InPlaceToken token(char* bytes, unsigned long long* length) const {
        return InPlaceToken{cursor_, Bounded ? end_ : nullptr, bytes, length};
    }

private:
    lex::LexSource* source_ = nullptr;
    const char** cursor_ = nullptr;
    const char* end_ = nullptr;
    const char* next_ = nullptr;
    int ch_ = 0;
    // The position less the address of the next byte, which move together.
    unsigned long long origin_ = 0;
};

// Whether the `n` bytes from `p` are all held. A text that ends at its NUL
// needs no search for it: every caller checks its bytes in order and stops
// at the first that does not fit, which a NUL never does.
template <class Walker>
inline bool heldRun(const Walker& w, const char* p, int n) {
    return w.end() == nullptr || w.end() - p >= n;
}

// How a run of string characters taken in place ended.
enum class StringRun {
    REFUSED,  // the general path must take it (see takeStringRun)
    CLOSED,   // at the closing quote
    FULL,     // at a character the buffer has no room for
};

// The escape whose backslash is just before `p`: its code point, and `p`
// moved past it. False for what the general path must judge: a malformed
// or unpaired escape, or one cut by the end of the bytes held.
template <class Walker>
PULLJSON_STEP_INLINE bool takeEscape(const Walker& w, const char*& p, int& cp) {
    if (!heldRun(w, p, 1)) return false;
    switch (*p) {
        case '"':
        case '/':
        case '\\': cp = static_cast<unsigned char>(*p); break;
        case 'b': cp = 8; break;
        case 'f': cp = 12; break;
        case 'n': cp = 10; break;
        case 'r': cp = 13; break;
        case 't': cp = 9; break;
        case 'u': {
            if (!heldRun(w, p, 5)) return false;
            cp = hexQuad(p + 1);
            if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (!heldRun(w, p, 11) || p[5] != '\\' || p[6] != 'u') return false;
                const int low = hexQuad(p + 7);
                if (low < 0xDC00 || low > 0xDFFF) return false;
                cp = cp * 1024 + low - 0x35FDC00;
                p += 6;
            }
            if (cp == 0) cp = 0x3F;  // as the character-at-a-time decoder has it
            p += 4;
            break;
        }
        default: return false;
    }
    ++p;
    return true;
}

// The multi-byte character whose lead byte is at `p`, checked as the
// source decodes it: its code point and length, or false.
template <class Walker>
PULLJSON_STEP_INLINE bool takeSequence(const Walker& w, const char* p, int& cp, int& length) {
    const auto lead = static_cast<unsigned char>(*p);
    int low;
    int high;
    if (!lex::detail::wellFormedLead(lead, low, high)) return false;
    int continuations;
    cp = lex::detail::leadBits(lead, continuations);
    if (!heldRun(w, p, continuations + 1)) return false;
    for (int i = 1; i <= continuations; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < low || c > high) return false;
        low = 0x80;
        high = 0xBF;
        cp |= (c & 0x3F) << ((continuations - i) * 6);
    }
    length = continuations + 1;
    return true;
}

// takeSequence for the commonest characters, two and three bytes, spelt
// out; the rest through takeSequence. Its length, or 0 where takeSequence
// would refuse it. The bytes are looked at in order, so that in a text
// that ends at its NUL none past the NUL is read.
template <class Walker>
PULLJSON_STEP_INLINE int sequenceAt(const Walker& w, const char* p, int& cp) {
    const auto b0 = static_cast<unsigned char>(p[0]);
    if (b0 >= 0xC2 && b0 < 0xF0 && heldRun(w, p, b0 < 0xE0 ? 2 : 3)) {
        const auto b1 = static_cast<unsigned char>(p[1]);
        if ((b1 & 0xC0) != 0x80) return 0;
        if (b0 < 0xE0) {
            cp = ((b0 & 0x1F) << 6) | (b1 & 0x3F);
            return 2;
        }
        const auto b2 = static_cast<unsigned char>(p[2]);
        if ((b2 & 0xC0) != 0x80) return 0;
        cp = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
        // Overlong forms (after E0) and surrogates (after ED).
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        return 3;
    }
    int length = 0;
    return takeSequence(w, p, cp, length) ? length : 0;
}

// String characters from `p` into the capture buffer after its first `out`
// bytes, as undecorate captures them one at a time while more than three
// of `capacity` bytes are free: plain runs copied, escapes decoded,
// multi-byte characters checked as the source decodes them and copied as
// they are. Stops at the closing quote or at the first character that has
// no room (`p` then on it, `cp` and `length` its code point and bytes);
// with `bounded` (a chunk after the first) a full buffer stops it before
// any character, the closing quote included. Refuses a malformed or
// unpaired escape, ill-formed UTF-8, a line end or NUL, and the end of the
// bytes held. Only the buffer's bytes are written.
template <class Walker, class Bytes = PlainStringBytes>
PULLJSON_STEP_INLINE StringRun takeStringRun(
    const Walker& w,
    const char*& p,
    char* bytes,
    unsigned long long capacity,
    bool bounded,
    std::size_t& out,
    int& cp,
    int& length) {
    // PERF NOTE: after an escape or a character of several bytes, no run
    // search where the run is empty (another one right after it).
    bool first = true;
    for (;;) {
        const unsigned long long room = capacity - out;
        if (room > 3 && (first || (w.held(p) && Bytes::in(static_cast<unsigned char>(*p))))) {
            const std::size_t n =
                copyRunOf<Bytes>(bytes + out, p, w.end(), static_cast<std::size_t>(room - 3), bounded);
            out += n;
            p += n;
        }
        first = false;
        if (!w.held(p)) return StringRun::REFUSED;
        const auto b = static_cast<unsigned char>(*p);
        const bool full = capacity - out <= 3;
        if (full && bounded) {
            if (b < 0x80) {
                cp = b;
                length = 1;
                return StringRun::FULL;
            }
            return takeSequence(w, p, cp, length) ? StringRun::FULL : StringRun::REFUSED;
        }
        if (b == '"') return StringRun::CLOSED;
        if (b == '\\') {
            cp = '\\';
            length = 1;
            if (full) return StringRun::FULL;
            const char* q = p + 1;
            int escaped;
            if (!takeEscape(w, q, escaped)) return StringRun::REFUSED;
            out += putCodePoint(bytes + out, static_cast<unsigned>(escaped));
            p = q;
            continue;
        }
        if (b < 0x80) {
            // A byte the run stopped at that it never takes (a line end, a
            // NUL, a control character where those are faults) is the
            // general path's, full buffer or not.
            if (!full || endsString(b) || (b < 0x20 && !Bytes::in(b))) return StringRun::REFUSED;
            cp = b;
            length = 1;
            return StringRun::FULL;
        }
        // PERF NOTE: characters of several bytes one after another are
        // checked and copied without going back to the run search.
        for (;;) {
            length = sequenceAt(w, p, cp);
            if (length == 0) return StringRun::REFUSED;
            if (capacity - out <= 3) return StringRun::FULL;
            // Four bytes are free: the whole sequence fits.
            for (int i = 0; i < length; ++i)
                bytes[out + static_cast<std::size_t>(i)] = p[i];
            out += static_cast<std::size_t>(length);
            p += length;
            if (!w.held(p) || static_cast<unsigned char>(*p) < 0x80) break;
        }
    }
}

// A number (`number`) or literal starting at the current character `c`,
// lexed whole in place into the emptied capture buffer as readAnyOpen's
// lexers would, with the provisional value type it gives; with `delimited`
// only where whitespace, a comma or a closing bracket follows. False, with
// nothing else changed, where those lexers must take it.
// The walker `w` has just been committed.
template <class Walker>
inline bool lexScalarInPlace(const Walker& w, JsonReader& r, int c, bool number, bool delimited) {
    lex::LexSource& s = *r.source;
    JsonLexState& st = r.lexState;
    st.step = 0;
    char* bytes;
    unsigned long long* length;
    if (!s.captureInPlace(bytes, length)) {
        s.emptyCapture();
        return false;
    }
    // emptyCapture(), the source standing on a character.
    bytes[0] = '\0';
    *length = 0;
    const InPlaceToken token = w.token(bytes, length);
    if (number) {
        if (!lexNumberInPlace(s, st, token, delimited)) return false;
        r.valueType = JSON_TYPE_INTEGER;
        return true;
    }
    st.status = 0;
    if (!lexLiteralInPlace(s, st, token, delimited)) return false;
    r.valueType = c == 'n' ? JSON_TYPE_NULL : JSON_TYPE_BOOLEAN;
    return true;
}

// How a number's characters taken in place ended.
enum class NumberRun {
    REFUSED,  // lexNumber must take them (see takeNumberRun)
    FULL,     // at a character of the number the buffer has no room for
    ENDED,    // at the character that ends the number
};

// lexNumber's steps over a number's characters, the current one and the
// bytes after it, on its state `st`: at most `room` of them, as the capture
// buffer takes them; `taken` counts those taken. REFUSED where lexNumber
// must judge a character itself: one it rejects, one from 0x80 on, the end
// of the bytes held.
template <class Walker>
PULLJSON_STEP_INLINE NumberRun
takeNumberRun(const Walker& w, unsigned long long room, JsonLexState& st, std::size_t& taken) {
    const char* const rest = w.next();
    for (taken = 0;; ++taken) {
        int c = w.ch();
        if (taken != 0) {
            const char* const q = rest + taken - 1;
            if (!w.held(q)) return NumberRun::REFUSED;
            c = static_cast<unsigned char>(*q);
        }
        if (c >= 0x80) return NumberRun::REFUSED;
        unsigned next = 0;
        const NumberMove move = numberMove(st, c, next);
        if (move == NumberMove::REJECT) return NumberRun::REFUSED;
        if (move == NumberMove::END) return NumberRun::ENDED;
        if (taken == room) return NumberRun::FULL;
        st.step = next & 0x0F;
        takeNumberCharacter(st, c, next);
    }
}

// A chunk of a number, its `taken` characters from the current one, as
// lexNumber leaves it in the capture buffer with its state `st`: the source
// on the character after them (refused by a full buffer, or the one that
// ends the number, and past the whitespace after that), as `after` stands.
template <class Walker>
inline void putNumberChunk(
    const Walker& w,
    const Walker& after,
    JsonReader& r,
    const JsonLexState& st,
    char* bytes,
    unsigned long long* length,
    std::size_t taken,
    bool full) {
    bytes[0] = static_cast<char>(w.ch());
    copyRun(bytes + 1, w.next(), taken - 1);
    bytes[taken] = '\0';
    *length = taken;
    after.commit();
    r.source->state = full ? lex::LEX_STATE_OUT_OF_MEMORY : lex::LEX_STATE_OK;
    r.lastError = 0;
    r.lexState = st;
}

// The walker moved onto the character a number run stopped at, the
// `taken`-th after the current one.
template <class Walker>
inline Walker stoppedAt(const Walker& w, std::size_t taken) {
    Walker after = w;
    const char* const at = w.next() + taken - 1;
    after.standOn(at, static_cast<unsigned char>(*at), 1);
    return after;
}

// A chunk of a number from the bytes the source holds: the first, from the
// number's first character (current), of a number too long for the
// capture buffer (the node JSON_NODE_VALUE_PART, as readAnyOpen's lexer
// leaves it), or, with a number's chunk current (readValuePart), the next,
// where it fills the buffer or the number ends in it and a comma or
// closing bracket follows (the value's end node, the value converted).
template <bool Bounded>
PULLJSON_STEP_INLINE InPlaceStep numberChunkInPlace(JsonReader& r, const char** cursor, const char* end) {
    const bool first = r.nodeType != JSON_NODE_VALUE_PART;
    lex::LexSource& s = *r.source;
    StepBytes<Bounded> w;
    char* bytes;
    unsigned long long* length;
    if ((!first && r.valueType != JSON_TYPE_INTEGER && r.valueType != JSON_TYPE_REAL) ||
        !w.open(s, cursor, end, !first) || !s.captureInPlace(bytes, length))
        return InPlaceStep::REFUSED;
    const unsigned long long capacity = s.captureRoom() + *length;
    JsonLexState st = first ? JsonLexState{} : r.lexState;
    std::size_t taken = 0;
    // capture() takes a character only while four bytes are free.
    const NumberRun run = capacity < 4 ? NumberRun::REFUSED : takeNumberRun(w, capacity - 3, st, taken);
    if (run == NumberRun::REFUSED || taken == 0 || (first && run != NumberRun::FULL))
        return InPlaceStep::REFUSED;
    auto after = stoppedAt(w, taken);
    const bool full = run == NumberRun::FULL;
    if (!full && (!after.passWhiteSpace() || !endsValue(static_cast<unsigned>(after.ch()))))
        return InPlaceStep::REFUSED;
    putNumberChunk(w, after, r, st, bytes, length, taken, full);
    r.laterChunk = !first;
    if (first) {
        r.valueType = JSON_TYPE_INTEGER;  // provisional, as for any number
        r.nodeType = JSON_NODE_VALUE_PART;
        return InPlaceStep::DONE;
    }
    if (full) return InPlaceStep::DONE;
    r.nodeType = JSON_NODE_END_VALUE_PART;
    r.valueType = completeNumberValue(r.lexState, nullptr) ? JSON_TYPE_REAL : JSON_TYPE_INTEGER;
    return InPlaceStep::DONE;
}

// A number from its first character (current) to the byte after it, as
// readAnyOpen's lexer reads it into the emptied capture buffer, the source
// then on that byte: DONE where a comma or closing bracket follows (the
// node is the number's value), SCALAR where another character does (the
// general path finishes the node). REFUSED, with only the buffer's bytes
// written, for everything lexNumber must take a character at a time.
// PERF NOTE: the source's state goes from the walker's locals to the
// source once, and the decimal from the scan to the value without a trip
// through the lexer's state.
template <bool Bounded, class Walker>
PULLJSON_STEP_INLINE InPlaceStep takeNumberNode(const Walker& w, JsonReader& r) {
    using Bytes = typename std::conditional<Bounded, BoundedBytes, TerminatedBytes>::type;
    lex::LexSource& s = *r.source;
    char* bytes;
    unsigned long long* length;
    if (!s.captureInPlace(bytes, length)) return InPlaceStep::REFUSED;
    const unsigned long long capacity = s.captureRoom() + *length;
    const char* const first = w.next();
    ScannedNumber n;
    const char* const p = scanNumber<Bytes>(static_cast<unsigned>(w.ch()), first, w.end(), n);
    if (p == nullptr) return InPlaceStep::REFUSED;
    const unsigned c = Bytes::at(p, w.end());
    const auto tail = static_cast<std::size_t>(p - first);
    if (c == 0 || c >= 0x80) return InPlaceStep::REFUSED;
    // capture() takes a character only while four bytes are free.
    if (tail + 4 > capacity) return InPlaceStep::NUMBER_CHUNK;
    bytes[0] = static_cast<char>(w.ch());
    // The buffer has room for the block after its first byte.
    if (tail <= 16 && capacity >= 17 && blockHeld(first, w.end())) {
        copyShortRun(bytes + 1, first, tail);
    } else {
        copyRun(bytes + 1, first, tail);
    }
    bytes[tail + 1] = '\0';
    *length = tail + 1;
    Walker after = w;
    after.standOn(p, static_cast<int>(c), 1);
    after.commit();
    r.lastError = 0;
    JsonLexState& st = r.lexState;
    n.writeTo(st);
    if (!endsValue(c)) {
        r.valueType = JSON_TYPE_INTEGER;
        return InPlaceStep::SCALAR;
    }
    // PERF NOTE: the value from the scan's registers, as
    // completeNumberValue takes it from the lexer's state.
    const InPlaceDecimal& d = n.decimal;
    if (takePlainInteger(st, n.notation, d.scale, d.significand, n.negative)) {
        r.valueType = JSON_TYPE_INTEGER;
    } else {
        const long long power = decimalPower(d.scale, n.exponent, n.notation);
        r.valueType = completeDecimal(st, d.significand, power, n.negative, d.truncated != 0, &s)
                          ? JSON_TYPE_REAL
                          : JSON_TYPE_INTEGER;
    }
    r.nodeType = JSON_NODE_VALUE;
    return InPlaceStep::DONE;
}

// A literal from its first letter `c` (current), as readAnyOpen's lexer
// reads it into the emptied capture buffer, the source then on the byte
// after it: DONE where a comma or closing bracket follows, SCALAR where
// another character does (the general path finishes the node). REFUSED,
// with nothing written, for everything lexLiteral must take a letter at a
// time.
template <class Walker>
PULLJSON_STEP_INLINE InPlaceStep takeLiteralNode(const Walker& w, JsonReader& r, int c) {
    LiteralForm f;
    if (!literalForm(c, f)) return InPlaceStep::REFUSED;
    const char* const p = w.next();
    const unsigned after = literalEnd(p, w.end(), f);
    lex::LexSource& s = *r.source;
    char* bytes;
    unsigned long long* length;
    if (after == 0 || !s.captureInPlace(bytes, length) || f.n + 4 > s.captureRoom() + *length)
        return InPlaceStep::REFUSED;
    bytes[0] = static_cast<char>(c);
    // Four bytes are in every literal's letters with their NUL, and room
    // for them is there.
    std::memcpy(bytes + 1, f.rest, 4);
    bytes[f.n + 1] = '\0';
    *length = f.n + 1;
    Walker at = w;
    at.standOn(p + f.n, after, 1);
    at.commit();
    r.lastError = 0;
    endLiteral(r.lexState, f);
    r.valueType = c == 'n' ? JSON_TYPE_NULL : JSON_TYPE_BOOLEAN;
    if (!endsValue(after)) return InPlaceStep::SCALAR;
    r.nodeType = JSON_NODE_VALUE;
    return InPlaceStep::DONE;
}

// Where a string stands, for takeStringNode: whether a ":" after it makes
// it a name, and whether it must have one. One that must, or may and
// stands in an object, is no value to chunk: the general path refuses a
// name too long for the buffer whole.
struct StringRole {
    bool colonAllowed;
    bool colonRequired;
};

// A string from its opening quote (current), as readAnyOpen reads it into
// the emptied capture buffer: a value or name whole, the whitespace and ":"
// after it passed (the node JSON_NODE_VALUE or JSON_NODE_FIELD), or a
// value's first chunk (JSON_NODE_VALUE_PART, the refused character current
// with LEX_STATE_OUT_OF_MEMORY). REFUSED, with only the buffer's bytes
// written, for everything the general path must judge.
template <class Walker>
PULLJSON_STEP_INLINE InPlaceStep takeStringNode(const Walker& w, JsonReader& r, const StringRole& role) {
    lex::LexSource& s = *r.source;
    char* bytes;
    unsigned long long* length;
    if (!s.captureInPlace(bytes, length)) return InPlaceStep::REFUSED;
    const unsigned long long capacity = s.captureRoom() + *length;
    const char* p = w.next();
    std::size_t taken = 0;
    int cp = 0;
    int bytesOfCp = 0;
    const StringRun run = takeStringRun(w, p, bytes, capacity, false, taken, cp, bytesOfCp);
    if (run == StringRun::REFUSED) return InPlaceStep::REFUSED;
    Walker after = w;
    if (run == StringRun::FULL) {
        if (role.colonRequired || (role.colonAllowed && inObject(r))) return InPlaceStep::REFUSED;
        after.standOn(p, cp, bytesOfCp);
        s.state = lex::LEX_STATE_OUT_OF_MEMORY;
        r.errorPosition = w.position() - 1;  // the opening quote, for a ":" after the last chunk
        r.lexState.status = 0;
        r.nodeType = JSON_NODE_VALUE_PART;
    } else {
        // At the closing quote: the character after it becomes current.
        if (!w.held(p + 1) || static_cast<unsigned char>(p[1]) >= 0x80) return InPlaceStep::REFUSED;
        after.standOn(p + 1, static_cast<unsigned char>(p[1]), 1);
        if (!after.passWhiteSpace()) return InPlaceStep::REFUSED;
        const bool field = after.ch() == ':';
        if (field ? !role.colonAllowed || !after.advance() || !after.passWhiteSpace() : role.colonRequired)
            return InPlaceStep::REFUSED;
        r.nodeType = field ? JSON_NODE_FIELD : JSON_NODE_VALUE;
    }
    bytes[taken] = '\0';
    *length = taken;
    after.commit();
    r.lastError = 0;
    r.valueType = JSON_TYPE_STRING;
    return InPlaceStep::DONE;
}

// An opening bracket (current) and the whitespace after it: the container's
// node, as readAnyOpen gives it. False, changing nothing, where the bytes
// held end first.
template <class Walker>
PULLJSON_STEP_INLINE bool takeOpening(Walker& w, JsonReader& r, bool object) {
    if (!w.advance() || !w.passWhiteSpace()) return false;
    w.commit();
    r.lastError = 0;
    r.valueType = JSON_TYPE_UNDEFINED;
    openedContainer(r, object);
    return true;
}

// A closing bracket (current) and the whitespace after it: the container's
// end node, as the general path gives it; REFUSED, changing nothing, where
// the bytes held end first.
template <class Walker>
PULLJSON_STEP_INLINE InPlaceStep takeClosing(Walker& w, JsonReader& r, bool object) {
    if (!w.advance() || !w.passWhiteSpace()) return InPlaceStep::REFUSED;
    w.commit();
    r.lastError = 0;
    closedContainer(r, object);
    return InPlaceStep::DONE;
}

// A chunk's characters into `bytes` (room for `capacity`), as
// readValuePart captures them from the character the buffer refused last
// (current) on: how the run ended (see takeStringRun, bounded), with `p`
// on the closing quote or on the character that has no room.
template <class Bytes, class Walker>
PULLJSON_STEP_INLINE StringRun takeChunkRun(
    const Walker& w,
    char* bytes,
    unsigned long long capacity,
    const char*& p,
    std::size_t& taken,
    int& cp,
    int& length) {
    p = w.next();
    taken = 0;
    const int first = w.ch();
    if (first == '"') {
        // The quote itself is current: the string ends here.
        --p;
        return StringRun::CLOSED;
    }
    if (first == '\\') {
        int escaped;
        if (!takeEscape(w, p, escaped)) return StringRun::REFUSED;
        taken = putCodePoint(bytes, static_cast<unsigned>(escaped));
    } else if (first < 0x80 && !Bytes::in(static_cast<unsigned char>(first))) {
        return StringRun::REFUSED;  // a line end or NUL, or a control character where those are faults
    } else {
        taken = putCodePoint(bytes, static_cast<unsigned>(first));
    }
    return takeStringRun<Walker, Bytes>(w, p, bytes, capacity, true, taken, cp, length);
}

// Where a string value's chunks may end at the closing quote at `p`: the
// walker `after` on the character after it and the whitespace after that,
// where that character is ASCII and held and no ":" follows (a name found
// only there is the general path's to fail).
template <class Walker>
PULLJSON_STEP_INLINE bool passValueEnd(const Walker& w, const char* p, Walker& after) {
    const char* const afterQuote = p + 1;
    if (!w.held(afterQuote) || static_cast<unsigned char>(*afterQuote) >= 0x80) return false;
    after = w;
    after.standOn(afterQuote, static_cast<unsigned char>(*afterQuote), 1);
    return after.passWhiteSpace() && after.ch() != ':';
}

// The last chunk of a string value, its `taken` bytes in the buffer, with
// the source where `after` stands: as readValuePart leaves it (the value's
// end node at once when the chunk is empty).
template <class Walker>
inline void endChunkedString(
    const Walker& after, JsonReader& r, char* bytes, unsigned long long* length, std::size_t taken) {
    bytes[taken] = '\0';
    *length = taken;
    after.commit();
    r.source->state = lex::LEX_STATE_OK;
    r.lastError = 0;
    r.laterChunk = true;
    r.lexState.status = 1;
    if (taken == 0) r.nodeType = JSON_NODE_END_VALUE_PART;
}

// The next chunk of a string value whose chunk is current (readValuePart),
// where it ends at the string's closing quote or fills the buffer.
// With `Strict` a raw control character is the general path's to refuse.
template <bool Bounded, bool Strict = false>
PULLJSON_STEP_INLINE InPlaceStep continueStringInPlace(JsonReader& r, const char** cursor, const char* end) {
    using Bytes = typename std::conditional<Strict, StrictStringBytes, PlainStringBytes>::type;
    lex::LexSource& s = *r.source;
    StepBytes<Bounded> w;
    char* bytes;
    unsigned long long* length;
    if (r.valueType != JSON_TYPE_STRING || r.lexState.status != 0 || !w.open(s, cursor, end, true) ||
        !s.captureInPlace(bytes, length))
        return InPlaceStep::REFUSED;
    // The buffer is emptied for the chunk; the character it refused last
    // is the chunk's first.
    const unsigned long long capacity = s.captureRoom() + *length;
    const char* p;
    std::size_t taken;
    int cp = 0;
    int bytesOfCp = 0;
    const StringRun run = takeChunkRun<Bytes>(w, bytes, capacity, p, taken, cp, bytesOfCp);
    if (run == StringRun::REFUSED) return InPlaceStep::REFUSED;
    auto after = w;
    if (run == StringRun::FULL) {
        // A chunk that fills the buffer leaves its last character current
        // (the source reading on, not refused).
        after.standOn(p, cp, bytesOfCp);
        bytes[taken] = '\0';
        *length = taken;
        after.commit();
        s.state = lex::LEX_STATE_OK;
        r.lastError = 0;
        r.laterChunk = true;
        return InPlaceStep::DONE;
    }
    if (!passValueEnd(w, p, after)) return InPlaceStep::REFUSED;
    endChunkedString(after, r, bytes, length, taken);
    return InPlaceStep::DONE;
}

// The rest of a lenient reader's string value whose chunk is current,
// taken at once into `out` (room for `room` bytes) where it ends inside the
// bytes the source holds, for a caller that joins the chunks: the reader
// is left as reading its chunks up to the value's end node would leave it
// (JSON_NODE_END_VALUE_PART, the buffer empty), `taken` the bytes written.
// False, with only `out` written, where reading the chunks could go
// otherwise (continueStringInPlace refusing a chunk, `room` too small).
template <bool Bounded>
inline bool takeStringRestInPlace(
    JsonReader& r,
    const char** cursor,
    const char* end,
    char* out,
    unsigned long long room,
    std::size_t& taken) {
    lex::LexSource& s = *r.source;
    StepBytes<Bounded> w;
    char* bytes;
    unsigned long long* length;
    // The chunk's first character is written before any room is asked.
    if (room < 4 || r.valueType != JSON_TYPE_STRING || r.lexState.status != 0 ||
        !w.open(s, cursor, end, true) || !s.captureInPlace(bytes, length))
        return false;
    const char* p;
    int cp = 0;
    int bytesOfCp = 0;
    auto after = w;
    if (takeChunkRun<PlainStringBytes>(w, out, room, p, taken, cp, bytesOfCp) != StringRun::CLOSED ||
        !passValueEnd(w, p, after))
        return false;
    // The rest is `out`'s: the buffer holds an empty last chunk.
    endChunkedString(after, r, bytes, length, 0);
    return true;
}

// The step of read() from a node other than the first, a chunk or an
// error, over the source's bytes (REFUSED on those). `fieldAllowed` and
// `nameExpected` are written for AT_VALUE only: what readAnyOpen is to be
// called with.
template <bool Bounded>
PULLJSON_STEP_INLINE InPlaceStep readStepOver(
    JsonReader& r, const char** cursor, const char* end, bool& fieldAllowedOut, bool& nameExpectedOut) {
    lex::LexSource& s = *r.source;
    bool fieldAllowed = false;
    bool nameExpected = false;
    StepBytes<Bounded> w;
    if (!w.open(s, cursor, end)) return InPlaceStep::REFUSED;
    switch (r.nodeType) {
        case JSON_NODE_VALUE:
        case JSON_NODE_END_ARRAY:
        case JSON_NODE_END_OBJECT:
        case JSON_NODE_END_VALUE_PART:
            fieldAllowed = true;
            if (w.ch() == ',') {
                if (!w.advance() || !w.passWhiteSpace()) return InPlaceStep::REFUSED;
                break;
            }
            if (w.ch() == ']' || w.ch() == '}') return takeClosing(w, r, w.ch() == '}');
            break;
        case JSON_NODE_ARRAY:
        case JSON_NODE_OBJECT: {
            const int c = w.ch();
            if (c == ']' || c == '}') {
                // An empty container closes with its own kind of bracket.
                if ((c == '}') != (r.nodeType == JSON_NODE_OBJECT)) return InPlaceStep::REFUSED;
                return takeClosing(w, r, c == '}');
            }
            if (r.nodeType == JSON_NODE_OBJECT) {
                if (c != '"') return InPlaceStep::REFUSED;
                fieldAllowed = true;
                nameExpected = true;
            }
            break;
        }
        case JSON_NODE_FIELD: break;
        default: return InPlaceStep::REFUSED;
    }
    // A value starts here, as readAnyOpen notes: a chunk of it is its first.
    r.laterChunk = false;
    const int c = w.ch();
    if (c == '{' || c == '[') return takeOpening(w, r, c == '{') ? InPlaceStep::DONE : InPlaceStep::REFUSED;
    if (c == '"') {
        return takeStringNode(w, r, StringRole{fieldAllowed, nameExpected});
    }
    const bool number = c == '-' || (c >= '0' && c <= '9');
    if (number) {
        const InPlaceStep step = takeNumberNode<Bounded>(w, r);
        if (step == InPlaceStep::NUMBER_CHUNK) {
            w.commit();
            r.lastError = 0;
            return step;
        }
        if (step != InPlaceStep::REFUSED) return step;
    } else {
        const InPlaceStep step = takeLiteralNode(w, r, c);
        if (step != InPlaceStep::REFUSED) return step;
    }
    // Anything else starts at the current character, the separator passed:
    // a number or literal the step refused is lexNumber's or lexLiteral's.
    w.commit();
    r.lastError = 0;
    fieldAllowedOut = fieldAllowed;
    nameExpectedOut = nameExpected;
    return InPlaceStep::AT_VALUE;
}

// The strict reader's step over the source's bytes, for read(): the same
// nodes, and the same grammar state (strictExpect, the bracket stack),
// as its general steps leave, inside a container only (the root's first
// and last steps are theirs). REFUSED changes nothing; AT_VALUE leaves the
// separator passed and strictExpect on the value due, for strictValue.
template <bool Bounded>
inline InPlaceStep strictStepOver(JsonReader& r, const char** cursor, const char* end) {
    lex::LexSource& s = *r.source;
    if (r.strictExpect == STRICT_VALUE_PART) {
        const InPlaceStep step = continueStringInPlace<Bounded, true>(r, cursor, end);
        if (step == InPlaceStep::DONE && r.nodeType != JSON_NODE_VALUE_PART)
            r.strictExpect = STRICT_SEPARATOR;
        return step;
    }
    if (r.strictLevel == 0) return InPlaceStep::REFUSED;
    StepBytes<Bounded> w;
    if (!w.open(s, cursor, end)) return InPlaceStep::REFUSED;
    unsigned char expect = r.strictExpect;
    int c = w.ch();
    bool closing = false;
    switch (expect) {
        case STRICT_SEPARATOR:
            if (c == ',') {
                if (!w.advance() || !w.passWhiteSpace()) return InPlaceStep::REFUSED;
                expect = strictInObject(r) ? STRICT_NAME : STRICT_ELEMENT;
                c = w.ch();
                break;
            }
            if (c != ']' && c != '}') return InPlaceStep::REFUSED;
            closing = true;
            break;
        case STRICT_FIRST_ELEMENT:
        case STRICT_FIRST_NAME: closing = c == ']' || c == '}'; break;
        case STRICT_ELEMENT:
        case STRICT_MEMBER_VALUE:
        case STRICT_NAME: break;
        default: return InPlaceStep::REFUSED;
    }
    if (closing) {
        const bool object = c == '}';
        if (object != strictInObject(r) || r.strictLevel == 1 ||
            takeClosing(w, r, object) != InPlaceStep::DONE)
            return InPlaceStep::REFUSED;
        --r.strictLevel;
        r.strictExpect = STRICT_SEPARATOR;
        return InPlaceStep::DONE;
    }
    const bool name = expect == STRICT_NAME || expect == STRICT_FIRST_NAME;
    if (name && c != '"') return InPlaceStep::REFUSED;
    r.laterChunk = false;
    if (c == '{' || c == '[') {
        if (r.strictLevel >= JSON_STRICT_MAX_DEPTH || !takeOpening(w, r, c == '{'))
            return InPlaceStep::REFUSED;
        pushStrictLevel(r, c == '{');
        return InPlaceStep::DONE;
    }
    // PERF NOTE: the strict string step spelled out, not takeStringNode:
    // through that one strict reading took 1.7% more instructions.
    if (c == '"') {
        char* bytes;
        unsigned long long* length;
        if (!s.captureInPlace(bytes, length)) return InPlaceStep::REFUSED;
        const unsigned long long capacity = s.captureRoom() + *length;
        const char* p = w.next();
        std::size_t taken = 0;
        int cp = 0;
        int bytesOfCp = 0;
        const StringRun run = takeStringRun<StepBytes<Bounded>, StrictStringBytes>(
            w, p, bytes, capacity, false, taken, cp, bytesOfCp);
        if (run == StringRun::REFUSED) return InPlaceStep::REFUSED;
        if (run == StringRun::FULL) {
            // A value too long for the buffer goes out in chunks, as the
            // general step sends it; a name too long is refused there.
            if (name) return InPlaceStep::REFUSED;
            auto full = w;
            full.standOn(p, cp, bytesOfCp);
            bytes[taken] = '\0';
            *length = taken;
            full.commit();
            s.state = lex::LEX_STATE_OUT_OF_MEMORY;
            r.lastError = 0;
            r.errorPosition = w.position() - 1;
            r.lexState.status = 0;
            r.nodeType = JSON_NODE_VALUE_PART;
            r.valueType = JSON_TYPE_STRING;
            r.strictExpect = STRICT_VALUE_PART;
            return InPlaceStep::DONE;
        }
        if (!w.held(p + 1) || static_cast<unsigned char>(p[1]) >= 0x80) return InPlaceStep::REFUSED;
        auto after = w;
        after.standOn(p + 1, static_cast<unsigned char>(p[1]), 1);
        if (!after.passWhiteSpace()) return InPlaceStep::REFUSED;
        // A name needs its ":", a value must not have one.
        if ((after.ch() == ':') != name) return InPlaceStep::REFUSED;
        if (name && (!after.advance() || !after.passWhiteSpace())) return InPlaceStep::REFUSED;
        bytes[taken] = '\0';
        *length = taken;
        after.commit();
        r.lastError = 0;
        r.valueType = JSON_TYPE_STRING;
        r.nodeType = name ? JSON_NODE_FIELD : JSON_NODE_VALUE;
        r.strictExpect = name ? STRICT_MEMBER_VALUE : STRICT_SEPARATOR;
        return InPlaceStep::DONE;
    }
    // Anything else is a value's start, the separator passed.
    const bool number = c == '-' || (c >= '0' && c <= '9');
    if (!number && c != 't' && c != 'f' && c != 'n') return InPlaceStep::REFUSED;
    w.commit();
    r.lastError = 0;
    r.strictExpect = expect;
    if (!lexScalarInPlace(w, r, c, number, true)) return InPlaceStep::AT_VALUE;
    JsonLexState& st = r.lexState;
    // Whitespace, a comma or a closing bracket follows: the token is whole,
    // and the separator step judges what comes after the whitespace.
    if (!skipWhiteSpace(s)) {
        r.error(s);
        r.nodeType = JSON_NODE_ERROR;
        return InPlaceStep::FAILED;
    }
    if (number) r.valueType = completeNumberValue(st, &s) ? JSON_TYPE_REAL : JSON_TYPE_INTEGER;
    r.nodeType = JSON_NODE_VALUE;
    r.strictExpect = STRICT_SEPARATOR;
    return InPlaceStep::DONE;
}

inline InPlaceStep strictStepInPlace(JsonReader& r) {
    const char** cursor;
    const char* end;
    if (!r.source->inputBytes(cursor, end)) return InPlaceStep::REFUSED;
    return end != nullptr ? strictStepOver<true>(r, cursor, end) : strictStepOver<false>(r, cursor, end);
}

}  // namespace detail
}  // namespace json
