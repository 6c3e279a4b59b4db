/*
 * Runs short documents through the reader and checks the stream of nodes, the values they carry
 * and the way reading ends. Where the whole stream matters, readAll collects the nodes and format
 * turns them into one line of text to compare. Where state between two calls matters, such as
 * depth, source position or the last error, a test opens a source, builds a reader on it and steps
 * with read() itself. The sources are declared with size 25, which leaves 24 bytes of text, so a
 * few dozen characters are enough to reach the chunking and truncation paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReaderTrace.h"
#include "TraceFormat.h"

namespace {

using testsupport::format;
using testsupport::readAll;

// One document and its expected trace. Nodes come first, separated by spaces: F is a field, N a
// number, S a string, B a boolean, Z a null, P a chunk of a long value and E its end. After the
// bar stands END, or the kind of node the reader was left on with the error code.
struct TraceCase {
    const char* document;
    const char* trace;  // at capacity 24
};

class ReadTraces : public ::testing::TestWithParam<TraceCase> {};

// read() is called once more after a false result, to show where the
// reader goes next; the trace shows both.
TEST_P(ReadTraces, NodeStreamMatches) {
    EXPECT_EQ(format(readAll(GetParam().document)), GetParam().trace) << GetParam().document;
}

// A failed value leaves no node of its own: in "[1 2]" the 1 lacks a terminator, so the trace goes
// from "[" straight to the bar and the reader still stands on ARRAY. Two strings without a comma
// pass, since the closing quote already ends the first.
INSTANTIATE_TEST_SUITE_P(
    Documents,
    ReadTraces,
    ::testing::Values(
        TraceCase{"{\"a\":1}", "{ F:a N:1 } | END"},
        TraceCase{"{\"a\":1}\n", "{ F:a N:1 } | END"},
        TraceCase{"[]", "[ ] | END"},
        TraceCase{"{}", "{ } | END"},
        TraceCase{"", "| END"},
        TraceCase{"[\"a\" \"b\"]", "[ S:a S:b ] | END"},  // the comma is optional
        TraceCase{"[1 2]", "[ | ARRAY 15"},               // but a number must be followed by a terminator
        TraceCase{"[1, \"a\": 2]", "[ N:1 F:a N:2 ] | END"},
        TraceCase{"[\"a\": 2]", "[ | ERROR 13"},
        TraceCase{"{\"a\"}", "{ | VALUE 22"},
        TraceCase{"  ", "| VALUE 15"},
        TraceCase{"12a", "| INITIAL 15"},
        // At the root, values may follow each other after whitespace.
        TraceCase{"1\n2 true null {}", "N:1 N:2 B:true Z:null { } | END"},
        TraceCase{"[1] 2", "[ N:1 ] N:2 | END"},
        TraceCase{"\"abc", "| VALUE 3"},
        TraceCase{"[1,2,]", "[ N:1 N:2 | VALUE 25"},
        TraceCase{"[tru]", "[ | VALUE 15"},
        TraceCase{"[true,false,null]", "[ B:true B:false Z:null ] | END"},
        TraceCase{"[1e2,-5e-1,1.5]", "[ N:1e2 N:-5e-1 N:1.5 ] | END"},
        TraceCase{"{\"a\":{\"b\":[]},\"c\":\"x\"}", "{ F:a { F:b [ ] } F:c S:x } | END"},
        TraceCase{"[1,", "[ N:1 | ERROR 4"},
        // Input that ends inside a container is a cut document.
        TraceCase{"[1,2", "[ N:1 N:2 | ERROR 2"},
        TraceCase{"{\"a\":1", "{ F:a N:1 | ERROR 1"},
        TraceCase{"[{\"a\":[]}", "[ { F:a [ ] } | ERROR 2"},
        TraceCase{"[1]]", "[ N:1 ] ] | END"},  // surplus closers are not tracked
        TraceCase{"{", "| ERROR 1"},
        TraceCase{"[", "| ERROR 2"},
        TraceCase{"[ \n", "| ERROR 2"},
        TraceCase{"{\"a\" x", "{ | VALUE 22"},
        TraceCase{"{x}", "{ | VALUE 23"},
        TraceCase{"[\"a\nb\"]", "[ | VALUE 3"},
        TraceCase{"\"\\u00e9\\ud83d\\ude00\"", "S:\xC3\xA9\xF0\x9F\x98\x80 | END"},
        TraceCase{"[\"\xE2", "[ | ERROR 19"},    // cut by the end of the input
        TraceCase{"[123\xE5]", "[ | ERROR 18"},  // a sequence without its continuation bytes
        // A malformed escape that stops on a quote is no closing quote.
        TraceCase{"[\"\\u00A\"]", "[ | VALUE 20"},     // an invalid escape
        TraceCase{"[\"\\uD800\\\"]", "[ | VALUE 21"},  // a lone surrogate
        TraceCase{"[\"\\uDADA\"]", "[ | VALUE 21"},
        TraceCase{"[\"\\uD800\\u0041\", \"\\udbff\\uffff\"]", "[ | VALUE 21"},
        TraceCase{"[\"\\uDC00\"]", "[ | VALUE 21"}));

// Depth is already updated when read() returns a brace: the inner "{" reports 2, its "}" reports 1
// and the last "}" reports 0. The field "a" reports the depth of the object that holds it.
TEST(ReadLoop, ObjectDepthFollowsTheBraces) {
    lex::StaticSZLexSource<25> s;
    s.open("{\"a\":{}}");
    json::JsonReader r(s);
    unsigned long long depths[] = {1, 1, 2, 1, 0};
    for (unsigned long long d : depths) {
        ASSERT_TRUE(r.read());
        EXPECT_EQ(r.objectDepth, d);
    }
    EXPECT_FALSE(r.read());
    EXPECT_EQ(r.nodeType, json::JSON_NODE_END_DOCUMENT);
}

// Three reads fail for three reasons: the first takes "12" and stops at the "a" without changing
// the node type, the second rejects the "a" itself, and the third finds the end of the input.
TEST(ReadLoop, InvalidNumberLeavesTheStoppingCharacterForTheNextRead) {
    lex::StaticSZLexSource<25> s;
    s.open("12a");
    json::JsonReader r(s);
    EXPECT_FALSE(r.read());
    EXPECT_EQ(r.lastError, json::JSON_ERROR_INVALID_VALUE);
    EXPECT_EQ(r.nodeType, json::JSON_NODE_INITIAL);
    EXPECT_FALSE(r.read());
    EXPECT_EQ(r.lastError, json::JSON_ERROR_INVALID_CHARACTER);
    EXPECT_EQ(r.nodeType, json::JSON_NODE_VALUE);
    EXPECT_FALSE(r.read());
    EXPECT_EQ(r.nodeType, json::JSON_NODE_END_DOCUMENT);
}

TEST(ReadLoop, ErrorNodeIsSticky) {
    lex::StaticSZLexSource<25> s;
    s.open("[\"a\": 1, 2]");
    json::JsonReader r(s);
    ASSERT_TRUE(r.read());
    EXPECT_FALSE(r.read());
    ASSERT_EQ(r.nodeType, json::JSON_NODE_ERROR);
    // Taken after the failing read, so that an equal position later proves the repeated read()
    // consumed nothing.
    unsigned long long at = s.position;
    EXPECT_FALSE(r.read());
    EXPECT_EQ(r.nodeType, json::JSON_NODE_ERROR);
    EXPECT_EQ(r.lastError, json::JSON_ERROR_UNEXPECTED_FIELD);
    EXPECT_EQ(s.position, at);
}

// The spelling and the range decide the type: "1e2" is a real although its value is whole, and
// 9223372036854775808 is one past the largest integer, so it turns real and its integer form
// saturates. The exponent has to be applied before truncation: cutting "1.5e1" to 1 first would
// give 10 instead of 15. Zero with a huge exponent must stay zero.
TEST(ReadLoop, NumbersAreCompleted) {
    constexpr long long MAX = 9223372036854775807LL;
    struct {
        const char* text;
        signed char type;
        long long integer;  // the value truncated toward zero, saturated
        double real;
    } rows[] = {
        {"42", json::JSON_TYPE_INTEGER, 42, 42.0},
        {"1.5", json::JSON_TYPE_REAL, 1, 1.5},
        {"1e2", json::JSON_TYPE_REAL, 100, 100.0},
        {"-5e-1", json::JSON_TYPE_REAL, 0, -0.5},
        {"150e-1", json::JSON_TYPE_REAL, 15, 15.0},
        {"1.5e1", json::JSON_TYPE_REAL, 15, 15.0},
        {"9223372036854775808", json::JSON_TYPE_REAL, MAX, 9223372036854775808.0},
        {"1e19", json::JSON_TYPE_REAL, MAX, 1e19},
        {"0e400", json::JSON_TYPE_REAL, 0, 0.0},
        {"1e-400", json::JSON_TYPE_REAL, 0, 0.0}};
    for (const auto& row : rows) {
        // The brackets make the number node 1 of exactly three and give it a terminator.
        testsupport::Trace t = readAll(std::string("[") + row.text + "]");
        ASSERT_EQ(t.nodes.size(), 3u) << row.text;
        const testsupport::Node& n = t.nodes[1];
        EXPECT_EQ(n.valueType, row.type) << row.text;
        EXPECT_EQ(n.integer, row.integer) << row.text;
        EXPECT_EQ(n.real, row.real) << row.text;
    }
}

// Accessors that do not fit the node give false or zero: null reads as false, and the string "x"
// as 0.
TEST(ReadLoop, LiteralsAndAccessors) {
    testsupport::Trace t = readAll("[true,false,null,\"x\"]");
    ASSERT_EQ(t.nodes.size(), 6u);
    EXPECT_TRUE(t.nodes[1].boolean);
    EXPECT_FALSE(t.nodes[2].boolean);
    EXPECT_FALSE(t.nodes[3].boolean);
    EXPECT_EQ(t.nodes[1].text, "true");
    EXPECT_EQ(t.nodes[4].integer, 0);
    EXPECT_EQ(t.nodes[4].real, 0.0);
}

// Nothing has been read yet, so the accessors must give null, zero or false although the source
// already holds a number.
TEST(ReadLoop, FreshReaderHasNoValue) {
    lex::StaticSZLexSource<25> s;
    s.open("1");
    json::JsonReader r(s);
    EXPECT_FALSE(r.hasValue());
    EXPECT_EQ(r.value(), nullptr);
    EXPECT_EQ(r.integerValue(), 0);
    EXPECT_EQ(r.realValue(), 0.0);
    EXPECT_FALSE(r.booleanValue());
}

// One mark per node: the 30-digit number arrives as a chunk and an end node, and both count as
// holding a number, hence three N in a row after the literal. The string "2" does not count.
TEST(ReadLoop, OnlyNumbersHoldANumber) {
    lex::StaticSZLexSource<25> s;
    s.open("[1,\"2\",true,1.5,123456789012345678901234567890,null]");
    json::JsonReader r(s);
    std::string seen;
    while (r.read())
        seen += r.holdsNumber() ? 'N' : '-';
    EXPECT_EQ(seen, "-N--NNN--");
    EXPECT_EQ(r.nodeType, json::JSON_NODE_END_DOCUMENT);
    EXPECT_FALSE(r.holdsNumber());
}

// A string of 21 bytes still fits one node. With 30 it splits into 21 and 9, followed by an empty
// end node; 42 fills two chunks exactly and ends the same way.
TEST(ReadLoop, LongStringsArriveInChunks) {
    struct {
        size_t length;
        const char* trace;
    } rows[] = {
        {21, "[ S:aaaaaaaaaaaaaaaaaaaaa ] | END"},
        {30, "[ P:aaaaaaaaaaaaaaaaaaaaa P:aaaaaaaaa E: ] | END"},
        {42, "[ P:aaaaaaaaaaaaaaaaaaaaa P:aaaaaaaaaaaaaaaaaaaaa E: ] | END"}};
    for (const auto& row : rows) {
        std::string doc = "[\"" + std::string(row.length, 'a') + "\"]";
        EXPECT_EQ(format(readAll(doc)), row.trace) << row.length;
    }
}

// Unlike a string, a long number carries its last digits in the end node: 21 digits in the chunk,
// 9 in the end. The value there covers all 30 digits, not just those 9.
TEST(ReadLoop, LongNumberEndsWithItsValue) {
    testsupport::Trace t = readAll("[123456789012345678901234567890]");
    EXPECT_EQ(format(t), "[ P:123456789012345678901 E:234567890 ] | END");
    ASSERT_EQ(t.nodes.size(), 4u);
    EXPECT_EQ(t.nodes[2].valueType, json::JSON_TYPE_REAL);
    EXPECT_DOUBLE_EQ(t.nodes[2].real, 1.2345678901234568e29);
    EXPECT_TRUE(t.nodes[2].hasText);
}

// A root string that fills the buffer and ends the input still gets its end
// node, so that the chunks can be told complete.
TEST(ReadLoop, ChunkedRootStringAtTheEndOfInputEnds) {
    // The text of the chunks is handed out before the string is known to be complete, so only the
    // E node confirms it.
    EXPECT_EQ(
        format(readAll("\"" + std::string(30, 'b') + "\"")), "P:bbbbbbbbbbbbbbbbbbbbb P:bbbbbbbbb E: | END");
    // Cut inside the second chunk: an error, not a quiet end.
    EXPECT_EQ(format(readAll("\"" + std::string(24, 'b'))), "P:bbbbbbbbbbbbbbbbbbbbb | VALUE 3");
}

// Names are not split into chunks as string values are. Both the first name of an object and one
// after a comma are tried, and members before the long name are still delivered.
TEST(ReadLoop, LongFieldNamesAreRefused) {
    std::string name(30, 'n');
    EXPECT_EQ(format(readAll("{\"" + name + "\":1}")), "{ | ERROR 16");
    EXPECT_EQ(format(readAll("{\"a\":1,\"" + name + "\":1}")), "{ F:a N:1 | ERROR 16");
}

TEST(ReadLoop, ErrorMessagesAreTruncatedToTheCapacity) {
    lex::StaticSZLexSource<25> s;
    s.open("");
    json::JsonReader r(s);
    r.error(json::JSON_ERROR_FIELD_TOO_LONG, json::JSON_ERROR_FIELD_TOO_LONG_MSG);
    EXPECT_EQ(std::string(r.value()), std::string(json::JSON_ERROR_FIELD_TOO_LONG_MSG).substr(0, 24));
    r.error(1, "abcdefghijklmnopqrstuvw");  // 23 bytes: whole
    EXPECT_STREQ(r.value(), "abcdefghijklmnopqrstuvw");
    r.error(1, "abcdefghijklmnopqrstuvwx");  // 24 bytes: whole, at the limit
    EXPECT_STREQ(r.value(), "abcdefghijklmnopqrstuvwx");
}

// The state is set by hand to drive error(s) through each outcome: the end of input is no error,
// running out of memory sets the code but keeps the node, and an I/O error also moves the reader
// to the error node.
TEST(ReadLoop, SourceErrorsBecomeReaderErrors) {
    lex::StaticSZLexSource<25> s;
    s.open("[1]");
    json::JsonReader r(s);
    ASSERT_TRUE(r.read());
    r.nodeType = json::JSON_NODE_ARRAY;
    s.state = lex::LEX_STATE_EOF;
    r.error(s);
    EXPECT_EQ(r.lastError, 0);
    s.state = lex::LEX_STATE_OUT_OF_MEMORY;
    r.error(s);
    EXPECT_EQ(r.lastError, json::JSON_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(r.nodeType, json::JSON_NODE_ARRAY);
    s.state = lex::LEX_STATE_IO_ERROR;
    r.error(s);
    EXPECT_EQ(r.lastError, json::JSON_ERROR_IO_ERROR);
    EXPECT_STREQ(r.value(), "I/O Error");
    EXPECT_EQ(r.nodeType, json::JSON_NODE_ERROR);
}

// The node stays ARRAY, so hasValue() cannot go by the node type alone once an error message is
// set.
TEST(ReadLoop, ErrorOnAStructuralNodeShowsItsMessage) {
    lex::StaticSZLexSource<25> s;
    s.open("[1]");
    json::JsonReader r(s);
    ASSERT_TRUE(r.read());
    r.error(json::JSON_ERROR_INVALID_VALUE, json::JSON_ERROR_INVALID_VALUE_MSG);
    EXPECT_TRUE(r.hasValue());
    EXPECT_STREQ(r.value(), "Invalid value");
    EXPECT_EQ(r.nodeType, json::JSON_NODE_ARRAY);
}

// Here false comes with lastError 0, so a caller has to look at the source's state to tell a
// closed source from other endings.
TEST(ReadLoop, UnattachedSourceStopsWithoutAnError) {
    lex::StaticSZLexSource<25> s;
    json::JsonReader r(s);
    EXPECT_FALSE(r.read());
    EXPECT_EQ(r.lastError, 0);
    EXPECT_EQ(s.state, lex::LEX_STATE_CLOSED);
}

}  // namespace
