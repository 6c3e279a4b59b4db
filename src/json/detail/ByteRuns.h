// Runs of whitespace and of plain string characters, passed or captured
// straight from the bytes a source holds in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "StepInline.h"
#include "lex/LexSource.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json {
namespace detail {

// A set of bytes as a table; NUL and the bytes from 0x80 on never belong.
struct ByteTable {
    bool member[256];
};

constexpr ByteTable byteTable(const char* chars, bool complement) {
    ByteTable t{};
    for (int c = 1; c < 128; ++c)
        t.member[c] = complement;
    for (; *chars != '\0'; ++chars)
        t.member[static_cast<unsigned char>(*chars)] = !complement;
    return t;
}

// The characters a string cannot hold as they are: NUL, line feed, carriage
// return, and the quote that ends it. undecorate refuses them.
inline bool endsString(int c) { return c == 0 || c == '\n' || c == '\r' || c == '"'; }

// The bytes that end a value in place of whitespace: a comma or a closing
// bracket. PERF NOTE: one look-up, not three compares.
inline bool endsValue(unsigned c) {
    static constexpr ByteTable table = byteTable(",]}", false);
    return c < 256 && table.member[c];
}

// JSON whitespace.
struct WhiteSpaceBytes {
    static bool in(unsigned char c) {
        static constexpr ByteTable table = byteTable(" \t\n\r", false);
        return table.member[c];
    }
#if defined(__SSE2__)
    static unsigned stops(__m128i b) {
        const __m128i ws = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\t'))),
            _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\r'))));
        return ~static_cast<unsigned>(_mm_movemask_epi8(ws)) & 0xFFFFu;
    }
#endif
};

// The string characters that stand for themselves and are one byte: ASCII
// but NUL, quote, backslash, line feed and carriage return.
struct PlainStringBytes {
    static bool in(unsigned char c) {
        static constexpr ByteTable table = byteTable("\"\\\n\r", true);
        return table.member[c];
    }
#if defined(__SSE2__)
    static unsigned stops(__m128i b) {
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('"')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\\'))),
            _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\r'))),
                _mm_cmpeq_epi8(b, _mm_setzero_si128())));
        return static_cast<unsigned>(_mm_movemask_epi8(special) | _mm_movemask_epi8(b));
    }
#endif
};

// PlainStringBytes without the control characters, which strict JSON
// refuses raw in a string.
struct StrictStringBytes {
    static bool in(unsigned char c) { return c >= 0x20 && PlainStringBytes::in(c); }
#if defined(__SSE2__)
    static unsigned stops(__m128i b) {
        // Signed compares: the bytes from 0x80 on are already stops.
        const __m128i control = _mm_cmplt_epi8(b, _mm_set1_epi8(0x20));
        return PlainStringBytes::stops(b) | static_cast<unsigned>(_mm_movemask_epi8(control));
    }
#endif
};

// Whether the N bytes from `q` stay inside q's page: a text that ends at
// its NUL may have them loaded at once, those past the NUL unused.
template <unsigned N>
inline bool withinPage(const char* q) {
    return (reinterpret_cast<std::uintptr_t>(q) & 4095u) <= 4096u - N;
}

// Whether the sixteen bytes from `q` may be loaded at once: they stay inside
// the bytes held or, for a text that ends at its NUL (`end` null), inside
// q's page.
inline bool blockHeld(const char* q, const char* end) {
    return end != nullptr ? end - q >= 16 : withinPage<16>(q);
}

// The length of the run of `Kind` bytes from `p` on: at most `limit`, never
// past `end` (null: a text that ends at its NUL, which no run contains).
// PERF NOTE: 16 bytes at a time where that stays inside the bytes held or,
// for a text, inside the page of the bytes being looked at (those after the
// NUL are outside the text as far as AddressSanitizer knows, hence the
// exemption).
template <class Kind>
__attribute__((no_sanitize_address)) std::size_t runLength(
    const char* p, const char* end, std::size_t limit) {
    if (end != nullptr && static_cast<std::size_t>(end - p) < limit)
        limit = static_cast<std::size_t>(end - p);
    std::size_t n = 0;
#if defined(__SSE2__)
    while (n < limit) {
        const char* q = p + n;
        if (!blockHeld(q, end)) break;
        const unsigned stops = Kind::stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
        if (stops != 0) {
            n += static_cast<std::size_t>(__builtin_ctz(stops));
            return n < limit ? n : limit;
        }
        n += 16;
    }
    if (n >= limit) return limit;
#endif
    while (n < limit && Kind::in(static_cast<unsigned char>(p[n])))
        ++n;
    return n;
}

