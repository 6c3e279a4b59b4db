#include "JsonText.h"

#include <cstdio>
#include <cstring>

#include "Utf8.h"
#include "json/JsonElement.h"
#include "mem/StaticMemoryPool.h"

namespace tool {

namespace {

constexpr char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";
constexpr unsigned long long REAL_TEXT_ROOM = 32;

void appendControl(std::string& out, unsigned char c) {
    switch (c) {
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
    }
}

// Escapes the bytes into `out`; returns how many it took. Unless `last`, a
// sequence that is ill-formed only for want of the bytes after `length` is
// left for the caller to complete.
std::size_t appendEscaped(std::string& out, const char* text, std::size_t length, bool last) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                appendControl(out, c);
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        bool valid;
        const std::size_t n = utf8SequenceLength(bytes + i, length - i, valid);
        if (!valid && !last && i + n == length) return i;
        if (valid) {
            out.append(text + i, n);
        } else {
            out += REPLACEMENT_CHARACTER;
        }
        i += n;
    }
    return i;
}

}  // namespace

void appendJsonString(std::string& out, const char* text, std::size_t length) {
    out += '"';
    appendEscaped(out, text, length, true);
    out += '"';
}

void JsonStringPieces::begin(std::string& out) {
    out += '"';
    heldLength_ = 0;
}

void JsonStringPieces::append(std::string& out, const char* text, std::size_t length) {
    std::size_t from = 0;
    if (heldLength_ > 0) {
        // Three bytes of the new piece settle any sequence begun in the held
        // ones: no sequence is longer than four bytes.
        char joined[sizeof held_ + 3];
        const std::size_t taken = length < 3 ? length : 3;
        std::memcpy(joined, held_, heldLength_);
        std::memcpy(joined + heldLength_, text, taken);
        const std::size_t used = appendEscaped(out, joined, heldLength_ + taken, false);
        if (used < heldLength_) {
            // Still cut: the whole piece was in `joined`.
            heldLength_ = heldLength_ + taken - used;
            std::memmove(held_, joined + used, heldLength_);
            return;
        }
        from = used - heldLength_;
        heldLength_ = 0;
    }
    const std::size_t used = appendEscaped(out, text + from, length - from, false);
    heldLength_ = length - from - used;
    std::memcpy(held_, text + from + used, heldLength_);
}

void JsonStringPieces::end(std::string& out) {
    appendEscaped(out, held_, heldLength_, true);
    heldLength_ = 0;
    out += '"';
}

void appendJsonString(std::string& out, const char* text) { appendJsonString(out, text, std::strlen(text)); }

void appendJsonReal(std::string& out, double value) {
    json::JsonElement real{json::JSON_TYPE_REAL, {}};
    real.value.real = value;
    mem::StaticMemoryPool<REAL_TEXT_ROOM> text;
    // Cannot fail: the longest real text is 24 bytes, null 4.
    real.writeToString(text);
    out.append(static_cast<const char*>(text.base()), static_cast<std::size_t>(text.used()));
}

void appendJsonInteger(std::string& out, long long value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", value);
    out += digits;
}

}  // namespace tool
