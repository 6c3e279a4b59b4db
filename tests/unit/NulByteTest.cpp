// A NUL byte inside a file is a byte of the document that no token allows:
// whichever operation meets it, through the memory-mapped and the file
// source alike, reading stops with an error at (or before) its offset, never
// with a clean end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFile.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"

namespace {

using testsupport::TempFile;

// What one operation left: the values it delivered, then its end.
struct Outcome {
    std::vector<std::string> seen;
    signed char endNode = 0;
    unsigned char error = 0;
    unsigned long long errorAt = 0;

    bool operator==(const Outcome& o) const {
        return seen == o.seen && endNode == o.endNode && error == o.error && errorAt == o.errorAt;
    }
};

void finish(const json::JsonReader& r, Outcome& out) {
    out.endNode = r.nodeType;
    out.error = r.lastError;
    out.errorAt = r.lastError != 0 ? r.errorPosition : 0;
}

// Every node, as read() gives it.
Outcome readAll(lex::LexSource& s) {
    json::JsonReader r(s);
    Outcome out;
    for (int guard = 0; guard < 1000 && r.read(); ++guard)
        out.seen.push_back(std::to_string(r.nodeType) + (r.hasValue() ? r.value() : ""));
    finish(r, out);
    return out;
}

// Every "id" value anywhere, found by the structural seek.
Outcome findIds(lex::LexSource& s) {
    json::JsonReader r(s);
    Outcome out;
    for (int guard = 0; guard < 1000 && r.skipToField("id", json::JSON_SCOPE_FOLLOWING); ++guard) {
        if (!r.read()) break;
        out.seen.push_back(r.hasValue() ? r.value() : "");
    }
    finish(r, out);
    return out;
}

// The root's members by the sibling scan, then every root value skipped.
Outcome scanAndSkip(lex::LexSource& s) {
    json::JsonReader r(s);
    Outcome out;
    if (r.skipToField("id", json::JSON_SCOPE_CHILDREN)) out.seen.emplace_back("hit");
    for (int guard = 0; guard < 1000 && r.lastError == 0; ++guard) {
        // skipSubtree stays on an end node: read() moves off it.
        const bool atEnd =
            r.nodeType == json::JSON_NODE_END_OBJECT || r.nodeType == json::JSON_NODE_END_ARRAY;
        if (!(atEnd ? r.read() : r.skipSubtree()) || r.nodeType == json::JSON_NODE_END_DOCUMENT) break;
        out.seen.push_back(std::to_string(r.nodeType));
    }
    finish(r, out);
    return out;
}

template <unsigned long long N, class Op>
void expectNulStops(const std::string& doc, Op op, const char* name) {
    for (std::size_t at = 0; at <= doc.size(); ++at) {
        std::string withNul = doc;
        withNul.insert(at, 1, '\0');
        TempFile file(withNul);
        lex::StaticMemoryMappedLexSource<N> mapped;
        lex::StaticFileLexSource<N> stream;
        ASSERT_TRUE(mapped.open(file.path.c_str()));
        ASSERT_TRUE(stream.open(file.path.c_str()));
        const Outcome viaMapping = op(mapped);
        const Outcome viaFile = op(stream);
        const std::string where = std::string(name) + " at capacity " + std::to_string(N) + ", NUL at " +
                                  std::to_string(at) + " of " + doc;
        EXPECT_TRUE(viaMapping == viaFile) << where;
        EXPECT_NE(viaFile.error, 0) << where;
        EXPECT_LE(viaFile.errorAt, at) << where;
    }
}

template <unsigned long long N>
void expectEveryOperationStops(const std::string& doc) {
    expectNulStops<N>(doc, readAll, "read");
    expectNulStops<N>(doc, findIds, "seek");
    expectNulStops<N>(doc, scanAndSkip, "scan and skip");
}

TEST(NulByte, StopsEveryOperationAtItsOffsetThroughBothFileSources) {
    const std::string docs[] = {
        R"({"a":1,"id":[true,"x\u0041y",{"id":-2.5e3}],"b":null,"id":"z"})",
        R"([{"id":1},{"name":"caf\u00e9","id":2}] )",
        "{\"id\":\"\xC3\xA9t\xC3\xA9\",\"n\":[1,2,3]}",
    };
    for (const std::string& doc : docs) {
        expectEveryOperationStops<5>(doc);
        expectEveryOperationStops<25>(doc);
        expectEveryOperationStops<4096>(doc);
    }
}

}  // namespace
