#include "lex/SZLexSource.h"

#include <cstring>

namespace lex {

bool SZLexSource::open(const char* text) {
    if (cursor != nullptr) return false;
    reset();
    cursor = text;
    return true;
}

bool SZLexSource::skipToAny(const char* chars, unsigned long long& byteCount, short& match,
                            signed char& stopState) {
    if (cursor == nullptr) {
        match = 0;
        stopState = LEX_STATE_CLOSED;
        return false;
    }
    // The search starts at the current character (the last byte consumed)
    // when the source stands on one; after end of input that byte has been
    // passed and must not be reported again.
    const char* from = hasCurrent() ? cursor - 1 : cursor;
    const char* p = std::strpbrk(from, chars);
    if (p != nullptr) {
        match = static_cast<short>(static_cast<signed char>(*p));
        if (p >= cursor) {
            byteCount += static_cast<unsigned long long>(p - cursor) + 1;
            cursor = p + 1;
        }
        stopState = 0;
        return true;
    }
    unsigned long long n = std::strlen(cursor);
    byteCount += n;
    cursor += n;
    stopState = LEX_STATE_EOF;
    return false;
}

}  // namespace lex
