#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FailingPool.h"
#include "TreeSupport.h"
#include "json/JsonReader.h"
#include "mem/DynamicMemoryPool.h"
#include "mem/StaticMemoryPool.h"

namespace {

using testsupport::elementText;
using testsupport::TREE_CAPACITIES;
using testsupport::withSource;

struct Parsed {
    bool ok = false;
    std::string tree;
    unsigned lastError = 0;
    std::string message;
    signed char nodeType = 0;  // after the call
    unsigned long long used = 0;
};

// Parses `text` from the reader's initial state into an element that starts
// undefined.
Parsed parseDocument(unsigned cap, const std::string& text, mem::MemoryPool& pool) {
    Parsed p;
    withSource(cap, text, [&](lex::LexSource& source) {
        json::JsonReader reader(source);
        json::JsonElement e;
        e.type = json::JSON_TYPE_UNDEFINED;
        p.ok = reader.parseSubtree(pool, e);
        p.tree = elementText(e);
        p.lastError = reader.lastError;
        // From the buffer itself: on the end of a chunked string value() is
        // null even when an error has been recorded there.
        p.message = reader.lastError ? source.captureBuffer() : "";
        p.nodeType = reader.nodeType;
        p.used = pool.used();
    });
    return p;
}

Parsed parseDocument(unsigned cap, const std::string& text) {
    mem::DynamicMemoryPool pool(1 << 16);
    return parseDocument(cap, text, pool);
}

const std::string LONG60 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";

TEST(ParseSubtree, WholeDocumentsGiveTheSameTreeAtEveryCapacity) {
    ASSERT_EQ(LONG60.size(), 60u);
    struct {
        std::string text;
        std::string tree;
    } rows[] = {
        {"null", "null"},
        {" true ", "true"},
        {"false", "false"},
        {"42", "42"},
        {"-12345678901234567", "-12345678901234567"},
        {"1.5", "1.5"},
        {"-5e-1", "-0.5"},
        {"1e-7", "1e-07"},
        {"12345678901234567890123", "1.2345678901234568e+22"},
        {"\"\"", "\"\""},
        {"\"a\\\"b\\\\c\\n\\u00e9\\ud83d\\ude00\"", "\"a\\\"b\\\\c\\n\xC3\xA9\xF0\x9F\x98\x80\""},
        {"\"" + LONG60 + "\"", "\"" + LONG60 + "\""},
        {"[]", "[]"},
        {"{}", "{}"},
        {" [ 1 , [2,[3,[]]], {} ] ", "[1,[2,[3,[]]],{}]"},
        {"[\"a\" \"b\"]", "[\"a\",\"b\"]"},  // the reader's optional comma
        {"{\"a\" : 1 , \"b\":[true,false,null],\"c\":{\"d\":\"e\"}}",
         "{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"}}"},
        {"{\"a\":1,\"a\":2}", "{\"a\":1,\"a\":2}"},  // both members, in document order
        {"{\"s\":\"" + LONG60 + "\",\"n\":123456789012,\"t\":true,\"z\":null}",
         "{\"s\":\"" + LONG60 + "\",\"n\":123456789012,\"t\":true,\"z\":null}"},
        {"[\"" + LONG60 + "\",\"" + LONG60 + "\"]", "[\"" + LONG60 + "\",\"" + LONG60 + "\"]"},
    };
    for (const auto& row : rows) {
        for (unsigned cap : TREE_CAPACITIES) {
            Parsed p = parseDocument(cap, row.text);
            EXPECT_TRUE(p.ok) << row.text << " at " << cap << ": " << p.message;
            EXPECT_EQ(p.tree, row.tree) << row.text << " at " << cap;
            EXPECT_EQ(p.lastError, 0u) << row.text << " at " << cap;
            EXPECT_EQ(p.nodeType, json::JSON_NODE_END_DOCUMENT) << row.text << " at " << cap;
        }
    }
}

