// The subtree parser behind parseSubtreeImpl, shared with extraction so that
// both count one nesting depth against JSON_MAX_DEPTH.
#pragma once

#include "ByteRuns.h"
#include "json/JsonReader.h"

namespace json {
namespace detail {

// parseSubtreeImpl for a value that lies `level` containers below where the
// public call started.
bool parseSubtreeAt(JsonReader& r, mem::MemoryPool& pool, JsonElement* element, bool nested, unsigned level);

// What a parse does once its value is whole: read the next node (as
// parseSubtree), pass one comma (as extraction), or move nothing, the
// reader left on the value's last node (its scalar, the end of its chunks
// or its container's end), where read() goes on.
enum class AfterValue { READ_NEXT, NESTED, STAY };
bool parseValueAt(
    JsonReader& r, mem::MemoryPool& pool, JsonElement* element, AfterValue after, unsigned level);

// The rest of the string value whose chunk is current, joined to the
// chunks before it in `out` (room for `room` bytes): `taken` bytes written
// and the reader on the value's end node, as reading its chunks one by one
// would leave it; false, with only `out` written, where that must be done
// (a strict reader, a source without its bytes in memory, a string the
// chunk step would not take whole, too little room).
bool takeStringRest(JsonReader& r, char* out, unsigned long long room, std::size_t& taken);

// Records JSON_ERROR_TOO_DEEP when a container at `level` would pass the
// bound; true when it may be entered.
inline bool depthAllowed(JsonReader& r, unsigned level) {
    if (level < JSON_MAX_DEPTH) return true;
    r.error(JSON_ERROR_TOO_DEEP, JSON_ERROR_TOO_DEEP_MSG);
    return false;
}

// How a nested scalar is left: whitespace and one comma passed, the source
// on the next sibling or the closing bracket, the node JSON_NODE_FIELD.
inline bool leaveNestedScalar(JsonReader& r) {
    if (!skipWhiteSpace(*r.source)) {
        r.error(*r.source);
        return false;
    }
    if (!r.skipIfComma()) return false;
    r.nodeType = JSON_NODE_FIELD;
    return true;
}

}  // namespace detail
}  // namespace json
