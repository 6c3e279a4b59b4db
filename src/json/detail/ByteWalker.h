// A copy of a source's reading state that steps over the bytes the source
// holds in memory without calling it. Each step does exactly what the
// source's own advanceImpl() or skipToAny() would, or refuses, changing
// nothing, where only the source can go on: at the end of the bytes it holds,
// at a NUL byte, or at a character cut by that end. commit() hands the state
// back; until then the source is untouched.
#pragma once

#include <cstddef>

#include "lex/LexSource.h"
#include "lex/detail/ByteSearch.h"
#include "lex/detail/Utf8Lead.h"

namespace json {
namespace detail {

class ByteWalker {
public:
    // Usable (valid()) when the source is on a character and offers bytes.
    explicit ByteWalker(lex::LexSource& s) : source_(&s) {
        valid_ = s.hasCurrent() && s.inputBytes(cursorField_, end_);
        if (!valid_) return;
        next_ = *cursorField_;
        ch_ = s.ch;
        position_ = s.position;
        state_ = s.state;
    }

    bool valid() const { return valid_; }
    int ch() const { return ch_; }

    // advanceImpl(): the next character, decoded the same way. A sequence
    // that is not well-formed UTF-8 is refused: the source reports it.
    bool advance() {
        if (!available(0)) return false;
        const int lead = static_cast<unsigned char>(*next_);
        if (lead < 0x80) {
            ch_ = lead;
            ++next_;
            ++position_;
            state_ = lex::LEX_STATE_OK;
            return true;
        }
        int low;
        int high;
        if (!lex::detail::wellFormedLead(lead, low, high)) return false;
        int continuations;
        int value = lex::detail::leadBits(lead, continuations);
        for (int i = 1; i <= continuations; ++i) {
            if (!available(i)) return false;  // the source reports the cut
            const int c = static_cast<unsigned char>(next_[i]);
            if (c < low || c > high) return false;
            low = 0x80;
            high = 0xBF;
            value |= (c & 0x3F) << ((continuations - i) * 6);
        }
        ch_ = value;
        next_ += continuations + 1;
        position_ += static_cast<unsigned long long>(continuations) + 1;
        state_ = lex::LEX_STATE_OK;
        return true;
    }

    // The number of bytes advance() would take for the character at `p`
    // (bytes end at `end`, or at a NUL where `end` is null); 0 where it
    // would refuse. Reads no byte past the first that is not a
    // continuation.
    static int characterLength(const char* p, const char* end) {
        const int lead = static_cast<unsigned char>(*p);
        if (lead < 0x80) return lead != 0 ? 1 : 0;
        int low;
        int high;
        if (!lex::detail::wellFormedLead(lead, low, high)) return 0;
        int continuations;
        lex::detail::leadBits(lead, continuations);
        for (int i = 1; i <= continuations; ++i) {
            if (end != nullptr && end - p <= i) return 0;
            const int c = static_cast<unsigned char>(p[i]);
            if (c < low || c > high) return 0;  // a NUL included
            low = 0x80;
            high = 0xBF;
        }
        return continuations + 1;
    }

    // skipToAny(chars) for the K bytes of `set`: the current character
    // first, then the raw bytes.
    template <std::size_t K>
    bool scanTo(const lex::detail::ByteSearch<K>& set) {
        if (ch_ > 0 && ch_ < 0x80 && set.contains(static_cast<unsigned char>(ch_))) return true;
        if (ch_ == 0) return false;  // each source has its own rule for a NUL
        const char* p = end_ == nullptr ? set.inText(next_) : set.inBytes(next_, end_);
        if (p == end_ || *p == '\0') return false;
        ch_ = static_cast<unsigned char>(*p);
        position_ += static_cast<unsigned long long>(p - next_) + 1;
        next_ = p + 1;
        return true;
    }

    // skipStringPart(s, consumeQuote) from the first character after the
    // opening quote: up to the closing quote, and with `consumeQuote` onto
    // the character after it.
    bool passString(bool consumeQuote = true) {
        static const lex::detail::ByteSearch<2> stops("\"\\");
        if (ch_ == '"') return !consumeQuote || advance();
        for (;;) {
            if (!scanTo(stops)) return false;
            if (ch_ == '"') return !consumeQuote || advance();
            // An escaped NUL is left to the source, as every NUL is.
            if (!advance() || ch_ == 0 || !advance()) return false;
        }
    }

    // skipWhiteSpace(): onto the first character that is not whitespace.
    bool passWhiteSpace() {
        while (ch_ == ' ' || ch_ == '\n' || ch_ == '\r' || ch_ == '\t') {
            if (!advance()) return false;
        }
        return true;
    }

    // The next unread byte, and the end of the bytes held (null: a text
    // that ends at its NUL).
    const char* next() const { return next_; }
    const char* end() const { return end_; }

    // Takes the state of a scan that stopped on the ASCII byte at `at`;
    // `moved` says whether a character was read since this state.
    void foundAt(const char* at, bool moved) {
        position_ += static_cast<unsigned long long>(at + 1 - next_);
        next_ = at + 1;
        ch_ = static_cast<unsigned char>(*at);
        if (moved) state_ = lex::LEX_STATE_OK;
    }

    void commit() const {
        lex::LexSource& s = *source_;
        *cursorField_ = next_;
        s.position = position_;
        s.ch = ch_;
        s.state = state_;
    }

private:
    // Whether the byte `offset` places after the cursor can be taken.
    bool available(int offset) const {
        if (end_ == nullptr) {
            for (int i = 0; i <= offset; ++i) {
                if (next_[i] == '\0') return false;
            }
            return true;
        }
        return end_ - next_ > offset;
    }

    lex::LexSource* source_;
    const char** cursorField_ = nullptr;
    const char* end_ = nullptr;  // null: the bytes end at a NUL
    const char* next_ = nullptr;
    int ch_ = 0;
    unsigned long long position_ = 0;
    signed char state_ = 0;
    bool valid_ = false;
};

}  // namespace detail
}  // namespace json
