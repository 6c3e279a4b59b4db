// A streaming JSON pull reader.
//
// Each read() moves the reader to the next node of the document; the node is
// described by `nodeType` and `valueType`, its text is value(), and a number's
// value is in `lexState`. The reader owns nothing: value() is the source's
// capture buffer, so every call that reads, skips, seeks or records an error
// overwrites it. A value longer than the buffer arrives as JSON_NODE_VALUE_PART
// chunks closed by JSON_NODE_END_VALUE_PART.
//
// Failures are returned as false; the reason is `lastError` with its message
// in value(), and the failures that stop reading also set JSON_NODE_ERROR,
// after which read() returns false. Nothing allocates, throws or prints.
#pragma once

#include "json/JsonElement.h"
#include "json/JsonErrors.h"
#include "json/JsonExtractor.h"
#include "json/JsonLexState.h"
#include "json/JsonNodeTypes.h"
#include "lex/LexSource.h"
#include "mem/MemoryPool.h"

namespace json {

// Scopes of skipToField.
constexpr signed char JSON_SCOPE_FOLLOWING = 0;    // anywhere further on
constexpr signed char JSON_SCOPE_CHILDREN = 1;     // fields of the current object
constexpr signed char JSON_SCOPE_DESCENDANTS = 2;  // up to the enclosing container's end

// The most arrays and objects, one inside the other, that one parseSubtree or
// extract call enters (counted from where the call starts, request records
// and parsed values together). Both recurse once per level, so the bound
// keeps a hostile document (or request) from exhausting the stack whatever
// the pool's size; a deeper one fails with JSON_ERROR_TOO_DEEP.
constexpr unsigned JSON_MAX_DEPTH = 1000;

// Reading options, given at construction.
//
// JSON_READ_STRICT accepts exactly standard JSON (RFC 8259): every comma,
// name and colon where the grammar puts them, brackets matched by kind, one
// root value and nothing after it but whitespace, no raw control character
// in a string, no empty input. The navigation operations then cross text
// with the validating read loop instead of the structural scans, so they
// accept no document that read() rejects (at the cost of their speed). Any
// fault stops reading (JSON_NODE_ERROR), with errorPosition at its byte.
//
// JSON_READ_MULTIPLE_ROOTS, with JSON_READ_STRICT, accepts a sequence of
// complete root values (newline-delimited input): each is read as a
// document would be, and the input may hold none. Without JSON_READ_STRICT
// it changes nothing: the lenient reader takes a root after a root anyway.
constexpr unsigned char JSON_READ_LENIENT = 0;
constexpr unsigned char JSON_READ_STRICT = 1;
constexpr unsigned char JSON_READ_MULTIPLE_ROOTS = 2;

// The most containers open at once whose kinds the reader keeps, in a bit
// stack of this many bits inside it. The strict reader follows no more: a
// deeper document fails with JSON_ERROR_TOO_DEEP.
constexpr unsigned JSON_STRICT_MAX_DEPTH = 1024;

// The byte offset of the first byte of the character `source` stands on;
// its position where it stands on none (at the end of the input, after a
// failure).
unsigned long long characterOffset(const lex::LexSource& source);

namespace detail {
// Sets of node types as bit masks, for the accessors' tests.
constexpr unsigned long long nodeBit(signed char type) { return 1ULL << (type - JSON_NODE_ERROR); }
constexpr unsigned long long TEXT_NODES = nodeBit(JSON_NODE_ERROR) | nodeBit(JSON_NODE_VALUE) |
                                          nodeBit(JSON_NODE_FIELD) | nodeBit(JSON_NODE_VALUE_PART);
}  // namespace detail

class JsonReader {
public:
    signed char nodeType;
    signed char valueType;
    JsonLexState lexState;  // not initialised: each token start sets what it uses
    unsigned char lastError;
    lex::LexSource* source;          // borrowed
    unsigned long long objectDepth;  // objects entered and not yet left
    // Arrays entered and not yet left, kept like objectDepth, so that read()
    // can tell a document cut inside a container from a complete one.
    unsigned long long arrayDepth;
    // The byte offset (from 0) of the first byte of the fault, meaningful
    // while lastError != 0. By default the character the source stood on
    // when the error was recorded (at the end of the input, its length);
    // where the reader had already passed the faulty text, the fault
    // itself: the byte after a name that lacks its ":", the opening quote
    // of a name too long to capture or of a name where none may stand. A
    // malformed number or literal is placed at its first byte that does not
    // fit; invalid UTF-8, and a sequence cut by the end of the input, at
    // the sequence's first byte. Between the chunks of a string it holds the
    // string's opening quote, for a ":" found after the last one.
    unsigned long long errorPosition;
    unsigned char options;  // JSON_READ_ flags
    // Strict reading only: what the grammar lets come next (one of the
    // states in src/json/detail/StrictGrammar.h) and the count of
    // containers open.
    unsigned char strictExpect;
    unsigned strictLevel;
    // The kinds of the open containers, level 1 (objectDepth + arrayDepth)
    // at bit 0 of word 0, bit set for an object, for the first
    // JSON_STRICT_MAX_DEPTH levels; not initialised: opening a level writes
    // its bit. The strict reader matches closing brackets with them. The
    // levels from knownFrom on were opened by read() and have their bits;
    // those below were crossed by a seek (the kind of the object of the
    // field it found is known again). They let a string after a value be
    // known for a name before any of it is delivered; where the kind is not
    // known, a name too long to capture shows itself only by the ":" after
    // its last chunk (error 16 then).
    unsigned long long levelKinds[JSON_STRICT_MAX_DEPTH / 64];
    unsigned long long knownFrom;
    // On JSON_NODE_VALUE_PART: whether the chunk is a later one, not the
    // value's first (parseSubtree takes a chunked value from its first).
    bool laterChunk;

