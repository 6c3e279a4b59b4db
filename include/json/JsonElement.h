// One value of a tree held in a memory pool: a scalar, or an array or object
// whose members hang off it as singly linked lists. No destructors: a tree
// dies with its pool's storage.
#pragma once

#include "json/JsonNodeTypes.h"
#include "mem/MemoryPool.h"

namespace json {

// Element types beyond the reader's value types.
constexpr signed char JSON_TYPE_ARRAY = 5;
constexpr signed char JSON_TYPE_OBJECT = 6;

struct JsonArrayItem;
struct JsonObjectField;

struct JsonElement {
    signed char type;
    union {
        char* string;  // NUL-terminated UTF-8, escapes decoded, in the pool
        double real;
        long long integer;
        bool boolean;
        JsonArrayItem* firstItem;     // null for []
        JsonObjectField* firstField;  // null for {}
    } value;

    // Appends the element as compact JSON text to `pool`, piece by piece, so
    // the text starts at the pool's next() before the call. Writes no NUL.
    // Integers are written with "%lld". A real is written in the shortest
    // text that reads back as the same double (std::to_chars), with ".0"
    // after it when that text has neither a point nor an exponent, so that
    // it still reads as a real: 1.0 as 1.0, -0.0 as -0.0, 1e300 as 1e+300;
    // at most 24 bytes.
    // Infinities and NaN, which JSON cannot spell, are written as null.
    // Strings and names escape '"', '\\', \t, \n, \f, \r and other bytes
    // below 0x20 (as \u00XX); every other byte is copied unchanged.
    // False when an allocation fails (what was appended stays), when the type
    // is not 0..6 (nothing written), or when the tree holds a null string,
    // name or element pointer. Uses no heap; recursion depth is the tree's
    // nesting depth.
    bool writeToString(mem::MemoryPool& pool) const;
};

struct JsonArrayItem {
    JsonElement* element;
    JsonArrayItem* next;
};

struct JsonObjectField {
    char* name;
    JsonElement* element;
    JsonObjectField* next;
};

}  // namespace json
