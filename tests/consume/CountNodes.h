// What each consumer checks once it has linked the library: the document's
// node stream has the expected length, the field "name" holds "Kraken", and
// the stream ends cleanly.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "json/JsonReader.h"
#include "lex/LexSource.h"

// 0 when the document read from `source` has `expected` nodes, 1 otherwise.
inline int checkNodes(lex::LexSource& source, const char* expected) {
    json::JsonReader reader(source);
    long nodes = 0;
    bool nameSeen = false;
    bool inName = false;
    while (reader.read()) {
        ++nodes;
        if (inName && reader.nodeType == json::JSON_NODE_VALUE) {
            nameSeen = std::strcmp(reader.value(), "Kraken") == 0;
        }
        inName = reader.nodeType == json::JSON_NODE_FIELD && std::strcmp(reader.value(), "name") == 0;
    }
    if (reader.nodeType != json::JSON_NODE_END_DOCUMENT || reader.lastError != 0) {
        std::fprintf(stderr, "read failed with error %d: %s\n", reader.lastError, reader.value());
        return 1;
    }
    const long want = std::strtol(expected, nullptr, 10);
    if (nodes != want || !nameSeen) {
        std::fprintf(
            stderr, "%ld nodes (expected %ld), name %s\n", nodes, want, nameSeen ? "found" : "missing");
        return 1;
    }
    std::printf("%ld nodes\n", nodes);
    return 0;
}