TEST(ParseSubtree, ChunkedStringIsJoinedInPlace) {
    for (unsigned cap : TREE_CAPACITIES) {
        withSource(cap, "\"" + LONG60 + "\"", [&](lex::LexSource& source) {
            mem::StaticMemoryPool<256> pool;
            json::JsonReader reader(source);
            json::JsonElement e;
            e.type = json::JSON_TYPE_UNDEFINED;
            ASSERT_TRUE(reader.parseSubtree(pool, e));
            ASSERT_EQ(e.type, json::JSON_TYPE_STRING);
            EXPECT_EQ(pool.used(), 61u) << cap;  // the text and its NUL, nothing else
            EXPECT_EQ(static_cast<void*>(e.value.string), pool.base());
            EXPECT_EQ(std::string(e.value.string), LONG60);
        });
    }
}

TEST(ParseSubtree, ChunkedStringFitsExactlyItsSize) {
    mem::StaticMemoryPool<61> exact;
    EXPECT_TRUE(parseDocument(25, "\"" + LONG60 + "\"", exact).ok);
    mem::StaticMemoryPool<60> short1;
    Parsed p = parseDocument(25, "\"" + LONG60 + "\"", short1);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.lastError, json::JSON_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(p.tree, "<undefined>");
}

// A member's value parsed where the reader stands; afterwards the reader is
// on the next member's name, as after any other navigation.
TEST(ParseSubtree, PositionedParseMovesToTheNextNode) {
    const std::string text = "{\"a\":[1,{\"x\":\"" + LONG60 + "\"}],\"b\":123456789012,\"c\":3}";
    for (unsigned cap : TREE_CAPACITIES) {
        withSource(cap, text, [&](lex::LexSource& source) {
            mem::DynamicMemoryPool pool(1024);
            json::JsonReader reader(source);
            ASSERT_TRUE(reader.read() && reader.read() && reader.read());
            ASSERT_EQ(reader.nodeType, json::JSON_NODE_ARRAY);
            json::JsonElement a;
            a.type = json::JSON_TYPE_UNDEFINED;
            ASSERT_TRUE(reader.parseSubtree(pool, a));
            EXPECT_EQ(elementText(a), "[1,{\"x\":\"" + LONG60 + "\"}]") << cap;
            ASSERT_EQ(reader.nodeType, json::JSON_NODE_FIELD);
            EXPECT_STREQ(reader.value(), "b");

            ASSERT_TRUE(reader.read());  // a long number arrives in parts at capacity 5
            json::JsonElement b;
            b.type = json::JSON_TYPE_UNDEFINED;
            ASSERT_TRUE(reader.parseSubtree(pool, b));
            EXPECT_EQ(b.type, json::JSON_TYPE_INTEGER);
            EXPECT_EQ(b.value.integer, 123456789012LL) << cap;
            ASSERT_EQ(reader.nodeType, json::JSON_NODE_FIELD);
            EXPECT_STREQ(reader.value(), "c");
        });
    }
}

// With `nested` the reader only passes the comma: the source is on the next
// sibling (or the closing bracket) and the node tells what was parsed.
TEST(ParseSubtree, NestedStopsAtTheNextSibling) {
    struct {
        std::string text;  // the value to parse is the first member's
        std::string tree;
        signed char node;
        char next;
    } rows[] = {
        {"{\"a\":1 , \"b\":2}", "1", json::JSON_NODE_FIELD, '"'},
        {"{\"a\":1}", "1", json::JSON_NODE_FIELD, '}'},
        {"{\"a\":\"" + LONG60 + "\" ,\"b\":2}", "\"" + LONG60 + "\"", json::JSON_NODE_FIELD, '"'},
        {"{\"a\":[1,[]] , \"b\":2}", "[1,[]]", json::JSON_NODE_END_ARRAY, '"'},
        {"{\"a\":{\"x\":{}},\"b\":2}", "{\"x\":{}}", json::JSON_NODE_END_OBJECT, '"'},
        {"{\"a\":{}}", "{}", json::JSON_NODE_END_OBJECT, '}'},
    };
    for (const auto& row : rows) {
        for (unsigned cap : TREE_CAPACITIES) {
            withSource(cap, row.text, [&](lex::LexSource& source) {
                mem::DynamicMemoryPool pool(1024);
                json::JsonReader reader(source);
                ASSERT_TRUE(reader.read() && reader.read() && reader.read());
                json::JsonElement e;
                e.type = json::JSON_TYPE_UNDEFINED;
                EXPECT_TRUE(reader.parseSubtreeImpl(pool, &e, true)) << row.text;
                EXPECT_EQ(elementText(e), row.tree) << row.text << " at " << cap;
                EXPECT_EQ(reader.nodeType, row.node) << row.text << " at " << cap;
                EXPECT_EQ(source.ch, row.next) << row.text << " at " << cap;
                EXPECT_EQ(reader.objectDepth, 1u) << row.text;
            });
        }
    }
}

