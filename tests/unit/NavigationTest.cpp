// The navigation helpers: leaving a container or a chunked value from any
// node, joining chunks, seeking the members ahead, starting over; and a
// chunk that is not a value's first refused by parseSubtree and the skips.
#include <gtest/gtest.h>

#include <string>

#include "EverySource.h"
#include "TreeSupport.h"
#include "json/JsonNavigation.h"
#include "json/JsonReader.h"
#include "mem/DynamicMemoryPool.h"

namespace {

// `reads` read() calls, then the helper; the node it leaves and the node and
// text read() gives after it.
std::string afterSkipRest(const std::string& doc, int reads) {
    lex::StaticSZLexSource<25> source;
    source.open(doc.c_str());
    json::JsonReader r(source);
    for (int i = 0; i < reads; ++i)
        r.read();
    const bool ok = json::skipRest(r);
    std::string out =
        std::string(ok ? "ok " : "no ") + std::to_string(r.nodeType) + " " + std::to_string(r.lastError);
    if (ok && r.read())
        out += " then " + std::to_string(r.nodeType) + (r.hasValue() ? std::string(" ") + r.value() : "");
    return out;
}

TEST(Navigation, SkipRestLeavesTheInnermostContainerFromAnyNode) {
    const std::string doc = R"({"a":[1,{"b":2},3],"c":"a long string value here"})";
    const std::string endArray = std::to_string(json::JSON_NODE_END_ARRAY);
    const std::string endObject = std::to_string(json::JSON_NODE_END_OBJECT);
    const std::string field = std::to_string(json::JSON_NODE_FIELD);
    struct Case {
        int reads;
        std::string expected;
    };
    const Case cases[] = {
        {1, "ok " + endObject + " 0"},                                      // on the root's "{"
        {2, "ok " + endObject + " 0"},                                      // on the name "a"
        {3, "ok " + endArray + " 0 then " + field + " c"},                  // on the array's "["
        {4, "ok " + endArray + " 0 then " + field + " c"},                  // on an element
        {5, "ok " + endObject + " 0 then 0 3"},                             // on the inner "{": that object
        {8, "ok " + endArray + " 0 then " + field + " c"},                  // after the inner object's end
        {11, "ok " + endObject + " 0"},                                     // on a chunk of the last value
        {0, "no -1 " + std::to_string(json::JSON_ERROR_INVALID_ARGUMENT)},  // outside every container
    };
    for (const Case& c : cases)
        EXPECT_EQ(afterSkipRest(doc, c.reads), c.expected) << c.reads << " reads";
}

TEST(Navigation, ChunksArePassedJoinedOrRefused) {
    const std::string text = "0123456789abcdefghij\\u00e9 and some more text after it";
    const std::string decoded = "0123456789abcdefghij\xC3\xA9 and some more text after it";
    const std::string doc = "[\"" + text + "\", 7]";
    testsupport::forEverySource<25>(doc, [&](lex::LexSource& s, const char* name) {
        json::JsonReader r(s);
        ASSERT_TRUE(r.read() && r.read()) << name;
        ASSERT_EQ(r.nodeType, json::JSON_NODE_VALUE_PART) << name;
        mem::DynamicMemoryPool pool(4096);
        unsigned long long length = 0;
        const char* joined = json::joinValue(r, pool, &length);
        ASSERT_NE(joined, nullptr) << name;
        EXPECT_EQ(std::string(joined, length), decoded) << name;
        ASSERT_TRUE(r.read()) << name;
        EXPECT_EQ(r.integerValue(), 7) << name;
    });
    testsupport::forEverySource<25>(doc, [&](lex::LexSource& s, const char* name) {
        json::JsonReader r(s);
        ASSERT_TRUE(r.read() && r.read() && r.read()) << name;
        ASSERT_EQ(r.nodeType, json::JSON_NODE_VALUE_PART) << name;
        // A later chunk is not the value: refused, nothing read.
        const unsigned long long at = s.position;
        mem::DynamicMemoryPool pool(4096);
        json::JsonElement e{json::JSON_TYPE_UNDEFINED, {}};
        EXPECT_FALSE(r.parseSubtree(pool, e)) << name;
        EXPECT_EQ(r.lastError, json::JSON_ERROR_INVALID_ARGUMENT) << name;
        EXPECT_EQ(e.type, json::JSON_TYPE_UNDEFINED) << name;
        EXPECT_FALSE(r.skipSubtree()) << name;
        EXPECT_EQ(r.lastError, json::JSON_ERROR_INVALID_ARGUMENT) << name;
        EXPECT_EQ(s.position, at) << name;
        // Its rest passed without capture; reading goes on after it.
        r.lastError = 0;
        ASSERT_TRUE(json::skipValueRest(r)) << name;
        EXPECT_EQ(r.nodeType, json::JSON_NODE_END_VALUE_PART) << name;
        ASSERT_TRUE(r.read()) << name;
        EXPECT_EQ(r.integerValue(), 7) << name;
    });
    // The first chunk still parses as the whole value.
    lex::StaticSZLexSource<25> source;
    source.open(doc.c_str());
    json::JsonReader r(source);
    ASSERT_TRUE(r.read() && r.read());
    mem::DynamicMemoryPool pool(4096);
    json::JsonElement e{json::JSON_TYPE_UNDEFINED, {}};
    ASSERT_TRUE(r.parseSubtree(pool, e));
    EXPECT_EQ(std::string(e.value.string), decoded);
    // A buffer too small: the value is passed, out of memory reported.
    source.close();
    source.open(doc.c_str());
    json::JsonReader small(source);
    ASSERT_TRUE(small.read() && small.read());
    char buffer[16];
    unsigned long long length = 0;
    EXPECT_FALSE(json::joinValue(small, buffer, sizeof buffer, &length));
    EXPECT_EQ(small.lastError, json::JSON_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(small.nodeType, json::JSON_NODE_END_VALUE_PART);
}

TEST(Navigation, SeekMemberFindsTheMembersAheadFromAnywhereInside) {
    const std::string doc = R"({"a":{"x":1},"b":[1,[2,3],{"y":4}],"c":5,"d":{"c":6}})";
    lex::StaticSZLexSource<25> source;
    source.open(doc.c_str());
    json::JsonReader r(source);
    ASSERT_TRUE(r.read() && r.read() && r.read());  // inside "a"'s object
    EXPECT_FALSE(json::seekMember(r, "c"));         // "a"'s object has no "c"
    EXPECT_EQ(r.lastError, 0);
    EXPECT_EQ(r.nodeType, json::JSON_NODE_END_OBJECT);
    ASSERT_TRUE(r.read() && r.read() && r.read() && r.read());  // in "b", on 1, then [
    EXPECT_EQ(r.nodeType, json::JSON_NODE_ARRAY);
    ASSERT_TRUE(json::seekMember(r, "c"));  // out of both arrays, on to "c"
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.integerValue(), 5);
    EXPECT_FALSE(json::seekMember(r, nullptr));
    EXPECT_EQ(r.lastError, json::JSON_ERROR_INVALID_ARGUMENT);
    // After its source was reopened, a reset reader starts over.
    source.close();
    source.open(doc.c_str());
    json::resetReader(r);
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.nodeType, json::JSON_NODE_OBJECT);
    EXPECT_EQ(r.objectDepth, 1u);
}

}  // namespace
