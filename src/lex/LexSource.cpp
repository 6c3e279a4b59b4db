#include "lex/LexSource.h"

#include <cstring>

namespace lex {

void LexSource::reset() {
    position = 0;
    ch = 0;
    state = initialState;
}

namespace {

// The length of the run of bytes from `p` on that are marked in `set`
// (ASCII; NUL unmarked), at most `limit`, and never past `end`; a text
// without an end (null) stops at its NUL.
inline unsigned long long markedRun(
    const char* p, const char* end, const bool* set, unsigned long long limit) {
    if (end != nullptr && static_cast<unsigned long long>(end - p) < limit)
        limit = static_cast<unsigned long long>(end - p);
    unsigned long long n = 0;
    while (n < limit) {
        const unsigned char c = static_cast<unsigned char>(p[n]);
        if (c >= 0x80 || !set[c]) break;
        ++n;
    }
    return n;
}

}  // namespace

void LexSource::advanceWhile(const bool* set) {
    while (static_cast<unsigned>(ch) < 0x80 && set[ch]) {
        if (inputCursor != nullptr && *inputCursor != nullptr) {
            // The marked bytes after the current one would each become the
            // current character in turn; pass them in one loop.
            const unsigned long long n = markedRun(*inputCursor, inputEnd, set, ~0ULL);
            position += n;
            *inputCursor += n;
        }
        if (!advanceImpl()) return;
    }
}

void LexSource::captureWhile(const bool* set) {
    for (;;) {
        unsigned long long room = captureRoom();
        if (room <= 3 || state != LEX_STATE_OK || static_cast<unsigned>(ch) >= 0x80 || !set[ch]) return;
        if (captureLength == nullptr || inputCursor == nullptr || *inputCursor == nullptr) {
            appendByte(static_cast<char>(ch));
            advanceImpl();
            continue;
        }
        // The current character and the marked bytes after it, as many as
        // leave more than three bytes free at each append.
        unsigned long long n = room - 3;
        char* out = captureBytes + *captureLength;
        *out++ = static_cast<char>(ch);
        const char* in = *inputCursor;
        unsigned long long limit = n - 1;
        if (inputEnd != nullptr && static_cast<unsigned long long>(inputEnd - in) < limit)
            limit = static_cast<unsigned long long>(inputEnd - in);
        // PERF NOTE: test and copy in one pass; the runs are short.
        unsigned long long k = 0;
        while (k < limit) {
            const unsigned char c = static_cast<unsigned char>(in[k]);
            if (c >= 0x80 || !set[c]) break;
            out[k++] = static_cast<char>(c);
        }
        out += k;
        *out = '\0';
        *captureLength = static_cast<unsigned long long>(out - captureBytes);
        position += k;
        *inputCursor += k;
        advanceImpl();
    }
}

bool LexSource::advanceMultiByte() {
    int r = ch;
    int continuations;
    if ((r & 0xF8) == 0xF0) {
        ch = (r & 0x07) << 18;
        continuations = 3;
    } else if ((r & 0xF0) == 0xE0) {
        ch = (r & 0x0F) << 12;
        continuations = 2;
    } else {
        // 0x80..0xDF and 0xF8..0xFF: taken as a two-byte lead.
        ch = (r & 0x1F) << 6;
        continuations = 1;
    }
    for (int shift = (continuations - 1) * 6; shift >= 0; shift -= 6) {
        short c = readByte();
        if (c < 0) {
            state = LEX_STATE_IO_ERROR;
            return false;
        }
        ++position;
        ch |= (c & 0x3F) << shift;
    }
    return true;
}

void LexSource::captureMultiByte(unsigned cp) {
    if (cp < 0x800) {
        appendByte(static_cast<char>(0xC0 | (cp >> 6)));
    } else if (cp < 0x10000) {
        appendByte(static_cast<char>(0xE0 | (cp >> 12)));
        appendByte(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    } else {
        appendByte(static_cast<char>(0xF0 | (cp >> 18)));
        appendByte(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        appendByte(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    }
    appendByte(static_cast<char>(0x80 | (cp & 0x3F)));
}

bool LexSource::skipToAny(
    const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) {
    stopState = 0;
    // The current character is the first candidate, but only while the
    // source stands on one: after a failed read `ch` is stale. A current NUL
    // matches the set's terminator and ends the scan (match 0).
    if (currentIsAny(chars, match)) return true;
    if (hasCurrent() && ch == 0) {
        match = 0;
        return true;
    }
    for (;;) {
        short r = readByte();
        match = r;
        if (r < 0) {
            stopState = static_cast<signed char>(r);
            return false;
        }
        ++byteCount;
        if (const char* p = std::strchr(chars, r)) {
            // NOLINTNEXTLINE(bugprone-signed-char-misuse): match is the byte as a char, sign-extended
            match = static_cast<short>(*p);
            return true;
        }
    }
}

bool LexSource::skipToAny(const char* chars) {
    unsigned long long counter = position;
    short match = 0;
    signed char stopState = 0;
    if (skipToAny(chars, counter, match, stopState)) {
        ch = match;
        position = counter;
        return match != 0;
    }
    if (stopState < 0) state = stopState;
    position = counter;
    return false;
}

}  // namespace lex