// Where no value starts, nothing is parsed and the element keeps what it
// held.
TEST(ParseSubtree, RefusesNodesThatStartNoValue) {
    struct {
        const char* text;
        int reads;  // before parsing
        unsigned code;
    } rows[] = {
        {"{\"a\":1}", 2, json::JSON_ERROR_FIELD_NOT_SUPPORTED},
        {"{}", 2, json::JSON_ERROR_NO_DATA},
        {"[]", 2, json::JSON_ERROR_NO_DATA},
        {"1", 2, json::JSON_ERROR_END_OF_DOCUMENT},
        {"[\"a\":1]", 2, json::JSON_ERROR_UNKNOWN_STATE},                         // on the error node
        {"\"0123456789012345678901234567\"", 3, json::JSON_ERROR_UNKNOWN_STATE},  // on the end of parts
        {"", 0, json::JSON_ERROR_NO_DATA},
        {"   ", 0, json::JSON_ERROR_INVALID_VALUE},  // the first read's own error is kept
    };
    for (const auto& row : rows) {
        withSource(25, row.text, [&](lex::LexSource& source) {
            mem::DynamicMemoryPool pool(256);
            json::JsonReader reader(source);
            for (int i = 0; i < row.reads; ++i)
                reader.read();
            json::JsonElement e;
            e.type = json::JSON_TYPE_INTEGER;
            e.value.integer = 77;
            EXPECT_FALSE(reader.parseSubtree(pool, e)) << row.text;
            EXPECT_EQ(reader.lastError, row.code) << row.text;
            EXPECT_EQ(e.type, json::JSON_TYPE_INTEGER) << row.text;
            EXPECT_EQ(e.value.integer, 77) << row.text;
            EXPECT_EQ(pool.used(), 0u) << row.text;
        });
    }
    withSource(4096, "{\"a\":1}", [](lex::LexSource& source) {
        json::JsonReader reader(source);
        reader.read();
        reader.read();
        json::JsonElement e;
        e.type = json::JSON_TYPE_UNDEFINED;
        mem::DynamicMemoryPool pool(64);
        EXPECT_FALSE(reader.parseSubtree(pool, e));
        EXPECT_STREQ(reader.value(), "Individual fields cannot be returned");
        EXPECT_FALSE(reader.parseSubtreeImpl(pool, nullptr, false));
        EXPECT_EQ(reader.lastError, json::JSON_ERROR_INVALID_ARGUMENT);
    });
}

