// Each malformed document stops the reader with the error of its own fault,
// placed at the byte offset where the fault starts, the same through every
// source and capacity.
#include <gtest/gtest.h>

#include <string>

#include "EverySource.h"
#include "json/JsonReader.h"

namespace {

struct Fault {
    unsigned char error;            // 0: the document reads to its end
    unsigned long long position;    // errorPosition
    bool chunkBeforeError = false;  // a chunk was delivered before the error
};

// Reads to the first false read().
Fault readToFault(lex::LexSource& source) {
    json::JsonReader reader(source);
    Fault fault{0, 0};
    while (reader.read()) {
        fault.chunkBeforeError |= reader.nodeType == json::JSON_NODE_VALUE_PART;
    }
    fault.error = reader.lastError;
    if (fault.error != 0) {
        fault.position = reader.errorPosition;
        // The code travels with its message, cut to the buffer's capacity.
        const std::string message = json::errorMessage(fault.error);
        EXPECT_EQ(message.compare(0, std::string(reader.value()).size(), reader.value()), 0) << message;
    } else {
        EXPECT_EQ(reader.nodeType, json::JSON_NODE_END_DOCUMENT);
        fault.chunkBeforeError = false;
    }
    return fault;
}

template <unsigned long long N>
void expectEverywhere(const std::string& doc, const Fault& want) {
    const std::string shown = doc.size() > 60 ? doc.substr(0, 30) + "..." + doc.substr(doc.size() - 20) : doc;
    testsupport::forEverySource<N>(doc, [&](lex::LexSource& source, const char* name) {
        const Fault got = readToFault(source);
        const std::string where = std::string(name) + " at " + std::to_string(N) + ": " + shown;
        EXPECT_EQ(got.error, want.error) << where;
        if (want.error != 0) {
            EXPECT_EQ(got.position, want.position) << where;
        }
        if (want.error == json::JSON_ERROR_FIELD_TOO_LONG) {
            EXPECT_FALSE(got.chunkBeforeError) << where;
        }
    });
}

struct Row {
    std::string doc;
    Fault fault;
};

void expectRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        expectEverywhere<5>(row.doc, row.fault);
        expectEverywhere<25>(row.doc, row.fault);
        expectEverywhere<4096>(row.doc, row.fault);
    }
}

TEST(ErrorPosition, MissingColon) {
    constexpr unsigned char E = json::JSON_ERROR_MISSING_COLON;
    expectRows({
        {"{\"a\" 1}", {E, 4}},  // the colon's place, not the "1" after the whitespace
        {"{\"a\",1}", {E, 4}},
        {"{\"a\"}", {E, 4}},
        {"{\"a\"", {E, 4}},                                     // at the end of the input
        {"{\"\xC3\xA9\"\n 1}", {E, 5}},                         // after a two-byte name
        {"{\"" + std::string(5000, 'n') + "\" 1}", {E, 5003}},  // a name that cannot be captured
    });
}

TEST(ErrorPosition, MissingMemberName) {
    constexpr unsigned char E = json::JSON_ERROR_MISSING_NAME;
    expectRows({
        {"{1}", {E, 1}},
        {"{x:1}", {E, 1}},
        {"{ \xC3\xA9:1}", {E, 2}},  // the first byte of a two-byte character
        {"{,\"a\":1}", {E, 1}},
    });
}

TEST(ErrorPosition, WhereAValueMustStart) {
    expectRows({
        {"x", {json::JSON_ERROR_INVALID_CHARACTER, 0}},
        {"[1, @]", {json::JSON_ERROR_INVALID_CHARACTER, 4}},
        {"[\"a\",\xE2\x82\xAC]", {json::JSON_ERROR_INVALID_CHARACTER, 5}},
        {"{\"a\":'b'}", {json::JSON_ERROR_INVALID_CHARACTER, 5}},
        // Not where reading stopped after passing over the text that follows.
        {"[1,2,3,4,5,6,,7,8]", {json::JSON_ERROR_MISSING_VALUE, 13}},
        {"[1,]", {json::JSON_ERROR_MISSING_VALUE, 3}},
        {"[:1]", {json::JSON_ERROR_MISSING_VALUE, 1}},
        {"{\"a\":}", {json::JSON_ERROR_FIELD_NO_VALUE, 5}},
        {"{\"a\":,\"b\":1}", {json::JSON_ERROR_FIELD_NO_VALUE, 5}},
    });
}

