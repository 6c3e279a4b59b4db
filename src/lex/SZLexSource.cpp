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
    stopState = 0;
    if (currentIsAny(chars, match)) return true;
    const char* p = std::strpbrk(cursor, chars);
    if (p != nullptr) {
        match = static_cast<short>(static_cast<signed char>(*p));
        byteCount += static_cast<unsigned long long>(p - cursor) + 1;
        cursor = p + 1;
        return true;
    }
    unsigned long long n = std::strlen(cursor);
    byteCount += n;
    cursor += n;
    stopState = LEX_STATE_EOF;
    return false;
}

}  // namespace lex
