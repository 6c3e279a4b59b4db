// Proves that the sources, the lexer and the reader never allocate: the
// global allocation functions of this binary count every call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "json/JsonQuery.h"
#include "json/JsonReader.h"
#include "lex/SZLexSource.h"
#include "mem/DynamicMemoryPool.h"
#include "mem/StaticMemoryPool.h"

namespace {
// Replaces the global allocation functions with counting ones and measures how far the count moves
// while a piece of parsing code runs. The shared document is built first, then the count is
// sampled, the body runs over the raw text, and the difference is returned. Zero is expected of
// reading, skipping, seeking, tree building, extraction and path queries, whose memory comes from
// the stack or a pool. The last test allocates once on purpose, to show that a zero means no
// allocation and not an idle counter.
std::atomic<long> allocations{0};
}

// The count rises before malloc() is tried, so a failed attempt counts too. A request for 0 bytes
// asks for 1, because malloc(0) may return null and that would be thrown as bad_alloc.
void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array allocation counts once.
void* operator new[](std::size_t n) { return operator new(n); }
// The memory came from malloc(), so free() must release it. The count is not lowered: it records
// calls, not live blocks.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string& document() {
    static const std::string d = [] {
        std::string s = "{\"id\":1,\"name\":\"caf\\u00e9 \\ud83d\\ude00\",\"seasons\":[";
        // The array gets 51 elements: the loop makes 0 to 49, each ending in a comma, and the
        // object holding "big" closes the list as element 50 without one.
        for (int i = 0; i < 50; ++i) {
            s += "{\"id\":" + std::to_string(i) + ",\"overview\":\"" + std::string(100, 'x') +
                 "\",\"v\":7.8e-1,\"ok\":true,\"n\":null,\"e\":[],\"o\":{}},";
        }
        s += "{\"big\":123456789012345678901234567890}]} ";
        return s;
    }();
    return d;
}

// The counter is shared by the whole process, so only the difference is meaningful. A failed
// expectation inside the body builds its message on the heap and so raises the result as well;
// look at the body's own failures first.
template <typename Body>
long countAllocations(Body body) {
    const std::string& text = document();  // built before counting
    long before = allocations.load();
    body(text.c_str());
    return allocations.load() - before;
}

TEST(NoAllocation, ReadingAndSkipping) {
    long n = countAllocations([](const char* text) {
        lex::StaticSZLexSource<25> source;
        source.open(text);
        json::JsonReader reader(source);
        int nodes = 0;
        while (reader.read())
            ++nodes;
        // Each of the 50 seasons gives at least 18 nodes: its two braces, seven field names, five
        // plain values and two empty containers of two nodes each. That is 900 before the root is
        // counted.
        EXPECT_GT(nodes, 500);
        // The loop only shows that read() returned false; the node type shows that the end of the
        // document was reached.
        EXPECT_EQ(reader.nodeType, json::JSON_NODE_END_DOCUMENT);
        source.close();

        source.open(text);
        json::JsonReader skipper(source);
        EXPECT_TRUE(skipper.skipSubtree());
        source.close();
    });
    EXPECT_EQ(n, 0);
}

TEST(NoAllocation, StrictReadingValidatingAndSeeking) {
    long n = countAllocations([](const char* text) {
        lex::StaticSZLexSource<25> source;
        source.open(text);
        json::JsonReader reader(source, json::JSON_READ_STRICT);
        int nodes = 0;
        while (reader.read())
            ++nodes;
        EXPECT_GT(nodes, 500);
        EXPECT_EQ(reader.nodeType, json::JSON_NODE_END_DOCUMENT);
        source.close();

        source.open(text);
        json::JsonReader validator(source);
        EXPECT_TRUE(validator.validate());
        source.close();

        source.open(text);
        json::JsonReader seeker(source, json::JSON_READ_STRICT);
        int ids = 0;
        // read() moves from the field to its value and adds 1 when it succeeds.
        while (seeker.skipToField("id", json::JSON_SCOPE_FOLLOWING))
            ids += seeker.read();
        // One "id" in the root and one in each of the 50 seasons; the last array element has none.
        EXPECT_EQ(ids, 51);
        // The loop also ends when a search fails, so this tells running out of ids from an error.
        EXPECT_EQ(seeker.lastError, 0);
        source.close();
    });
    EXPECT_EQ(n, 0);
}

TEST(NoAllocation, SeekingAndScanning) {
    long n = countAllocations([](const char* text) {
        lex::StaticSZLexSource<25> source;
        source.open(text);
        json::JsonReader all(source);
        int ids = 0;
        while (all.skipToField("id", json::JSON_SCOPE_FOLLOWING) && all.read())
            ++ids;
        EXPECT_EQ(ids, 51);
        source.close();

        source.open(text);
        json::JsonReader path(source);
        unsigned long long depth = 0;
        EXPECT_TRUE(path.skipToField("seasons", json::JSON_SCOPE_CHILDREN));
        EXPECT_TRUE(path.read());
        EXPECT_TRUE(path.skipToIndex(3));
        // The searches only go forward, so the fields are asked for in document order: overview,
        // v, ok.
        EXPECT_TRUE(path.skipToField("overview", json::JSON_SCOPE_DESCENDANTS, &depth));
        EXPECT_TRUE(path.skipToField("v", json::JSON_SCOPE_CHILDREN));  // passes the long overview
        EXPECT_TRUE(path.skipToField("ok", json::JSON_SCOPE_CHILDREN));
        EXPECT_TRUE(path.read());
        EXPECT_TRUE(path.skipIfComma());
        const char* names[] = {"zz", "n", "o"};
        // After the value of "ok" and its comma comes "n", which is names[1], hence 1. "zz" does
        // not occur and "o" comes later.
        EXPECT_EQ(path.scanMatchFields(names, 3), 1);
        source.close();
    });
    EXPECT_EQ(n, 0);
}

