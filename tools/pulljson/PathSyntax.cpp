/*
 * Turns the text of a path into its steps, reading left to right with one cursor, at_, that the
 * helpers share. parse() takes an optional '$' and then picks bareName() or bracketed() by the
 * next character; a quoted name goes on through jsonString(), which decodes with escape() and
 * utf8Character(). Each helper leaves the cursor just past what it accepted, so the next can start
 * there. The first failure is recorded by fail(), and its false is handed straight up to
 * parsePath().
 */
#include "PathSyntax.h"

#include <cstring>

#include "Utf8.h"

namespace tool {

namespace {

// Indices beyond 19 digits would not fit; the largest value is kept free
// for entries that must never match an index.
constexpr std::size_t MAX_INDEX_DIGITS = 19;

// One parser serves one text: at_ is never reset, and the text and the error are borrowed from the
// caller of parsePath().
class PathParser {
public:
    PathParser(const char* text, PathSyntaxError& error)
        : text_(text), length_(std::strlen(text)), error_(error) {}

    // For `$.a[0]` the loop yields the name `a` and then the index 0. A lone `$` leaves no steps,
    // which stands for the whole root, while an empty text is refused. Each round consumes at
    // least the '.' or '[', so the loop ends.
    bool parse(std::vector<PathStep>& steps) {
        if (length_ == 0) return fail(0, "expected '$', '.' or '['");
        if (text_[0] == '$') ++at_;
        while (at_ < length_) {
            PathStep step;
            const char c = text_[at_];
            if (c == '.') {
                ++at_;
                if (!bareName(step)) return false;
            } else if (c == '[') {
                ++at_;
                if (!bracketed(step)) return false;
            } else if (at_ == 0) {
                return fail(at_, "expected '$', '.' or '['");
            } else {
                // Reached after a '$' or a finished step. In `.a]` the ']' ends the bare name and
                // lands here, so the message adds how to quote such names; in `.a[0]b` the `b`
                // gets the short message.
                return fail(
                    at_,
                    endsBareName(c) ? "expected '.' or '[' (write names with . [ ] or quotes as [\"...\"])"
                                    : "expected '.' or '['");
            }
            // A step is added only once complete, but steps before a later failure stay in the
            // vector.
            steps.push_back(std::move(step));
        }
        return true;
    }

private:
    // Returns false in every case, so a caller can record the error and give up in one statement.
    bool fail(std::size_t offset, const char* message) {
        error_.offset = offset;
        error_.message = message;
        return false;
    }

    // strchr also finds the terminating NUL, but the callers pass only characters before length_,
    // where strlen rules one out.
    static bool endsBareName(char c) { return std::strchr(".[]\"'", c) != nullptr; }

    // Appends one UTF-8 character at at_ to `out`; false when ill-formed.
    bool utf8Character(std::string& out) {
        bool valid = false;
        // The length passed must be above 0; callers make sure by checking at_ against length_
        // first. On ill-formed input nothing is appended and the cursor stays on the lead byte,
        // which becomes the error's offset.
        const std::size_t n =
            utf8SequenceLength(reinterpret_cast<const unsigned char*>(text_ + at_), length_ - at_, valid);
        if (!valid) return fail(at_, "ill-formed UTF-8");
        out.append(text_ + at_, n);
        at_ += n;
        return true;
    }

    bool bareName(PathStep& step) {
        const std::size_t start = at_;
        // The delimiters are ASCII, so stepping by whole characters cannot mistake part of a
        // multibyte one for the end of the name.
        while (at_ < length_ && !endsBareName(text_[at_])) {
            if (!utf8Character(step.name)) return false;
        }
        if (at_ == start) {
            return fail(
                at_,
                at_ < length_ && text_[at_] != '.' && text_[at_] != '['
                    ? "expected a field name (write names with . [ ] or quotes as [\"...\"])"
                    : "expected a field name");
        }
        return true;
    }

    bool bracketed(PathStep& step) {
        if (at_ < length_ && text_[at_] == '"') {
            if (!jsonString(step.name)) return false;
        } else if (at_ < length_ && text_[at_] >= '0' && text_[at_] <= '9') {
            const std::size_t start = at_;
            unsigned long long value = 0;
            while (at_ < length_ && text_[at_] >= '0' && text_[at_] <= '9') {
                // Tested before the digit is added, so value never wraps: 19 nines are still below
                // 18446744073709551615, the 64-bit maximum. Leading zeros count as digits too, and
                // `[007]` means 7.
                if (at_ - start == MAX_INDEX_DIGITS) return fail(start, "index too large");
                value = value * 10 + static_cast<unsigned long long>(text_[at_] - '0');
                ++at_;
            }
            step.isIndex = true;
            step.index = value;
        } else {
            return fail(at_, "expected an index");
        }
        if (at_ == length_ || text_[at_] != ']') return fail(at_, "expected ']'");
        ++at_;
        return true;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\u" at at_; false when they are not there.
    bool hex4(unsigned& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            // The bound is checked for each digit, so a text that ends early fails like a wrong
            // character. The cursor moves only after all four are good.
            const int d = at_ + i < length_ ? hexDigit(text_[at_ + i]) : -1;
            if (d < 0) return false;
            value = value * 16 + static_cast<unsigned>(d);
        }
        at_ += 4;
        return true;
    }

    // Expects a code point that is no surrogate and at most 0x10FFFF, which escape() ensures.
    // U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9.
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // The escape whose backslash is at at_.
    bool escape(std::string& out) {
        // Errors in an escape point at its backslash, wherever the cursor has got to.
        const std::size_t start = at_;
        ++at_;
        if (at_ == length_) return fail(start, "unterminated string");
        const char c = text_[at_++];
        switch (c) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return fail(start, "unknown escape");
        }
        unsigned cp;
        if (!hex4(cp)) return fail(start, "expected four hex digits after \\u");
        // A low half may only follow a high one, where it is consumed below; met first, it has no
        // partner.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(start, "unpaired surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low;
            if (at_ + 1 >= length_ || text_[at_] != '\\' || text_[at_ + 1] != 'u') {
                return fail(start, "unpaired surrogate");
            }
            at_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail(start, "unpaired surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (cp == 0) return fail(start, "a field name cannot hold U+0000");
        appendUtf8(out, cp);
        return true;
    }

    // The JSON string whose opening quote is at at_, decoded into `out`.
    bool jsonString(std::string& out) {
        // Kept so that a missing closing quote is reported where the string opened, not at the end
        // of the text.
        const std::size_t open = at_;
        ++at_;
        for (;;) {
            if (at_ == length_) return fail(open, "unterminated string");
            // Unsigned, because where char is signed the bytes from 0x80 up would be negative and
            // fail the control character test below.
            const unsigned char c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c == '\\') {
                if (!escape(out)) return false;
            } else if (c < 0x20) {
                return fail(at_, "control character in a string");
            } else if (!utf8Character(out)) {
                return false;
            }
        }
    }

    const char* text_;
    std::size_t length_;
    std::size_t at_ = 0;
    PathSyntaxError& error_;
};

}  // namespace

bool parsePath(const char* text, std::vector<PathStep>& steps, PathSyntaxError& error) {
    // Lets a caller reuse one vector for several paths without steps of the last one remaining.
    steps.clear();
    return PathParser(text, error).parse(steps);
}

}  // namespace tool
