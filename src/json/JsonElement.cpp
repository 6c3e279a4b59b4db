#include "json/JsonElement.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace json {

namespace {

// The shortest round-trip text of a finite double is at most 24 bytes
// ("-2.2250738585072014e-308"); room for that and the ".0" that follows a
// text without a point or an exponent.
constexpr int REAL_TEXT_CAPACITY = 32;
// "-9223372036854775808" and the NUL fit with room to spare.
constexpr int INTEGER_TEXT_CAPACITY = 32;

bool appendBytes(mem::MemoryPool& pool, const char* bytes, unsigned long n) {
    void* p = pool.alloc(n);
    if (p == nullptr) return false;
    std::memcpy(p, bytes, n);
    return true;
}

bool appendByte(mem::MemoryPool& pool, char c) {
    void* p = pool.alloc(1);
    if (p == nullptr) return false;
    *static_cast<char*>(p) = c;
    return true;
}

// Copies the formatter's text without its NUL. A result that does not fit
// the buffer is refused rather than truncated.
bool appendFormatted(mem::MemoryPool& pool, const char* text, int length, int capacity) {
    if (length < 0 || length >= capacity) return false;
    return appendBytes(pool, text, static_cast<unsigned long>(length));
}

// PERF NOTE: the number writers are kept out of line so that their buffers
// sit on the stack only while a number is written, not in every frame of the
// recursion over nested containers.
[[gnu::noinline]] bool appendInteger(mem::MemoryPool& pool, long long value) {
    char text[INTEGER_TEXT_CAPACITY];
    int length = std::snprintf(text, sizeof text, "%lld", value);
    return appendFormatted(pool, text, length, INTEGER_TEXT_CAPACITY);
}

// The shortest text that reads back as the same double, which keeps every
// real exact through text without printing digits that carry nothing. A text
// without a point or an exponent gets ".0", so that it reads back as a real
// and not as an integer.
// Infinities and NaN have no JSON spelling; they are written as null so that
// the output stays valid JSON. The text is built on the stack and appended as
// one piece: a pool without room for all of it gets none of it.
[[gnu::noinline]] bool appendReal(mem::MemoryPool& pool, double value) {
    if (!std::isfinite(value)) return appendBytes(pool, "null", 4);
    char text[REAL_TEXT_CAPACITY];
    char* const limit = text + REAL_TEXT_CAPACITY - 2;  // room for ".0"
    const std::to_chars_result written = std::to_chars(text, limit, value);
    if (written.ec != std::errc()) return false;
    char* end = written.ptr;
    const auto length = static_cast<std::size_t>(end - text);
    if (std::memchr(text, '.', length) == nullptr && std::memchr(text, 'e', length) == nullptr) {
        *end++ = '.';
        *end++ = '0';
    }
    return appendBytes(pool, text, static_cast<unsigned long>(end - text));
}

// One piece per escape or copied byte, so a full pool stops the text exactly
// after the last piece that fitted.
bool appendString(mem::MemoryPool& pool, const char* text) {
    static const char HEX_DIGITS[] = "0123456789abcdef";
    if (!appendByte(pool, '"')) return false;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s != 0; ++s) {
        unsigned char c = *s;
        char escape = 0;
        switch (c) {
            case '"': escape = '"'; break;
            case '\\': escape = '\\'; break;
            case '\t': escape = 't'; break;
            case '\n': escape = 'n'; break;
            case '\f': escape = 'f'; break;
            case '\r': escape = 'r'; break;
            default: break;
        }
        if (escape != 0) {
            const char pair[2] = {'\\', escape};
            if (!appendBytes(pool, pair, 2)) return false;
        } else if (c < 0x20) {
            // The "%04x" form of a byte below 0x20.
            const char unicode[6] = {'\\', 'u', '0', '0', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 0x0F]};
            if (!appendBytes(pool, unicode, 6)) return false;
        } else if (!appendByte(pool, static_cast<char>(c))) {
            return false;
        }
    }
    return appendByte(pool, '"');
}

}  // namespace

bool JsonElement::writeToString(mem::MemoryPool& pool) const {
    switch (type) {
        case JSON_TYPE_NULL: return appendBytes(pool, "null", 4);
        case JSON_TYPE_BOOLEAN:
            return value.boolean ? appendBytes(pool, "true", 4) : appendBytes(pool, "false", 5);
        case JSON_TYPE_INTEGER: return appendInteger(pool, value.integer);
        case JSON_TYPE_REAL: return appendReal(pool, value.real);
        case JSON_TYPE_STRING:
            // A string element without text is a broken tree, not an empty string.
            return value.string != nullptr && appendString(pool, value.string);
        case JSON_TYPE_ARRAY: {
            if (!appendByte(pool, '[')) return false;
            for (const JsonArrayItem* item = value.firstItem; item != nullptr; item = item->next) {
                if (item != value.firstItem && !appendByte(pool, ',')) return false;
                if (item->element == nullptr || !item->element->writeToString(pool)) return false;
            }
            return appendByte(pool, ']');
        }
        case JSON_TYPE_OBJECT: {
            if (!appendByte(pool, '{')) return false;
            for (const JsonObjectField* field = value.firstField; field != nullptr; field = field->next) {
                if (field != value.firstField && !appendByte(pool, ',')) return false;
                if (field->name == nullptr || !appendString(pool, field->name)) return false;
                if (!appendByte(pool, ':')) return false;
                if (field->element == nullptr || !field->element->writeToString(pool)) return false;
            }
            return appendByte(pool, '}');
        }
        default:
            // JSON_TYPE_UNDEFINED and anything outside 0..6: nothing is written.
            return false;
    }
}

}  // namespace json