// ASCII digits.
struct DigitBytes {
    static bool in(unsigned char c) { return static_cast<unsigned>(c - '0') <= 9; }
#if defined(__SSE2__)
    static unsigned stops(__m128i b) {
        // Signed compares: the bytes from 0x80 on are below '0'.
        const __m128i outside =
            _mm_or_si128(_mm_cmplt_epi8(b, _mm_set1_epi8('0')), _mm_cmpgt_epi8(b, _mm_set1_epi8('9')));
        return static_cast<unsigned>(_mm_movemask_epi8(outside));
    }
#endif
};

// runLength without a limit: the run ends at a byte not of `Kind` (a NUL
// among them) or at `end`.
template <class Kind>
__attribute__((no_sanitize_address)) std::size_t runLength(const char* p, const char* end) {
    const char* q = p;
#if defined(__SSE2__)
    for (;;) {
        if (!blockHeld(q, end)) break;
        const unsigned stops = Kind::stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
        if (stops != 0)
            return static_cast<std::size_t>(q - p) + static_cast<std::size_t>(__builtin_ctz(stops));
        q += 16;
    }
#endif
    while ((end == nullptr || q != end) && Kind::in(static_cast<unsigned char>(*q)))
        ++q;
    return static_cast<std::size_t>(q - p);
}

// Copies a short run without a library call.
inline void copyRun(char* out, const char* in, std::size_t n) {
    if (n > 32) {
        std::memcpy(out, in, n);
    } else if (n >= 16) {
        char a[16], b[16];
        std::memcpy(a, in, 16);
        std::memcpy(b, in + n - 16, 16);
        std::memcpy(out, a, 16);
        std::memcpy(out + n - 16, b, 16);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, in, 8);
        std::memcpy(&b, in + n - 8, 8);
        std::memcpy(out, &a, 8);
        std::memcpy(out + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, in, 4);
        std::memcpy(&b, in + n - 4, 4);
        std::memcpy(out, &a, 4);
        std::memcpy(out + n - 4, &b, 4);
    } else if (n > 0) {
        // 1 to 3 bytes: the first, the middle and the last cover them.
        const char first = in[0];
        const char middle = in[n / 2];
        const char last = in[n - 1];
        out[0] = first;
        out[n / 2] = middle;
        out[n - 1] = last;
    }
}

// copyRun of `n` bytes (at most sixteen) from `in`, where sixteen may be
// loaded from there (blockHeld) and stored at `out`: one load and store,
// the bytes after the run's written as well. PERF NOTE: a number's text,
// without copyRun's tests of its length.
__attribute__((no_sanitize_address)) inline void copyShortRun(char* out, const char* in, std::size_t n) {
#if defined(__SSE2__)
    static_cast<void>(n);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
#else
    copyRun(out, in, n);
#endif
}

// runLength, with the run copied to `out` as it is found: `out` has room
// for `limit` bytes. PERF NOTE: sixteen bytes at a time while a whole block
// fits there and stays inside the bytes held (as runLength has it), each
// stored before its stop is looked for; with `lastInPart`, where the room
// ends inside the next block, that block is searched too and copied in
// part (a run that fills the buffer: a chunk of a long string).
template <class Kind>
__attribute__((no_sanitize_address)) PULLJSON_STEP_INLINE std::size_t copyRunOf(
    char* out, const char* p, const char* end, std::size_t limit, bool lastInPart = false) {
    std::size_t n = 0;
#if defined(__SSE2__)
    while (limit - n >= 16) {
        if (!blockHeld(p + n, end)) break;
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), b);
        const unsigned stops = Kind::stops(b);
        if (stops != 0) return n + static_cast<std::size_t>(__builtin_ctz(stops));
        n += 16;
    }
    if (lastInPart && n < limit && blockHeld(p + n, end)) {
        const unsigned stops = Kind::stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n)));
        const std::size_t left = limit - n;
        const auto at = static_cast<std::size_t>(__builtin_ctz(stops | 0x10000u));
        const std::size_t k = at < left ? at : left;
        copyRun(out + n, p + n, k);
        return n + k;
    }
