// The read loop: one node per read().
#include <type_traits>

#include "detail/ByteRuns.h"
#include "detail/LiteralInPlace.h"
#include "detail/NumberDigits.h"
#include "detail/NumberValue.h"
#include "detail/ReadStep.h"
#include "detail/ReaderSteps.h"
#include "detail/StrictGrammar.h"
#include "detail/StrictReadLoop.h"
#include "detail/SubtreeParser.h"
#include "json/JsonReader.h"
#include "json/JsonUtility.h"

namespace json {

using detail::advanceFailedWithError;
using detail::consumeAndSkipWhiteSpace;
using detail::nonCurrent;

namespace {

// The current position ends a scalar: ",", "]", "}" or end of input.
inline bool atTerminator(const lex::LexSource& s) {
    if (s.state == lex::LEX_STATE_EOF) return true;
    return s.ch == ',' || s.ch == ']' || s.ch == '}';
}

// What may follow a number or literal: a terminator, or, at the root, any
// next value after whitespace (one root value after another, as in
// newline-delimited JSON). `12a` stays invalid. Strict reading judges what
// follows the whitespace in its separator step (a missing comma, say).
template <bool Strict = false>
inline bool endsToken(const JsonReader& r, unsigned long long tokenEnd) {
    const lex::LexSource& s = *r.source;
    if (atTerminator(s)) return true;
    return s.position > tokenEnd && (Strict || (r.objectDepth == 0 && r.arrayDepth == 0));
}

// The value type of a finished number, and its value. `whole` is the source
// whose capture buffer holds the number's whole text, when it did not
// arrive in chunks.
void completeNumber(JsonLexState& s, signed char& valueType, lex::LexSource* whole) {
    valueType = detail::completeNumberValue(s, whole) ? JSON_TYPE_REAL : JSON_TYPE_INTEGER;
}

// Runs the number or literal machine until it stops. True when the token
// stopped on its own; false when the capture buffer filled (the reader then
// on JSON_NODE_VALUE_PART: a chunk is ready) or the source failed (reported,
// the rest of the value passed over).
bool lexToken(JsonReader& r, bool number) {
    lex::LexSource& s = *r.source;
    if (number) {
        if (r.lexState.step == 0 && detail::lexNumberInPlace(s, r.lexState)) return true;
        while (JsonUtility::lexNumber(s, r.lexState)) {
            detail::passDigits(s, r.lexState);
        }
    } else {
        if (r.lexState.step == 0 && detail::lexLiteralInPlace(s, r.lexState)) return true;
        while (JsonUtility::lexLiteral(s, r.lexState)) {
        }
    }
    if (s.state >= lex::LEX_STATE_EOF) return true;
    if (s.state == lex::LEX_STATE_OUT_OF_MEMORY) {
        r.nodeType = JSON_NODE_VALUE_PART;
        return false;
    }
    r.error(s);
    // An I/O failure has stopped reading; anything else passes the value.
    if (r.nodeType != JSON_NODE_ERROR) r.recoverValue();
    return false;
}

// Captures string characters until undecorate stops (with `bounded`, also
// when three or fewer capture bytes are free). The error of a malformed
// escape it stopped inside, or 0: a cut "\u00A" can leave the source on a
// quote that is not the string's end. With `Strict` a raw control character
// stops it too (JSON_ERROR_CONTROL_CHARACTER, the source on it).
template <bool Strict>
unsigned char captureStringPart(lex::LexSource& s, bool bounded) {
    using Bytes =
        typename std::conditional<Strict, detail::StrictStringBytes, detail::PlainStringBytes>::type;
    // PERF NOTE: plain ASCII characters go straight into the buffer, in runs
    // where the source allows; what undecorate would do with them is exactly
    // this. Everything else (escapes, other code points, the characters that
    // stop a string, a full buffer) is left to undecorate.
    int cp;
    for (;;) {
        detail::captureStringRun<Bytes>(s);
        if (bounded && s.captureRoom() <= 3) return 0;
        if (Strict && s.state == lex::LEX_STATE_OK && s.ch >= 0 && s.ch < 0x20)
            return JSON_ERROR_CONTROL_CHARACTER;
        // What undecorate refuses without consuming anything (the closing
        // quote, above all), tested here.
        if (s.state < 0 || detail::endsString(s.ch)) return 0;
        const unsigned long long before = s.position;
        if (!JsonUtility::undecorate(s, cp, true)) {
            if (s.position == before) return 0;
            return cp == JSON_ESCAPE_LONE_SURROGATE ? JSON_ERROR_LONE_SURROGATE : JSON_ERROR_INVALID_ESCAPE;
        }
    }
}

// The error of a string that did not end at its closing quote.
inline void stringError(JsonReader& r, unsigned char fault) {
    if (fault == JSON_ERROR_CONTROL_CHARACTER) {
        r.error(JSON_ERROR_CONTROL_CHARACTER, JSON_ERROR_CONTROL_CHARACTER_MSG);
    } else if (fault == JSON_ERROR_LONE_SURROGATE) {
        r.error(JSON_ERROR_LONE_SURROGATE, JSON_ERROR_LONE_SURROGATE_MSG);
    } else if (fault == JSON_ERROR_INVALID_ESCAPE) {
        r.error(JSON_ERROR_INVALID_ESCAPE, JSON_ERROR_INVALID_ESCAPE_MSG);
    } else {
        r.error(JSON_ERROR_UNTERMINATED_STRING, JSON_ERROR_UNTERMINATED_STRING_MSG);
    }
}

// A string where a name stands that did not fit the capture buffer: read
// to its end as any string is (and failing as one would), but discarded; a
// name too long to deliver (reading stops) when a ":" follows it, else a
// name without its colon. `quoteAt` is the offset of its opening quote.
template <bool Strict>
bool refuseLongName(JsonReader& r, unsigned long long quoteAt) {
    lex::LexSource& s = *r.source;
    r.nodeType = JSON_NODE_VALUE;
    r.valueType = JSON_TYPE_STRING;
    unsigned char fault;
    do {
        s.emptyCapture();
        fault = captureStringPart<Strict>(s, false);
    } while (s.state == lex::LEX_STATE_OUT_OF_MEMORY);
    if (s.state < lex::LEX_STATE_EOF) {
        r.error(s);
        return false;
    }
    if (fault != 0 || s.state != lex::LEX_STATE_OK || s.ch != '"') {
        stringError(r, fault);
        return false;
    }
    s.emptyCapture();
    if (advanceFailedWithError(s)) {
        r.error(s);
        return false;
    }
    const unsigned long long afterQuote = s.position;
    if (!detail::skipWhiteSpace(s)) {
        r.error(s);
        return false;
    }
    if (nonCurrent(s) || s.ch != ':') {
        detail::missingColon(r, afterQuote);
        return false;
    }
    r.errorAt(JSON_ERROR_FIELD_TOO_LONG, JSON_ERROR_FIELD_TOO_LONG_MSG, quoteAt);
    r.nodeType = JSON_NODE_ERROR;
    return false;
}

// What follows a number or literal lexed whole (the source on the
// character after it): the whitespace after it, then the node if a
// terminator (or, at the root, another value) follows.
template <bool Strict = false>
bool finishScalar(JsonReader& r, bool number) {
    lex::LexSource& s = *r.source;
    const unsigned long long tokenEnd = s.position;
    // A source that fails after the token stops reading.
    if (!detail::skipWhiteSpace(s)) {
        r.error(s);
        return false;
    }
    if (r.lexState.status != 0 && endsToken<Strict>(r, tokenEnd)) {
        if (number) completeNumber(r.lexState, r.valueType, &s);
        r.nodeType = JSON_NODE_VALUE;
        return true;
    }
    if (number) {
        // Invalid number: the source stays on the character that stopped
        // it, which the next read() meets as a value's start.
        if (r.nodeType == JSON_NODE_ERROR || r.lastError != 0) return false;
        r.error(JSON_ERROR_INVALID_VALUE, JSON_ERROR_INVALID_VALUE_MSG);
        return false;
    }
    // Recorded at the character that stopped the literal, before the rest
    // is passed over.
    r.error(JSON_ERROR_INVALID_VALUE, JSON_ERROR_INVALID_VALUE_MSG);
    r.recoverValue();
    return false;
}

// skipIfComma and skipCommaOrEndObjectOrEndArray of the lenient reader,
// which read() calls directly: it has tested the option once already.
inline bool lenientSkipIfComma(JsonReader& r) {
    lex::LexSource& s = *r.source;
    if (nonCurrent(s) || s.ch != ',') return true;
    if (!consumeAndSkipWhiteSpace(r)) return false;
    if (s.state == lex::LEX_STATE_EOF) {
        // Reported as a failure: callers go on after a true result, and the
        // error node must not be overwritten by what they do next.
        return detail::fail(
            r, JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY, JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY_MSG);
    }
    return true;
}

inline bool lenientSeparator(JsonReader& r) {
    lex::LexSource& s = *r.source;
    if (nonCurrent(s)) return false;
    if (s.ch == ']' || s.ch == '}') {
        const bool object = s.ch == '}';
        // A bracket that ends the input closes the root: end of input right
        // after it is no failure.
        if (!consumeAndSkipWhiteSpace(r)) return false;
        detail::closedContainer(r, object);
        return true;
    }
    if (s.ch == ',') {
        s.advanceImpl();
        if (!detail::skipWhiteSpace(s)) {
            r.error(s);
            return false;
        }
        if (!nonCurrent(s)) return true;
        return detail::fail(
            r, JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY, JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY_MSG);
    }
    return false;
}

// The step from a value to the next node. True when a value starts there
// (its comma passed); false when the step is the node itself (a closing
// bracket) or reading stops, with `result` what read() returns then.
inline bool towardNextValue(JsonReader& r, bool& result) {
    const lex::LexSource& s = *r.source;
    result = false;
    if (nonCurrent(s)) return false;
    if (s.ch == ']' || s.ch == '}') {
        result = lenientSeparator(r);
        return false;
    }
    return lenientSkipIfComma(r);
}

// The general path of read(): every step that the one over the source's
// bytes leaves. PERF NOTE: flattened, with every path to a value's start
// meeting in one call of readAnyOpen, so that the whole read of a value is
// one function with one copy of the value lexers.
__attribute__((flatten, noinline)) bool readNode(JsonReader& r) {
    lex::LexSource& s = *r.source;
    if (!detail::startSource(r)) return false;
    if (r.nodeType == JSON_NODE_ERROR) return false;
    bool fieldAllowed = false;
    bool nameExpected = false;  // an object's first member
    if (r.nodeType == JSON_NODE_INITIAL) {
        r.lastError = 0;
        r.objectDepth = 0;
        r.arrayDepth = 0;
        detail::forgetLevels(r);
        detail::skipWhiteSpace(s);
        if (s.state < lex::LEX_STATE_EOF) {
            r.error(s);
            return false;
        }
    } else {
        // A chunked value goes on even when its source is at end of input:
        // a string whose closing quote ended the input still owes its end
        // node.
        if (nonCurrent(s) && s.state != lex::LEX_STATE_OUT_OF_MEMORY && r.nodeType != JSON_NODE_VALUE_PART) {
            // The input ended; inside a container that is a cut document,
            // not its end. (A depth below zero, from surplus closers, wraps
            // around and is not taken for an open container.)
            if (static_cast<long long>(r.objectDepth) > 0) {
                return detail::fail(r, JSON_ERROR_UNTERMINATED_OBJECT, JSON_ERROR_UNTERMINATED_OBJECT_MSG);
            }
            if (static_cast<long long>(r.arrayDepth) > 0) {
                return detail::fail(r, JSON_ERROR_UNTERMINATED_ARRAY, JSON_ERROR_UNTERMINATED_ARRAY_MSG);
            }
            r.nodeType = JSON_NODE_END_DOCUMENT;
            return false;
        }
        r.lastError = 0;
        switch (r.nodeType) {
            case JSON_NODE_END_DOCUMENT: return false;
            case JSON_NODE_VALUE:
            case JSON_NODE_END_ARRAY:
            case JSON_NODE_END_OBJECT:
            case JSON_NODE_END_VALUE_PART: {
                bool result;
                if (!towardNextValue(r, result)) return result;
                fieldAllowed = true;
                break;
            }
            case JSON_NODE_FIELD: break;
            case JSON_NODE_ARRAY:
                if (s.ch == ']') {
                    --r.arrayDepth;
                    if (!consumeAndSkipWhiteSpace(r)) return false;
                    r.nodeType = JSON_NODE_END_ARRAY;
                    return true;
                }
                break;
            case JSON_NODE_OBJECT:
                if (s.ch == '"') {
                    fieldAllowed = true;
                    nameExpected = true;
                    break;
                }
                if (s.ch == '}') {
                    --r.objectDepth;
                    if (!consumeAndSkipWhiteSpace(r)) return false;
                    r.nodeType = JSON_NODE_END_OBJECT;
                    return true;
                }
                // Passed over as an invalid value is, so that the next read()
                // goes on after it.
                r.error(JSON_ERROR_MISSING_NAME, JSON_ERROR_MISSING_NAME_MSG);
                r.nodeType = JSON_NODE_VALUE;
                detail::skipToDelimiter(r);
                return false;
            case JSON_NODE_VALUE_PART: return r.readValuePart();
            default: r.error(JSON_ERROR_UNKNOWN_STATE, JSON_ERROR_UNKNOWN_STATE_MSG); return false;
        }
    }
    return r.readAnyOpen(fieldAllowed, nameExpected);
}

[[gnu::noinline]] bool finishScalarStep(JsonReader& r) {
    return finishScalar(r, r.valueType == JSON_TYPE_INTEGER);
}

[[gnu::noinline]] bool readValueAt(JsonReader& r, bool fieldAllowed, bool nameExpected) {
    return r.readAnyOpen(fieldAllowed, nameExpected);
}

// The first chunk of a number too long for the capture buffer, from the
// bytes the source holds where they allow (readStep found one due at the
// current character, its separator passed), else as the general path reads
// it. PERF NOTE: out of the read step, which keeps its registers for the
// commonest nodes.
template <bool Bounded>
[[gnu::noinline]] bool takeNumberChunk(JsonReader& r, const char** cursor, const char* end) {
    if (detail::numberChunkInPlace<Bounded>(r, cursor, end) == detail::InPlaceStep::DONE) return true;
    return r.readAnyOpen(false, false);
}

// The next chunk of a value whose chunk is current, from the bytes the
// source holds where they allow, else as the general path reads it.
template <bool Bounded>
__attribute__((flatten, noinline)) bool readChunk(JsonReader& r, const char** cursor, const char* end) {
    const detail::InPlaceStep step = r.valueType == JSON_TYPE_STRING
                                         ? detail::continueStringInPlace<Bounded>(r, cursor, end)
                                         : detail::numberChunkInPlace<Bounded>(r, cursor, end);
    return step == detail::InPlaceStep::DONE || readNode(r);
}

// PERF NOTE: the step over the bytes the source holds in a function of its
// own, so that the commonest nodes do not pay for the registers of the
// whole read loop; what it leaves goes on in tail calls, so that read()
// needs no frame of its own.
template <bool Bounded>
__attribute__((flatten, noinline)) bool readStep(JsonReader& r, const char** cursor, const char* end) {
    bool fieldAllowed = false;
    bool nameExpected = false;
    switch (detail::readStepOver<Bounded>(r, cursor, end, fieldAllowed, nameExpected)) {
        case detail::InPlaceStep::DONE: return true;
        case detail::InPlaceStep::AT_VALUE: return readValueAt(r, fieldAllowed, nameExpected);
        case detail::InPlaceStep::SCALAR: return finishScalarStep(r);
        case detail::InPlaceStep::NUMBER_CHUNK: return takeNumberChunk<Bounded>(r, cursor, end);
        default: return readNode(r);
    }
}

}  // namespace

// One test of a byte per node for the strict grammar, which is out of line.
bool JsonReader::read() {
    if (strict()) return detail::readStrict(*this);
    const char** cursor;
    const char* end;
    if (!source->inputBytes(cursor, end)) return readNode(*this);
    if (nodeType == JSON_NODE_VALUE_PART)
        return end != nullptr ? readChunk<true>(*this, cursor, end) : readChunk<false>(*this, cursor, end);
    return end != nullptr ? readStep<true>(*this, cursor, end) : readStep<false>(*this, cursor, end);
}

bool JsonReader::readAnyOpen(bool fieldAllowed, bool nameExpected) {
    return readAnyOpenAs<false>(fieldAllowed, nameExpected);
}

// PERF NOTE: flattened for the strict reader, which calls it for every value
// (the lenient one has it inlined into read()).
template <bool Strict>
__attribute__((flatten)) bool JsonReader::readAnyOpenAs(bool fieldAllowed, bool nameExpected) {
    using Bytes =
        typename std::conditional<Strict, detail::StrictStringBytes, detail::PlainStringBytes>::type;
    lex::LexSource& s = *source;
    valueType = JSON_TYPE_UNDEFINED;
    laterChunk = false;
    const int c = nonCurrent(s) ? 0 : s.ch;
    switch (c) {
        case '{':
        case '[': {
            const bool object = c == '{';
            if (!detail::openContainer(*this, object)) return false;
            detail::openedContainer(*this, object);
            return true;
        }
        case '"': {
            const unsigned long long quoteAt = s.position - 1;
            nodeType = JSON_NODE_VALUE;
            s.emptyCapture();
            if (!detail::capturePlainString<Bytes>(s)) {
                if (!s.advanceImpl()) {
                    if (s.state < lex::LEX_STATE_EOF) {
                        error(s);
                    } else {
                        error(JSON_ERROR_UNTERMINATED_STRING, JSON_ERROR_UNTERMINATED_STRING_MSG);
                    }
                    return false;
                }
                const unsigned char fault = captureStringPart<Strict>(s, false);
                if (s.state < lex::LEX_STATE_EOF) {
                    if (s.state == lex::LEX_STATE_OUT_OF_MEMORY) {
                        // No chunk of a name is delivered: where one is
                        // known to stand the string is refused whole.
                        if (nameExpected || (fieldAllowed && detail::inObject(*this)))
                            return refuseLongName<Strict>(*this, quoteAt);
                        errorPosition = quoteAt;  // for a ":" after the last chunk
                        lexState.status = 0;      // the closing quote is still ahead
                        nodeType = JSON_NODE_VALUE_PART;
                        valueType = JSON_TYPE_STRING;
                        return true;
                    }
                    error(s);
                    return false;
                }
                if (fault != 0 || s.state != lex::LEX_STATE_OK || s.ch != '"') {
                    stringError(*this, fault);
                    return false;
                }
                if (advanceFailedWithError(s)) {
                    error(s);
                    return false;
                }
            }
            valueType = JSON_TYPE_STRING;
            const unsigned long long afterQuote = s.position;
            if (!detail::skipWhiteSpace(s)) {
                error(s);
                return false;
            }
            if (nonCurrent(s) || s.ch != ':') {
                if (!nameExpected) return true;
                detail::missingColon(*this, afterQuote);
                return false;
            }
            if (!consumeAndSkipWhiteSpace(*this)) return false;
            if (fieldAllowed) {
                nodeType = JSON_NODE_FIELD;
                return true;
            }
            errorAt(JSON_ERROR_UNEXPECTED_FIELD, JSON_ERROR_UNEXPECTED_FIELD_MSG, quoteAt);
            nodeType = JSON_NODE_ERROR;
            return false;
        }
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
        case 'f':
        case 'n':
        case 't': {
            const bool number = c != 'f' && c != 'n' && c != 't';
            lexState.step = 0;  // a number clears the rest at its first step
            if (number) {
                valueType = JSON_TYPE_INTEGER;  // provisional
            } else {
                lexState.status = 0;
                valueType = c == 'n' ? JSON_TYPE_NULL : JSON_TYPE_BOOLEAN;
            }
            s.emptyCapture();
            if (!lexToken(*this, number)) return nodeType == JSON_NODE_VALUE_PART;
            return finishScalar<Strict>(*this, number);
        }
        case ',':
        case ']':
        case '}':
            // Left current, so that the next read() takes it as what it is.
            if (nodeType == JSON_NODE_FIELD) {
                error(JSON_ERROR_FIELD_NO_VALUE, JSON_ERROR_FIELD_NO_VALUE_MSG);
            } else {
                error(JSON_ERROR_MISSING_VALUE, JSON_ERROR_MISSING_VALUE_MSG);
            }
            nodeType = JSON_NODE_VALUE;
            return false;
        case ':':
            error(JSON_ERROR_MISSING_VALUE, JSON_ERROR_MISSING_VALUE_MSG);
            nodeType = JSON_NODE_VALUE;
            detail::skipToDelimiter(*this);
            return false;
        default:
            if (nonCurrent(s)) {
                error(JSON_ERROR_INVALID_VALUE, JSON_ERROR_INVALID_VALUE_MSG);
            } else {
                error(JSON_ERROR_INVALID_CHARACTER, JSON_ERROR_INVALID_CHARACTER_MSG);
            }
            nodeType = JSON_NODE_VALUE;
            detail::skipToDelimiter(*this);
            return false;
    }
}

bool JsonReader::recoverValue() {
    nodeType = JSON_NODE_VALUE;
    return detail::skipToDelimiter(*this);
}

template bool JsonReader::readAnyOpenAs<true>(bool fieldAllowed, bool nameExpected);

bool JsonReader::readValuePart() { return readValuePartAs<false>(); }

template <bool Strict>
bool JsonReader::readValuePartAs() {
    lex::LexSource& s = *source;
    laterChunk = true;
    switch (valueType) {
        case JSON_TYPE_STRING: {
            s.emptyCapture();
            if (lexState.status == 1) {
                nodeType = JSON_NODE_END_VALUE_PART;
                return true;
            }
            const unsigned char fault = captureStringPart<Strict>(s, true);
            if (s.captureRoom() <= 3) return true;
            if (s.state < lex::LEX_STATE_EOF) {
                if (s.state == lex::LEX_STATE_OUT_OF_MEMORY) return true;
                error(s);
                return false;
            }
            if (fault != 0 || s.state != lex::LEX_STATE_OK || s.ch != '"') {
                // The value cannot go on: the reader leaves its chunks, as
                // for a string that was never chunked, so that the next
                // read() passes over the bad text instead of stopping on it
                // again.
                stringError(*this, fault);
                nodeType = JSON_NODE_VALUE;
                return false;
            }
            if (advanceFailedWithError(s)) {
                error(s);
                return false;
            }
            lexState.status = 1;
            if (!detail::skipWhiteSpace(s)) {
                error(s);
                return false;
            }
            // Strict reading knows where names stand: a ":" after a value is
            // its separator step's fault.
            if (!Strict && !nonCurrent(s) && s.ch == ':') {
                // A name where the reader could not know one stands: its
                // chunks are out, and reading stops at its opening quote.
                errorAt(JSON_ERROR_FIELD_TOO_LONG, JSON_ERROR_FIELD_TOO_LONG_MSG, errorPosition);
                nodeType = JSON_NODE_ERROR;
                return false;
            }
            if (s.captureSize() == 0) nodeType = JSON_NODE_END_VALUE_PART;
            return true;
        }
        case JSON_TYPE_REAL:
        case JSON_TYPE_INTEGER:
        case JSON_TYPE_NULL:
        case JSON_TYPE_BOOLEAN: {
            const bool number = valueType == JSON_TYPE_REAL || valueType == JSON_TYPE_INTEGER;
            s.emptyCapture();
            if (!lexToken(*this, number)) return nodeType == JSON_NODE_VALUE_PART;
            const unsigned long long tokenEnd = s.position;
            if (!detail::skipWhiteSpace(s) && s.state < lex::LEX_STATE_EOF) {
                error(s);
                return false;
            }
            if (lexState.status == 0 || s.state < lex::LEX_STATE_EOF || !endsToken<Strict>(*this, tokenEnd)) {
                error(JSON_ERROR_INVALID_VALUE, JSON_ERROR_INVALID_VALUE_MSG);
                recoverValue();
                return false;
            }
            nodeType = JSON_NODE_END_VALUE_PART;
            if (number) completeNumber(lexState, valueType, nullptr);
            return true;
        }
        default:
            error(JSON_ERROR_INVALID_VALUE, JSON_ERROR_INVALID_VALUE_MSG);
            nodeType = JSON_NODE_VALUE;
            detail::skipToDelimiter(*this);
            return false;
    }
}

template bool JsonReader::readValuePartAs<true>();

bool JsonReader::readAny() {
    bool result;
    return towardNextValue(*this, result) ? readAnyOpen(true) : result;
}

bool JsonReader::skipIfComma() {
    if (strict()) return detail::strictSeparator(*this, false);
    return lenientSkipIfComma(*this);
}

bool JsonReader::skipCommaOrEndObjectOrEndArray() {
    if (strict()) return detail::strictSeparator(*this, true);
    return lenientSeparator(*this);
}

bool JsonReader::skipString() {
    lex::LexSource& s = *source;
    if (nodeType != JSON_NODE_ERROR) lastError = 0;
    if (nonCurrent(s) || s.ch != '"') {
        return detail::fail(*this, JSON_ERROR_UNTERMINATED_STRING, JSON_ERROR_UNTERMINATED_STRING_MSG);
    }
    if (strict()) return detail::strictCrossValue(*this);
    if (!s.advanceImpl() || !JsonUtility::skipStringPart(s, true)) return detail::unterminatedString(*this);
    if (!detail::skipWhiteSpace(s) && s.state < lex::LEX_STATE_EOF) {
        error(s);
        return false;
    }
    nodeType = JSON_NODE_VALUE;
    return true;
}

namespace detail {

// PERF NOTE: the strict grammar's steps and the value lexers inlined into
// one function per node, as read() has the lenient ones; out of read()'s
// way, so that the lenient path keeps its size.
__attribute__((flatten, noinline)) bool readStrict(JsonReader& r) { return strictStep(r, nullptr); }

// PERF NOTE: flattened, so that the run search and copy are in line.
__attribute__((flatten)) bool takeStringRest(
    JsonReader& r, char* out, unsigned long long room, std::size_t& taken) {
    const char** cursor;
    const char* end;
    if (r.strict() || r.nodeType != JSON_NODE_VALUE_PART || !r.source->inputBytes(cursor, end)) return false;
    return end != nullptr ? takeStringRestInPlace<true>(r, cursor, end, out, room, taken)
                          : takeStringRestInPlace<false>(r, cursor, end, out, room, taken);
}

}  // namespace detail
}  // namespace json