    explicit JsonReader(lex::LexSource& source, unsigned char readOptions = JSON_READ_LENIENT)
        : nodeType(JSON_NODE_INITIAL),
          valueType(JSON_TYPE_UNDEFINED),
          lastError(0),
          source(&source),
          objectDepth(0),
          arrayDepth(0),
          errorPosition(0),
          options(readOptions),
          strictExpect(0),
          strictLevel(0),
          knownFrom(~0ULL),
          laterChunk(false) {}

    // Whether the reader was made with JSON_READ_STRICT.
    bool strict() const { return (options & JSON_READ_STRICT) != 0; }

    // --- state and errors -------------------------------------------------

    // Records `code` and copies `message` into the capture buffer, truncated
    // to its capacity; errorPosition becomes characterOffset(*source). Leaves
    // nodeType and captureSize() alone.
    void error(unsigned char code, const char* message);
    // The same, for a fault that starts at byte offset `at`.
    void errorAt(unsigned char code, const char* message, unsigned long long at);
    // Turns a full capture buffer into JSON_ERROR_OUT_OF_MEMORY and an I/O
    // failure into JSON_ERROR_IO_ERROR with JSON_NODE_ERROR; records nothing
    // for other states (end of input included).
    void error(const lex::LexSource& source);

    // Whether value() has text: a value, a field name, a chunk, the end of a
    // chunked number or literal, or an error message.
    bool hasValue() const {
        // PERF NOTE: one bit test for the nodes that always have text.
        if (isNodeOf(detail::TEXT_NODES)) return true;
        // A number or literal ends with its last chunk of text (null
        // included, or its last letters would be lost); a string with
        // nothing.
        if (nodeType == JSON_NODE_END_VALUE_PART && valueType != JSON_TYPE_STRING &&
            static_cast<unsigned char>(valueType) <= static_cast<unsigned char>(JSON_TYPE_BOOLEAN))
            return true;
        return lastError != 0;
    }
    // The current node's text (capture buffer), or null; its length is the
    // source's captureSize(). Invalidated by the next call that reads,
    // skips, seeks or records an error.
    const char* value() const { return hasValue() ? source->capturedText() : nullptr; }
    // The current number as an integer, or 0; 0 too while an error is
    // recorded. An integer within int64 exactly; a real (or an integer
    // beyond int64) truncated toward zero and held at INT64_MIN / INT64_MAX,
    // with lexState.overflow set when it had to be held.
    long long integerValue() const { return holdsNumber() ? lexState.integer : 0; }
    // The current number as a real, or 0.0 (and 0.0 while an error is
    // recorded): the double nearest to its text, ties to even, as strtod
    // reads it; an infinity past the range of doubles (lexState.overflow
    // set), a subnormal or signed zero below it. The one exception: a number
    // of more than 19 significant digits that arrived in chunks may be one
    // unit in the last place off, as only its first 19 digits are kept.
    double realValue() const { return holdsNumber() ? lexState.real : 0.0; }
    // Whether integerValue() and realValue() give the lexer's value: a
    // number's node (a chunked number's too, whose value comes with its end
    // node), no error recorded.
    bool holdsNumber() const {
        // JSON_TYPE_REAL and JSON_TYPE_INTEGER differ in their lowest bit.
        return (valueType & ~1) == JSON_TYPE_REAL && lastError == 0 &&
               isNodeOf(detail::TEXT_NODES | detail::nodeBit(JSON_NODE_END_VALUE_PART));
    }
    // Whether the current value is the literal true.
    bool booleanValue() const {
        return hasValue() && valueType == JSON_TYPE_BOOLEAN && lexState.status == JSON_LEX_TRUE;
    }

