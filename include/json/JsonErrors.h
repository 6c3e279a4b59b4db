// Error codes of the reader and their messages. A code always travels with
// its own message constant.
#pragma once

namespace json {

constexpr unsigned char JSON_ERROR_NONE = 0;
constexpr unsigned char JSON_ERROR_UNTERMINATED_OBJECT = 1;
constexpr unsigned char JSON_ERROR_UNTERMINATED_ARRAY = 2;
constexpr unsigned char JSON_ERROR_UNTERMINATED_STRING = 3;
constexpr unsigned char JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY = 4;
constexpr unsigned char JSON_ERROR_FIELD_NO_VALUE = 5;
constexpr unsigned char JSON_ERROR_UNEXPECTED_VALUE = 6;
constexpr unsigned char JSON_ERROR_UNKNOWN_STATE = 7;
constexpr unsigned char JSON_ERROR_OUT_OF_MEMORY = 8;
constexpr unsigned char JSON_ERROR_INVALID_ARGUMENT = 9;
constexpr unsigned char JSON_ERROR_END_OF_DOCUMENT = 10;
constexpr unsigned char JSON_ERROR_NO_DATA = 11;
constexpr unsigned char JSON_ERROR_FIELD_NOT_SUPPORTED = 12;
constexpr unsigned char JSON_ERROR_UNEXPECTED_FIELD = 13;
constexpr unsigned char JSON_ERROR_IO_ERROR = 14;
constexpr unsigned char JSON_ERROR_INVALID_VALUE = 15;
constexpr unsigned char JSON_ERROR_FIELD_TOO_LONG = 16;
// Trees and extraction: more containers nested than JSON_MAX_DEPTH allows.
constexpr unsigned char JSON_ERROR_TOO_DEEP = 17;
// Text that is not well-formed UTF-8, and a UTF-8 sequence that the end of
// the input cuts; the reader stops at either.
constexpr unsigned char JSON_ERROR_INVALID_UTF8 = 18;
constexpr unsigned char JSON_ERROR_CUT_UTF8 = 19;
// A string's escape that is none (\x, bad hexadecimal digits), and a
// \u escape of a surrogate that has no partner.
constexpr unsigned char JSON_ERROR_INVALID_ESCAPE = 20;
constexpr unsigned char JSON_ERROR_LONE_SURROGATE = 21;
// A member name without the ":" after it.
constexpr unsigned char JSON_ERROR_MISSING_COLON = 22;
// Something other than a name where an object's member must start.
constexpr unsigned char JSON_ERROR_MISSING_NAME = 23;
// A character that starts no JSON token where a value must start.
constexpr unsigned char JSON_ERROR_INVALID_CHARACTER = 24;
// A ",", "]", "}" or ":" where a value must start: a doubled comma, a comma
// before a closing bracket.
constexpr unsigned char JSON_ERROR_MISSING_VALUE = 25;
// Faults that only the strict reader reports (JSON_READ_STRICT).
// An input with no value: empty, or whitespace only.
constexpr unsigned char JSON_ERROR_EMPTY_DOCUMENT = 26;
// Two values, or a value and a name, with no "," between them.
constexpr unsigned char JSON_ERROR_MISSING_COMMA = 27;
// A "]" or "}" of the other kind than the innermost open container.
constexpr unsigned char JSON_ERROR_MISMATCHED_BRACKET = 28;
// Anything but whitespace after the root value, a closing bracket included.
constexpr unsigned char JSON_ERROR_TRAILING_CONTENT = 29;
// A raw character below U+0020 inside a string.
constexpr unsigned char JSON_ERROR_CONTROL_CHARACTER = 30;

inline constexpr char JSON_ERROR_UNTERMINATED_OBJECT_MSG[] = "Unterminated object";
inline constexpr char JSON_ERROR_UNTERMINATED_ARRAY_MSG[] = "Unterminated array";
inline constexpr char JSON_ERROR_UNTERMINATED_STRING_MSG[] = "Unterminated string";
inline constexpr char JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY_MSG[] = "Unterminated object or array";
inline constexpr char JSON_ERROR_FIELD_NO_VALUE_MSG[] = "Field has no value";
inline constexpr char JSON_ERROR_UNEXPECTED_VALUE_MSG[] = "Unexpected value";
inline constexpr char JSON_ERROR_UNKNOWN_STATE_MSG[] = "Unknown state";
inline constexpr char JSON_ERROR_OUT_OF_MEMORY_MSG[] = "Out of memory";
inline constexpr char JSON_ERROR_INVALID_ARGUMENT_MSG[] = "Invalid argument";
inline constexpr char JSON_ERROR_END_OF_DOCUMENT_MSG[] = "End of document";
inline constexpr char JSON_ERROR_NO_DATA_MSG[] = "No data";
inline constexpr char JSON_ERROR_FIELD_NOT_SUPPORTED_MSG[] = "Individual fields cannot be returned";
inline constexpr char JSON_ERROR_UNEXPECTED_FIELD_MSG[] = "Unexpected field";
inline constexpr char JSON_ERROR_IO_ERROR_MSG[] = "I/O Error";
inline constexpr char JSON_ERROR_INVALID_VALUE_MSG[] = "Invalid value";
inline constexpr char JSON_ERROR_FIELD_TOO_LONG_MSG[] =
    "Field name too long. Field names cannot be streamed.";
inline constexpr char JSON_ERROR_TOO_DEEP_MSG[] = "Nesting too deep";
inline constexpr char JSON_ERROR_INVALID_UTF8_MSG[] = "Invalid UTF-8";
inline constexpr char JSON_ERROR_CUT_UTF8_MSG[] = "UTF-8 sequence cut by the end of input";
inline constexpr char JSON_ERROR_INVALID_ESCAPE_MSG[] = "Invalid escape";
inline constexpr char JSON_ERROR_LONE_SURROGATE_MSG[] = "Lone surrogate escape";
inline constexpr char JSON_ERROR_MISSING_COLON_MSG[] = "Missing colon";
inline constexpr char JSON_ERROR_MISSING_NAME_MSG[] = "Missing member name";
inline constexpr char JSON_ERROR_INVALID_CHARACTER_MSG[] = "Invalid character";
inline constexpr char JSON_ERROR_MISSING_VALUE_MSG[] = "Missing value";
inline constexpr char JSON_ERROR_EMPTY_DOCUMENT_MSG[] = "Empty document";
inline constexpr char JSON_ERROR_MISSING_COMMA_MSG[] = "Missing comma";
inline constexpr char JSON_ERROR_MISMATCHED_BRACKET_MSG[] = "Mismatched closing bracket";
inline constexpr char JSON_ERROR_TRAILING_CONTENT_MSG[] = "Content after the root value";
inline constexpr char JSON_ERROR_CONTROL_CHARACTER_MSG[] = "Control character in string";

// The whole message of `code` (the capture buffer may hold it cut to its
// capacity), or null for 0 and for a code outside the table.
inline const char* errorMessage(unsigned char code) {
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
        case json::JSON_ERROR_INVALID_UTF8: return json::JSON_ERROR_INVALID_UTF8_MSG;
        case json::JSON_ERROR_CUT_UTF8: return json::JSON_ERROR_CUT_UTF8_MSG;
        case json::JSON_ERROR_INVALID_ESCAPE: return json::JSON_ERROR_INVALID_ESCAPE_MSG;
        case json::JSON_ERROR_LONE_SURROGATE: return json::JSON_ERROR_LONE_SURROGATE_MSG;
        case json::JSON_ERROR_MISSING_COLON: return json::JSON_ERROR_MISSING_COLON_MSG;
        case json::JSON_ERROR_MISSING_NAME: return json::JSON_ERROR_MISSING_NAME_MSG;
        case json::JSON_ERROR_INVALID_CHARACTER: return json::JSON_ERROR_INVALID_CHARACTER_MSG;
        case json::JSON_ERROR_MISSING_VALUE: return json::JSON_ERROR_MISSING_VALUE_MSG;
        case json::JSON_ERROR_EMPTY_DOCUMENT: return json::JSON_ERROR_EMPTY_DOCUMENT_MSG;
        case json::JSON_ERROR_MISSING_COMMA: return json::JSON_ERROR_MISSING_COMMA_MSG;
        case json::JSON_ERROR_MISMATCHED_BRACKET: return json::JSON_ERROR_MISMATCHED_BRACKET_MSG;
        case json::JSON_ERROR_TRAILING_CONTENT: return json::JSON_ERROR_TRAILING_CONTENT_MSG;
        case json::JSON_ERROR_CONTROL_CHARACTER: return json::JSON_ERROR_CONTROL_CHARACTER_MSG;
        default: return nullptr;
    }
}

}  // namespace json
