// Path strings into steps. The text is parsed twice: once to check it and
// measure its steps and names, once to write them into the pool, so that a
// refused path leaves the pool untouched and nothing is allocated twice.
#include "json/JsonPath.h"

#include <cstring>

#include "detail/HexDigit.h"
#include "detail/PoolObjects.h"
#include "json/JsonReader.h"
#include "lex/detail/Utf8Lead.h"

namespace json {

namespace {

// Indices beyond 19 digits would not fit 64 bits.
constexpr unsigned long long MAX_INDEX_DIGITS = 19;

// Shared by the empty text and by a first step that starts with neither a dot nor a bracket.
constexpr char EXPECTED_STEP[] = "expected '$', '.' or '['";

// The length of the well-formed UTF-8 character at `p` (with `left` > 0
// bytes), or 0 when it is ill-formed: overlongs, surrogates, code points
// above U+10FFFF, stray continuation bytes and cut sequences.
unsigned long long utf8Length(const unsigned char* p, unsigned long long left) {
    // Must be unsigned: a plain char may be negative, and every byte from 0x80 up would then pass
    // as ASCII.
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    int low;
    int high;
    if (!lex::detail::wellFormedLead(lead, low, high)) return 0;
    int continuations;
    lex::detail::leadBits(lead, continuations);
    // `left` counts the lead byte too, so a two-byte character (one continuation) with left == 1
    // is refused here, before the loop could read past the text.
    if (static_cast<unsigned long long>(continuations) >= left) return 0;
    for (int i = 1; i <= continuations; ++i) {
        if (p[i] < low || p[i] > high) return 0;
        // Only the second byte has limits that depend on the lead. After E0 it must be A0..BF,
        // which refuses the overlong E0 80 80; later bytes may be anything in 80..BF.
        low = 0x80;
        high = 0xBF;
    }
    return static_cast<unsigned long long>(continuations) + 1;
}

// The NUL counts as an end, so scanning a bare name stops at the end of the text.
bool endsBareName(char c) { return c == '\0' || std::strchr(".[]\"'", c) != nullptr; }

// One pass over the text. Without `steps` it only checks and counts; with
// them it writes each step and its decoded name (names into `names`).
class PathParser {
public:
    PathParser(const char* text, JsonPathError& error) : text_(text), error_(error) {}

    // Does not rewind at_, so each pass needs a new parser. The buffers of a writing pass must
    // have the sizes a measuring pass counted; `names` may be null when that count was 0.
    bool parse(JsonPathStep* steps, char* names) {
        steps_ = steps;
        names_ = names;
        stepCount = 0;
        nameBytes = 0;
        if (text_[0] == '\0') return fail(0, EXPECTED_STEP);
        // The root sign is optional: "$.a" and ".a" give the same single step, and "$" alone is a
        // valid path of no steps.
        if (text_[0] == '$') ++at_;
        while (text_[at_] != '\0') {
            // No document the reader can walk is deeper.
            if (stepCount == JSON_MAX_DEPTH) return fail(at_, "more steps than JSON_MAX_DEPTH (1000)");
            JsonPathStep step{JSON_STEP_NAME, 0, nullptr};
            const char c = text_[at_];
            if (c == '.') {
                ++at_;
                if (!dotted(step)) return false;
            } else if (c == '[') {
                ++at_;
                if (!bracketed(step)) return false;
            } else if (at_ == 0) {
                // at_ is still 0 only when no root sign and no step has been consumed, as in
                // "a.b", where the first name lacks its dot.
                return fail(at_, EXPECTED_STEP);
            } else {
                // The longer hint is for a bare name cut by a character it cannot hold: ".a'b"
                // stops at offset 2 with the hint, while "[0]b" stops at offset 3 without it.
                return fail(
                    at_,
                    endsBareName(c) ? "expected '.' or '[' (write names with . [ ] or quotes as [\"...\"])"
                                    : "expected '.' or '['");
            }
            // Stored only once the step has parsed completely, with its name already pointing into
            // the name buffer.
            if (steps_ != nullptr) steps_[stepCount] = step;
            ++stepCount;
        }
        return true;
    }