    // --- read loop --------------------------------------------------------

    // Moves to the next node. False at the end of the document (nodeType
    // JSON_NODE_END_DOCUMENT, no error) or on a failure (lastError); input
    // that ends inside an object or array is "Unterminated object" or
    // "Unterminated array". Lenient: commas between values are optional.
    bool read();
    // From JSON_NODE_INITIAL, reads the whole input under the strict rules
    // (whatever the options; JSON_READ_MULTIPLE_ROOTS is honoured) without
    // capturing names, so names of any length pass. True when it is
    // standard JSON; otherwise false with the first fault in lastError and
    // errorPosition, the reader on JSON_NODE_ERROR.
    bool validate();
    // The value (with `fieldAllowed`, or field name) that starts at the
    // current character: one step of read(). With `nameExpected` only a
    // name may stand there (an object's first member).
    bool readAnyOpen(bool fieldAllowed, bool nameExpected = false);
    // The next chunk of the value whose chunk is current.
    bool readValuePart();
    // readAnyOpen and readValuePart; with `Strict` a raw control character
    // ends a string as a fault.
    template <bool Strict>
    bool readAnyOpenAs(bool fieldAllowed, bool nameExpected);
    template <bool Strict>
    bool readValuePartAs();
    // What follows a complete value or a container's end: "]", "}", or an
    // optional "," and the next value or field name.
    bool readAny();
    // After an invalid value: passes over text up to the next ",", "]" or "}".
    bool recoverValue();
    // Consumes one "," and the whitespace after it, if one is current. False
    // only on an error.
    bool skipIfComma();
    // Consumes the "," or the "]" or "}" that is current (with the
    // whitespace after it); false on anything else, recording nothing.
    bool skipCommaOrEndObjectOrEndArray();
    // Passes over the string at the source without capturing it.
    bool skipString();

    // --- structural skipping (never lexes or validates what it skips) -----

    // With the "{" consumed, passes over the rest of the object through its
    // "}" and the whitespace after it; `depth` counts the containers to close.
    bool skipObjectPart(int depth);
    // The same for an array whose "[" is consumed; an array that ends the
    // input ends as JSON_NODE_END_DOCUMENT.
    bool skipArrayPart(int depth);
    // Passes over the value starting at the source. A scalar other than a
    // string is left ON its delimiter.
    bool skipObjectOrArrayOrValuePart();
    // Passes over what the current node opens and reads the node after it.
    // A chunk is refused with JSON_ERROR_INVALID_ARGUMENT, nothing read
    // (skipValueRest in JsonNavigation.h passes the rest of its value).
    bool skipSubtree();

    // --- seeking and scanning (never captures the names compared) --------

