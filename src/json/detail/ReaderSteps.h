// Small steps shared by the reading, skipping, seeking and scanning
// operations; each records its failure the way all of them do.
#pragma once

#include "ByteRuns.h"
#include "json/JsonReader.h"
#include "json/JsonUtility.h"

namespace json {
namespace detail {

// The source has no current character: end of input or a failure state.
inline bool nonCurrent(const lex::LexSource& s) { return s.state < 0 && s.state != s.initialState; }

// An advance that failed for another reason than the end of input.
inline bool advanceFailedWithError(lex::LexSource& s) {
    return !s.advanceImpl() && s.state < lex::LEX_STATE_EOF;
}

// Advances a source that is still in its initial state onto its first
// character. False for an empty document (the reader then at its end) and
// for a failed source (reported).
inline bool startSource(JsonReader& r) {
    lex::LexSource& s = *r.source;
    if (s.state != s.initialState || s.advanceImpl()) return true;
    if (s.state < lex::LEX_STATE_EOF) {
        r.error(s);
    } else {
        r.nodeType = JSON_NODE_END_DOCUMENT;
    }
    return false;
}

// The level of the innermost open container, as levelKinds counts them;
// 0 outside every container.
inline unsigned long long level(const JsonReader& r) { return r.objectDepth + r.arrayDepth; }

// Notes the kind of the container just entered.
inline void noteLevel(JsonReader& r, bool object) {
    const unsigned long long index = level(r) - 1;
    if (index >= JSON_STRICT_MAX_DEPTH) return;
    const unsigned long long bit = 1ULL << (index % 64);
    unsigned long long& word = r.levelKinds[index / 64];
    word = object ? word | bit : word & ~bit;
    if (index + 1 < r.knownFrom) r.knownFrom = index + 1;
}

// The node of a container whose opening bracket was just consumed, and the
// level it opens.
inline void openedContainer(JsonReader& r, bool object) {
    if (object) {
        r.nodeType = JSON_NODE_OBJECT;
        ++r.objectDepth;
    } else {
        r.nodeType = JSON_NODE_ARRAY;
        ++r.arrayDepth;
    }
    noteLevel(r, object);
}

// The end node of a container whose closing bracket was just consumed.
inline void closedContainer(JsonReader& r, bool object) {
    if (object) {
        --r.objectDepth;
        r.nodeType = JSON_NODE_END_OBJECT;
    } else {
        --r.arrayDepth;
        r.nodeType = JSON_NODE_END_ARRAY;
    }
}

// Whether the innermost open container's kind is known; `object` then
// tells it.
inline bool innermostKind(const JsonReader& r, bool& object) {
    const unsigned long long current = level(r);
    const unsigned long long index = current - 1;
    if (current == 0 || current < r.knownFrom || index >= JSON_STRICT_MAX_DEPTH) return false;
    object = (r.levelKinds[index / 64] >> (index % 64) & 1U) != 0;
    return true;
}

// Whether the innermost container is known to be an object.
inline bool inObject(const JsonReader& r) {
    bool object = false;
    return innermostKind(r, object) && object;
}

// Forgets the kinds of every open level (a search crossed them).
inline void forgetLevels(JsonReader& r) { r.knownFrom = ~0ULL; }

// Records a name without its ":". `afterQuote` is the source's position
// once the closing quote was consumed: the colon's place is the byte after
// the quote, before any whitespace passed since.
inline void missingColon(JsonReader& r, unsigned long long afterQuote) {
    const lex::LexSource& s = *r.source;
    r.errorAt(
        JSON_ERROR_MISSING_COLON,
        JSON_ERROR_MISSING_COLON_MSG,
        s.position == afterQuote ? characterOffset(s) : afterQuote - 1);
}

// Records a failure that stops reading.
inline bool fail(JsonReader& r, unsigned char code, const char* message) {
    r.error(code, message);
    r.nodeType = JSON_NODE_ERROR;
    return false;
}

// A raw scan that stopped on a NUL byte. The in-memory text ends at its NUL
// (a scan there ends with the input), so a NUL a source stands on is a byte
// of the document, and no token allows it: the failure the read loop gives
// it, at its offset.
inline bool scanStoppedOnNul(const lex::LexSource& s) { return s.hasCurrent() && s.ch == 0; }
inline bool nulByte(JsonReader& r) {
    return fail(r, JSON_ERROR_INVALID_CHARACTER, JSON_ERROR_INVALID_CHARACTER_MSG);
}

inline bool unterminatedContainer(JsonReader& r, bool object) {
    return object ? fail(r, JSON_ERROR_UNTERMINATED_OBJECT, JSON_ERROR_UNTERMINATED_OBJECT_MSG)
                  : fail(r, JSON_ERROR_UNTERMINATED_ARRAY, JSON_ERROR_UNTERMINATED_ARRAY_MSG);
}

// A string (or name) that could not be finished: the source failed, or the
// input ended inside it.
inline bool unterminatedString(JsonReader& r) {
    if (r.source->state < lex::LEX_STATE_EOF) {
        r.error(*r.source);
        return false;
    }
    return fail(r, JSON_ERROR_UNTERMINATED_STRING, JSON_ERROR_UNTERMINATED_STRING_MSG);
}

// Consumes the current character and the whitespace after it; end of input
// is no failure here.
inline bool consumeAndSkipWhiteSpace(JsonReader& r) {
    lex::LexSource& s = *r.source;
    if (advanceFailedWithError(s) || !skipWhiteSpace(s)) {
        r.error(s);
        return false;
    }
    return true;
}

// Consumes a "{" or "[" and the whitespace after it; a container that the
// input ends in right there is cut.
inline bool openContainer(JsonReader& r, bool object) {
    if (!consumeAndSkipWhiteSpace(r)) return false;
    if (r.source->state == lex::LEX_STATE_EOF) return unterminatedContainer(r, object);
    return true;
}

// Consumes a bracket met by a raw scan (no whitespace skipped); at end of
// input the container is cut.
inline bool consumeOpening(JsonReader& r, bool object) {
    lex::LexSource& s = *r.source;
    if (s.advanceImpl()) return true;
    if (s.state < lex::LEX_STATE_EOF) {
        r.error(s);
        return false;
    }
    return unterminatedContainer(r, object);
}

// After an unreadable value: passes over text up to the next ",", "]" or
// "}", always consuming at least one character. False when the source
// failed (then on the error node).
inline bool skipToDelimiter(JsonReader& r) {
    lex::LexSource& s = *r.source;
    while (s.advanceImpl() && s.ch != ',' && s.ch != ']' && s.ch != '}') {
    }
    if (s.state >= lex::LEX_STATE_EOF) return true;
    r.nodeType = JSON_NODE_ERROR;
    r.error(s);
    return false;
}

}  // namespace detail
}  // namespace json
