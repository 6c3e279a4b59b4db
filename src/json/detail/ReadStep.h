// One whole step of read() over the bytes a source holds in memory: the
// separator or closing bracket after the current node, and the node after
// it, lexed in place with the source's state in locals and written back
// once. It takes only what it can finish exactly as the character-at-a-time
// path would (the same nodes, text, numbers and source state); anything
// else (the end of the bytes held, a character from 0x80 on outside a plain
// string run, an escape, a value longer than the buffer, every error) is
// left untouched to that path.
#pragma once

#include "ByteRuns.h"
#include "LiteralInPlace.h"
#include "NumberDigits.h"
#include "ReaderSteps.h"
#include "lex/detail/Utf8Lead.h"
#include "json/JsonReader.h"

namespace json {
namespace detail {

// How a step over the bytes ended.
enum class InPlaceStep {
    REFUSED,   // nothing changed: the general path takes the whole step
    DONE,      // the node is read; read() returns true
    AT_VALUE,  // the separator is passed and a value starts at the current
               // character: the general path reads it (readAnyOpen)
    SCALAR,    // a number or literal is lexed whole, the source on the
               // character after it: the general path finishes the node
};

// The source's reading state, stepped over its bytes.
class StepBytes {
public:
    bool open(lex::LexSource& s) {
        if (s.state != lex::LEX_STATE_OK || s.ch >= 0x80 || !s.inputBytes(cursor_, end_)) return false;
        source_ = &s;
        next_ = *cursor_;
        ch_ = s.ch;
        position_ = s.position;
        return true;
    }

    int ch() const { return ch_; }
    const char* next() const { return next_; }
    const char* end() const { return end_; }

    bool held(const char* p) const { return end_ != nullptr ? p != end_ : *p != '\0'; }

    // advanceImpl() onto an ASCII byte the source holds; false otherwise.
    bool advance() {
        if (!held(next_)) return false;
        const auto b = static_cast<unsigned char>(*next_);
        if (b >= 0x80) return false;
        ch_ = b;
        ++next_;
        ++position_;
        return true;
    }

