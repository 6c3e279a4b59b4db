// Test helpers: read a document node by node at a chosen capture capacity
// and describe what the reader delivered.
#pragma once

#include <string>
#include <vector>

#include "json/JsonReader.h"
#include "lex/SZLexSource.h"

namespace testsupport {

struct Node {
    signed char nodeType;
    signed char valueType;
    bool hasText;
    std::string text;
    long long integer;
    double real;
    bool boolean;
};

struct Trace {
    std::vector<Node> nodes;
    signed char endNode;
    unsigned char lastError;
    std::string message;
    unsigned long long position;
    unsigned long long objectDepth;
};

inline Node snapshot(const json::JsonReader& r) {
    Node n{
        r.nodeType,
        r.valueType,
        r.hasValue(),
        r.hasValue() ? r.value() : "",
        r.integerValue(),
        r.realValue(),
        r.booleanValue()};
    return n;
}

// Reads to the end; `limit` guards the test itself against a reader that
// never stops.
template <unsigned long long N>
Trace readAllAt(const std::string& text, size_t limit = 1000000) {
    lex::StaticSZLexSource<N> source;
    source.open(text.c_str());
    json::JsonReader reader(source);
    Trace t;
    while (reader.read()) {
        t.nodes.push_back(snapshot(reader));
        if (t.nodes.size() > limit) break;
    }
    t.endNode = reader.nodeType;
    t.lastError = reader.lastError;
    t.message = reader.lastError ? reader.value() : "";
    t.position = source.position;
    t.objectDepth = reader.objectDepth;
    source.close();
    return t;
}

// The capacities the tests grind: from the smallest buffer that holds a code
// point up to one that holds everything the fixtures contain.
inline const std::vector<unsigned>& capacities() {
    static const std::vector<unsigned> c{5, 6, 7, 8, 13, 25, 64, 256, 4096};
    return c;
}

inline Trace readAll(const std::string& text, unsigned n = 25) {
    switch (n) {
        case 5: return readAllAt<5>(text);
        case 6: return readAllAt<6>(text);
        case 7: return readAllAt<7>(text);
        case 8: return readAllAt<8>(text);
        case 13: return readAllAt<13>(text);
        case 25: return readAllAt<25>(text);
        case 64: return readAllAt<64>(text);
        case 256: return readAllAt<256>(text);
        default: return readAllAt<4096>(text);
    }
}

// Joins chunked values into one node each, so that traces taken at
// different capacities compare equal.
inline std::vector<Node> joined(const std::vector<Node>& nodes) {
    std::vector<Node> out;
    bool inParts = false;
    for (const Node& n : nodes) {
        if (n.nodeType == json::JSON_NODE_VALUE_PART) {
            if (!inParts) {
                out.push_back(n);
                out.back().nodeType = json::JSON_NODE_VALUE;
                inParts = true;
            } else {
                out.back().text += n.text;
            }
            continue;
        }
        if (n.nodeType == json::JSON_NODE_END_VALUE_PART) {
            Node& v = out.back();
            if (n.hasText) v.text += n.text;
            v.valueType = n.valueType;
            v.integer = n.integer;
            v.real = n.real;
            v.boolean = n.boolean;
            inParts = false;
            continue;
        }
        out.push_back(n);
    }
    return out;
}

}  // namespace testsupport