    unsigned long long stepCount = 0;
    unsigned long long nameBytes = 0;  // decoded names with their NULs

private:
    // Returns false in every case, so that a caller can record the error and leave in one
    // statement.
    bool fail(unsigned long long offset, const char* reason) {
        error_.offset = offset;
        error_.reason = reason;
        return false;
    }

    // Counts in both passes, which keeps the measured size equal to the bytes later written.
    void put(char c) {
        if (names_ != nullptr) names_[nameBytes] = c;
        ++nameBytes;
    }

    // Must run before the first put() of the name, because it takes the current end of the name
    // bytes as the start.
    void beginName(JsonPathStep& step) const { step.name = names_ != nullptr ? names_ + nameBytes : nullptr; }

    // Copies one whole character. Callers have ruled out the NUL, so at least one byte is left for
    // utf8Length.
    bool utf8Character() {
        const unsigned long long n =
            utf8Length(reinterpret_cast<const unsigned char*>(text_ + at_), std::strlen(text_ + at_));
        if (n == 0) return fail(at_, "ill-formed UTF-8");
        for (unsigned long long i = 0; i < n; ++i)
            put(text_[at_ + i]);
        at_ += n;
        return true;
    }

    // After a ".": a wildcard or a bare name.
    bool dotted(JsonPathStep& step) {
        // The star is a wildcard only when it stands alone: ".*" matches any member, but ".*a" is
        // the field name "*a".
        if (text_[at_] == '*' && endsBareName(text_[at_ + 1])) {
            ++at_;
            step.kind = JSON_STEP_ANY_MEMBER;
            return true;
        }
        const unsigned long long start = at_;
        beginName(step);
        while (!endsBareName(text_[at_])) {
            if (!utf8Character()) return false;
        }
        // Nothing was consumed, so the name is empty, as in "..a", which fails at offset 1.
        if (at_ == start) {
            const char c = text_[at_];
            return fail(
                at_,
                c != '\0' && c != '.' && c != '['
                    ? "expected a field name (write names with . [ ] or quotes as [\"...\"])"
                    : "expected a field name");
        }
        // The terminator is counted as well: ".ab.c" needs 3 + 2 = 5 name bytes.
        put('\0');
        return true;
    }

    bool bracketed(JsonPathStep& step) {
        const char c = text_[at_];
        // The step keeps its initial kind, a name. Unlike the dotted form, this one accepts an
        // empty name: [""] stores just a NUL.
        if (c == '"') {
            beginName(step);
            if (!jsonString()) return false;
            put('\0');
        } else if (c >= '0' && c <= '9') {
            const unsigned long long start = at_;
            unsigned long long value = 0;
            while (text_[at_] >= '0' && text_[at_] <= '9') {
                // Tested before the digit is added, so `value` is at most 9999999999999999999,
                // which fits 64 bits. Leading zeros count as digits too.
                if (at_ - start == MAX_INDEX_DIGITS) return fail(start, "index too large");
                value = value * 10 + static_cast<unsigned long long>(text_[at_] - '0');
                ++at_;
            }
            step.kind = JSON_STEP_INDEX;
            step.index = value;
        } else if (c == '*') {
            ++at_;
            step.kind = JSON_STEP_ANY_ELEMENT;
        } else {
            return fail(at_, "expected an index");
        }
        // Spaces are not skipped: "[1 ]" fails at offset 2.
        if (text_[at_] != ']') return fail(at_, "expected ']'");
        ++at_;
        return true;
    }

    // Moves at_ only when all four digits are good; "00e9" gives 14 * 16 + 9 = 0xE9.
    bool hex4(unsigned& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            // A NUL is no digit, so the scan never passes the text's end.
            const int d =
                detail::hexDigit(static_cast<unsigned char>(text_[at_ + static_cast<unsigned long long>(i)]));
            if (d < 0) return false;
            value = value * 16 + static_cast<unsigned>(d);
        }
        at_ += 4;
        return true;
    }

