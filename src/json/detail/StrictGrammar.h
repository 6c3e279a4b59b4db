// The strict reader's grammar: what may come next, kept in the reader's
// strictExpect, and the steps that the strict read loop and the strict
// navigation share. The state, not nodeType, drives strict reading, since
// extraction and callers set nodeType themselves after their own steps.
#pragma once

#include "json/JsonReader.h"

namespace json {
namespace detail {

enum StrictExpect : unsigned char {
    STRICT_ROOT = 0,       // the root value (the first, or with multiple roots the next)
    STRICT_FIRST_ELEMENT,  // after "[": a value or "]"
    STRICT_ELEMENT,        // after "," in an array: a value
    STRICT_FIRST_NAME,     // after "{": a name or "}"
    STRICT_NAME,           // after "," in an object: a name
    STRICT_MEMBER_VALUE,   // after a name's ":": a value
    STRICT_SEPARATOR,      // after a value: ",", the closing bracket, or the end at the root
    STRICT_VALUE_PART,     // inside a value delivered in chunks
    STRICT_END,            // the input is done
};

// Names met by a strict step that does not capture them: compared as they
// stream past with each of `names` (entries advanced, mismatches nulled, as
// scanMatchFields does); `hit` is then the lowest index that matched the
// whole name, or -1. `count` 0 passes names without comparing.
struct StrictNames {
    const char** names;
    unsigned long long count;
    int hit;
};

// read() for a strict reader: one node under the grammar.
bool readStrict(JsonReader& r);

// Passes over the value that starts at the source, through its last node;
// the value must be allowed there. Afterwards JSON_NODE_VALUE for a scalar
// (the source on what follows it), or the container's end node.
bool strictCrossValue(JsonReader& r);

// Reads nodes until `levels` of the open containers have closed.
bool strictCrossLevels(JsonReader& r, unsigned levels);

// The "," or the closing bracket after a value: with `closerAllowed` false
// only a comma (nothing consumed and true when there is none).
bool strictSeparator(JsonReader& r, bool closerAllowed);

// Whether the innermost open container is an object.
inline bool strictInObject(const JsonReader& r) {
    const unsigned i = r.strictLevel - 1;
    return (r.levelKinds[i / 64] >> (i % 64) & 1U) != 0;
}

// The bracket stack takes the container just opened (its kind's bit, which
// noteLevel writes too), and the grammar its first member or element.
inline void pushStrictLevel(JsonReader& r, bool object) {
    const unsigned i = r.strictLevel++;
    const unsigned long long bit = 1ULL << (i % 64);
    unsigned long long& word = r.levelKinds[i / 64];
    word = object ? word | bit : word & ~bit;
    r.strictExpect = object ? STRICT_FIRST_NAME : STRICT_FIRST_ELEMENT;
}

// The strict forms of the navigation operations, which dispatch to them.
bool strictSkipSubtree(JsonReader& r);
bool strictSkipContainerPart(JsonReader& r, int depth);
bool strictSkipToField(JsonReader& r, const char* fieldName, signed char scope, unsigned long long* depth);
bool strictSkipToIndex(JsonReader& r, unsigned long long index);
bool strictScanMatchSiblings(JsonReader& r, const char* fieldName);
int strictScanMatchFields(JsonReader& r, const char** names, unsigned long long nameCount);

}  // namespace detail
}  // namespace json