TEST(NoAllocation, TreesAndExtractionUseOnlyThePool) {
    mem::DynamicMemoryPool dynamic(1 << 16);  // its storage is taken before counting
    long n = countAllocations([&](const char* text) {
        lex::StaticSZLexSource<25> source;
        source.open(text);
        json::JsonReader parser(source);
        json::JsonElement root;
        // Set beforehand, so that the type checked below can only come from the parse.
        root.type = json::JSON_TYPE_UNDEFINED;
        EXPECT_TRUE(parser.parseSubtree(dynamic, root));
        EXPECT_EQ(root.type, json::JSON_TYPE_OBJECT);
        EXPECT_GT(dynamic.used(), 50u * 100u);  // the overviews, among the rest
        source.close();

        // The benchmark's shape: results, records and pool all on the stack.
        source.open(text);
        json::JsonReader extractor(source);
        // Fifty overviews of 100 characters could not fit in 256 bytes, so success also shows that
        // unrequested values are not kept in the pool.
        mem::StaticMemoryPool<256> pool;
        json::JsonElement id, name, overview, big;
        id.type = name.type = overview.type = big.type = json::JSON_TYPE_UNDEFINED;
        // The extractors are declared from the leaves up, since each level points to the arrays of
        // the level below. All must stay alive until extract() returns.
        json::JsonExtractor seasonLeaves[] = {{0, nullptr, nullptr, nullptr, &overview, nullptr}};
        const char* seasonNames[] = {"overview"};
        json::JsonExtractor lastLeaves[] = {{0, nullptr, nullptr, nullptr, &big, nullptr}};
        const char* lastNames[] = {"big"};
        json::JsonExtractor seasons[] = {
            {1, seasonNames, nullptr, nullptr, nullptr, seasonLeaves},
            {1, lastNames, nullptr, nullptr, nullptr, lastLeaves}};
        // Parallel to `seasons`: element 3 supplies the overview and element 50, the one added
        // after the loop, supplies "big".
        const unsigned long long indices[] = {3, 50};
        json::JsonExtractor rootLeaves[] = {
            {0, nullptr, nullptr, nullptr, &id, nullptr},
            {0, nullptr, nullptr, nullptr, &name, nullptr},
            {2, nullptr, indices, nullptr, nullptr, seasons}};
        const char* rootNames[] = {"id", "name", "seasons"};
        json::JsonExtractor request{3, rootNames, nullptr, nullptr, nullptr, rootLeaves};
        EXPECT_TRUE(extractor.extract(pool, request));
        EXPECT_EQ(id.type, json::JSON_TYPE_INTEGER);
        EXPECT_EQ(name.type, json::JSON_TYPE_STRING);
        EXPECT_EQ(overview.type, json::JSON_TYPE_STRING);
        // Thirty digits are more than a 64-bit integer can hold, so the number is expected as a
        // real.
        EXPECT_EQ(big.type, json::JSON_TYPE_REAL);
        source.close();
    });
    EXPECT_EQ(n, 0);
}

// The path query: compiling, filling and delivering to a handler.
struct CountMatches : json::JsonQueryHandler {
    int onMatch(const json::JsonQueryMatch& m, json::JsonReader&) override {
        ++matches;
        // An unparsed value is left for the query to pass.
        return m.element != nullptr ? json::JSON_MATCH_READ : json::JSON_MATCH_LEFT;
    }
    int matches = 0;
};

TEST(NoAllocation, PathQueriesUseOnlyThePools) {
    long n = countAllocations([&](const char* text) {
        mem::StaticMemoryPool<8192> requestPool;
        mem::StaticMemoryPool<4096> values;
        const char* paths[] = {".id", ".seasons[3].overview", ".seasons[*].id", ".seasons[50].*"};
        json::JsonQuery query;
        json::JsonPathError error{0, ""};
        // A failed ASSERT returns from the lambda only, which is why the lambda must return void.
        ASSERT_TRUE(query.compile(paths, 4, requestPool, error)) << error.reason;
        lex::StaticSZLexSource<25> source;
        source.open(text);
        json::JsonReader filler(source);
        EXPECT_TRUE(query.fill(filler, values));
        // Results are numbered as the paths are, so 1 is ".seasons[3].overview".
        ASSERT_NE(query.result(1), nullptr);
        EXPECT_EQ(query.result(1)->type, json::JSON_TYPE_STRING);
        source.close();
        source.open(text);
        json::JsonReader runner(source);
        CountMatches count;
        EXPECT_TRUE(query.run(runner, values, count, true));
        // ".id" and ".seasons[3].overview" match once each, ".seasons[*].id" matches 50 times
        // because element 50 has no id, and ".seasons[50].*" matches "big" alone.
        EXPECT_EQ(count.matches, 2 + 50 + 1);
        source.close();
    });
    EXPECT_EQ(n, 0);
}

TEST(NoAllocation, TheCounterCounts) {
    long n = countAllocations([](const char*) {
        // Through a volatile pointer: an optimiser may drop a new/delete
        // pair whose memory nobody sees.
        static int* volatile sink = nullptr;
        sink = new int(1);
        delete sink;
    });
    EXPECT_EQ(n, 1);
}

}  // namespace