    // passWhiteSpace(), as far as the bytes held and ASCII go.
    bool passWhiteSpace() {
        while (WhiteSpaceBytes::in(static_cast<unsigned char>(ch_))) {
            if (held(next_) && WhiteSpaceBytes::in(static_cast<unsigned char>(*next_))) {
                const std::size_t n = runLength<WhiteSpaceBytes>(next_, end_, ~std::size_t{0} >> 1);
                next_ += n;
                position_ += n;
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
        position_ += n + 1;
    }

    void commit() const {
        *cursor_ = next_;
        source_->ch = ch_;
        source_->position = position_;
    }

private:
    lex::LexSource* source_ = nullptr;
    const char** cursor_ = nullptr;
    const char* end_ = nullptr;
    const char* next_ = nullptr;
    int ch_ = 0;
    unsigned long long position_ = 0;
};

inline int hexValue(unsigned char c) {
    if (static_cast<unsigned>(c - '0') <= 9U) return c - '0';
    const unsigned lower = c | 0x20U;
    if (lower - 'a' <= 5U) return static_cast<int>(lower - 'a' + 10);
    return -1;
}

// The four hex digits at `p` (held), or -1.
inline int hexQuad(const char* p) {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexValue(static_cast<unsigned char>(p[i]));
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// Whether the `n` bytes from `p` are all held.
inline bool heldRun(const StepBytes& w, const char* p, int n) {
    if (w.end() != nullptr) return w.end() - p >= n;
    for (int i = 0; i < n; ++i) {
        if (p[i] == '\0') return false;
    }
    return true;
}

// The string from its opening quote (current) whole into the empty capture
// buffer of `capacity` usable bytes, as undecorate captures it character by
// character: plain runs copied, escapes decoded, multi-byte characters
// checked as the source decodes them and copied as they are. The walker
// then on the character after the closing quote. False, with the buffer's
// bytes perhaps written but its length not, where the general path must
// take it: a malformed or unpaired escape, ill-formed UTF-8, a line end or
// NUL, a string that does not fit, the end of the bytes held.
inline bool takeString(StepBytes& w, char* bytes, unsigned long long capacity, std::size_t& length) {
    const char* p = w.next();
    std::size_t out = 0;
    for (;;) {
        // capture() takes a character only while four bytes are free.
        const unsigned long long room = capacity - out;
        if (room <= 3) return false;
        const std::size_t n = runLength<PlainStringBytes>(p, w.end(), static_cast<std::size_t>(room - 3));
        copyRun(bytes + out, p, n);
        out += n;
        p += n;
        if (!w.held(p)) return false;
        const auto b = static_cast<unsigned char>(*p);
        if (b == '"') break;
        if (capacity - out <= 3) return false;
        if (b == '\\') {
            if (!heldRun(w, p, 2)) return false;
            int cp;
            switch (p[1]) {
                case '"':
                case '/':
                case '\\': cp = p[1]; break;
                case 'b': cp = 8; break;
                case 'f': cp = 12; break;
                case 'n': cp = 10; break;
                case 'r': cp = 13; break;
                case 't': cp = 9; break;
                case 'u': {
                    if (!heldRun(w, p, 6)) return false;
                    cp = hexQuad(p + 2);
                    if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (!heldRun(w, p, 12) || p[6] != '\\' || p[7] != 'u') return false;
                        const int low = hexQuad(p + 8);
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
            p += 2;
            const auto u = static_cast<unsigned>(cp);
            if (u < 0x80) {
                bytes[out++] = static_cast<char>(u);
            } else if (u < 0x800) {
                bytes[out++] = static_cast<char>(0xC0 | (u >> 6));
                bytes[out++] = static_cast<char>(0x80 | (u & 0x3F));
            } else if (u < 0x10000) {
                bytes[out++] = static_cast<char>(0xE0 | (u >> 12));
                bytes[out++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                bytes[out++] = static_cast<char>(0x80 | (u & 0x3F));
            } else {
                bytes[out++] = static_cast<char>(0xF0 | (u >> 18));
                bytes[out++] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
                bytes[out++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                bytes[out++] = static_cast<char>(0x80 | (u & 0x3F));
            }
            continue;
        }
        if (b < 0x80) return false;  // a line end or NUL, or no room for a plain byte
        int low;
        int high;
        if (!lex::detail::wellFormedLead(b, low, high)) return false;
        int continuations;
        lex::detail::leadBits(b, continuations);
        if (!heldRun(w, p, continuations + 1)) return false;
        for (int i = 1; i <= continuations; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            if (c < low || c > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        for (int i = 0; i <= continuations; ++i)
            bytes[out++] = p[i];
        p += continuations + 1;
    }
    // The closing quote at p; the character after it becomes current.
    if (!w.held(p + 1) || static_cast<unsigned char>(p[1]) >= 0x80) return false;
    bytes[out] = '\0';
    length = out;
    w.jump(static_cast<std::size_t>(p + 1 - w.next()));
    return true;
}

// The step of read() from a node other than the first, a chunk or an
// error, over the source's bytes. `fieldAllowed` and `nameExpected` are
// written for AT_VALUE only: what readAnyOpen is to be called with.
inline InPlaceStep readStepInPlace(JsonReader& r, bool& fieldAllowedOut, bool& nameExpectedOut) {
    lex::LexSource& s = *r.source;
    bool fieldAllowed = false;
    bool nameExpected = false;
    StepBytes w;
    if (!w.open(s)) return InPlaceStep::REFUSED;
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
            if (w.ch() != ']' && w.ch() != '}') break;
            [[fallthrough]];
        case JSON_NODE_ARRAY:
        case JSON_NODE_OBJECT: {
            const int c = w.ch();
            if (c == ']' || c == '}') {
                if (r.nodeType == JSON_NODE_ARRAY ? c != ']' : r.nodeType == JSON_NODE_OBJECT && c != '}')
                    return InPlaceStep::REFUSED;
                if (!w.advance() || !w.passWhiteSpace()) return InPlaceStep::REFUSED;
                w.commit();
                r.lastError = 0;
                if (c == '}') {
                    --r.objectDepth;
                    r.nodeType = JSON_NODE_END_OBJECT;
                } else {
                    --r.arrayDepth;
                    r.nodeType = JSON_NODE_END_ARRAY;
                }
                return InPlaceStep::DONE;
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
    const int c = w.ch();
    if (c == '{' || c == '[') {
        if (!w.advance() || !w.passWhiteSpace()) return InPlaceStep::REFUSED;
        w.commit();
        r.lastError = 0;
        r.valueType = JSON_TYPE_UNDEFINED;
        const bool object = c == '{';
        if (object) {
            r.nodeType = JSON_NODE_OBJECT;
            ++r.objectDepth;
        } else {
            r.nodeType = JSON_NODE_ARRAY;
            ++r.arrayDepth;
        }
        noteLevel(r, object);
        return InPlaceStep::DONE;
    }
    if (c == '"') {
        char* bytes;
        unsigned long long* length;
        if (!s.captureInPlace(bytes, length)) return InPlaceStep::REFUSED;
        const unsigned long long capacity = s.captureRoom() + *length;
        StepBytes after = w;
        std::size_t taken = 0;
        if (!takeString(after, bytes, capacity, taken) || !after.passWhiteSpace()) {
            bytes[0] = '\0';
            return InPlaceStep::REFUSED;
        }
        bool field = false;
        if (after.ch() == ':') {
            if (!fieldAllowed || !after.advance() || !after.passWhiteSpace()) {
                bytes[0] = '\0';
                return InPlaceStep::REFUSED;
            }
            field = true;
        } else if (nameExpected) {
            bytes[0] = '\0';
            return InPlaceStep::REFUSED;
        }
        *length = taken;
        after.commit();
        r.lastError = 0;
        r.valueType = JSON_TYPE_STRING;
        r.nodeType = field ? JSON_NODE_FIELD : JSON_NODE_VALUE;
        return InPlaceStep::DONE;
    }
    // Anything else starts at the current character, the separator passed.
    w.commit();
    r.lastError = 0;
    fieldAllowedOut = fieldAllowed;
    nameExpectedOut = nameExpected;
    const bool number = c == '-' || (c >= '0' && c <= '9');
    if (!number && c != 't' && c != 'f' && c != 'n') return InPlaceStep::AT_VALUE;
    // A number or literal lexed in place; what follows it is the general
    // path's to judge.
    JsonLexState& st = r.lexState;
    st.step = 0;
    if (number) {
        s.emptyCapture();
        if (!lexNumberInPlace(s, st)) return InPlaceStep::AT_VALUE;
        r.valueType = JSON_TYPE_INTEGER;  // provisional, as readAnyOpen has it
    } else {
        st.status = 0;
        s.emptyCapture();
        if (!lexLiteralInPlace(s, st)) return InPlaceStep::AT_VALUE;
        r.valueType = c == 'n' ? JSON_TYPE_NULL : JSON_TYPE_BOOLEAN;
    }
    return InPlaceStep::SCALAR;
}

}  // namespace detail
}  // namespace json
