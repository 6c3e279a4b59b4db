// Structural skipping: quotes, braces and brackets only; nothing inside the
// skipped text is lexed, validated, captured or converted.
#include "detail/BlockSkip.h"
#include "detail/ByteRuns.h"
#include "detail/ByteWalker.h"
#include "detail/ReaderSteps.h"
#include "detail/StrictGrammar.h"
#include "json/JsonReader.h"
#include "json/JsonUtility.h"

namespace json {

namespace {

constexpr char STRUCTURE_SET[] = "\"{}[]";
constexpr char DELIMITER_SET[] = ",]}";

// PERF NOTE: the rounds of skipContainerPart's loop, run over the bytes the
// source holds without a call per round. It stops before any round it cannot
// finish in place (the end of those bytes, a NUL, the container's last
// bracket, a depth at zero) and hands back exactly the state that the rounds
// done would have left, so the loop goes on from there.
void skipInPlace(JsonReader& r, int& depth) {
    detail::ByteWalker w(*r.source);
    if (!w.valid()) return;
    const lex::detail::ByteSearch<5> structure(STRUCTURE_SET);
    detail::BlockPass pass;  // the counts of the rounds too
    pass.depth = depth;
    for (;;) {
        if (detail::passBlocks(w, pass)) continue;
        const detail::ByteWalker round = w;
        if (!w.scanTo(structure)) break;
        const int c = w.ch();
        if (c == '"') {
            if (!w.advance() || !w.passString()) {
                w = round;
                break;
            }
            pass.passedString = true;
        } else if (c == '{' || c == '[') {
            if (!w.advance()) {
                w = round;
                break;
            }
            ++pass.depth;
            ++(c == '{' ? pass.objects : pass.arrays);
        } else {
            // The bracket stays current; the loop meets it at once.
            if (pass.depth <= 1) break;
            if (!w.advance()) {
                w = round;
                break;
            }
            --pass.depth;
            --(c == '}' ? pass.objects : pass.arrays);
        }
    }
    w.commit();
    depth = static_cast<int>(pass.depth);
    r.objectDepth += static_cast<unsigned long long>(pass.objects);
    r.arrayDepth += static_cast<unsigned long long>(pass.arrays);
    if (pass.passedString) r.nodeType = JSON_NODE_VALUE;
}

}  // namespace

// The depth-counting engine shared by skipObjectPart and skipArrayPart.
// Brackets are not matched against each other: either kind lowers the count.
static bool skipContainerPart(JsonReader& r, int depth, bool object) {
    lex::LexSource& s = *r.source;
    if (r.nodeType != JSON_NODE_ERROR) r.lastError = 0;
    for (;;) {
        skipInPlace(r, depth);
        if (!s.skipToAny(STRUCTURE_SET)) {
            // End of input inside the container; a failed source is
            // reported, never taken for a plain end.
            if (detail::scanStoppedOnNul(s)) return detail::nulByte(r);
            r.error(s);
            return false;
        }
        switch (s.ch) {
            case '"':
                // As skipString, but without the whitespace after the string:
                // the next raw scan crosses it faster.
                if (!s.advanceImpl() || !JsonUtility::skipStringPart(s, true))
                    return detail::unterminatedString(r);
                r.nodeType = JSON_NODE_VALUE;
                break;
            case '[':
            case '{': {
                const bool brace = s.ch == '{';
                if (!detail::consumeOpening(r, brace)) return false;
                ++depth;
                if (brace) {
                    ++r.objectDepth;
                } else {
                    ++r.arrayDepth;
                }
                break;
            }
            case ']':
            case '}': {
                const bool brace = s.ch == '}';
                --depth;
                if (brace) {
                    --r.objectDepth;
                } else {
                    --r.arrayDepth;
                }
                const bool finishing = depth <= 0 && brace == object;
                if (finishing && object) {
                    r.nodeType =
                        s.state == lex::LEX_STATE_EOF ? JSON_NODE_END_DOCUMENT : JSON_NODE_END_OBJECT;
                    return detail::consumeAndSkipWhiteSpace(r);
                }
                if (!s.advanceImpl()) {
                    if (s.state < lex::LEX_STATE_EOF) {
                        r.error(s);
                        return false;
                    }
                    // End of input right after the bracket: fine for the
                    // container's own kind, a cut document for the other.
                    if (brace != object) return detail::unterminatedContainer(r, brace);
                }
                if (finishing) {  // an array's own "]"
                    if (!detail::skipWhiteSpace(s)) {
                        r.error(s);
                        return false;
                    }
                    r.nodeType = s.state == lex::LEX_STATE_EOF ? JSON_NODE_END_DOCUMENT : JSON_NODE_END_ARRAY;
                    return true;
                }
                break;
            }
            default: break;
        }
    }
}

bool JsonReader::skipObjectPart(int depth) {
    if (strict()) return detail::strictSkipContainerPart(*this, depth);
    return skipContainerPart(*this, depth, true);
}

bool JsonReader::skipArrayPart(int depth) {
    if (strict()) return detail::strictSkipContainerPart(*this, depth);
    return skipContainerPart(*this, depth, false);
}

bool JsonReader::skipObjectOrArrayOrValuePart() {
    if (strict()) return detail::strictCrossValue(*this);
    lex::LexSource& s = *source;
    if (detail::nonCurrent(s)) return false;
    if (s.ch == '[' || s.ch == '{') {
        const bool object = s.ch == '{';
        if (object) {
            ++objectDepth;
        } else {
            ++arrayDepth;
        }
        if (!detail::openContainer(*this, object)) return false;
        return object ? skipObjectPart(1) : skipArrayPart(1);
    }
    if (nodeType != JSON_NODE_ERROR) lastError = 0;
    if (s.ch == '"') return skipString();
    // PERF NOTE: the scan over the bytes the source holds when it can.
    static const lex::detail::ByteSearch<3> delimiters(DELIMITER_SET);
    detail::ByteWalker walker(s);
    if (walker.valid() && walker.scanTo(delimiters)) {
        walker.commit();
        nodeType = JSON_NODE_VALUE;
        return true;
    }
    if (s.skipToAny(DELIMITER_SET)) {
        nodeType = JSON_NODE_VALUE;
        return true;
    }
    if (detail::scanStoppedOnNul(s)) return detail::nulByte(*this);
    if (s.state < lex::LEX_STATE_EOF) {
        error(s);
    } else {
        nodeType = JSON_NODE_END_DOCUMENT;
    }
    return false;
}

bool JsonReader::skipSubtree() {
    if (strict()) return detail::strictSkipSubtree(*this);
    if (nodeType == JSON_NODE_ERROR) return false;
    lastError = 0;
    switch (nodeType) {
        case JSON_NODE_INITIAL:
            if (!detail::startSource(*this) || !read() || nodeType == JSON_NODE_ERROR) return false;
            return skipSubtree();
        case JSON_NODE_VALUE:
            // The value is complete: what follows is the next node. Not
            // scanning here keeps a following element that lacks its comma.
            return read() && nodeType != JSON_NODE_ERROR;
        case JSON_NODE_FIELD:
            // A name that the input ends after has no value to pass: read()
            // reports the cut object, as it would have from here.
            if (detail::nonCurrent(*source)) return read() && nodeType != JSON_NODE_ERROR;
            if (!skipObjectOrArrayOrValuePart()) return false;
            return read() && nodeType != JSON_NODE_ERROR;
        case JSON_NODE_ARRAY:
            if (!skipArrayPart(1)) return false;
            if (nodeType == JSON_NODE_END_DOCUMENT) return true;
            return read() && nodeType != JSON_NODE_ERROR;
        case JSON_NODE_OBJECT:
            if (!skipObjectPart(1)) return false;
            if (nodeType == JSON_NODE_END_DOCUMENT) return true;
            if (read() && nodeType != JSON_NODE_ERROR) return true;
            return nodeType == JSON_NODE_END_DOCUMENT;
        case JSON_NODE_END_ARRAY:
        case JSON_NODE_END_OBJECT: return true;
        case JSON_NODE_VALUE_PART:
            error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
            return false;
        default: return false;
    }
}

}  // namespace json
