/*
 * Turns the reader's numeric node and value types into the fixed words that the tool prints. The
 * results are string literals, so callers may hold them as long as they like and must not free
 * them.
 */
#include "NodeNames.h"

#include "json/JsonElement.h"
#include "json/JsonErrors.h"
#include "json/JsonNodeTypes.h"

namespace tool {

const char* nodeTypeName(signed char nodeType) {
    switch (nodeType) {
        case json::JSON_NODE_ERROR: return "ERROR";
        case json::JSON_NODE_END_DOCUMENT: return "END_DOCUMENT";
        case json::JSON_NODE_INITIAL: return "INITIAL";
        case json::JSON_NODE_VALUE: return "VALUE";
        case json::JSON_NODE_FIELD: return "FIELD";
        case json::JSON_NODE_ARRAY: return "ARRAY";
        case json::JSON_NODE_END_ARRAY: return "END_ARRAY";
        case json::JSON_NODE_OBJECT: return "OBJECT";
        case json::JSON_NODE_END_OBJECT: return "END_OBJECT";
        case json::JSON_NODE_VALUE_PART: return "VALUE_PART";
        case json::JSON_NODE_END_VALUE_PART: return "END_VALUE_PART";
        // A node type without a case here still prints, under this word, instead of stopping the
        // output.
        default: return "UNKNOWN";
    }
}

const char* valueTypeName(signed char valueType) {
    switch (valueType) {
        case json::JSON_TYPE_UNDEFINED: return "UNDEFINED";
        case json::JSON_TYPE_NULL: return "NULL";
        case json::JSON_TYPE_STRING: return "STRING";
        case json::JSON_TYPE_REAL: return "REAL";
        case json::JSON_TYPE_INTEGER: return "INTEGER";
        case json::JSON_TYPE_BOOLEAN: return "BOOLEAN";
        // ARRAY and OBJECT are also node names, so a printed word is only unambiguous together
        // with its key.
        case json::JSON_TYPE_ARRAY: return "ARRAY";
        case json::JSON_TYPE_OBJECT: return "OBJECT";
        default: return "UNKNOWN";
    }
}

}  // namespace tool
