// Small helpers of the long-running tests: a size taken from the
// environment, and document text shown in a failure message.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

// The number in environment variable `name` (decimal, or 0x hexadecimal),
// `fallback` when it is unset or empty.
inline unsigned long long fromEnvironment(const char* name, unsigned long long fallback) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return fallback;
    return std::strtoull(v, nullptr, 0);
}

// The first `limit` bytes of `text` as a C++ string literal: printable ASCII
// as it is, every other byte as \xNN (closed by "" before a hex digit), so a
// failing document can be pasted into a test.
inline std::string cLiteral(const std::string& text, std::size_t limit = 4000) {
    std::string out;
    bool afterHex = false;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (afterHex && std::isxdigit(c)) out += "\"\"";
        afterHex = false;
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            afterHex = true;
        }
    }
    if (text.size() > limit) out += "...(" + std::to_string(text.size()) + " bytes)";
    return "\"" + out + "\"";
}

}  // namespace testsupport