// A broken member or separator fails the whole value with the error that
// the reader met there, never with a made-up one, and never returns a tree
// cut short.
TEST(ParseSubtree, BrokenContainersKeepTheirOwnError) {
    struct {
        const char* text;
        unsigned code;
    } rows[] = {
        {"[1,x]", json::JSON_ERROR_INVALID_CHARACTER},
        {"[1,tru]", json::JSON_ERROR_INVALID_VALUE},
        {"[[1] x]", json::JSON_ERROR_INVALID_CHARACTER},
        {"{\"a\":1 x}", json::JSON_ERROR_INVALID_VALUE},
        {"{\"a\":1,}", json::JSON_ERROR_MISSING_VALUE},
        {"{\"a\":{\"b\":1 x},\"c\":2}", json::JSON_ERROR_INVALID_VALUE},
        {"[1,\"a\":2]", json::JSON_ERROR_FIELD_NOT_SUPPORTED},
        {"{\"a\":1,[2]}", json::JSON_ERROR_UNEXPECTED_VALUE},
        {"{\"a\":1,{\"b\":2}}", json::JSON_ERROR_UNEXPECTED_VALUE},
        {"{\"a\":\"x\" \"y\"}", json::JSON_ERROR_UNEXPECTED_VALUE},
        {"{1}", json::JSON_ERROR_MISSING_NAME},
        {"{\"a\":[1}", json::JSON_ERROR_NO_DATA},
        {"[1", json::JSON_ERROR_UNTERMINATED_ARRAY},
        {"{\"a\":1", json::JSON_ERROR_UNTERMINATED_OBJECT},
        {"{\"a\":", json::JSON_ERROR_UNTERMINATED_OBJECT},
        {"[1,", json::JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY},
        {"[\"ab", json::JSON_ERROR_UNTERMINATED_STRING},
        {"[", json::JSON_ERROR_UNTERMINATED_ARRAY},
    };
    for (const auto& row : rows) {
        for (unsigned cap : TREE_CAPACITIES) {
            Parsed p = parseDocument(cap, row.text);
            EXPECT_FALSE(p.ok) << row.text << " at " << cap;
            EXPECT_EQ(p.lastError, row.code) << row.text << " at " << cap << ": " << p.message;
            EXPECT_EQ(p.tree, "<undefined>") << row.text << " at " << cap;
        }
    }
}

TEST(ParseSubtree, LaterFieldNameLongerThanTheBuffer) {
    const std::string text = "{\"a\":1,\"" + LONG60 + "\":2}";
    Parsed small = parseDocument(25, text);
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.lastError, json::JSON_ERROR_FIELD_TOO_LONG);
    Parsed big = parseDocument(4096, text);
    EXPECT_TRUE(big.ok);
    EXPECT_EQ(big.tree, text);
}

// Every pool size below what a tree needs fails with "Out of memory" and
// leaves the element alone; the size it needs succeeds. Likewise for every
// single allocation refused in turn.
TEST(ParseSubtree, PoolsTooSmallFailWithOutOfMemory) {
    const std::string docs[] = {
        "{\"m\":\"Pilot\",\"n\":[1,2.5,true,null,{}],\"l\":\"" + LONG60 + "\"}",
        "[[[\"x\"]],{\"a\":{\"b\":[]}}]",
    };
    for (const std::string& text : docs) {
        for (unsigned cap : TREE_CAPACITIES) {
            const Parsed whole = parseDocument(cap, text);
            ASSERT_TRUE(whole.ok) << text << " at " << cap << ": " << whole.message;
            for (unsigned long long size = 0; size < whole.used; ++size) {
                mem::DynamicMemoryPool pool(size);
                Parsed p = parseDocument(cap, text, pool);
                EXPECT_FALSE(p.ok) << text << " in " << size;
                EXPECT_EQ(p.lastError, json::JSON_ERROR_OUT_OF_MEMORY) << text << " in " << size;
                EXPECT_EQ(p.tree, "<undefined>");
            }
            mem::DynamicMemoryPool exact(whole.used);
            Parsed p = parseDocument(cap, text, exact);
            EXPECT_TRUE(p.ok) << text;
            EXPECT_EQ(p.tree, whole.tree);

            mem::DynamicMemoryPool counting(1 << 16);
            support::FailingPool unlimited(counting, ~0ULL);
            ASSERT_TRUE(parseDocument(cap, text, unlimited).ok);
            const unsigned long long calls = unlimited.allocCalls();
            for (unsigned long long grants = 0; grants < calls; ++grants) {
                mem::DynamicMemoryPool inner(1 << 16);
                support::FailingPool failing(inner, grants);
                Parsed f = parseDocument(cap, text, failing);
                EXPECT_FALSE(f.ok) << text << " granting " << grants;
                EXPECT_EQ(f.lastError, json::JSON_ERROR_OUT_OF_MEMORY) << text << " granting " << grants;
                EXPECT_EQ(failing.refusedCalls(), 1u) << "the first refusal ends the parse";
            }
        }
    }
}

