// Test helpers for trees and extraction: run a body over an in-memory source
// of a chosen capture capacity, and turn an element into comparable text.
#pragma once

#include <string>

#include "json/JsonElement.h"
#include "lex/SZLexSource.h"
#include "mem/DynamicMemoryPool.h"

namespace testsupport {

// The capacities at which tree results must not differ: the smallest buffer
// (four usable bytes, so literals and numbers arrive in parts too), the
// benchmark's, and one that holds every fixture whole.
constexpr unsigned TREE_CAPACITIES[] = {5, 25, 4096};

template <unsigned long long N, typename Body>
void runAt(const std::string& text, Body&& body) {
    lex::StaticSZLexSource<N> source;
    source.open(text.c_str());
    body(static_cast<lex::LexSource&>(source));
    source.close();
}

// Calls body(source) with `text` attached to a fresh source of capture
// capacity n - 1 (n one of TREE_CAPACITIES).
template <typename Body>
void withSource(unsigned n, const std::string& text, Body&& body) {
    switch (n) {
        case 5: runAt<5>(text, body); break;
        case 25: runAt<25>(text, body); break;
        default: runAt<4096>(text, body); break;
    }
}

// The element as compact JSON, "<undefined>" for JSON_TYPE_UNDEFINED, or
// "<unwritable>" when writeToString refuses it.
inline std::string elementText(const json::JsonElement& e) {
    if (e.type == json::JSON_TYPE_UNDEFINED) return "<undefined>";
    mem::DynamicMemoryPool scratch(1 << 20);
    const char* start = static_cast<const char*>(scratch.next());
    if (!e.writeToString(scratch)) return "<unwritable>";
    return std::string(start, static_cast<size_t>(scratch.used()));
}

}  // namespace testsupport
