// Subtree parsing: the value at the reader's current node becomes a tree of
// elements in the caller's pool. Nothing else is allocated; strings that
// arrive in chunks are joined in place, since the pool hands out consecutive
// allocations back to back. Elements and list nodes are aligned for their
// type (detail/PoolObjects.h); strings are not padded.
#include <cstring>

#include "detail/PoolObjects.h"
#include "detail/SubtreeParser.h"
#include "json/JsonReader.h"
#include "json/JsonUtility.h"

namespace json {

namespace {

inline bool inError(const JsonReader& r) { return r.nodeType == JSON_NODE_ERROR || r.lastError != 0; }

bool outOfMemory(JsonReader& r) {
    r.error(JSON_ERROR_OUT_OF_MEMORY, JSON_ERROR_OUT_OF_MEMORY_MSG);
    return false;
}

// A read inside a container failed: keeps the reader's own error, and gives
// the few failures that record none (the input ends, an object start
// followed by neither a name nor "}") a reason of their own.
bool readFailed(JsonReader& r) {
    if (inError(r)) return false;
    if (r.nodeType == JSON_NODE_END_DOCUMENT) {
        r.error(JSON_ERROR_END_OF_DOCUMENT, JSON_ERROR_END_OF_DOCUMENT_MSG);
    } else {
        r.error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG);
    }
    return false;
}

// `n` bytes of `text` appended to the pool; null when they do not fit.
char* appendText(mem::MemoryPool& pool, const char* text, unsigned long n) {
    char* p = static_cast<char*>(pool.alloc(n));
    if (p != nullptr) std::memcpy(p, text, n);
    return p;
}

char* copyString(mem::MemoryPool& pool, const char* text) {
    return appendText(pool, text, static_cast<unsigned long>(std::strlen(text) + 1));
}

// A finished number, literal or null, taken through the accessors. False for
// any other value type.
bool takeNonString(const JsonReader& r, JsonElement& v) {
    v.type = r.valueType;
    v.value.integer = 0;  // null carries nothing; keep its bytes defined
    switch (r.valueType) {
        case JSON_TYPE_NULL: return true;
        case JSON_TYPE_REAL: v.value.real = r.realValue(); return true;
        case JSON_TYPE_INTEGER: v.value.integer = r.integerValue(); return true;
        case JSON_TYPE_BOOLEAN: v.value.boolean = r.booleanValue(); return true;
        default: return false;
    }
}

// A complete scalar (JSON_NODE_VALUE) into `v`. False when the pool is full
// (recorded) or the node holds no value of a known type (nothing recorded:
// the reader's pending error, if any, is the reason).
bool takeScalar(JsonReader& r, mem::MemoryPool& pool, JsonElement& v) {
    if (r.valueType != JSON_TYPE_STRING) return r.hasValue() && takeNonString(r, v);
    char* copy = copyString(pool, r.value());
    if (copy == nullptr) return outOfMemory(r);
    v.type = JSON_TYPE_STRING;
    v.value.string = copy;
    return true;
}

// A value delivered as JSON_NODE_VALUE_PART chunks, read through its
// JSON_NODE_END_VALUE_PART. A string's chunks and its NUL are consecutive
// allocations with nothing between them, so they form one string: its size
// in the pool is exactly its length plus one.
bool collectParts(JsonReader& r, mem::MemoryPool& pool, JsonElement& v) {
    if (r.valueType != JSON_TYPE_STRING) {
        while (r.nodeType == JSON_NODE_VALUE_PART && r.read()) {
        }
        if (inError(r) || r.nodeType != JSON_NODE_END_VALUE_PART) return false;
        return takeNonString(r, v);
    }
    const char* chunk = r.value();
    char* first = appendText(pool, chunk, static_cast<unsigned long>(std::strlen(chunk)));
    if (first == nullptr) return outOfMemory(r);
    while (r.read() && r.nodeType == JSON_NODE_VALUE_PART) {
        chunk = r.value();
        if (appendText(pool, chunk, static_cast<unsigned long>(std::strlen(chunk))) == nullptr) {
            return outOfMemory(r);
        }
    }
    if (inError(r) || r.nodeType != JSON_NODE_END_VALUE_PART) return false;
    char* nul = static_cast<char*>(pool.alloc(1));
    if (nul == nullptr) return outOfMemory(r);
    *nul = '\0';
    v.type = JSON_TYPE_STRING;
    v.value.string = first;
    return true;
}

// After a scalar: `nested` false reads the next node (a failure there is the
// caller's to find in the reader); `nested` true passes one comma only and
// leaves JSON_NODE_FIELD, the source on the next sibling or the closing
// bracket.
bool finishScalar(JsonReader& r, bool nested) {
    if (!nested) {
        r.read();
        return true;
    }
    return detail::leaveNestedScalar(r);
}

// After a container's end node: `nested` true passes one comma; `nested`
// false reads the next node, where only the end of the document may stop it.
bool finishContainer(JsonReader& r, bool nested) {
    if (nested) return r.skipIfComma();
    return r.read() || r.nodeType == JSON_NODE_END_DOCUMENT;
}

bool parseArray(JsonReader& r, mem::MemoryPool& pool, JsonElement& v, bool nested, unsigned level) {
    if (!detail::depthAllowed(r, level)) return false;
    if (!r.read()) return readFailed(r);
    // PERF NOTE: a local tail keeps appending linear; the nodes stay two
    // pointers.
    JsonArrayItem* head = nullptr;
    JsonArrayItem** tail = &head;
    while (r.nodeType != JSON_NODE_END_ARRAY) {
        JsonElement* element = detail::allocate<JsonElement>(pool);
        if (element == nullptr) return outOfMemory(r);
        element->type = JSON_TYPE_UNDEFINED;
        if (!detail::parseSubtreeAt(r, pool, element, false, level + 1)) return false;
        // The item is whole, but what follows it could not be read.
        if (inError(r)) return false;
        JsonArrayItem* item = detail::allocate<JsonArrayItem>(pool);
        if (item == nullptr) return outOfMemory(r);
        item->element = element;
        item->next = nullptr;
        *tail = item;
        tail = &item->next;
    }
    if (!finishContainer(r, nested)) return false;
    v.type = JSON_TYPE_ARRAY;
    v.value.firstItem = head;
    return true;
}

// Where a member name is due the reader stands on something else.
bool notAName(JsonReader& r) {
    if (inError(r)) return false;
    switch (r.nodeType) {
        case JSON_NODE_END_DOCUMENT:
            r.error(JSON_ERROR_END_OF_DOCUMENT, JSON_ERROR_END_OF_DOCUMENT_MSG);
            break;
        // A later name longer than the capture buffer comes as a chunk.
        case JSON_NODE_VALUE_PART: r.error(JSON_ERROR_FIELD_TOO_LONG, JSON_ERROR_FIELD_TOO_LONG_MSG); break;
        default: r.error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG); break;
    }
    return false;
}

