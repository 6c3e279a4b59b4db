// Proves that the sources, the lexer and the reader never allocate: the
// global allocation functions of this binary count every call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "json/JsonReader.h"
#include "lex/SZLexSource.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string& document() {
    static const std::string d = [] {
        std::string s = "{\"id\":1,\"name\":\"caf\\u00e9 \\ud83d\\ude00\",\"seasons\":[";
        for (int i = 0; i < 50; ++i) {
            s += "{\"id\":" + std::to_string(i) + ",\"overview\":\"" + std::string(100, 'x') +
                 "\",\"v\":7.8e-1,\"ok\":true,\"n\":null,\"e\":[],\"o\":{}},";
        }
        s += "{\"big\":123456789012345678901234567890}]} ";
        return s;
    }();
    return d;
}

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
        while (reader.read()) ++nodes;
        EXPECT_GT(nodes, 500);
        EXPECT_EQ(reader.nodeType, json::JSON_NODE_END_DOCUMENT);
        source.close();

        source.open(text);
        json::JsonReader skipper(source);
        EXPECT_TRUE(skipper.skipSubtree());
        source.close();
    });
    EXPECT_EQ(n, 0);
}

TEST(NoAllocation, TheCounterCounts) {
    long n = countAllocations([](const char*) { delete new int(1); });
    EXPECT_EQ(n, 1);
}

}  // namespace
