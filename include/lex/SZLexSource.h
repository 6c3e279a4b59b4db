// The in-memory source: a borrowed NUL-terminated string.
#pragma once

#include "lex/LexSource.h"
#include "lex/StaticLexSource.h"

namespace lex {

class SZLexSource : public virtual LexSource {
public:
    const char* cursor = nullptr;  // next unread byte; null when closed

    // Offers the text to the lexers' non-virtual read path: the bytes from
    // `cursor` up to the NUL.
    SZLexSource() { inputCursor = &cursor; }

    // Attaches `text` (kept alive and unchanged by the caller) and resets the
    // source. False, changing nothing, when a string is already attached.
    bool open(const char* text);
    // Detaches the string; further reads return -2.
    void close() { cursor = nullptr; }

    short read() override {
        if (cursor == nullptr) return -2;
        unsigned char c = static_cast<unsigned char>(*cursor);
        if (c == 0) return -1;  // end repeats: the cursor stays on the NUL
        ++cursor;
        return c;
    }

    using LexSource::skipToAny;
    // PERF NOTE: one library search over the string.
    bool skipToAny(
        const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) override;
};

template <unsigned long long N>
class StaticSZLexSource : public StaticLexSource<N>, public virtual SZLexSource {
public:
    StaticSZLexSource() = default;
};

}  // namespace lex
