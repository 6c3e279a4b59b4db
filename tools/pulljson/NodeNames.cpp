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
        case json::JSON_TYPE_ARRAY: return "ARRAY";
        case json::JSON_TYPE_OBJECT: return "OBJECT";
        default: return "UNKNOWN";
    }
}

const char* errorMessage(unsigned char code) {
    switch (code) {
        case json::JSON_ERROR_UNTERMINATED_OBJECT: return json::JSON_ERROR_UNTERMINATED_OBJECT_MSG;
        case json::JSON_ERROR_UNTERMINATED_ARRAY: return json::JSON_ERROR_UNTERMINATED_ARRAY_MSG;
        case json::JSON_ERROR_UNTERMINATED_STRING: return json::JSON_ERROR_UNTERMINATED_STRING_MSG;
        case json::JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY:
            return json::JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY_MSG;
        case json::JSON_ERROR_FIELD_NO_VALUE: return json::JSON_ERROR_FIELD_NO_VALUE_MSG;
        case json::JSON_ERROR_UNEXPECTED_VALUE: return json::JSON_ERROR_UNEXPECTED_VALUE_MSG;
        case json::JSON_ERROR_UNKNOWN_STATE: return json::JSON_ERROR_UNKNOWN_STATE_MSG;
        case json::JSON_ERROR_OUT_OF_MEMORY: return json::JSON_ERROR_OUT_OF_MEMORY_MSG;
        case json::JSON_ERROR_INVALID_ARGUMENT: return json::JSON_ERROR_INVALID_ARGUMENT_MSG;
        case json::JSON_ERROR_END_OF_DOCUMENT: return json::JSON_ERROR_END_OF_DOCUMENT_MSG;
        case json::JSON_ERROR_NO_DATA: return json::JSON_ERROR_NO_DATA_MSG;
        case json::JSON_ERROR_FIELD_NOT_SUPPORTED: return json::JSON_ERROR_FIELD_NOT_SUPPORTED_MSG;
        case json::JSON_ERROR_UNEXPECTED_FIELD: return json::JSON_ERROR_UNEXPECTED_FIELD_MSG;
        case json::JSON_ERROR_IO_ERROR: return json::JSON_ERROR_IO_ERROR_MSG;
        case json::JSON_ERROR_INVALID_VALUE: return json::JSON_ERROR_INVALID_VALUE_MSG;
        case json::JSON_ERROR_FIELD_TOO_LONG: return json::JSON_ERROR_FIELD_TOO_LONG_MSG;
        case json::JSON_ERROR_TOO_DEEP: return json::JSON_ERROR_TOO_DEEP_MSG;
        default: return nullptr;
    }
}

}  // namespace tool
