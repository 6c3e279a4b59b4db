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

}  // namespace

void appendJsonString(std::string& out, const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    out += '"';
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
        if (valid) {
            out.append(text + i, n);
        } else {
            out += REPLACEMENT_CHARACTER;
        }
        i += n;
    }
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
