/*
 * Checks the skips that cross JSON without handing out its nodes. skipObjectPart and
 * skipObjectOrArrayOrValuePart work from the source's current character, so their tests use a
 * Fixture that has already advanced onto it. skipSubtree works from the reader's current node and
 * is tested on readers built directly over an opened source, both fresh and after some reads. What
 * counts in each case is where source and reader are left, since the next read continues from
 * there.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReaderTrace.h"
#include "TraceFormat.h"

namespace {

// A reader on `text` with the source advanced onto its first character, as
// the skips expect to find it inside a container.
struct Fixture {
    explicit Fixture(const std::string& t) : text(t), reader(source) {
        source.open(text.c_str());
        source.advanceImpl();
    }
    std::string text;
    lex::StaticSZLexSource<25> source;
    json::JsonReader reader;
    // The cursor is one past the current character, so the text from cursor - 1 on is what has not
    // been passed yet. At the terminating zero the result is "".
    std::string rest() const { return source.cursor[-1] ? std::string(source.cursor - 1) : ""; }
};

TEST(SkipObjectPart, OnTheClosingBraceOfAnEmptyObject) {
    Fixture f("} x");
    // The argument is the number of open braces to close. With 1, the first brace ends the skip,
    // and the blank behind it is passed too.
    EXPECT_TRUE(f.reader.skipObjectPart(1));
    EXPECT_EQ(f.reader.nodeType, json::JSON_NODE_END_OBJECT);
    EXPECT_EQ(f.source.ch, 'x');
}

TEST(SkipObjectPart, BracketsInsideStringsAreNotCounted) {
    // The second string contains an escaped quote followed by a brace. If that quote ended the
    // string, the brace would count and the skip would stop too early.
    Fixture f("\"a\":\"}]{[\",\"b\":\"\\\"}\"} x");
    EXPECT_TRUE(f.reader.skipObjectPart(1));
    EXPECT_EQ(f.source.ch, 'x');
}

TEST(SkipObjectPart, DepthZeroEndsAtTheFirstNestedClose) {
    Fixture zero(",\"a\":{\"b\":1},\"c\":2}");
    // Starting from 0, the brace of "a" raises the count to 1 and its partner brings it back to 0,
    // which ends the skip in the middle of the object.
    EXPECT_TRUE(zero.reader.skipObjectPart(0));
    EXPECT_EQ(zero.rest(), ",\"c\":2}");
    Fixture one(",\"a\":{\"b\":1},\"c\":2}");
    // Starting from 1, the same braces go to 2 and back to 1, and the last brace reaches 0 at the
    // end of the text.
    EXPECT_TRUE(one.reader.skipObjectPart(1));
    EXPECT_EQ(one.source.state, lex::LEX_STATE_EOF);
    Fixture nested(",\"a\":[{\"b\":1}]} x");
    // Braces within an array do not take part in the count: the object inside "a" does not end the
    // skip, which goes on to the enclosing object's own brace.
    EXPECT_TRUE(nested.reader.skipObjectPart(0));
    EXPECT_EQ(nested.source.ch, 'x');
}

TEST(SkipObjectOrArrayOrValuePart, WhereTheSourceIsLeft) {
    // The source ends on the first character after the value that is not blank. The comma in "a,b"
    // is part of the string and does not stop it. A scalar leaves a value node, a container the
    // matching end node.
    struct {
        const char* text;
        int ch;
        signed char node;
    } rows[] = {
        {"123 ,\"x\":1", ',', json::JSON_NODE_VALUE},
        {"true]", ']', json::JSON_NODE_VALUE},
        {"\"a,b\" ,", ',', json::JSON_NODE_VALUE},
        {"{\"a\":[1,{}]} ,", ',', json::JSON_NODE_END_OBJECT},
        {"[[1],[2]] ,", ',', json::JSON_NODE_END_ARRAY}};
    for (const auto& row : rows) {
        Fixture f(row.text);
        EXPECT_TRUE(f.reader.skipObjectOrArrayOrValuePart()) << row.text;
        EXPECT_EQ(f.source.ch, row.ch) << row.text;
        EXPECT_EQ(f.reader.nodeType, row.node) << row.text;
        // Skipping a nested object leaves no trace in the reader's depth.
        EXPECT_EQ(f.reader.objectDepth, 0u) << row.text;
    }
}

TEST(SkipObjectOrArrayOrValuePart, UnterminatedContainers) {
    Fixture object("{ ");
    EXPECT_FALSE(object.reader.skipObjectOrArrayOrValuePart());
    EXPECT_EQ(object.reader.lastError, json::JSON_ERROR_UNTERMINATED_OBJECT);
    EXPECT_EQ(object.reader.nodeType, json::JSON_NODE_ERROR);
    Fixture array("[");
    EXPECT_FALSE(array.reader.skipObjectOrArrayOrValuePart());
    EXPECT_EQ(array.reader.lastError, json::JSON_ERROR_UNTERMINATED_ARRAY);
    Fixture string("\"abc");
    EXPECT_FALSE(string.reader.skipObjectOrArrayOrValuePart());
    EXPECT_EQ(string.reader.lastError, json::JSON_ERROR_UNTERMINATED_STRING);
    // The string is cut inside an open object, and the error of the string is the one reported.
    Fixture inner("{\"a\":\"b");
    EXPECT_FALSE(inner.reader.skipObjectOrArrayOrValuePart());
    EXPECT_EQ(inner.reader.lastError, json::JSON_ERROR_UNTERMINATED_STRING);
}

// skipSubtree from a fresh reader over whole documents.
TEST(SkipSubtree, WholeDocuments) {
    // A result of false needs care: an empty text and a lone 7 give it at the end of the document
    // with no error, and so do some cut documents, such as [[1], on another node. A caller that
    // looks at lastError alone would take these for success.
    struct {
        const char* text;
        bool result;
        signed char node;
        unsigned char error;
    } rows[] = {
        {"{\"a\":[1,{\"b\":\"}\"}],\"c\":null}", true, json::JSON_NODE_END_DOCUMENT, 0},
        {"{\"a\":1}\n", true, json::JSON_NODE_END_DOCUMENT, 0},
        {"[1,2]", true, json::JSON_NODE_END_DOCUMENT, 0},
        {"[1,2]\n", true, json::JSON_NODE_END_DOCUMENT, 0},
        {"[1,2] x", false, json::JSON_NODE_VALUE, json::JSON_ERROR_INVALID_CHARACTER},
        {"", false, json::JSON_NODE_END_DOCUMENT, 0},
        {"7", false, json::JSON_NODE_END_DOCUMENT, 0},
        // Cut documents fail, whichever byte they end on; the node shows the
        // last string passed.
        {"{\"a\":{\"b\":1}", false, json::JSON_NODE_VALUE, 0},
        {"[[1]", false, json::JSON_NODE_ARRAY, 0},
        {"{\"a\":[1}", false, json::JSON_NODE_VALUE, 0},
        {"{\"a\":[1]", false, json::JSON_NODE_ERROR, json::JSON_ERROR_UNTERMINATED_ARRAY},
        {"[{\"a\":1}", false, json::JSON_NODE_ERROR, json::JSON_ERROR_UNTERMINATED_OBJECT},
    };
    for (const auto& row : rows) {
        lex::StaticSZLexSource<25> s;
        s.open(row.text);
        json::JsonReader r(s);
        EXPECT_EQ(r.skipSubtree(), row.result) << row.text;
        EXPECT_EQ(r.nodeType, row.node) << row.text;
        EXPECT_EQ(r.lastError, row.error) << row.text;
        if (row.result) {
            // A successful skip has used the whole text, including a final line break: [1,2] with
            // one is 6 bytes, and the position is 6.
            EXPECT_EQ(s.position, std::string(row.text).size()) << row.text;
        }
    }
}

TEST(SkipSubtree, FromInnerNodes) {
    lex::StaticSZLexSource<25> s;
    s.open("{\"a\":{\"x\":[1,2]},\"b\":[3],\"c\":4,\"d\":5}");
    json::JsonReader r(s);
    ASSERT_TRUE(r.read());  // {
    ASSERT_TRUE(r.read());  // a
    // From a name, the skip passes the value and the comma and then reads the next node, so the
    // reader is already on "b" and a further read() would go past it.
    ASSERT_TRUE(r.skipSubtree());
    EXPECT_EQ(r.nodeType, json::JSON_NODE_FIELD);
    EXPECT_STREQ(r.value(), "b");
    ASSERT_TRUE(r.read());  // [
    // From an opening bracket, the skip passes the rest of that array and again delivers the node
    // after it.
    ASSERT_TRUE(r.skipSubtree());
    EXPECT_STREQ(r.value(), "c");
    ASSERT_TRUE(r.read());         // 4
    ASSERT_TRUE(r.skipSubtree());  // a value: the next node
    EXPECT_STREQ(r.value(), "d");
    // "d" is the last field, so the node after its value is the end of the object.
    ASSERT_TRUE(r.skipSubtree());
    EXPECT_EQ(r.nodeType, json::JSON_NODE_END_OBJECT);
    unsigned long long at = s.position;
    EXPECT_TRUE(r.skipSubtree());  // an end node does not move
    EXPECT_EQ(s.position, at);
    EXPECT_EQ(r.objectDepth, 0u);
}

// A name that the input ends after has no value to pass: the skip reports
// the cut object as read() does, instead of staying on the name.
TEST(SkipSubtree, NameAtTheEndOfTheInputFailsAsReadDoes) {
    // The third text has the cut name in an inner object, where the same error is expected.
    for (const char* doc : {"{\"a\":", "{\"a\": ", "{\"o\":{\"a\":"}) {
        lex::StaticSZLexSource<25> s;
        s.open(doc);
        json::JsonReader r(s);
        // To the last name, after which the input ends.
        while (r.read() && !(r.nodeType == json::JSON_NODE_FIELD && s.state == lex::LEX_STATE_EOF)) {
        }
        // The loop also ends when read() fails, so this makes sure it stopped on a name. The "o"
        // of the third text is a name too, but input follows it and the loop goes on.
        ASSERT_EQ(r.nodeType, json::JSON_NODE_FIELD) << doc;
        EXPECT_FALSE(r.skipSubtree()) << doc;
        EXPECT_EQ(r.nodeType, json::JSON_NODE_ERROR) << doc;
        EXPECT_EQ(r.lastError, json::JSON_ERROR_UNTERMINATED_OBJECT) << doc;
    }
}

TEST(SkipSubtree, ValueNodeKeepsAnElementWithoutComma) {
    lex::StaticSZLexSource<25> s;
    s.open("[\"1\" \"2\" \"3\"]");
    json::JsonReader r(s);
    ASSERT_TRUE(r.read());
    ASSERT_TRUE(r.read());
    // The step from one value to the next does not depend on a comma: from "1" the reader arrives
    // at "2", not at "3".
    ASSERT_TRUE(r.skipSubtree());
    EXPECT_STREQ(r.value(), "2");
}

}  // namespace
