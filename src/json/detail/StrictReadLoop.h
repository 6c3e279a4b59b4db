// The strict read loop's steps, inline so that read()'s strict path and
// validate() each compile them into one function. The lenient value lexers
// are called for the tokens; separators, names and brackets are checked
// here, before them, so the lenient path carries none of these tests.
#pragma once

#include "ByteRuns.h"
#include "ReadStep.h"
#include "ReaderSteps.h"
#include "StrictGrammar.h"
#include "WantedName.h"
#include "json/JsonReader.h"
#include "json/JsonUtility.h"

namespace json {
namespace detail {

// Declared ahead: the steps call each other.
inline bool strictValue(JsonReader& r, bool passStrings = false);
inline bool strictUnterminated(JsonReader& r);
inline bool strictComma(JsonReader& r);
inline bool strictClose(JsonReader& r);
inline bool strictName(JsonReader& r, StrictNames* names);
inline bool passName(JsonReader& r, StrictNames& m);

// Records a fault of strict reading: it always stops reading.
inline bool strictFail(JsonReader& r, unsigned char code, const char* message) {
    r.error(code, message);
    r.nodeType = JSON_NODE_ERROR;
    return false;
}

inline bool strictFailAt(JsonReader& r, unsigned char code, const char* message, unsigned long long at) {
    r.errorAt(code, message, at);
    r.nodeType = JSON_NODE_ERROR;
    return false;
}

// A step of the lenient lexers that failed: under the strict rules every
// failure stops reading, where the lenient reader would pass the bad text.
inline bool stopped(JsonReader& r) {
    r.nodeType = JSON_NODE_ERROR;
    return false;
}

// A source that failed (I/O, UTF-8) is reported; true when it has not.
inline bool sourceSound(JsonReader& r) {
    const lex::LexSource& s = *r.source;
    if (s.state >= lex::LEX_STATE_EOF || s.state == lex::LEX_STATE_OUT_OF_MEMORY || s.state == s.initialState)
        return true;
    r.error(s);
    return stopped(r);
}

inline bool enter(JsonReader& r, bool object, unsigned long long at) {
    if (r.strictLevel >= JSON_STRICT_MAX_DEPTH)
        return strictFailAt(r, JSON_ERROR_TOO_DEEP, JSON_ERROR_TOO_DEEP_MSG, at);
    pushStrictLevel(r, object);
    return true;
}

// A string value passed, never captured (crossing, validating): through
// its closing quote and the whitespace after it, where no ":" may follow.
inline bool passStringValue(JsonReader& r) {
    lex::LexSource& s = *r.source;
    const unsigned long long quoteAt = s.position - 1;
    if (!s.advanceImpl()) {
        if (s.state < lex::LEX_STATE_EOF) {
            r.error(s);
            return stopped(r);
        }
        return strictFail(r, JSON_ERROR_UNTERMINATED_STRING, JSON_ERROR_UNTERMINATED_STRING_MSG);
    }
    StrictNames none{nullptr, 0, -1};
    if (!passName(r, none)) return false;
    if (!skipWhiteSpace(s)) {
        r.error(s);
        return stopped(r);
    }
    if (!nonCurrent(s) && s.ch == ':')
        return strictFailAt(r, JSON_ERROR_UNEXPECTED_FIELD, JSON_ERROR_UNEXPECTED_FIELD_MSG, quoteAt);
    r.nodeType = JSON_NODE_VALUE;
    r.valueType = JSON_TYPE_STRING;
    r.strictExpect = STRICT_SEPARATOR;
    return true;
}

// A value where the grammar wants one; with `passStrings` a string is
// passed instead of captured.
inline bool strictValue(JsonReader& r, bool passStrings) {
    lex::LexSource& s = *r.source;
    if (nonCurrent(s) && r.strictLevel > 0) return strictUnterminated(r);
    if (passStrings && s.ch == '"') return passStringValue(r);
    // A bracket's own offset, should it open one level too many.
    const unsigned long long at = s.position - 1;
    if (!r.readAnyOpenAs<true>(false, false)) return stopped(r);
    switch (r.nodeType) {
        case JSON_NODE_OBJECT: return enter(r, true, at);
        case JSON_NODE_ARRAY: return enter(r, false, at);
        case JSON_NODE_VALUE_PART: r.strictExpect = STRICT_VALUE_PART; return true;
        default: r.strictExpect = STRICT_SEPARATOR; return true;
    }
}

// The name's characters after its opening quote, through its closing
// quote, compared with `m` and never captured.
inline bool passName(JsonReader& r, StrictNames& m) {
    lex::LexSource& s = *r.source;
    unsigned long long live = 0;
    for (unsigned long long i = 0; i < m.count; ++i)
        live += m.names[i] != nullptr;
    for (;;) {
        if (s.state != lex::LEX_STATE_OK) break;
        const int c = s.ch;
        // PERF NOTE: with nothing to compare, the plain characters after this
        // one are passed in one run where the source holds its bytes.
        const char** cursor;
        const char* end;
        if (live == 0 && c < 0x80 && StrictStringBytes::in(static_cast<unsigned char>(c)) &&
            s.inputBytes(cursor, end)) {
            const std::size_t n = runLength<StrictStringBytes>(*cursor, end, ~static_cast<std::size_t>(0));
            s.position += n;
            *cursor += n;
            s.advanceImpl();
            continue;
        }
        if (c == '"') {
            if (advanceFailedWithError(s)) break;
            return true;
        }
        if (c < 0x20) return strictFail(r, JSON_ERROR_CONTROL_CHARACTER, JSON_ERROR_CONTROL_CHARACTER_MSG);
        int cp;
        if (!JsonUtility::undecorate(s, cp, false)) {
            if (s.state != lex::LEX_STATE_OK) break;
            if (cp == JSON_ESCAPE_LONE_SURROGATE)
                return strictFail(r, JSON_ERROR_LONE_SURROGATE, JSON_ERROR_LONE_SURROGATE_MSG);
            return strictFail(r, JSON_ERROR_INVALID_ESCAPE, JSON_ERROR_INVALID_ESCAPE_MSG);
        }
        if (live == 0) continue;
        for (unsigned long long i = 0; i < m.count; ++i) {
            if (m.names[i] != nullptr && !matchWanted(m.names[i], cp)) {
                m.names[i] = nullptr;
                --live;
            }
        }
    }
    if (s.state < lex::LEX_STATE_EOF) {
        r.error(s);
        return stopped(r);
    }
    return strictFail(r, JSON_ERROR_UNTERMINATED_STRING, JSON_ERROR_UNTERMINATED_STRING_MSG);
}

// One node from the separator state: the end of the document, the next
// root, or the "," or bracket after a value.
inline bool separatorStep(JsonReader& r, StrictNames* names) {
    lex::LexSource& s = *r.source;
    if (r.strictLevel == 0) {
        if (nonCurrent(s)) {
            r.strictExpect = STRICT_END;
            r.nodeType = JSON_NODE_END_DOCUMENT;
            return false;
        }
        if ((r.options & JSON_READ_MULTIPLE_ROOTS) != 0) return strictValue(r, names != nullptr);
        return strictFail(r, JSON_ERROR_TRAILING_CONTENT, JSON_ERROR_TRAILING_CONTENT_MSG);
    }
    if (nonCurrent(s)) return strictUnterminated(r);
    const int c = s.ch;
    if (c == ',') {
        if (!strictComma(r)) return false;
        return r.strictExpect == STRICT_NAME ? strictName(r, names) : strictValue(r, names != nullptr);
    }
    if (c == ']' || c == '}') return strictClose(r);
    return strictFail(r, JSON_ERROR_MISSING_COMMA, JSON_ERROR_MISSING_COMMA_MSG);
}

// The first node of the input.
inline bool rootStep(JsonReader& r) {
    lex::LexSource& s = *r.source;
    r.lastError = 0;
    r.objectDepth = 0;
    r.arrayDepth = 0;
    forgetLevels(r);
    r.strictLevel = 0;
    if (s.state == s.initialState) s.advanceImpl();
    if (!skipWhiteSpace(s)) {
        r.error(s);
        return stopped(r);
    }
    if (nonCurrent(s)) {
        if ((r.options & JSON_READ_MULTIPLE_ROOTS) != 0) {
            r.strictExpect = STRICT_END;
            r.nodeType = JSON_NODE_END_DOCUMENT;
            return false;
        }
        return strictFail(r, JSON_ERROR_EMPTY_DOCUMENT, JSON_ERROR_EMPTY_DOCUMENT_MSG);
    }
    return strictValue(r);
}

// The input ended (or the source failed) inside the open containers.
inline bool strictUnterminated(JsonReader& r) {
    if (!sourceSound(r)) return false;
    if (r.strictLevel == 0) return strictFail(r, JSON_ERROR_INVALID_VALUE, JSON_ERROR_INVALID_VALUE_MSG);
    return strictInObject(r)
               ? strictFail(r, JSON_ERROR_UNTERMINATED_OBJECT, JSON_ERROR_UNTERMINATED_OBJECT_MSG)
               : strictFail(r, JSON_ERROR_UNTERMINATED_ARRAY, JSON_ERROR_UNTERMINATED_ARRAY_MSG);
}

// The steps after a value: a "," (and the whitespace after it), and the
// closing bracket that must match the innermost container.
inline bool strictComma(JsonReader& r) {
    if (!consumeAndSkipWhiteSpace(r)) return stopped(r);
    if (nonCurrent(*r.source)) return strictUnterminated(r);
    r.strictExpect = strictInObject(r) ? STRICT_NAME : STRICT_ELEMENT;
    return true;
}

inline bool strictClose(JsonReader& r) {
    const bool object = r.source->ch == '}';
    if (r.strictLevel == 0)
        return strictFail(r, JSON_ERROR_TRAILING_CONTENT, JSON_ERROR_TRAILING_CONTENT_MSG);
    if (object != strictInObject(r))
        return strictFail(r, JSON_ERROR_MISMATCHED_BRACKET, JSON_ERROR_MISMATCHED_BRACKET_MSG);
    if (!consumeAndSkipWhiteSpace(r)) return stopped(r);
    --r.strictLevel;
    closedContainer(r, object);
    r.strictExpect = STRICT_SEPARATOR;
    return true;
}

// A name where the grammar wants one: captured (JSON_NODE_FIELD as read()
// gives it) without `names`, passed and compared with them.
inline bool strictName(JsonReader& r, StrictNames* names) {
    lex::LexSource& s = *r.source;
    if (nonCurrent(s)) return strictUnterminated(r);
    if (s.ch != '"') return strictFail(r, JSON_ERROR_MISSING_NAME, JSON_ERROR_MISSING_NAME_MSG);
    r.strictExpect = STRICT_MEMBER_VALUE;
    if (names == nullptr) return r.readAnyOpenAs<true>(true, true) || stopped(r);
    s.emptyCapture();
    if (!s.advanceImpl()) {
        if (s.state < lex::LEX_STATE_EOF) {
            r.error(s);
            return stopped(r);
        }
        return strictFail(r, JSON_ERROR_UNTERMINATED_STRING, JSON_ERROR_UNTERMINATED_STRING_MSG);
    }
    if (!passName(r, *names)) return false;
    const unsigned long long afterQuote = s.position;
    if (!skipWhiteSpace(s)) {
        r.error(s);
        return stopped(r);
    }
    if (nonCurrent(s) || s.ch != ':') {
        missingColon(r, afterQuote);
        return stopped(r);
    }
    if (!consumeAndSkipWhiteSpace(r)) return stopped(r);
    r.nodeType = JSON_NODE_FIELD;
    r.valueType = JSON_TYPE_STRING;
    names->hit = -1;
    for (unsigned long long i = 0; i < names->count; ++i) {
        if (names->names[i] != nullptr && *names->names[i] == '\0') {
            names->hit = static_cast<int>(i);
            break;
        }
    }
    return true;
}

// One node under the strict grammar. With `names` a name is passed (and
// compared) instead of captured, so that a name of any length crosses; the
// reader then stands on JSON_NODE_FIELD with an empty capture buffer. Every
// fault stops reading.
inline bool strictStep(JsonReader& r, StrictNames* names) {
    lex::LexSource& s = *r.source;
    if (r.nodeType == JSON_NODE_ERROR) return false;
    // PERF NOTE: inside a container, the whole step over the source's bytes
    // where it can be taken there.
    if (names == nullptr) {
        switch (strictStepInPlace(r)) {
            case InPlaceStep::DONE: return true;
            case InPlaceStep::FAILED: return false;
            case InPlaceStep::AT_VALUE: return strictValue(r, false);
            default: break;
        }
    }
    // PERF NOTE: one dispatch on the state per node.
    switch (r.strictExpect) {
        case STRICT_SEPARATOR: r.lastError = 0; return sourceSound(r) && separatorStep(r, names);
        case STRICT_MEMBER_VALUE:
        case STRICT_ELEMENT: r.lastError = 0; return sourceSound(r) && strictValue(r, names != nullptr);
        case STRICT_NAME: r.lastError = 0; return sourceSound(r) && strictName(r, names);
        // A closing bracket right after the opening one ends the container
        // when it is of its kind, and is a mismatch otherwise.
        case STRICT_FIRST_ELEMENT:
            r.lastError = 0;
            if (!sourceSound(r)) return false;
            if (!nonCurrent(s) && (s.ch == ']' || s.ch == '}')) return strictClose(r);
            return strictValue(r, names != nullptr);
        case STRICT_FIRST_NAME:
            r.lastError = 0;
            if (!sourceSound(r)) return false;
            if (!nonCurrent(s) && (s.ch == ']' || s.ch == '}')) return strictClose(r);
            return strictName(r, names);
        case STRICT_VALUE_PART:
            r.lastError = 0;
            if (!r.readValuePartAs<true>()) return stopped(r);
            if (r.nodeType != JSON_NODE_VALUE_PART) r.strictExpect = STRICT_SEPARATOR;
            return true;
        case STRICT_ROOT: return rootStep(r);
        default: r.nodeType = JSON_NODE_END_DOCUMENT; return false;
    }
}

}  // namespace detail
}  // namespace json
