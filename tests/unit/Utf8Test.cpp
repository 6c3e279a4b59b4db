// Text that is not UTF-8 stops the reader with its own error, on the byte
// that shows the sequence is bad, through every source and capacity; the
// text around it is never changed.
#include <gtest/gtest.h>

#include <string>

#include "EverySource.h"
#include "json/JsonReader.h"

namespace {

struct Stop {
    unsigned char error;
    unsigned long long position;
    std::string strings;  // every string value read before the stop, joined by '|'
};

Stop readToStop(lex::LexSource& source) {
    json::JsonReader reader(source);
    Stop stop{0, 0, ""};
    std::string text;
    while (reader.read()) {
        if (reader.valueType != json::JSON_TYPE_STRING) continue;
        if (reader.nodeType == json::JSON_NODE_VALUE_PART || reader.nodeType == json::JSON_NODE_VALUE)
            text += reader.value();
        if (reader.nodeType == json::JSON_NODE_VALUE || reader.nodeType == json::JSON_NODE_END_VALUE_PART) {
            stop.strings += text + "|";
            text.clear();
        }
    }
    stop.error = reader.lastError;
    stop.position = source.position;
    return stop;
}

template <unsigned long long N>
void expectEverywhere(const std::string& doc, const Stop& want) {
    testsupport::forEverySource<N>(doc, [&](lex::LexSource& source, const char* name) {
        const Stop got = readToStop(source);
        const std::string where =
            std::string(name) + " at " + std::to_string(N) + ": " + testing::PrintToString(doc);
        EXPECT_EQ(got.error, want.error) << where;
        EXPECT_EQ(got.position, want.position) << where;
        EXPECT_EQ(got.strings, want.strings) << where;
    });
}

TEST(Utf8, IllFormedTextIsAnErrorWhereItStarts) {
    constexpr unsigned char INVALID = json::JSON_ERROR_INVALID_UTF8;
    constexpr unsigned char CUT = json::JSON_ERROR_CUT_UTF8;
    const struct {
        std::string doc;
        Stop stop;
    } rows[] = {
        {"[\"\xC3(\"]", {INVALID, 4, ""}},             // the "(" is not taken as a continuation
        {"[\"\xC0\xAF\"]", {INVALID, 3, ""}},          // overlong "/"
        {"[\"a\xC0\xA2,1]", {INVALID, 4, ""}},         // an overlong quote does not end the string
        {"[\"ok\",\"\x80\"]", {INVALID, 8, "ok|"}},    // a stray continuation byte
        {"[1,\xA0 2]", {INVALID, 4, ""}},              // between tokens too
        {"{\"\xED\xA0\x80\":1}", {INVALID, 4, ""}},    // an encoded surrogate, in a name
        {"[\"\xF4\x90\x80\x80\"]", {INVALID, 4, ""}},  // past U+10FFFF
        {"[\"" + std::string(30, 'x') + "\xE0\x80\x80\"]", {INVALID, 34, ""}},  // after a chunk
        {"[\"\xE2\x82", {CUT, 4, ""}},  // the input ends inside the sequence
        {"[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]", {0, 13, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80|"}},
    };
    for (const auto& row : rows) {
        expectEverywhere<5>(row.doc, row.stop);
        expectEverywhere<25>(row.doc, row.stop);
        expectEverywhere<4096>(row.doc, row.stop);
    }
}

}  // namespace
