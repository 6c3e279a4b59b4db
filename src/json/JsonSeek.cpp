// Seeking by field name and by index. The search crosses text by raw scan,
// comparing every string it meets with the wanted name as it streams past.
#include "detail/BlockSkip.h"
#include "detail/ByteRuns.h"
#include "detail/ByteWalker.h"
#include "detail/ReaderSteps.h"
#include "detail/StrictGrammar.h"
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
    if (detail::scanStoppedOnNul(*r.source)) return detail::nulByte(r);
    if (r.source->state < lex::LEX_STATE_EOF) {
        r.error(*r.source);
    } else {
        r.nodeType = JSON_NODE_END_DOCUMENT;
    }
    return false;
}

// PERF NOTE: the rounds of seekFollowing's loop, run over the bytes the
// source holds without a call per round: brackets, strings that differ from
// the wanted name in a plain character, and the plain name itself followed
// by ":" (true then: the reader is on it as seekFollowing's hit leaves it).
// It stops before any other round (a prefix of the name, an escape, the end
// of those bytes, a NUL, the depth's last level) and hands back exactly the
// state the rounds done would have left.
bool seekInPlace(JsonReader& r, const char* fieldName, unsigned long long* depth) {
    detail::ByteWalker w(*r.source);
    if (!w.valid()) return false;
    const lex::detail::ByteSearch<5> structure(STRUCTURE_SET);
    unsigned long long levels = depth != nullptr ? *depth : 0;
    // A name can only match from its first character on: names that start
    // otherwise are passed by whole blocks (an empty wanted name matches
    // only empty names, whose first character is the closing quote).
    const int first = *fieldName != '\0' ? static_cast<unsigned char>(*fieldName) : '"';
    detail::BlockPass pass;  // the counts of the rounds too
    pass.candidate = first;
    pass.limited = depth != nullptr;
    pass.whiteSpaceAfterClose = true;
    bool hit = false;
    for (;;) {
        // The depth's last level ends the search; a depth beyond the range
        // of the block pass is left to the rounds.
        if (depth == nullptr || levels < (1ULL << 62)) {
            pass.depth = static_cast<long long>(levels);
            if (detail::passBlocks(w, pass)) {
                levels = static_cast<unsigned long long>(pass.depth);
                continue;
            }
        }
        const detail::ByteWalker round = w;
        if (!w.scanTo(structure)) break;
        const int c = w.ch();
        bool done;
        if (c == '[' || c == '{') {
            done = w.advance();
            if (done) {
                ++levels;
                ++(c == '{' ? pass.objects : pass.arrays);
            }
        } else if (c == ']' || c == '}') {
            done = (depth == nullptr || levels > 1) && w.advance() && w.passWhiteSpace();
            if (done) {
                --levels;
                --(c == '}' ? pass.objects : pass.arrays);
            }
        } else {
            done = false;
            if (w.advance()) {
                switch (detail::compareInPlace(w, fieldName, true)) {
                    case detail::InPlaceName::PASSED: done = true; break;
                    case detail::InPlaceName::MATCHED:
                        // The closing quote and whitespace; a ":" then makes
                        // it the field sought, anything else a string value.
                        if (w.advance() && w.passWhiteSpace()) {
                            if (w.ch() != ':') {
                                done = true;
                            } else if (w.advance() && w.passWhiteSpace()) {
                                done = hit = true;
                            }
                        }
                        break;
                    case detail::InPlaceName::REFUSED: break;
                }
            }
        }
        if (!done) {
            w = round;
            break;
        }
        if (hit) break;
    }
    w.commit();
    r.objectDepth += static_cast<unsigned long long>(pass.objects);
    r.arrayDepth += static_cast<unsigned long long>(pass.arrays);
    if (depth != nullptr) *depth = levels;
    if (hit) r.nodeType = JSON_NODE_FIELD;
    return hit;
}

}  // namespace

// Scopes 0 and 2: the raw structural scan. Every string met is compared; a
// hit is a string equal to the name and followed by ":".
static bool seekFollowing(JsonReader& r, const char* fieldName, unsigned long long* depth) {
    lex::LexSource& s = *r.source;
    for (;;) {
        if (seekInPlace(r, fieldName, depth)) return r.lastError == 0;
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
            if (!detail::skipWhiteSpace(s)) {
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
        // No hit (unreadable characters included, and a name that is only a
        // prefix of the wanted one): passed as any string, without looking
        // at what follows it.
        if (compared != detail::NameComparison::AT_QUOTE || *wanted != '\0') {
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
        return r.lastError == 0;
    }
}

bool JsonReader::skipToField(const char* fieldName, signed char scope, unsigned long long* depth) {
    lex::LexSource& s = *source;
    // A search from the error node could only move the reader off it (and
    // empty the buffer that holds the message): reading has stopped.
    if (nodeType == JSON_NODE_ERROR) return false;
    lastError = 0;
    // Arguments first: a refused call reads nothing.
    if (fieldName == nullptr || scope < JSON_SCOPE_FOLLOWING || scope > JSON_SCOPE_DESCENDANTS ||
        (scope == JSON_SCOPE_DESCENDANTS && depth == nullptr)) {
        error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
        return false;
    }
    if (strict()) {
        s.emptyCapture();
        return detail::strictSkipToField(*this, fieldName, scope, depth);
    }
    if (!detail::startSource(*this)) return false;
    s.emptyCapture();
    if (detail::nonCurrent(s)) {
        error(s);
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
    const bool hit = seekFollowing(*this, fieldName, depth);
    // The search crossed containers without noting their kinds: only the
    // object of a field it stopped on is known.
    detail::forgetLevels(*this);
    if (hit) detail::noteLevel(*this, true);
    return hit;
}

bool JsonReader::skipToIndex(unsigned long long index) {
    if (strict()) return detail::strictSkipToIndex(*this, index);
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
