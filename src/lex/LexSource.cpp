#include "lex/LexSource.h"

#include <cstring>

namespace lex {

void LexSource::reset() {
    position = 0;
    ch = 0;
    state = initialState;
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
