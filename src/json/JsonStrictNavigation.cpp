// Navigation under JSON_READ_STRICT: the skips, seeks and scans cross text
// with the strict read loop, one node at a time, instead of the structural
// byte passes, so that they accept nothing that read() would reject. Names
// are compared while they stream past, never captured.
//
// PERF NOTE: this costs what reading costs (every value is lexed and
// captured in chunks); the structural passes cannot validate what they
// cross, so strict navigation does not use them.
#include "detail/ReaderSteps.h"
#include "detail/StrictGrammar.h"
#include "detail/StrictReadLoop.h"
#include "json/JsonReader.h"

namespace json {
namespace detail {

// Steps the strict loop until the level is back where it began and a separator is due. Both tests
// are needed: inside [1,2] a separator is also due after the 1, but one level further down. The
// comma or closer after the value is left for the caller to take.
__attribute__((flatten)) bool strictCrossValue(JsonReader& r) {
    if (r.nodeType == JSON_NODE_ERROR) return false;
    switch (r.strictExpect) {
        case STRICT_FIRST_ELEMENT:
            // A value must stand here: a "]" is the missing value it is.
            r.strictExpect = STRICT_ELEMENT;
            break;
        case STRICT_SEPARATOR:
            if (nonCurrent(*r.source)) return strictUnterminated(r);
            return strictFail(r, JSON_ERROR_MISSING_COMMA, JSON_ERROR_MISSING_COMMA_MSG);
        case STRICT_FIRST_NAME:
        case STRICT_NAME: return strictFail(r, JSON_ERROR_MISSING_NAME, JSON_ERROR_MISSING_NAME_MSG);
        case STRICT_END: r.nodeType = JSON_NODE_END_DOCUMENT; return false;
        default: break;
    }
    StrictNames pass{nullptr, 0, -1};
    const unsigned level = r.strictLevel;
    do {
        if (!strictStep(r, &pass)) return false;
    } while (r.strictLevel != level || r.strictExpect != STRICT_SEPARATOR);
    // A value that arrived in chunks ends on the closing part node; callers are given the same
    // node type as for a value taken whole.
    if (r.nodeType == JSON_NODE_END_VALUE_PART) r.nodeType = JSON_NODE_VALUE;
    return true;
}

// Steps until the given number of containers has been left, stopping at the root: from level 3,
// levels 2 gives target 1, and levels 5 gives 0 instead of wrapping below zero. At level 0 it
// succeeds without a step.
__attribute__((flatten)) bool strictCrossLevels(JsonReader& r, unsigned levels) {
    const unsigned target = levels < r.strictLevel ? r.strictLevel - levels : 0;
    StrictNames pass{nullptr, 0, -1};
    while (r.strictLevel > target) {
        if (!strictStep(r, &pass)) return false;
    }
    return true;
}

// Settles what stands between two items. A comma is consumed; a closer is consumed only with
// closerAllowed, and otherwise left in place with a true result. False need not mean a fault:
// nothing is reported when an item is still due or when the level is 0.
bool strictSeparator(JsonReader& r, bool closerAllowed) {
    if (r.nodeType == JSON_NODE_ERROR) return false;
    const lex::LexSource& s = *r.source;
    // 0 stands for a NUL byte as well as for no byte at all, so the end of input is told apart
    // further down with hasCurrent().
    const int c = s.hasCurrent() ? s.ch : 0;
    if (r.strictExpect != STRICT_SEPARATOR) {
        if (c == ',') return strictFail(r, JSON_ERROR_MISSING_VALUE, JSON_ERROR_MISSING_VALUE_MSG);
        if (!closerAllowed) return true;
        // Only a container that was just opened may close without an item, and only by its own
        // kind of bracket. In the state STRICT_NAME or STRICT_ELEMENT the same bracket gets false.
        if ((r.strictExpect == STRICT_FIRST_ELEMENT && c == ']') ||
            (r.strictExpect == STRICT_FIRST_NAME && c == '}'))
            return strictClose(r);
        return false;
    }
    if (r.strictLevel == 0) return !closerAllowed;
    if (c == ',') return strictComma(r);
    if (!closerAllowed) return true;
    if (c == ']' || c == '}') return strictClose(r);
    if (!s.hasCurrent()) return strictUnterminated(r);
    return strictFail(r, JSON_ERROR_MISSING_COMMA, JSON_ERROR_MISSING_COMMA_MSG);
}

namespace {

// The end of the root container at the end of the input is the end of the
// document, as the structural skips report it.
inline void noteDocumentEnd(JsonReader& r) {
    if (r.strictLevel == 0 && r.source->state == lex::LEX_STATE_EOF) r.nodeType = JSON_NODE_END_DOCUMENT;
}

}  // namespace

// A depth below 1 counts as 1. Without that, -1 would turn into a huge unsigned count and the skip
// would run on to the root's end.
bool strictSkipContainerPart(JsonReader& r, int depth) {
    if (r.nodeType == JSON_NODE_ERROR) return false;
    r.lastError = 0;
    if (!strictCrossLevels(r, depth < 1 ? 1U : static_cast<unsigned>(depth))) return false;
    noteDocumentEnd(r);
    return true;
}

// Passes the current node with everything below it and reads the node that follows. On the end of
// a container it succeeds without moving, so a caller that loops must call read() itself there.
bool strictSkipSubtree(JsonReader& r) {
    if (r.nodeType == JSON_NODE_ERROR) return false;
    r.lastError = 0;
    switch (r.nodeType) {
        case JSON_NODE_INITIAL:
            if (!r.read()) return false;
            return strictSkipSubtree(r);
        case JSON_NODE_VALUE: return r.read();
        case JSON_NODE_FIELD:
            if (!strictCrossValue(r)) return false;
            return r.read();
        case JSON_NODE_ARRAY:
        case JSON_NODE_OBJECT:
            if (!strictCrossLevels(r, 1)) return false;
            noteDocumentEnd(r);
            // Once the root has closed at the end of the input no node follows, so this is success
            // without another read().
            if (r.nodeType == JSON_NODE_END_DOCUMENT) return true;
            return r.read();
        case JSON_NODE_VALUE_PART:
            // The rest of the chunked value, and the node after it.
            while (r.read() && r.nodeType == JSON_NODE_VALUE_PART) {
            }
            // The loop above also ends when read() fails, so the node type decides whether the
            // value was really completed.
            return r.nodeType == JSON_NODE_END_VALUE_PART && r.read();
        case JSON_NODE_END_VALUE_PART: return r.read();
        case JSON_NODE_END_ARRAY:
        case JSON_NODE_END_OBJECT: return true;
        default: return false;
    }
}

// Walks the members of one object, a round for each comma or member. Seeking b in {"a":[1],"b":2}
// passes the name a, crosses [1], takes the comma, then matches b and returns with the 2 still
// unread. In the switch, continue starts the next round, while break leads to the error for no
// further field.
bool strictScanMatchSiblings(JsonReader& r, const char* fieldName) {
    const lex::LexSource& s = *r.source;
    for (;;) {
        if (r.nodeType == JSON_NODE_ERROR) return false;
        // A failed source has no current byte either; it is caught here so that it is not reported
        // as an unterminated container below.
        if (!s.hasCurrent() && s.state < lex::LEX_STATE_EOF && s.state != s.initialState) {
            r.error(s);
            r.nodeType = JSON_NODE_ERROR;
            return false;
        }
        const bool atClose = s.hasCurrent() && s.ch == '}' && r.strictLevel > 0 && strictInObject(r);
        switch (r.strictExpect) {
            case STRICT_SEPARATOR:
                if (s.hasCurrent() && s.ch == ',') {
                    if (!strictComma(r)) return false;
                    continue;
                }
                if (atClose) break;
                if (!s.hasCurrent()) return strictUnterminated(r);
                return strictFail(r, JSON_ERROR_MISSING_COMMA, JSON_ERROR_MISSING_COMMA_MSG);
            case STRICT_FIRST_NAME:
            case STRICT_NAME:
                // A closer is accepted in place of a name only in an empty object. After a comma
                // it goes on to strictName, which reports the missing name.
                if (atClose && r.strictExpect == STRICT_FIRST_NAME) break;
                {
                    const char* wanted = fieldName;
                    StrictNames one{&wanted, 1, -1};
                    if (!strictName(r, &one)) return false;
                    if (one.hit == 0) return r.lastError == 0;
                }
                if (!strictCrossValue(r)) return false;
                continue;
            default: break;
        }
        // No further field (or not among an object's members at all): the
        // source stays on what stands there, unconsumed.
        r.error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG);
        return false;
    }
}

// Tests one name per call and returns its index in names. With x and y wanted, "z":1,"x":2 first
// gives -1, having crossed z, its value and the comma; the next call gives 0. A fault also gives
// -1, so callers must look at the reader's state to tell the two apart.
int strictScanMatchFields(JsonReader& r, const char** names, unsigned long long nameCount) {
    const lex::LexSource& s = *r.source;
    if (r.nodeType == JSON_NODE_ERROR) return -1;
    const bool atQuote = s.hasCurrent() && s.ch == '"';
    if (r.strictExpect == STRICT_NAME && !atQuote) {
        strictName(r, nullptr);  // the fault: no name after a comma
        return -1;
    }
    if (r.strictExpect != STRICT_NAME && r.strictExpect != STRICT_FIRST_NAME) {
        if (atQuote && r.strictExpect == STRICT_SEPARATOR) {
            strictFail(r, JSON_ERROR_MISSING_COMMA, JSON_ERROR_MISSING_COMMA_MSG);
            return -1;
        }
        r.error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG);
        return -1;
    }
    if (!atQuote) {
        r.error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG);
        return -1;
    }
    StrictNames m{names, nameCount, -1};
    if (!strictName(r, &m)) return -1;
    if (m.hit >= 0) return m.hit;
    if (!strictCrossValue(r)) return -1;
    // Noted before strictSeparator consumes it, because the node type set below depends on which
    // separator it was.
    const int separator = s.hasCurrent() ? s.ch : 0;
    if (!strictSeparator(r, true)) return -1;
    if (separator == ',') r.nodeType = JSON_NODE_FIELD;
    return -1;
}

