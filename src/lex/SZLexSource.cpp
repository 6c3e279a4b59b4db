/*
 * Scans NUL-terminated text in memory, where the NUL is the end of input, not a byte to match. A
 * null cursor means closed, so open() refuses while one is set.
 */
#include "lex/SZLexSource.h"

#include "lex/detail/ByteSearch.h"

namespace lex {

bool SZLexSource::open(const char* text) {
    if (cursor != nullptr) return false;
    reset();
    cursor = text;
    return true;
}

bool SZLexSource::skipToAny(
    const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) {
    if (cursor == nullptr) {
        match = 0;
        stopState = LEX_STATE_CLOSED;
        return false;
    }
    stopState = 0;
    if (currentIsAny(chars, match)) return true;
    const char* p = detail::findInText(cursor, chars);
    if (*p != '\0') {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): match is the byte as a char, sign-extended
        match = static_cast<short>(static_cast<signed char>(*p));
        // The extra 1 counts the match itself: scanning "ab,c" for a comma adds 3 and leaves the
        // cursor on c.
        byteCount += static_cast<unsigned long long>(p - cursor) + 1;
        cursor = p + 1;
        return true;
    }
    byteCount += static_cast<unsigned long long>(p - cursor);
    // Stays on the NUL, uncounted, so the cursor never passes the end of the text.
    cursor = p;
    stopState = LEX_STATE_EOF;
    return false;
}

}  // namespace lex