bool parseObject(JsonReader& r, mem::MemoryPool& pool, JsonElement& v, bool nested, unsigned level) {
    if (!detail::depthAllowed(r, level)) return false;
    if (!r.read()) return readFailed(r);
    JsonObjectField* head = nullptr;
    JsonObjectField** tail = &head;
    while (r.nodeType != JSON_NODE_END_OBJECT) {
        if (r.nodeType != JSON_NODE_FIELD || inError(r)) return notAName(r);
        char* name = copyString(pool, r.value());  // names always arrive whole
        if (name == nullptr) return outOfMemory(r);
        if (!r.read()) {
            if (inError(r)) return false;
            r.error(JSON_ERROR_FIELD_NO_VALUE, JSON_ERROR_FIELD_NO_VALUE_MSG);
            return false;
        }
        JsonElement* element = detail::allocate<JsonElement>(pool);
        if (element == nullptr) return outOfMemory(r);
        element->type = JSON_TYPE_UNDEFINED;
        if (!detail::parseSubtreeAt(r, pool, element, false, level + 1)) return false;
        // A broken separator or member after this one fails the object
        // rather than cutting it short unnoticed.
        if (inError(r)) return false;
        JsonObjectField* field = detail::allocate<JsonObjectField>(pool);
        if (field == nullptr) return outOfMemory(r);
        field->name = name;
        field->element = element;
        field->next = nullptr;
        *tail = field;
        tail = &field->next;
    }
    if (!finishContainer(r, nested)) return false;
    v.type = JSON_TYPE_OBJECT;
    v.value.firstField = head;
    return true;
}

}  // namespace

bool detail::parseSubtreeAt(
    JsonReader& r, mem::MemoryPool& pool, JsonElement* element, bool nested, unsigned level) {
    if (element == nullptr) {
        r.error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
        return false;
    }
    JsonElement v;
    for (;;) {
        switch (r.nodeType) {
            case JSON_NODE_INITIAL:
                if (!r.read()) {
                    if (!inError(r)) r.error(JSON_ERROR_NO_DATA, JSON_ERROR_NO_DATA_MSG);
                    return false;
                }
                continue;
            case JSON_NODE_VALUE:
                if (!takeScalar(r, pool, v) || !finishScalar(r, nested)) return false;
                break;
            case JSON_NODE_VALUE_PART:
                if (!collectParts(r, pool, v) || !finishScalar(r, nested)) return false;
                break;
            case JSON_NODE_ARRAY:
                if (!parseArray(r, pool, v, nested, level)) return false;
                break;
            case JSON_NODE_OBJECT:
                if (!parseObject(r, pool, v, nested, level)) return false;
                break;
            case JSON_NODE_FIELD:
                r.error(JSON_ERROR_FIELD_NOT_SUPPORTED, JSON_ERROR_FIELD_NOT_SUPPORTED_MSG);
                return false;
            case JSON_NODE_END_ARRAY:
            case JSON_NODE_END_OBJECT: r.error(JSON_ERROR_NO_DATA, JSON_ERROR_NO_DATA_MSG); return false;
            case JSON_NODE_END_DOCUMENT:
                r.error(JSON_ERROR_END_OF_DOCUMENT, JSON_ERROR_END_OF_DOCUMENT_MSG);
                return false;
            default: r.error(JSON_ERROR_UNKNOWN_STATE, JSON_ERROR_UNKNOWN_STATE_MSG); return false;
        }
        *element = v;
        return true;
    }
}

bool JsonReader::parseSubtree(mem::MemoryPool& pool, JsonElement& element) {
    if (nodeType == JSON_NODE_VALUE_PART && laterChunk) {
        error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
        return false;
    }
    return parseSubtreeImpl(pool, &element, false);
}

bool JsonReader::parseSubtreeImpl(mem::MemoryPool& pool, JsonElement* element, bool nested) {
    return detail::parseSubtreeAt(*this, pool, element, nested, 0);
}

}  // namespace json