// For children, only the members of the current object are compared. Otherwise each step may match
// at any level, and a non-null depth bounds the search; descendants need a non-null depth.
__attribute__((flatten)) bool strictSkipToField(
    JsonReader& r, const char* fieldName, signed char scope, unsigned long long* depth) {
    if (scope == JSON_SCOPE_CHILDREN) {
        switch (r.nodeType) {
            case JSON_NODE_FIELD:
                if (!strictCrossValue(r)) return false;
                return strictScanMatchSiblings(r, fieldName);
            case JSON_NODE_OBJECT: return strictScanMatchSiblings(r, fieldName);
            case JSON_NODE_INITIAL:
                if (!r.read() || r.nodeType != JSON_NODE_OBJECT) return false;
                return strictScanMatchSiblings(r, fieldName);
            default: return false;
        }
    }
    if (scope == JSON_SCOPE_DESCENDANTS) {
        // The root is entered before counting starts; otherwise its opening would raise the depth
        // from 1 to 2 and its end would not bring it to 0.
        if (r.nodeType == JSON_NODE_INITIAL && !r.read()) return false;
        // Zero marks a new search. A count left by an earlier match is kept, so the next call
        // resumes inside the same subtree.
        if (*depth == 0) *depth = 1;
    }
    for (;;) {
        const char* wanted = fieldName;
        StrictNames one{&wanted, 1, -1};
        const unsigned before = r.strictLevel;
        if (!strictStep(r, &one)) return false;
        if (r.nodeType == JSON_NODE_FIELD && one.hit == 0) return true;
        if (depth == nullptr) continue;
        // The decrement happens only when the level fell. Reaching 0 means the container the
        // search began in has closed, which ends it without a match.
        if (r.strictLevel > before) {
            ++*depth;
        } else if (r.strictLevel < before && --*depth == 0) {
            return false;
        }
    }
}

