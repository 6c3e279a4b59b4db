// A compact text form of a node trace, for tables of expected traces:
// "{" "}" "[" "]" objects and arrays, F:name a field, S:text N:text B:text
// Z:text string, number, boolean and null values, P:text a value part,
// E:text the end of a chunked value, then "| END" or "| ERROR" (the final
// node) with the error code when one was recorded.
#pragma once

#include <string>

#include "ReaderTrace.h"

namespace testsupport {

inline std::string valueLetter(signed char type) {
    switch (type) {
        case json::JSON_TYPE_STRING: return "S";
        case json::JSON_TYPE_INTEGER:
        case json::JSON_TYPE_REAL: return "N";
        case json::JSON_TYPE_BOOLEAN: return "B";
        case json::JSON_TYPE_NULL: return "Z";
        default: return "?";
    }
}

inline std::string nodeName(signed char n) {
    switch (n) {
        case json::JSON_NODE_ERROR: return "ERROR";
        case json::JSON_NODE_END_DOCUMENT: return "END";
        case json::JSON_NODE_INITIAL: return "INITIAL";
        case json::JSON_NODE_VALUE: return "VALUE";
        case json::JSON_NODE_FIELD: return "FIELD";
        case json::JSON_NODE_ARRAY: return "ARRAY";
        case json::JSON_NODE_END_ARRAY: return "END_ARRAY";
        case json::JSON_NODE_OBJECT: return "OBJECT";
        case json::JSON_NODE_END_OBJECT: return "END_OBJECT";
        case json::JSON_NODE_VALUE_PART: return "VALUE_PART";
        case json::JSON_NODE_END_VALUE_PART: return "END_VALUE_PART";
        default: return "UNKNOWN";
    }
}

inline std::string format(const Node& n) {
    switch (n.nodeType) {
        case json::JSON_NODE_OBJECT: return "{";
        case json::JSON_NODE_END_OBJECT: return "}";
        case json::JSON_NODE_ARRAY: return "[";
        case json::JSON_NODE_END_ARRAY: return "]";
        case json::JSON_NODE_FIELD: return "F:" + n.text;
        case json::JSON_NODE_VALUE: return valueLetter(n.valueType) + ":" + n.text;
        case json::JSON_NODE_VALUE_PART: return "P:" + n.text;
        case json::JSON_NODE_END_VALUE_PART: return "E:" + n.text;
        default: return nodeName(n.nodeType);
    }
}

inline std::string format(const Trace& t) {
    std::string out;
    for (const Node& n : t.nodes)
        out += format(n) + " ";
    out += "| " + nodeName(t.endNode);
    if (t.lastError) out += " " + std::to_string(t.lastError);
    return out;
}

}  // namespace testsupport
