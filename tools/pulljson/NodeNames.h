// Printable names of the reader's node and value types (the full messages
// of its error codes are json::errorMessage).
#pragma once

namespace tool {

// The JSON_NODE_ name without its prefix ("FIELD", "VALUE_PART"), or
// "UNKNOWN" for a value outside the table.
const char* nodeTypeName(signed char nodeType);
// The JSON_TYPE_ name without its prefix ("STRING", "NULL"), or "UNKNOWN".
const char* valueTypeName(signed char valueType);

}  // namespace tool