// Crosses index elements with their commas, then reads the wanted one: in [10,20,30], index 2
// passes 10 and 20 and reads 30. Index 3 finds no comma after 30, so read() takes the closer and
// the result is false.
bool strictSkipToIndex(JsonReader& r, unsigned long long index) {
    const lex::LexSource& s = *r.source;
    if (r.nodeType == JSON_NODE_ERROR) return false;
    r.lastError = 0;
    if (r.nodeType == JSON_NODE_INITIAL || r.nodeType == JSON_NODE_FIELD) {
        if (!r.read()) return false;
    }
    if (r.nodeType != JSON_NODE_ARRAY || r.strictExpect != STRICT_FIRST_ELEMENT) return false;
    for (unsigned long long i = 0; i < index; ++i) {
        // An empty array has to be caught before strictCrossValue, which would treat the bracket
        // as a missing value.
        if (r.strictExpect == STRICT_FIRST_ELEMENT && s.hasCurrent() && s.ch == ']') {
            r.read();  // the array's end
            return false;
        }
        if (!strictCrossValue(r)) return false;
        if (!(s.hasCurrent() && s.ch == ',')) {
            r.read();  // the array's end, or the fault there
            return false;
        }
        if (!strictComma(r)) return false;
    }
    // With index 0 the loop does not run, so an empty array shows up only here, as its end node.
    return r.read() && r.nodeType != JSON_NODE_END_ARRAY;
}

}  // namespace detail
}  // namespace json
