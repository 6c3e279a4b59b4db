// One step of a set of requested paths. A leaf (count 0) takes the whole
// value at its place into `result`; an inner record lists the field names
// (used when the document holds an object here) and/or element indices
// (used for an array) whose values children[k] describes.
#pragma once

#include "json/JsonElement.h"

namespace json {

struct JsonExtractor {
    unsigned long long count;
    const char** fields;                 // count names, or null
    const unsigned long long* indices;   // count indices, or null
    const char** workFields;             // scan copy of fields; null outside a scan
    JsonElement* result;                 // leaf: receives the value
    JsonExtractor* children;             // count records
};

}  // namespace json
