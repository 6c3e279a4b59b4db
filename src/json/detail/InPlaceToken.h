// A token lexed whole over the bytes a source holds, captured in one move.
#pragma once

#include "ByteRuns.h"
#include "lex/LexSource.h"

namespace json {
namespace detail {

// Whether `c` may follow a number or literal in standard JSON: whitespace,
// a comma or a closing bracket.
inline bool endsScalar(unsigned c) {
    return c == ',' || c == ']' || c == '}' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The source's bytes in memory and its capture buffer, for a lexer that
// takes a whole token at once and then leaves the source as taking it a
// character at a time would have.
struct InPlaceToken {
    const char** cursor = nullptr;
    const char* end = nullptr;  // null: the bytes end at a NUL
    char* bytes = nullptr;
    unsigned long long* length = nullptr;

    // False unless the source stands on a character and offers both.
    bool open(lex::LexSource& s) {
        return s.state == lex::LEX_STATE_OK && s.inputBytes(cursor, end) && s.captureInPlace(bytes, length);
    }

    // The first byte after the current character.
    const char* first() const { return *cursor; }

    // Whether the current character and `tail` bytes after it fit:
    // capture() takes a character only while four bytes are free.
    static bool fits(const lex::LexSource& s, unsigned long long tail) { return tail + 4 <= s.captureRoom(); }

    // Captures the current character and the `tail` bytes after it, and
    // makes the ASCII byte after them the current character.
    void take(lex::LexSource& s, unsigned long long tail) const {
        const char* const from = *cursor;
        unsigned long long size = *length;
        bytes[size] = static_cast<char>(s.ch);
        copyRun(bytes + size + 1, from, tail);
        size += tail + 1;
        bytes[size] = '\0';
        *length = size;
        s.ch = static_cast<unsigned char>(from[tail]);
        *cursor = from + tail + 1;
        s.position += tail + 1;
    }
};

}  // namespace detail
}  // namespace json
