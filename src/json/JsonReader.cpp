// Reader state: errors and value accessors.
#include "json/JsonReader.h"

#include <cstring>

namespace json {

// Records a reader error as a code, a byte offset and a message, which overwrites whatever the
// source's capture buffer held. A failed source is first mapped from its state to a code; other
// states change nothing. The default offset is the current character's first byte, as the source's
// position is already past it.
unsigned long long characterOffset(const lex::LexSource& source) {
    if (!source.hasCurrent() || source.position == 0) return source.position;
    const unsigned cp = static_cast<unsigned>(source.ch);
    // The code point gives its UTF-8 length: at position 7, U+20AC takes three bytes, so the
    // offset is 4.
    const unsigned long long length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    return source.position >= length ? source.position - length : 0;
}

void JsonReader::error(unsigned char code, const char* message) {
    errorAt(code, message, characterOffset(*source));
}

void JsonReader::errorAt(unsigned char code, const char* message, unsigned long long at) {
    lastError = code;
    errorPosition = at;
    unsigned long long n = std::strlen(message);
    unsigned long long cap = source->captureCapacity();
    char* buffer = source->captureBuffer();
    if (n < cap) {
        std::memcpy(buffer, message, n + 1);
    } else {
        // A longer message is cut to cap bytes; the terminator goes at index cap, so the buffer
        // must hold cap + 1 bytes.
        std::memcpy(buffer, message, cap);
        buffer[cap] = '\0';
    }
}

void JsonReader::error(const lex::LexSource& failed) {
    if (failed.state == lex::LEX_STATE_OUT_OF_MEMORY) {
        // Unlike the other failures handled here, this one leaves nodeType unchanged.
        error(JSON_ERROR_OUT_OF_MEMORY, JSON_ERROR_OUT_OF_MEMORY_MSG);
    } else if (failed.state == lex::LEX_STATE_IO_ERROR) {
        error(JSON_ERROR_IO_ERROR, JSON_ERROR_IO_ERROR_MSG);
        nodeType = JSON_NODE_ERROR;
    } else if (failed.state == lex::LEX_STATE_INVALID_UTF8) {
        // Placed at the sequence's lead byte, the start of the bad character.
        errorAt(JSON_ERROR_INVALID_UTF8, JSON_ERROR_INVALID_UTF8_MSG, failed.position - failed.faultBytes);
        nodeType = JSON_NODE_ERROR;
    } else if (failed.state == lex::LEX_STATE_CUT_UTF8) {
        errorAt(JSON_ERROR_CUT_UTF8, JSON_ERROR_CUT_UTF8_MSG, failed.position - failed.faultBytes);
        nodeType = JSON_NODE_ERROR;
    }
}

}  // namespace json
