// Path strings: a chain of steps from the root value.
//
//   path  := [ "$" ] step*
//   step  := "." NAME | "[" DIGITS "]" | "[" JSON-STRING "]" | ".*" | "[*]"
//
// A bare NAME is one or more bytes other than . [ ] " and ', and must be
// well-formed UTF-8 (a name of just "*" is written ["*"]); any name can be
// written as a JSON string in brackets, whose escapes are decoded to UTF-8
// (U+0000 is refused: names are C strings). ".*" is every member of an object, "[*]" every element of an
// array. "$" alone, or nothing after it, is the whole root value. A path
// has at most JSON_MAX_DEPTH steps.
#pragma once

#include "mem/MemoryPool.h"

namespace json {

// Kinds of a path step.
constexpr signed char JSON_STEP_NAME = 0;
constexpr signed char JSON_STEP_INDEX = 1;
constexpr signed char JSON_STEP_ANY_MEMBER = 2;   // .*
constexpr signed char JSON_STEP_ANY_ELEMENT = 3;  // [*]

struct JsonPathStep {
    signed char kind;
    unsigned long long index;  // JSON_STEP_INDEX
    const char* name;          // JSON_STEP_NAME: NUL-terminated UTF-8, escapes decoded
};

struct JsonPath {
    unsigned long long stepCount;
    JsonPathStep* steps;  // in the pool
};

// Why a path was refused: the byte offset (from 0) of the offending place
// and a short reason in English.
struct JsonPathError {
    unsigned long long offset;
    const char* reason;
};

// The reason given when the pool cannot hold a path's steps and names.
constexpr char JSON_PATH_NO_ROOM[] = "the pool is too small for the path";

// Parses the NUL-terminated `text` into `path`, its steps and decoded names
// allocated from `pool` (their size is bounded by the text's length, and
// nothing else is allocated). False with `error` set on a malformed path or
// a full pool; the pool then holds what it held before.
bool parsePath(const char* text, mem::MemoryPool& pool, JsonPath& path, JsonPathError& error);

}  // namespace json
