// Sibling and field scans: field names are compared while they stream past,
// never captured, so names of any length can be matched.
#include "detail/ByteRuns.h"
#include "detail/ReaderSteps.h"
#include "detail/StrictGrammar.h"
#include "detail/WantedName.h"
#include "json/JsonReader.h"
#include "json/JsonUtility.h"

namespace json {

using detail::advanceFailedWithError;
using detail::consumeAndSkipWhiteSpace;
using detail::unterminatedString;

namespace {

inline bool onQuote(const lex::LexSource& s) { return s.state == lex::LEX_STATE_OK && s.ch == '"'; }

// Consumes the opening quote of a field name.
bool openName(JsonReader& r) { return r.source->advanceImpl() || unterminatedString(r); }

// Finishes a field name: its closing quote (unless already consumed; end of
// input right after it is accepted), whitespace, the ":" and whitespace; the
// reader is then on JSON_NODE_FIELD with the source on the value. A string
// in a name's place without a ":" is refused alike by both scans and by
// read() ("Missing colon" at the byte after the name, without the error
// node).
bool closeName(JsonReader& r, bool quoteConsumed) {
    lex::LexSource& s = *r.source;
    if (!quoteConsumed && advanceFailedWithError(s)) {
        r.error(s);
        return false;
    }
    const unsigned long long afterQuote = s.position;
    if (!detail::skipWhiteSpace(s)) {
        r.error(s);
        return false;
    }
    if (!s.hasCurrent() || s.ch != ':') {
        detail::missingColon(r, afterQuote);
        return false;
    }
    if (!consumeAndSkipWhiteSpace(r)) return false;
    if (s.state == lex::LEX_STATE_EOF)
        return detail::fail(r, JSON_ERROR_FIELD_NO_VALUE, JSON_ERROR_FIELD_NO_VALUE_MSG);
    r.nodeType = JSON_NODE_FIELD;
    return true;
}

// Passes over the rest of a name that no longer matches, through its quote.
bool skipRestOfName(JsonReader& r) {
    return JsonUtility::skipStringPart(*r.source, true) || unterminatedString(r);
}

}  // namespace

bool JsonReader::scanMatchSiblings(const char* fieldName) {
    if (strict()) return detail::strictScanMatchSiblings(*this, fieldName);
    lex::LexSource& s = *source;
    for (;;) {
        switch (s.state) {
            case lex::LEX_STATE_IO_ERROR:
            case lex::LEX_STATE_INVALID_UTF8:
            case lex::LEX_STATE_CUT_UTF8: error(s); return false;
            case lex::LEX_STATE_OUT_OF_MEMORY:
                error(JSON_ERROR_OUT_OF_MEMORY, JSON_ERROR_OUT_OF_MEMORY_MSG);
                return false;
            case lex::LEX_STATE_CLOSED: return false;
            default: break;
        }
        if (detail::scanStoppedOnNul(s)) return detail::nulByte(*this);
        if (!s.hasCurrent() || s.ch != '"') {
            // No further field: normally the object's "}", left unconsumed.
            error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG);
            return false;
        }
        // PERF NOTE: a plain name is compared over the bytes the source holds.
        detail::ByteWalker walker(s);
        if (walker.valid() && walker.advance()) {
            const detail::InPlaceName name = detail::compareInPlace(walker, fieldName, false);
            if (name != detail::InPlaceName::REFUSED) {
                walker.commit();
                const bool matching = name == detail::InPlaceName::MATCHED;
                if (!closeName(*this, !matching)) return false;
                if (matching) return lastError == 0;
                if (nodeType == JSON_NODE_ERROR || lastError != 0) return false;
                if (!skipObjectOrArrayOrValuePart()) return false;
                if (s.hasCurrent() && s.ch == ',' && !skipIfComma()) return false;
                continue;
            }
        }
        if (!openName(*this)) return false;
        const char* wanted = fieldName;
        const detail::NameComparison compared = detail::compareName(s, wanted);
        if (compared == detail::NameComparison::CUT) return unterminatedString(*this);
        if (compared == detail::NameComparison::UNREADABLE) {
            error(JSON_ERROR_INVALID_VALUE, JSON_ERROR_INVALID_VALUE_MSG);
            return false;
        }
        const bool matching = compared == detail::NameComparison::AT_QUOTE;
        if (!matching && !skipRestOfName(*this)) return false;
        if (!closeName(*this, !matching)) return false;
        if (matching && *wanted == '\0') return lastError == 0;
        if (nodeType == JSON_NODE_ERROR || lastError != 0) return false;
        if (!skipObjectOrArrayOrValuePart()) return false;
        if (s.hasCurrent() && s.ch == ',' && !skipIfComma()) return false;
    }
}

int JsonReader::scanMatchFields(const char** names, unsigned long long nameCount) {
    if (strict()) return detail::strictScanMatchFields(*this, names, nameCount);
    lex::LexSource& s = *source;
    if (detail::scanStoppedOnNul(s)) {
        detail::nulByte(*this);
        return -1;
    }
    if (!s.hasCurrent() || s.ch != '"') {
        error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG);
        return -1;
    }
    if (!openName(*this)) return -1;
    unsigned long long live = 0;
    for (unsigned long long i = 0; i < nameCount; ++i)
        live += names[i] != nullptr;
    while (live > 0 && !onQuote(s)) {
        int cp;
        if (!detail::nameCharacter(s, cp)) {
            unterminatedString(*this);
            return -1;
        }
        for (unsigned long long i = 0; i < nameCount; ++i) {
            if (names[i] != nullptr && !detail::matchWanted(names[i], cp)) {
                names[i] = nullptr;
                --live;
            }
        }
    }
    int result = -1;
    const bool atQuote = onQuote(s);
    if (atQuote) {
        for (unsigned long long i = 0; i < nameCount; ++i) {
            if (names[i] != nullptr && *names[i] == '\0') {
                result = static_cast<int>(i);
                break;
            }
        }
    } else if (!skipRestOfName(*this)) {
        return -1;
    }
    if (!closeName(*this, !atQuote)) return -1;
    if (result >= 0) return result;

    if (!skipObjectOrArrayOrValuePart()) return -1;
    const int separator = s.hasCurrent() ? s.ch : 0;
    if (!skipCommaOrEndObjectOrEndArray()) return -1;
    // After a comma the next field name is due; the end node of a skipped
    // value must not pass for the end of this object.
    if (separator == ',') nodeType = JSON_NODE_FIELD;
    return -1;
}

}  // namespace json
