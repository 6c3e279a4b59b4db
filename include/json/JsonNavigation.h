// Navigation beside the reader's own operations: leaving a container or a
// chunked value early, joining a chunked value, seeking among the members
// still ahead, and starting over on a reopened source. Each refuses bad
// arguments before it reads anything and allocates only from a pool it is
// given.
#pragma once

#include "json/JsonReader.h"
#include "mem/MemoryPool.h"

namespace json {

// Passes the rest of the innermost open object or array, from any node
// inside it (a member's name, value or end, an element, a chunk), through
// its closing bracket, without lexing what it passes. True with the reader
// on that container's end node (JSON_NODE_END_DOCUMENT when the input ends
// right after it); read() then goes on after the container. Fails with
// JSON_ERROR_INVALID_ARGUMENT, nothing read, outside every container and
// where the container's kind is unknown (more than 64 levels down, or after
// a seek crossed levels), else with the error met.
bool skipRest(JsonReader& reader);

// On a JSON_NODE_VALUE_PART chunk: passes the value's remaining chunks
// without capturing them; the reader then on its JSON_NODE_END_VALUE_PART
// with an empty value(). True at once on any other node.
bool skipValueRest(JsonReader& reader);

// On a value's first node (a scalar or its first chunk): joins the whole
// value into `buffer` of `size` bytes, NUL-terminated, its length in
// `*length`; the reader then on the value's last node (JSON_NODE_VALUE or
// JSON_NODE_END_VALUE_PART). A value that does not fit is passed whole and
// fails with JSON_ERROR_OUT_OF_MEMORY. On a later chunk the call joins from
// that chunk on: the reader cannot tell chunks apart.
bool joinValue(JsonReader& reader, char* buffer, unsigned long long size, unsigned long long* length);
// The same into `pool` (the text is one allocation of its length plus one);
// the text or null.
char* joinValue(JsonReader& reader, mem::MemoryPool& pool, unsigned long long* length = nullptr);

// Finds the member called `name` among the members still ahead in the
// innermost open object, from any node within it (its opening, a member's
// name, a value, the end of a nested container, inside a nested array or
// chunked value: whatever is still open inside the object is passed first).
// True as skipToField leaves a hit: on JSON_NODE_FIELD with the source on
// the value. False without an error when no member ahead has the name, the
// reader then on the object's JSON_NODE_END_OBJECT; with
// JSON_ERROR_INVALID_ARGUMENT, nothing read, for a null name and where no
// object is known to be open.
bool seekMember(JsonReader& reader, const char* name);

// Puts `reader` back to the state of a new reader on the same source, for a
// source that has been reopened (open() resets the source itself).
void resetReader(JsonReader& reader);

}  // namespace json