// A pool that notes the allocations it refuses.
class RefusalLog : public mem::DynamicMemoryPool {
public:
    using mem::DynamicMemoryPool::DynamicMemoryPool;
    void* alloc(unsigned long size) override {
        void* p = mem::DynamicMemoryPool::alloc(size);
        if (p == nullptr) {
            ++refusals;
            refusedSize = size;
        }
        return p;
    }
    unsigned long long refusals = 0;
    unsigned long refusedSize = 0;
};

// However the parse takes its room, a parse that runs out leaves the pool as
// pieces allocated one by one would: what the tree used up to the piece that
// did not fit stays, the rest of the room is free again, and the pool itself
// was asked for that piece and refused it, once.
TEST(ParseSubtree, AFailedParseLeavesThePoolAsItsPiecesLeftIt) {
    const std::string text = "{\"m\":\"Pilot\",\"n\":[1,\"" + LONG60 + "\",{\"k\":[true]}],\"e\":\"\"}";
    for (unsigned cap : TREE_CAPACITIES) {
        const Parsed whole = parseDocument(cap, text);
        ASSERT_TRUE(whole.ok) << whole.message;
        unsigned long long lastUsed = 0;
        for (unsigned long long size = 0; size < whole.used; ++size) {
            RefusalLog pool(size);
            const Parsed p = parseDocument(cap, text, pool);
            ASSERT_FALSE(p.ok) << size;
            EXPECT_EQ(pool.refusals, 1u) << size;
            EXPECT_GT(p.used + pool.refusedSize, size) << "the refused piece fitted, in " << size;
            EXPECT_GE(p.used, lastUsed) << "a larger pool held less of the tree, in " << size;
            lastUsed = p.used;
            // The room given back is there for the next allocation.
            if (size > 0) {
                EXPECT_TRUE(pool.alloc(static_cast<unsigned long>(size - p.used)) != nullptr) << size;
            }
        }
        // After a tree that starts unaligned, in a pool with room to spare,
        // the rest of the room stays free.
        RefusalLog roomy(whole.used + 100);
        ASSERT_TRUE(roomy.alloc(3) != nullptr);
        const Parsed p = parseDocument(cap, text, roomy);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.tree, whole.tree);
        EXPECT_EQ(roomy.refusals, 0u);
        EXPECT_LT(p.used, roomy.capacity());
        EXPECT_TRUE(roomy.alloc(static_cast<unsigned long>(roomy.capacity() - p.used)) != nullptr);
    }
}

TEST(ParseSubtree, NestingIsBoundedNotByThePool) {
    auto arrays = [](size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    auto objects = [](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += "{\"a\":";
        return s + "1" + std::string(n, '}');
    };
    mem::DynamicMemoryPool big(64ULL << 20);  // room for far more than the bound
    for (unsigned cap : {5u, 4096u}) {
        Parsed atLimit = parseDocument(cap, arrays(json::JSON_MAX_DEPTH), big);
        EXPECT_TRUE(atLimit.ok) << atLimit.message;
        big.freeAll();
        EXPECT_TRUE(parseDocument(cap, objects(json::JSON_MAX_DEPTH), big).ok);
        big.freeAll();
        for (const std::string& deep :
             {arrays(json::JSON_MAX_DEPTH + 1),
              objects(json::JSON_MAX_DEPTH + 1),
              arrays(1000000),
              objects(1000000)}) {
            Parsed p = parseDocument(cap, deep, big);
            EXPECT_FALSE(p.ok);
            EXPECT_EQ(p.lastError, json::JSON_ERROR_TOO_DEEP);
            EXPECT_EQ(p.message.substr(0, 4), std::string("Nesting too deep").substr(0, 4));
            EXPECT_EQ(p.tree, "<undefined>");
            EXPECT_LT(big.used(), 1ULL << 20) << "stopped at the bound, not at the pool's end";
            big.freeAll();
        }
    }
    EXPECT_EQ(parseDocument(4096, arrays(1000000), big).message, "Nesting too deep");
}

}  // namespace