TEST(ErrorPosition, MalformedTokensAtTheByteThatDoesNotFit) {
    constexpr unsigned char E = json::JSON_ERROR_INVALID_VALUE;
    expectRows({
        {"[tru]", {E, 4}},
        {"[true x]", {E, 6}},
        {"12a", {E, 2}},
        {"[1 2]", {E, 3}},
        {"[-]", {E, 2}},
        {"[12345678901234567890x]", {E, 21}},  // after chunks at the small capacities
        {"[nulll]", {E, 5}},
    });
}

TEST(ErrorPosition, OtherFaults) {
    expectRows({
        {"[\"a\":1]", {json::JSON_ERROR_UNEXPECTED_FIELD, 1}},  // the name where only values stand
        {"[1,", {json::JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY, 3}},
        {"{\"a\":1", {json::JSON_ERROR_UNTERMINATED_OBJECT, 6}},
        {"[\"ab", {json::JSON_ERROR_UNTERMINATED_STRING, 4}},
        {"[\"\\q\"]", {json::JSON_ERROR_INVALID_ESCAPE, 3}},
        // UTF-8: the first byte of the bad or cut sequence.
        {"[\"\xC3(\"]", {json::JSON_ERROR_INVALID_UTF8, 2}},
        {"[\"a\xE0\x80\xA2\"]", {json::JSON_ERROR_INVALID_UTF8, 3}},  // overlong quote
        {"[\"\xF0\x9F\x98"
         "A\"]",
         {json::JSON_ERROR_INVALID_UTF8, 2}},
        {"[1,\xA0]", {json::JSON_ERROR_INVALID_UTF8, 3}},
        {"[\"\xE2\x82", {json::JSON_ERROR_CUT_UTF8, 2}},
    });
}

// A name longer than the buffer is refused before any chunk of it, at its
// opening quote, wherever it stands in an object; a long string value is
// still delivered in chunks.
TEST(ErrorPosition, LongNamesFailOneWay) {
    constexpr unsigned char E = json::JSON_ERROR_FIELD_TOO_LONG;
    const std::string name = "\"" + std::string(5000, 'n') + "\"";
    expectRows({
        {"{" + name + ":1}", {E, 1}},
        {"{\"a\":1," + name + ":1}", {E, 7}},
        {"{\"a\":\"x\" " + name + ":1}", {E, 9}},
        {"[{\"a\":[1]," + name + ":1}]", {E, 10}},  // after a closed array, inside an object
        {"{\"a\":{\"b\":1}," + name + ":1}", {E, 13}},
        {"[{\"a\":1},\"" + std::string(5000, 's') + "\"]", {0, 0}},
        {"{\"a\":[1," + name + "]}", {0, 0}},
        // Deep inside containers the reader knows: past 64 levels too.
        {std::string(100, '[') + "{\"a\":1," + name + ":1}", {E, 107}},
        {std::string(100, '[') + "1," + name + std::string(100, ']'), {0, 0}},
    });
}

TEST(ErrorPosition, ScansPlaceAMissingColonAsReadDoes) {
    lex::StaticSZLexSource<25> s;
    s.open("{\"a\":1, \"abc\"  2}");
    json::JsonReader r(s);
    ASSERT_TRUE(r.read());
    EXPECT_FALSE(r.scanMatchSiblings("zzz"));
    EXPECT_EQ(r.lastError, json::JSON_ERROR_MISSING_COLON);
    EXPECT_EQ(r.errorPosition, 13u);
}

}  // namespace
