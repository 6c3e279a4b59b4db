/*
 * Gives byte sources their shared decoding and scanning: readByte() supplies raw bytes, while
 * position, ch and state carry the outcome between calls. A multi-byte character is assembled in
 * ch, and a failure becomes a state plus the bytes consumed. The scans compare bytes, not
 * characters; the one-argument form commits the other's result to the source.
 */
#include "lex/LexSource.h"

#include <cstring>

#include "lex/detail/Utf8Lead.h"

namespace lex {

void LexSource::reset() {
    position = 0;
    ch = 0;
    state = initialState;
}

// Expects the lead byte in ch and replaces it with the code point: E2 82 AC starts as 0x2000, then
// gains 0x80 and 0x2C to give 0x20AC. Position moves here for continuation bytes only.
bool LexSource::advanceMultiByte() {
    const int lead = ch;
    int low;
    int high;
    if (!detail::wellFormedLead(lead, low, high)) return failSequence(LEX_STATE_INVALID_UTF8, 1);
    int continuations;
    ch = detail::leadBits(lead, continuations);
    int consumed = 1;
    for (int shift = (continuations - 1) * 6; shift >= 0; shift -= 6) {
        const short c = readByte();
        if (c < 0)
            return failSequence(c == LEX_STATE_EOF ? LEX_STATE_CUT_UTF8 : LEX_STATE_IO_ERROR, consumed);
        ++position;
        ++consumed;
        if (c < low || c > high) return failSequence(LEX_STATE_INVALID_UTF8, consumed);
        low = 0x80;
        high = 0xBF;
        ch |= (c & 0x3F) << shift;
    }
    return true;
}

bool LexSource::failSequence(signed char reason, int consumed) {
    ch = 0;
    state = reason;
    faultBytes = static_cast<unsigned char>(consumed);
    return false;
}

// Needs cp of at least 0x80; a smaller one would come out as an overlong two-byte form.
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
    if (currentEndsScan(chars, match)) return true;
    for (;;) {
        short r = readByte();
        match = r;
        if (r < 0) {
            stopState = static_cast<signed char>(r);
            return false;
        }
        ++byteCount;
        // strchr also finds the set's terminator, so a NUL byte ends the scan with match 0.
        if (const char* p = std::strchr(chars, r)) {
            // NOLINTNEXTLINE(bugprone-signed-char-misuse): match is the byte as a char, sign-extended
            match = static_cast<short>(*p);
            return true;
        }
    }
}

bool LexSource::skipToAny(const char* chars) {
    // Starting from position makes the scan's running count the new position.
    unsigned long long counter = position;
    short match = 0;
    signed char stopState = 0;
    if (skipToAny(chars, counter, match, stopState)) {
        ch = match;
        position = counter;
        // A NUL has been consumed and is now ch, yet the result is false.
        return match != 0;
    }
    if (stopState < 0) state = stopState;
    position = counter;
    return false;
}

}  // namespace lex
