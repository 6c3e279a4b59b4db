// Checks on a tree built in a pool: every element, list node, name and
// string lies in the part of the pool handed out, every type is one of the
// element types, every string ends inside the pool and is well-formed
// UTF-8. Then the tree is written as JSON text and read back, and the second
// tree must equal the first: parsing and writing agree with each other on
// whatever the fuzzer found.
#pragma once

#include <cmath>
#include <cstring>

#include "Failure.h"
#include "NumberChecks.h"
#include "Sources.h"
#include "Utf8Check.h"
#include "json/JsonElement.h"
#include "json/JsonReader.h"
#include "lex/SZLexSource.h"
#include "mem/DynamicMemoryPool.h"
#include "mem/MemoryPool.h"

namespace fuzz {

class TreeChecker {
public:
    explicit TreeChecker(mem::MemoryPool& pool)
        : low_(static_cast<const unsigned char*>(pool.base())),
          high_(static_cast<const unsigned char*>(pool.next())),
          nodeBudget_(pool.used() + 1) {}

    void check(const json::JsonElement& e) { element(&e, false); }

private:
    bool inPool(const void* p, std::size_t size) const {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        return b != nullptr && b >= low_ && b <= high_ && static_cast<std::size_t>(high_ - b) >= size;
    }

    void string(const char* s) {
        FUZZ_REQUIRE(inPool(s, 1), "a string outside the pool");
        FUZZ_REQUIRE(
            std::memchr(
                s, '\0', static_cast<std::size_t>(high_ - reinterpret_cast<const unsigned char*>(s))) !=
                nullptr,
            "a string not NUL-terminated inside the pool");
        FUZZ_REQUIRE(
            isWellFormedUtf8(s, std::strlen(s)), "a name or string in a tree is not well-formed UTF-8");
    }

    // Each node takes pool bytes, so a list longer than the pool is a cycle.
    void spend() { FUZZ_REQUIRE(nodeBudget_-- > 0, "more tree nodes than the pool can hold"); }

    void element(const json::JsonElement* e, bool inside) {
        // The caller's root element may live anywhere; the rest in the pool.
        if (inside) FUZZ_REQUIRE(inPool(e, sizeof *e), "an element outside the pool");
        spend();
        switch (e->type) {
            case json::JSON_TYPE_NULL:
            case json::JSON_TYPE_REAL:
            case json::JSON_TYPE_INTEGER:
            case json::JSON_TYPE_BOOLEAN: return;
            case json::JSON_TYPE_STRING: string(e->value.string); return;
            case json::JSON_TYPE_ARRAY:
                for (const json::JsonArrayItem* i = e->value.firstItem; i != nullptr; i = i->next) {
                    FUZZ_REQUIRE(inPool(i, sizeof *i), "an array item outside the pool");
                    spend();
                    element(i->element, true);
                }
                return;
            case json::JSON_TYPE_OBJECT:
                for (const json::JsonObjectField* f = e->value.firstField; f != nullptr; f = f->next) {
                    FUZZ_REQUIRE(inPool(f, sizeof *f), "an object field outside the pool");
                    spend();
                    string(f->name);
                    element(f->element, true);
                }
                return;
            default: fail(__FILE__, __LINE__, "an element type outside its table");
        }
    }

    const unsigned char* low_;
    const unsigned char* high_;
    unsigned long long nodeBudget_;
};

// Whether two trees hold the same values. `b` read back from `a`'s text
// (`throughText`): every real was written in a text that reads back as the
// same double, so it comes back bit for bit, and infinities come back as
// null. Otherwise (the same document through two capture sizes or sources)
// a real may be a unit in the last place off, as a number of more than 19
// significant digits that arrives in chunks may be; every other value is the
// same.
inline bool sameTree(const json::JsonElement& a, const json::JsonElement& b, bool throughText) {
    if (throughText && a.type == json::JSON_TYPE_REAL && !std::isfinite(a.value.real)) {
        return b.type == json::JSON_TYPE_NULL;
    }
    if (a.type != b.type) return false;
    switch (a.type) {
        case json::JSON_TYPE_NULL: return true;
        case json::JSON_TYPE_BOOLEAN: return a.value.boolean == b.value.boolean;
        case json::JSON_TYPE_INTEGER: return a.value.integer == b.value.integer;
        case json::JSON_TYPE_REAL: {
            const double x = a.value.real;
            const double y = b.value.real;
            if (throughText) return bitsOf(x) == bitsOf(y);
            return withinOneUnit(x, y) || (std::isnan(x) && std::isnan(y));
        }
        case json::JSON_TYPE_STRING: return std::strcmp(a.value.string, b.value.string) == 0;
        case json::JSON_TYPE_ARRAY: {
            const json::JsonArrayItem* i = a.value.firstItem;
            const json::JsonArrayItem* j = b.value.firstItem;
            for (; i != nullptr && j != nullptr; i = i->next, j = j->next) {
                if (!sameTree(*i->element, *j->element, throughText)) return false;
            }
            return i == nullptr && j == nullptr;
        }
        case json::JSON_TYPE_OBJECT: {
            const json::JsonObjectField* f = a.value.firstField;
            const json::JsonObjectField* g = b.value.firstField;
            for (; f != nullptr && g != nullptr; f = f->next, g = g->next) {
                if (std::strcmp(f->name, g->name) != 0 || !sameTree(*f->element, *g->element, throughText)) {
                    return false;
                }
            }
            return f == nullptr && g == nullptr;
        }
        default: return false;
    }
}

// Checks `root` (just built in `pool`), writes it as text, and reads the
// text back: the text has no raw control character, and parses into an
// equal tree. Field names longer than the capture buffer cannot be read
// back, so the read uses a buffer as large as the longest name needs.
inline void checkTreeRoundTrip(mem::MemoryPool& pool, const json::JsonElement& root) {
    TreeChecker(pool).check(root);
    // Text outgrows its tree at most sixfold (a string of control bytes,
    // each written as \u00XX); the room is ample.
    mem::DynamicMemoryPool text(64 * pool.used() + 4096);
    const char* start = static_cast<const char*>(text.next());
    if (!root.writeToString(text)) return;  // a text larger than even that
    char* nul = static_cast<char*>(text.alloc(1));
    if (nul == nullptr) return;
    *nul = '\0';
    for (const char* c = start; *c != '\0'; ++c) {
        FUZZ_REQUIRE(static_cast<unsigned char>(*c) >= 0x20, "a raw control character in the written text");
    }
    lex::StaticSZLexSource<4096> source;
    source.open(start);
    json::JsonReader reader(source);
    mem::DynamicMemoryPool again(4 * pool.used() + 4096);
    json::JsonElement copy;
    copy.type = json::JSON_TYPE_UNDEFINED;
    const RunContext saved = runContext();
    runContext().operation = "parseSubtree of the written text";
    const bool ok = reader.parseSubtree(again, copy);
    // Names longer than 4092 bytes do not fit even here; nothing to compare.
    if (!ok && reader.lastError == json::JSON_ERROR_FIELD_TOO_LONG) return;
    FUZZ_REQUIRE(ok, "the written text of a tree does not parse");
    FUZZ_REQUIRE(
        reader.nodeType == json::JSON_NODE_END_DOCUMENT || reader.read() == false,
        "the written text has more after the tree");
    FUZZ_REQUIRE(sameTree(root, copy, true), "the written text parses into another tree");
    runContext() = saved;
    source.close();
}

}  // namespace fuzz
