// Navigation helpers over the reader's structural skips and scans.
#include "json/JsonNavigation.h"

#include <cstring>

#include "detail/ContainerRest.h"
#include "detail/ReaderSteps.h"

namespace json {

namespace {

bool failed(const JsonReader& r) { return r.nodeType == JSON_NODE_ERROR || r.lastError != 0; }

bool invalidArgument(JsonReader& r) {
    r.error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
    return false;
}

}  // namespace

namespace detail {

bool skipRestOf(JsonReader& r, bool object, int levels) {
    if (r.nodeType == JSON_NODE_ERROR) return false;
    if (!skipValueRest(r)) return false;
    return object ? r.skipObjectPart(levels) : r.skipArrayPart(levels);
}

}  // namespace detail

bool skipRest(JsonReader& reader) {
    if (reader.nodeType == JSON_NODE_ERROR) return false;
    bool object = false;
    if (reader.nodeType == JSON_NODE_ARRAY || reader.nodeType == JSON_NODE_OBJECT) {
        // The node has just opened the innermost container.
        object = reader.nodeType == JSON_NODE_OBJECT;
    } else if (!detail::innermostKind(reader, object)) {
        return invalidArgument(reader);
    }
    return detail::skipRestOf(reader, object, 1);
}

bool skipValueRest(JsonReader& reader) {
    lex::LexSource& s = *reader.source;
    while (reader.nodeType == JSON_NODE_VALUE_PART) {
        // PERF NOTE: a string's rest is crossed by raw scan, never captured;
        // read() then meets its closing quote and delivers the end node.
        if (reader.valueType == JSON_TYPE_STRING) {
            s.emptyCapture();
            if (!JsonUtility::skipStringPart(s, false)) {
                // Cut by the end of the input or a failed source: read()
                // reports it as it would have.
            }
        }
        if (!reader.read()) return false;
    }
    if (reader.nodeType == JSON_NODE_END_VALUE_PART) reader.source->emptyCapture();
    return !failed(reader);
}

bool joinValue(JsonReader& reader, char* buffer, unsigned long long size, unsigned long long* length) {
    if (buffer == nullptr || size == 0 ||
        (reader.nodeType != JSON_NODE_VALUE && reader.nodeType != JSON_NODE_VALUE_PART)) {
        return invalidArgument(reader);
    }
    unsigned long long used = 0;
    bool fits = true;
    for (;;) {
        if (reader.hasValue()) {
            const char* text = reader.value();
            const unsigned long long n = std::strlen(text);
            if (fits && used + n < size) {
                std::memcpy(buffer + used, text, n);
                used += n;
            } else {
                fits = false;
            }
        }
        if (reader.nodeType != JSON_NODE_VALUE_PART) break;
        if (!fits) {
            if (!skipValueRest(reader)) return false;
            break;
        }
        if (!reader.read()) return false;
    }
    if (failed(reader)) return false;
    buffer[used] = '\0';
    if (length != nullptr) *length = used;
    if (!fits) {
        reader.error(JSON_ERROR_OUT_OF_MEMORY, JSON_ERROR_OUT_OF_MEMORY_MSG);
        return false;
    }
    return true;
}

char* joinValue(JsonReader& reader, mem::MemoryPool& pool, unsigned long long* length) {
    if (reader.nodeType != JSON_NODE_VALUE && reader.nodeType != JSON_NODE_VALUE_PART) {
        invalidArgument(reader);
        return nullptr;
    }
    const unsigned long long before = pool.used();
    char* start = static_cast<char*>(pool.next());
    bool fits = true;
    for (;;) {
        if (reader.hasValue()) {
            const char* text = reader.value();
            const unsigned long n = static_cast<unsigned long>(std::strlen(text));
            // Chunks are adjacent in the pool: one string.
            void* room = fits && n > 0 ? pool.alloc(n) : nullptr;
            if (room != nullptr) {
                std::memcpy(room, text, n);
            } else if (n > 0) {
                fits = false;
            }
        }
        if (reader.nodeType != JSON_NODE_VALUE_PART) break;
        if (!fits) {
            skipValueRest(reader);
            break;
        }
        if (!reader.read()) break;
    }
    char* end = fits && !failed(reader) ? static_cast<char*>(pool.alloc(1)) : nullptr;
    if (end == nullptr) {
        pool.unalloc(static_cast<unsigned long>(pool.used() - before));
        if (!failed(reader)) reader.error(JSON_ERROR_OUT_OF_MEMORY, JSON_ERROR_OUT_OF_MEMORY_MSG);
        return nullptr;
    }
    *end = '\0';
    if (length != nullptr) *length = static_cast<unsigned long long>(end - start);
    return start;
}

bool seekMember(JsonReader& reader, const char* name) {
    if (reader.nodeType == JSON_NODE_ERROR) return false;
    if (name == nullptr) return invalidArgument(reader);
    bool object = false;
    if (!detail::innermostKind(reader, object)) return invalidArgument(reader);
    // Arguments checked: leave every array (and chunked value) that is open
    // inside the object first.
    if (!skipValueRest(reader)) return false;
    while (!object) {
        if (!detail::skipRestOf(reader, false, 1)) return false;
        if (!detail::innermostKind(reader, object)) return invalidArgument(reader);
    }
    lex::LexSource& s = *reader.source;
    switch (reader.nodeType) {
        case JSON_NODE_FIELD:
            if (!reader.skipObjectOrArrayOrValuePart() || !reader.skipIfComma()) return false;
            break;
        case JSON_NODE_OBJECT: break;  // the object itself, just opened
        default:
            // After a value or a nested container's end: the source is past
            // it, on a separator or the object's "}".
            if (!reader.skipIfComma()) return false;
            break;
    }
    if (!(s.hasCurrent() && s.ch == '}') && reader.scanMatchSiblings(name)) return true;
    if (reader.lastError == JSON_ERROR_UNEXPECTED_VALUE && s.hasCurrent() && s.ch == '}') {
        // No member ahead has the name: end on the object's end, no error.
        reader.lastError = 0;
        reader.skipCommaOrEndObjectOrEndArray();
    }
    return false;
}

void resetReader(JsonReader& reader) { reader = JsonReader(*reader.source); }

}  // namespace json