    // Finds the next field called `fieldName` (UTF-8) in `scope`. True: the
    // reader is on JSON_NODE_FIELD with the source on the value, capture
    // buffer empty; read() then delivers the value. JSON_SCOPE_CHILDREN
    // starts only from the object's opening, a member's name or the initial
    // state; from any other node it returns false, records nothing and does
    // not move (seekMember in JsonNavigation.h searches from anywhere). `depth`, optional for
    // the scopes other than JSON_SCOPE_DESCENDANTS, counts the containers
    // opened since the search began; the search stops when it closes.
    bool skipToField(const char* fieldName, signed char scope, unsigned long long* depth = nullptr);
    // Reads the element at `index` of the current array (reading the array
    // first from JSON_NODE_INITIAL or JSON_NODE_FIELD). False when it has no
    // such element, the reader then on the array's end.
    bool skipToIndex(unsigned long long index);
    // Walks the remaining fields of the current object for `fieldName`.
    // Without a hit: JSON_ERROR_UNEXPECTED_VALUE, the source on the "}".
    bool scanMatchSiblings(const char* fieldName);
    // Reads one field name and matches it against all `names` at once; the
    // array is consumed (entries advanced, mismatches set to null). The index
    // of the hit with the source on its value, or -1 after skipping the
    // field's value and separator (JSON_NODE_END_OBJECT at the object's end).
    int scanMatchFields(const char** names, unsigned long long nameCount);

    // --- trees and extraction ---------------------------------------------

    // Parses the value at the current node (the root from JSON_NODE_INITIAL;
    // never a field name: read() past it first) into `element`, allocating
    // every element, list node and string from `pool` and nothing elsewhere,
    // and reads the node after it. A string delivered in chunks becomes one
    // string of exactly its length plus one byte. `element` is written only
    // on success. A failure keeps the error that caused it: an allocation
    // that does not fit gives JSON_ERROR_OUT_OF_MEMORY, more than
    // JSON_MAX_DEPTH nested containers JSON_ERROR_TOO_DEEP, a broken member
    // or separator inside a container the reader's own error; what was
    // allocated before stays in the pool. The pool is asked for all of its
    // free room at once and given back (unalloc) what the tree did not use;
    // a piece that does not fit is then asked of it alone, so it is left,
    // and refuses, as one alloc per piece would have left it. On a chunk
    // other than a value's first it refuses with JSON_ERROR_INVALID_ARGUMENT,
    // reading nothing (the rest of a value is not the value; see
    // skipValueRest and joinValue in JsonNavigation.h).
    bool parseSubtree(mem::MemoryPool& pool, JsonElement& element);
    // `nested` true (extraction): after the value only one comma is passed,
    // the source then on the next sibling or the enclosing bracket, and the
    // node is JSON_NODE_FIELD after a scalar, JSON_NODE_END_ARRAY or
    // JSON_NODE_END_OBJECT after a container.
    bool parseSubtreeImpl(mem::MemoryPool& pool, JsonElement* element, bool nested);
    // Fills the results of the request `x` (from JSON_NODE_INITIAL, or with
    // the reader on the value `x` describes) in one forward pass, skipping
    // every value nobody asked for, and reads the node after that value.
    // Requested paths the document lacks leave their results untouched. The
    // pool holds the results' contents plus, during each name scan, one
    // working copy of a record's names. False without an error where the
    // document has another shape than the request; with
    // JSON_ERROR_INVALID_ARGUMENT for a malformed request (see
    // JsonExtractor); otherwise with the error met.
    bool extract(mem::MemoryPool& pool, JsonExtractor& x);
    // One step of extract(); `nested` as for parseSubtreeImpl. Below the top
    // a scalar where `x` goes deeper is a missing path: passed over, true.
    bool extractImpl(mem::MemoryPool& pool, JsonExtractor& x, bool nested);

private:
    bool isNodeOf(unsigned long long types) const {
        return (types >> (static_cast<unsigned>(nodeType - JSON_NODE_ERROR) & 63U) & 1U) != 0;
    }
};

}  // namespace json
