/*
 * Checks skipToField and skipToIndex, which move a reader forward to a named field or to an array
 * element. The scope argument sets how far a field search reaches: through the rest of the
 * document, among the fields of one object, or down through nested levels with a depth counter
 * kept by the caller. A Doc starts with nothing read, so a test either seeks from the very start
 * or first calls read() to reach an inner node. The reader does not go back, so the order of calls
 * within a test decides what can still be found. A failed seek is judged by lastError and
 * nodeType, because false covers both a plain miss and an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EverySource.h"
#include "ReaderTrace.h"
#include "json/JsonNavigation.h"

namespace {

struct Doc {
    // Opening reads nothing, so the reader is still at JSON_NODE_INITIAL and a seek has to take
    // the root bracket itself.
    explicit Doc(const std::string& t) : text(t), reader(source) { source.open(text.c_str()); }
    std::string text;
    lex::StaticSZLexSource<25> source;
    json::JsonReader reader;
    std::string value() {
        // Called after a hit, this steps from the field to its value. A node without text gives
        // "<node>", which keeps a container apart from an empty string, and a value that comes in
        // parts is joined.
        if (!reader.read()) return "<none>";
        if (reader.nodeType != json::JSON_NODE_VALUE && reader.nodeType != json::JSON_NODE_VALUE_PART)
            return reader.hasValue() ? reader.value() : "<node>";
        char joined[4096];
        unsigned long long length = 0;
        return json::joinValue(reader, joined, sizeof joined, &length) ? std::string(joined, length)
                                                                       : "<none>";
    }
};

TEST(SkipToField, FollowingFindsEveryFieldInDocumentOrder) {
    Doc d("{\"a\":{\"id\":1},\"id\":2}");
    // This scope enters nested objects, so the inner "id" comes first and the outer one is found
    // by repeating the call.
    ASSERT_TRUE(d.reader.skipToField("id", json::JSON_SCOPE_FOLLOWING));
    EXPECT_EQ(d.reader.nodeType, json::JSON_NODE_FIELD);
    // The capture buffer is empty after a hit, so the field's name cannot be fetched from it.
    EXPECT_EQ(d.source.captureSize(), 0u);
    EXPECT_EQ(d.value(), "1");
    ASSERT_TRUE(d.reader.skipToField("id", json::JSON_SCOPE_FOLLOWING));
    EXPECT_EQ(d.value(), "2");
    // With no field left the seek runs to the end of the document and returns false without an
    // error.
    EXPECT_FALSE(d.reader.skipToField("id", json::JSON_SCOPE_FOLLOWING));
    EXPECT_EQ(d.reader.lastError, 0);
    EXPECT_FALSE(d.reader.read());
    EXPECT_EQ(d.reader.nodeType, json::JSON_NODE_END_DOCUMENT);
    EXPECT_EQ(d.reader.objectDepth, 0u);
}

TEST(SkipToField, StringValuesAndOtherLengthsAreNoHit) {
    // Each field before the last is a near miss: a string value that equals the name, a longer
    // name and a shorter one. A wrong hit would show up as 0 instead of 3.
    Doc d("{\"x\":\"id\",\"idx\":0,\"i\":0,\"id\":3}");
    ASSERT_TRUE(d.reader.skipToField("id", json::JSON_SCOPE_FOLLOWING));
    EXPECT_EQ(d.value(), "3");
}

TEST(SkipToField, NoHitOnAFreshReaderEndsTheDocument) {
    Doc d("[1,2]");
    EXPECT_FALSE(d.reader.skipToField("id", json::JSON_SCOPE_FOLLOWING));
    EXPECT_EQ(d.reader.lastError, 0);
    EXPECT_FALSE(d.reader.read());
    EXPECT_EQ(d.reader.nodeType, json::JSON_NODE_END_DOCUMENT);
    EXPECT_EQ(d.reader.lastError, 0);
}

TEST(SkipToField, DescendantsStopAtTheEnclosingEnd) {
    Doc d("[{\"a\":1},{\"b\":2}]");
    // The two reads take the "[" and the first "{", so the search begins inside the first object.
    ASSERT_TRUE(d.reader.read());
    ASSERT_TRUE(d.reader.read());
    unsigned long long depth = 0;
    // The end of the first object stops the search, although the next element does have a "b". The
    // counter is back at 0 there.
    EXPECT_FALSE(d.reader.skipToField("b", json::JSON_SCOPE_DESCENDANTS, &depth));
    EXPECT_EQ(d.reader.nodeType, json::JSON_NODE_END_OBJECT);
    EXPECT_EQ(depth, 0u);
    EXPECT_EQ(d.reader.lastError, 0);
}

TEST(SkipToField, DescendantsFindNestedFields) {
    Doc d("{\"a\":{\"b\":{\"c\":7}},\"c\":8}");
    unsigned long long depth = 0;
    ASSERT_TRUE(d.reader.skipToField("c", json::JSON_SCOPE_DESCENDANTS, &depth));
    EXPECT_EQ(d.value(), "7");
    // The counter went up once for each object entered: the root, the value of "a" and the value
    // of "b" make 3. It still holds that level after the hit.
    EXPECT_EQ(depth, 3u);
}

TEST(SkipToField, ChildrenSkipTheCurrentFieldsValue) {
    Doc d("{\"a\":{\"b\":1},\"b\":2}");
    ASSERT_TRUE(d.reader.read());
    ASSERT_TRUE(d.reader.read());  // field a
    // Starting on a field, the seek first passes that field's whole value, so the inner "b" with 1
    // is not considered.
    ASSERT_TRUE(d.reader.skipToField("b", json::JSON_SCOPE_CHILDREN));
    EXPECT_EQ(d.value(), "2");
}

TEST(SkipToField, ChildrenFromTheStartAndMissing) {
    Doc d("{\"status\":\"Ended\",\"x\":1}");
    ASSERT_TRUE(d.reader.skipToField("status", json::JSON_SCOPE_CHILDREN));
    EXPECT_EQ(d.value(), "Ended");
    Doc m("{\"a\":1}");
    EXPECT_FALSE(m.reader.skipToField("status", json::JSON_SCOPE_CHILDREN));
    // A missing child sets this code, unlike a miss in the following scope, which leaves lastError
    // at 0. Callers that treat a missing field as normal have to allow for it.
    EXPECT_EQ(m.reader.lastError, json::JSON_ERROR_UNEXPECTED_VALUE);
    Doc v("[1]");
    ASSERT_TRUE(v.reader.read());
    ASSERT_TRUE(v.reader.read());
    // The reader is on an element of an array, where there are no fields to search; the result is
    // false with no error.
    EXPECT_FALSE(v.reader.skipToField("a", json::JSON_SCOPE_CHILDREN));
    EXPECT_EQ(v.reader.lastError, 0);
}

TEST(SkipToField, InvalidArguments) {
    unsigned long long depth = 0;
    // A null name, a scope above or below the valid values, and the descendants scope without a
    // counter are refused. The row with scope -1 passes a valid counter, so the scope alone is at
    // fault there.
    struct {
        const char* name;
        signed char scope;
        unsigned long long* depth;
    } rows[] = {
        {nullptr, json::JSON_SCOPE_FOLLOWING, nullptr},
        {"a", 3, nullptr},
        {"a", -1, &depth},
        {"a", json::JSON_SCOPE_DESCENDANTS, nullptr}};
    for (const auto& row : rows) {
        Doc d("{\"a\":1}");
        EXPECT_FALSE(d.reader.skipToField(row.name, row.scope, row.depth));
        EXPECT_EQ(d.reader.lastError, json::JSON_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(d.reader.nodeType, json::JSON_NODE_INITIAL);
        // Refused before anything is read: the source is still at its start,
        // and a valid call after it reads from there.
        EXPECT_EQ(d.source.position, 0u);
        // The refusal does not stick: the same reader can be used again although lastError was
        // set.
        EXPECT_TRUE(d.reader.skipToField("a", json::JSON_SCOPE_FOLLOWING, nullptr));
    }
}

TEST(SkipToField, Failures) {
    // The error names the innermost thing that was cut: an open string wins over the object around
    // it, and a matching name with nothing after its colon is a field without a value. The last
    // two rows end with false and no error.
    struct {
        const char* text;
        unsigned char error;
    } rows[] = {
        {"[", json::JSON_ERROR_UNTERMINATED_ARRAY},
        {"{\"x\":{", json::JSON_ERROR_UNTERMINATED_OBJECT},
        {"{\"x\":\"ab", json::JSON_ERROR_UNTERMINATED_STRING},
        {"{\"id\":", json::JSON_ERROR_FIELD_NO_VALUE},
        {"{\"id\"", 0},
        {"", 0}};
    for (const auto& row : rows) {
        Doc d(row.text);
        EXPECT_FALSE(d.reader.skipToField("id", json::JSON_SCOPE_FOLLOWING)) << row.text;
        EXPECT_EQ(d.reader.lastError, row.error) << row.text;
        if (row.error != 0) {
            EXPECT_EQ(d.reader.nodeType, json::JSON_NODE_ERROR) << row.text;
        }
        // Whatever the failure was, the reader yields no further node.
        EXPECT_FALSE(d.reader.read()) << row.text;
    }
}

TEST(SkipToField, LongNamesAreComparedWhileTheyStream) {
    // At 48 characters the name is nearly twice the 25-byte capture. The first field agrees with
    // all of it and then continues with "_no", so a comparison limited to what fits the buffer
    // would choose the wrong field.
    std::string name = "a_field_name_much_longer_than_the_capture_buffer";
    Doc d("{\"" + name + "_no\":1,\"" + name + "\":\"yes\"}");
    ASSERT_TRUE(d.reader.skipToField(name.c_str(), json::JSON_SCOPE_FOLLOWING));
    EXPECT_EQ(d.value(), "yes");
}

// The seek crosses the text it does not compare as raw bytes, whether it
// takes it a block at a time or one string at a time: ill-formed UTF-8 just
// after a name's first, differing character, or after the ":" of a name that
// is no hit, changes nothing, through every source. A string's first
// character is always decoded.
TEST(SkipToField, TextAfterANameThatDiffersIsNotDecoded) {
    // The 100 filler characters put the bytes under test well past the first 25.
    const std::string pad = "{\"pad\":\"" + std::string(100, 'x') + "\",";
    // "S" already differs from the "i" of "id", so the lone C3 behind it goes unnoticed, as does
    // the FF after the colon of "i". In the last row the cut sequence E2 82 is itself the first
    // character of the name, so it is decoded and reported.
    struct Row {
        std::string doc;
        std::string found;  // the value of the first "id", or "" for none
        unsigned char error;
    } rows[] = {
        {pad + "\"S\xC3\":\"a\",\"id\":1}", "1", 0},  // C3 and the quote are no character
        {pad + "\"\":[{\"\":\xFF", "", 0},
        {pad + "\"i\":\xFF,\"id\":4}", "4", 0},
        {pad + "\""
               "\xE2\x82\":2,\"id\":3}",
         "",
         json::JSON_ERROR_INVALID_UTF8},
    };
    for (const Row& row : rows) {
        testsupport::forEverySource<25>(row.doc, [&](lex::LexSource& s, const char* name) {
            json::JsonReader r(s);
            const bool hit = r.skipToField("id", json::JSON_SCOPE_FOLLOWING);
            EXPECT_EQ(hit, !row.found.empty()) << name << ": " << row.doc;
            if (hit) {
                // ASSERT_TRUE leaves just this lambda, so a failure here does not stop the runs
                // over the other sources.
                ASSERT_TRUE(r.read()) << name;
                EXPECT_EQ(std::string(r.value()), row.found) << name;
            } else {
                EXPECT_EQ(r.lastError, row.error) << name;
                // A miss without an error ends at the end of the document, even in the row whose
                // array and object are still open.
                EXPECT_EQ(r.nodeType, row.error != 0 ? json::JSON_NODE_ERROR : json::JSON_NODE_END_DOCUMENT)
                    << name;
            }
        });
    }
}

TEST(SkipToIndex, Elements) {
    // Indexes count from 0 and count whole elements, so brackets and commas within an element do
    // not matter. An index past the end leaves the reader on the closing bracket: [10,20] with
    // index 2. A root that is not an array gives false, with the reader on its opening brace.
    struct {
        const char* text;
        unsigned long long index;
        bool found;
        const char* value;
        signed char node;
    } rows[] = {
        {"[]", 0, false, "", json::JSON_NODE_END_ARRAY},
        {"[]", 3, false, "", json::JSON_NODE_END_ARRAY},
        {"[10,20]", 2, false, "", json::JSON_NODE_END_ARRAY},
        {"[10,20]", 1, true, "20", json::JSON_NODE_VALUE},
        {"[10,20]", 0, true, "10", json::JSON_NODE_VALUE},
        {"[[1],[2],[3]]", 2, true, "", json::JSON_NODE_ARRAY},
        {"[{\"a\":[]},\"s\",{}]", 2, true, "", json::JSON_NODE_OBJECT},
        {"{\"a\":1}", 0, false, "", json::JSON_NODE_OBJECT}};
    for (const auto& row : rows) {
        Doc d(row.text);
        EXPECT_EQ(d.reader.skipToIndex(row.index), row.found) << row.text << " " << row.index;
        EXPECT_EQ(d.reader.nodeType, row.node) << row.text << " " << row.index;
        // A container element is reached at its opening bracket and has no text to compare.
        if (row.found && row.node == json::JSON_NODE_VALUE) {
            EXPECT_STREQ(d.reader.value(), row.value);
        }
    }
}

TEST(SkipToIndex, FromAField) {
    Doc d("{\"a\":[\"x\",\"y\"]}");
    ASSERT_TRUE(d.reader.read());
    ASSERT_TRUE(d.reader.read());
    // The reader is on the field "a"; the seek steps into the array by itself.
    ASSERT_TRUE(d.reader.skipToIndex(1));
    EXPECT_STREQ(d.reader.value(), "y");
}

// The navigation path of a query: field, element, field, element, field.
TEST(Navigation, PathThroughFieldsAndIndices) {
    Doc d(
        "{\"id\":1,\"seasons\":[{\"episodes\":[{\"name\":\"a\"}]},{\"x\":{\"name\":\"no\"},\"episodes\":"
        "[{\"id\":5},{\"name\":\"a very long episode name, longer than the buffer\"}]}]}");
    // Each hit is on a field, and the read() after it moves to the array, from which the index is
    // then counted.
    ASSERT_TRUE(d.reader.skipToField("seasons", json::JSON_SCOPE_CHILDREN));
    ASSERT_TRUE(d.reader.read());
    ASSERT_TRUE(d.reader.skipToIndex(1));
    // The second season holds an "x" object with its own "name" before "episodes"; the children
    // scope passes that object whole.
    ASSERT_TRUE(d.reader.skipToField("episodes", json::JSON_SCOPE_CHILDREN));
    ASSERT_TRUE(d.reader.read());
    ASSERT_TRUE(d.reader.skipToIndex(1));
    ASSERT_TRUE(d.reader.skipToField("name", json::JSON_SCOPE_CHILDREN));
    EXPECT_EQ(d.value(), "a very long episode name, longer than the buffer");
}

}  // namespace