    // Expects a code point that is no surrogate and at most U+10FFFF, which escape() ensures.
    // U+20AC, for example, becomes E2 82 AC.
    void putUtf8(unsigned cp) {
        if (cp < 0x80) {
            put(static_cast<char>(cp));
        } else if (cp < 0x800) {
            put(static_cast<char>(0xC0 | (cp >> 6)));
            put(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            put(static_cast<char>(0xE0 | (cp >> 12)));
            put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            put(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            put(static_cast<char>(0xF0 | (cp >> 18)));
            put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            put(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // The escape whose backslash is at at_.
    bool escape() {
        // Errors point at the backslash, even when the second half of a surrogate pair is at
        // fault.
        const unsigned long long start = at_;
        ++at_;
        const char c = text_[at_];
        // Checked before at_ moves on, as the next read would otherwise lie beyond the terminator.
        if (c == '\0') return fail(start, "unterminated string");
        ++at_;
        switch (c) {
            case '"': put('"'); return true;
            case '\\': put('\\'); return true;
            case '/': put('/'); return true;
            case 'b': put('\b'); return true;
            case 'f': put('\f'); return true;
            case 'n': put('\n'); return true;
            case 'r': put('\r'); return true;
            case 't': put('\t'); return true;
            case 'u': break;
            default: return fail(start, "unknown escape");
        }
        unsigned cp;
        if (!hex4(cp)) return fail(start, "expected four hex digits after \\u");
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(start, "unpaired surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low;
            // The second character is read only if the first is a backslash, so a text that ends
            // here is not overrun.
            if (text_[at_] != '\\' || text_[at_ + 1] != 'u') return fail(start, "unpaired surrogate");
            at_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail(start, "unpaired surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        // Names are NUL-terminated, so a NUL inside one would cut it short.
        if (cp == 0) return fail(start, "a field name cannot hold U+0000");
        putUtf8(cp);
        return true;
    }

    // The JSON string whose opening quote is at at_.
    bool jsonString() {
        const unsigned long long open = at_;
        ++at_;
        for (;;) {
            const unsigned char c = static_cast<unsigned char>(text_[at_]);
            // Reported at the opening quote rather than at the end of the text.
            if (c == '\0') return fail(open, "unterminated string");
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c == '\\') {
                if (!escape()) return false;
            } else if (c < 0x20) {
                return fail(at_, "control character in a string");
            } else if (!utf8Character()) {
                return false;
            }
        }
    }

    const char* text_;
    unsigned long long at_ = 0;
    JsonPathError& error_;
    JsonPathStep* steps_ = nullptr;
    char* names_ = nullptr;
};

}  // namespace

// On failure `path` is left as it was; on success `error` is.
bool parsePath(const char* text, mem::MemoryPool& pool, JsonPath& path, JsonPathError& error) {
    if (text == nullptr) {
        error = {0, "no path"};
        return false;
    }
    PathParser measure(text, error);
    if (!measure.parse(nullptr, nullptr)) return false;
    // Taken before the first allocation, so that a failure on the names can give back the steps by
    // the difference in used().
    const unsigned long long before = pool.used();
    JsonPathStep* steps = nullptr;
    if (measure.stepCount > 0) {
        steps = detail::allocateArray<JsonPathStep>(pool, measure.stepCount);
        if (steps == nullptr) {
            error = {0, JSON_PATH_NO_ROOM};
            return false;
        }
    }
    char* names = nullptr;
    if (measure.nameBytes > 0) {
        names = detail::allocateArray<char>(pool, measure.nameBytes);
        if (names == nullptr) {
            pool.unalloc(static_cast<unsigned long>(pool.used() - before));
            error = {0, JSON_PATH_NO_ROOM};
            return false;
        }
    }
    PathParser write(text, error);
    // The result needs no check: the same text has just passed the same parser.
    write.parse(steps, names);
    path.stepCount = measure.stepCount;
    path.steps = steps;
    return true;
}

}  // namespace json
