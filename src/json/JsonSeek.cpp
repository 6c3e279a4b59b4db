// Seeking by field name and by index. The search crosses text by raw scan,
// comparing every string it meets with the wanted name as it streams past.
#include "detail/ReaderSteps.h"
#include "detail/WantedName.h"
#include "json/JsonReader.h"
#include "json/JsonUtility.h"

namespace json {

using detail::unterminatedString;

namespace {

constexpr char STRUCTURE_SET[] = "\"{}[]";

// A search that ran out of input: a failed source is reported; a plain end
// leaves the reader at the end of the document, whatever it passed.
bool endOfSearch(JsonReader& r) {
    if (r.source->state < lex::LEX_STATE_EOF) {
        r.error(*r.source);
    } else {
        r.nodeType = JSON_NODE_END_DOCUMENT;
    }
    return false;
}

}  // namespace

// Scopes 0 and 2: the raw structural scan. Every string met is compared; a
// hit is a string equal to the name and followed by ":".
static bool seekFollowing(JsonReader& r, const char* fieldName, unsigned long long* depth) {
    lex::LexSource& s = *r.source;
    for (;;) {
        if (!s.skipToAny(STRUCTURE_SET)) return endOfSearch(r);
        const int c = s.ch;
        if (c == '[' || c == '{') {
            if (!detail::consumeOpening(r, c == '{')) return false;
            if (depth != nullptr) ++*depth;
            if (c == '{') {
                ++r.objectDepth;
            } else {
                ++r.arrayDepth;
            }
            continue;
        }
        if (c == ']' || c == '}') {
            if (c == '}') {
                --r.objectDepth;
            } else {
                --r.arrayDepth;
            }
            if (!s.advanceImpl()) {
                if (s.state < lex::LEX_STATE_EOF) {
                    r.error(s);
                    return false;
                }
                return endOfSearch(r);
            }
            if (!JsonUtility::skipWhiteSpace(s)) {
                r.error(s);
                return false;
            }
            if (depth != nullptr && --*depth == 0) {
                r.nodeType = c == ']' ? JSON_NODE_END_ARRAY : JSON_NODE_END_OBJECT;
                return false;
            }
            continue;
        }
        // A string.
        if (!s.advanceImpl()) return unterminatedString(r);
        const char* wanted = fieldName;
        const detail::NameComparison compared = detail::compareName(s, wanted);
        if (compared == detail::NameComparison::CUT) return unterminatedString(r);
        if (compared != detail::NameComparison::AT_QUOTE) {  // no hit, unreadable characters included
            if (!JsonUtility::skipStringPart(s, true)) return unterminatedString(r);
            continue;
        }
        if (!detail::consumeAndSkipWhiteSpace(r)) return false;
        if (!s.hasCurrent() || s.ch != ':') continue;  // a string value
        if (!detail::consumeAndSkipWhiteSpace(r)) return false;
        if (s.state == lex::LEX_STATE_EOF) {
            return detail::fail(r, JSON_ERROR_FIELD_NO_VALUE, JSON_ERROR_FIELD_NO_VALUE_MSG);
        }
        r.nodeType = JSON_NODE_FIELD;
        if (*wanted == '\0') return r.lastError == 0;
    }
}

bool JsonReader::skipToField(const char* fieldName, signed char scope, unsigned long long* depth) {
    lex::LexSource& s = *source;
    // A search from the error node could only move the reader off it (and
    // empty the buffer that holds the message): reading has stopped.
    if (nodeType == JSON_NODE_ERROR) return false;
    lastError = 0;
    if (!detail::startSource(*this)) return false;
    s.emptyCapture();
    if (detail::nonCurrent(s)) {
        error(s);
        return false;
    }
    if (fieldName == nullptr || scope < JSON_SCOPE_FOLLOWING || scope > JSON_SCOPE_DESCENDANTS ||
        (scope == JSON_SCOPE_DESCENDANTS && depth == nullptr)) {
        error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
        return false;
    }
    if (scope == JSON_SCOPE_CHILDREN) {
        switch (nodeType) {
            case JSON_NODE_FIELD:
                if (!skipObjectOrArrayOrValuePart() || !skipIfComma()) return false;
                return scanMatchSiblings(fieldName);
            case JSON_NODE_OBJECT: return scanMatchSiblings(fieldName);
            case JSON_NODE_INITIAL:
                if (!read() || nodeType != JSON_NODE_OBJECT) return false;
                return scanMatchSiblings(fieldName);
            default: return false;
        }
    }
    if (scope == JSON_SCOPE_DESCENDANTS) {
        if (nodeType == JSON_NODE_INITIAL) {
            if (!read()) return false;
            s.emptyCapture();  // a hit leaves the buffer empty
        }
        if (*depth == 0) *depth = 1;
    }
    return seekFollowing(*this, fieldName, depth);
}

bool JsonReader::skipToIndex(unsigned long long index) {
    lex::LexSource& s = *source;
    if (nodeType == JSON_NODE_ERROR) return false;
    lastError = 0;
    if (!detail::startSource(*this)) return false;
    if (nodeType == JSON_NODE_INITIAL || nodeType == JSON_NODE_FIELD) {
        if (!read() || nodeType == JSON_NODE_ERROR) return false;
    }
    if (nodeType != JSON_NODE_ARRAY) return false;
    // An empty array: the "]" is read as its end node below.
    if (!(s.hasCurrent() && s.ch == ']')) {
        for (unsigned long long i = 0; i < index; ++i) {
            if (!skipObjectOrArrayOrValuePart()) return false;
            const bool comma = s.hasCurrent() && s.ch == ',';
            if (!skipIfComma()) return false;
            if (!comma) {
                read();  // the array's end
                return false;
            }
        }
    }
    return read() && nodeType != JSON_NODE_ERROR && nodeType != JSON_NODE_END_ARRAY;
}

}  // namespace json
