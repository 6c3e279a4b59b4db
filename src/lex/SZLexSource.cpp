#include "lex/SZLexSource.h"

#include <cstring>

#include "lex/detail/ByteSearch.h"

namespace lex {

namespace {

// The same without vectors, for sets the vector path does not cover.
const char* findAnyOrNulPlain(const char* p, const char* chars) {
    const char* q = std::strpbrk(p, chars);
    return q != nullptr ? q : p + std::strlen(p);
}

const char* findAnyOrNul(const char* p, const char* chars) {
    switch (std::strlen(chars)) {
        case 1: return detail::ByteSearch<1>(chars).inText(p);
        case 2: return detail::ByteSearch<2>(chars).inText(p);
        case 3: return detail::ByteSearch<3>(chars).inText(p);
        case 4: return detail::ByteSearch<4>(chars).inText(p);
        case 5: return detail::ByteSearch<5>(chars).inText(p);
        default: return findAnyOrNulPlain(p, chars);
    }
}

}  // namespace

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
    const char* p = findAnyOrNul(cursor, chars);
    if (*p != '\0') {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): match is the byte as a char, sign-extended
        match = static_cast<short>(static_cast<signed char>(*p));
        byteCount += static_cast<unsigned long long>(p - cursor) + 1;
        cursor = p + 1;
        return true;
    }
    byteCount += static_cast<unsigned long long>(p - cursor);
    cursor = p;
    stopState = LEX_STATE_EOF;
    return false;
}

}  // namespace lex