#endif
    const std::size_t rest = runLength<Kind>(p + n, end, limit - n);
    copyRun(out + n, p + n, rest);
    return n + rest;
}

// Advances while the current character is whitespace: advanceImpl() in a
// loop, with the whitespace after the current character passed in one run
// where the source holds its bytes.
inline void passWhiteSpace(lex::LexSource& s) {
    const char** cursor;
    const char* end;
    // No whitespace is above the space.
    while (static_cast<unsigned>(s.ch) <= ' ' && WhiteSpaceBytes::in(static_cast<unsigned char>(s.ch))) {
        // A single whitespace character (after ":" or ",") is the common
        // case; the search is for longer runs.
        if (s.inputBytes(cursor, end) && (end == nullptr || *cursor != end) &&
            WhiteSpaceBytes::in(static_cast<unsigned char>(**cursor))) {
            const std::size_t n = runLength<WhiteSpaceBytes>(*cursor, end, ~std::size_t{0} >> 1);
            s.position += n;
            *cursor += n;
        }
        if (!s.advanceImpl()) return;
    }
}

// JsonUtility::skipWhiteSpace, inline for the read loop.
inline bool skipWhiteSpace(lex::LexSource& s) {
    passWhiteSpace(s);
    return s.state >= lex::LEX_STATE_EOF;
}

// Appends the current character to the capture buffer and advances, while
// it is a plain string byte, the source is on it (LEX_STATE_OK) and more
// than three bytes are free: capture() and advanceImpl() in a loop, with
// runs copied straight from the input where both halves allow.
template <class Kind = PlainStringBytes>
inline void captureStringRun(lex::LexSource& s) {
    for (;;) {
        const unsigned long long room = s.captureRoom();
        if (room <= 3 || s.state != lex::LEX_STATE_OK || s.ch < 0 || s.ch >= 0x80 ||
            !Kind::in(static_cast<unsigned char>(s.ch)))
            return;
        const char** cursor;
        const char* end;
        char* bytes;
        unsigned long long* length;
        if (!s.inputBytes(cursor, end) || !s.captureInPlace(bytes, length)) {
            s.appendByte(static_cast<char>(s.ch));
            s.advanceImpl();
            continue;
        }
        // The current character and the run after it, as long as more than
        // three bytes stay free at each append.
        char* out = bytes + *length;
        *out++ = static_cast<char>(s.ch);
        const std::size_t n = runLength<Kind>(*cursor, end, static_cast<std::size_t>(room - 4));
        copyRun(out, *cursor, n);
        out[n] = '\0';
        *length += n + 1;
        s.position += n;
        *cursor += n;
        s.advanceImpl();
    }
}

// PERF NOTE: a whole string of plain characters that fits the capture
// buffer, taken in one run: with the source on the opening quote and the
// buffer empty, captures the characters, consumes the closing quote and
// reads the character after it, as advancing, capturing and advancing again
// would. False, changing nothing, for any other string (escapes, other
// characters, too long, cut by the end of the bytes the source holds).
template <class Kind = PlainStringBytes>
inline bool capturePlainString(lex::LexSource& s) {
    const char** cursor;
    const char* end;
    char* bytes;
    unsigned long long* length;
    if (s.state != lex::LEX_STATE_OK || !s.inputBytes(cursor, end) || !s.captureInPlace(bytes, length) ||
        *length != 0)
        return false;
    const unsigned long long room = s.captureRoom();
    if (room <= 3) return false;
    const char* const first = *cursor;
    // Characters are taken while more than three bytes stay free.
    const std::size_t n = runLength<Kind>(first, end, static_cast<std::size_t>(room - 3));
    const char* quote = first + n;
    if ((end != nullptr && end - quote < 2) || *quote != '"') return false;
    const auto after = static_cast<unsigned char>(quote[1]);
    if (after == 0 || after >= 0x80) return false;  // the end of a text, or a longer character
    copyRun(bytes, first, n);
    bytes[n] = '\0';
    *length = n;
    *cursor = quote + 2;
    s.position += n + 2;
    s.ch = after;
    return true;
}

}  // namespace detail
}  // namespace json
