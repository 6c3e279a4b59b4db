// One step of a set of requested paths. A leaf (count 0) takes the whole
// value at its place into `result`; an inner record lists the field names
// (used when the document holds an object here) and/or element indices
// (used for an array) whose values children[k] describes.
//
// The caller owns every record, list and result, and sets each result to
// JSON_TYPE_UNDEFINED beforehand; a path the document lacks leaves it so.
// Order in the lists does not matter (the document's order decides); a name
// or index listed twice goes to its first entry. A name the document repeats
// in one object is answered by its first occurrence; the later ones are
// passed over, and no other requested member is lost for them.
//
// A malformed request fails the extraction with JSON_ERROR_INVALID_ARGUMENT:
// a leaf with a null `result`, and a name or index that matches in a record
// without `children` (the rest of that object or array is skipped first).
// `workFields` is the extractor's: each name scan takes its working copy
// from the pool and gives it back after the scan, and leaves workFields null;
// a value the caller put there is ignored and overwritten.
#pragma once

#include "json/JsonElement.h"

namespace json {

struct JsonExtractor {
    unsigned long long count;
    const char** fields;                // count names, or null
    const unsigned long long* indices;  // count indices, or null
    const char** workFields;            // scan copy of fields, in the pool; null outside a scan
    JsonElement* result;                // leaf: receives the value
    JsonExtractor* children;            // count records
};

}  // namespace json
