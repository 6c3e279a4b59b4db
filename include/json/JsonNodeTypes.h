// What the reader stands on (node types) and what kind of value it holds
// (value types).
#pragma once

namespace json {

constexpr signed char JSON_NODE_ERROR = -3;  // sticky failure
constexpr signed char JSON_NODE_END_DOCUMENT = -2;
constexpr signed char JSON_NODE_INITIAL = -1;  // nothing read yet
constexpr signed char JSON_NODE_VALUE = 0;     // a complete scalar
constexpr signed char JSON_NODE_FIELD = 1;     // a field name, ":" consumed
constexpr signed char JSON_NODE_ARRAY = 2;
constexpr signed char JSON_NODE_END_ARRAY = 3;
constexpr signed char JSON_NODE_OBJECT = 4;
constexpr signed char JSON_NODE_END_OBJECT = 5;
constexpr signed char JSON_NODE_VALUE_PART = 6;      // a chunk; more follows
constexpr signed char JSON_NODE_END_VALUE_PART = 7;  // end of a chunked value

constexpr signed char JSON_TYPE_UNDEFINED = -1;
constexpr signed char JSON_TYPE_NULL = 0;
constexpr signed char JSON_TYPE_STRING = 1;
constexpr signed char JSON_TYPE_REAL = 2;
constexpr signed char JSON_TYPE_INTEGER = 3;
constexpr signed char JSON_TYPE_BOOLEAN = 4;

}  // namespace json
