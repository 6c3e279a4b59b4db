/*
 * Checks the two name scans that run inside an object: scanMatchFields compares the next field
 * with a list of names, and scanMatchSiblings goes from field to field until one name fits. A
 * Fixture puts the source inside an object by hand, the test makes its call, and the checks cover
 * the result together with lastError, nodeType and source.ch. Those three matter because the next
 * call starts from where the scan stopped. On a hit the reader is at the field with its value
 * still unread, and readValue fetches it.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReaderTrace.h"
#include "json/JsonNavigation.h"

namespace {

// A reader whose source stands on `text`'s first character, as inside an
// object after its "{" or after a field's comma.
struct Fixture {
    // Members are constructed in declaration order, so source exists before reader binds to it.
    // The text is kept as a member because source is opened on its buffer.
    explicit Fixture(const std::string& t) : text(t), reader(source) {
        source.open(text.c_str());
        source.advanceImpl();
        // Set by hand because no read() has passed a "{"; without it the reader would still be in
        // its starting state.
        reader.nodeType = json::JSON_NODE_OBJECT;
    }
    std::string text;
    lex::StaticSZLexSource<25> source;
    json::JsonReader reader;
    // The value after a hit, read whole.
    std::string readValue() {
        // Moves from the field to its value. A string longer than the 25-byte capture arrives as
        // parts, which joinValue puts together; a container start has no text and comes back as
        // "".
        if (!reader.read()) return "<none>";
        if (reader.nodeType != json::JSON_NODE_VALUE && reader.nodeType != json::JSON_NODE_VALUE_PART)
            return reader.value() ? reader.value() : "";
        char joined[4096];
        unsigned long long length = 0;
        return json::joinValue(reader, joined, sizeof joined, &length) ? std::string(joined, length)
                                                                       : "<none>";
    }
};

TEST(ScanMatchFields, NarrowsTheCandidatesWhileTheNameStreams) {
    // "nam" is a prefix of "name" as well as a whole name, so the end of the document's name
    // decides: index 1. "n" begins all three names but completes none, and "namex" runs past both
    // of the names it agreed with, so both give -1.
    struct {
        const char* field;
        int result;
    } rows[] = {{"name", 0}, {"nam", 1}, {"n", -1}, {"number", 2}, {"namex", -1}, {"", -1}};
    for (const auto& row : rows) {
        Fixture f(std::string("\"") + row.field + "\":1,\"z\":2}");
        const char* names[] = {"name", "nam", "number"};
        EXPECT_EQ(f.reader.scanMatchFields(names, 3), row.result) << row.field;
        EXPECT_EQ(f.reader.lastError, 0) << row.field;
        if (row.result >= 0) {
            EXPECT_EQ(f.reader.nodeType, json::JSON_NODE_FIELD);
            // After a hit the source stands on the first character of the value, with the colon
            // already passed.
            EXPECT_EQ(f.source.ch, '1');
        } else {
            EXPECT_EQ(f.reader.nodeType, json::JSON_NODE_FIELD);  // the next name is due
            // A miss passes the value 1 and the comma, so the source is on the quote that opens
            // "z" and the same scan can be called again.
            EXPECT_EQ(f.source.ch, '"');
        }
    }
}

TEST(ScanMatchFields, ConsumesItsArray) {
    Fixture f("\"nam\":1}");
    const char* name = "name";
    const char* nam = "nam";
    // The array is working space: the scan moves or clears its pointers, though not the characters
    // they point to. A caller has to fill it again before each call. A null entry is allowed.
    const char* names[] = {name, nam, "number", nullptr};
    EXPECT_EQ(f.reader.scanMatchFields(names, 4), 1);
    EXPECT_EQ(names[0], name + 3);  // a prefix matched: points at the rest
    EXPECT_EQ(names[1], nam + 3);   // matched whole: at its NUL
    EXPECT_EQ(names[2], nullptr);   // dropped
    EXPECT_EQ(names[3], nullptr);   // never matches
}

TEST(ScanMatchFields, DuplicateNamesGoToTheFirst) {
    Fixture f("\"id\":1}");
    // Both entries match to the end, and the lower index is returned.
    const char* names[] = {"id", "id"};
    EXPECT_EQ(f.reader.scanMatchFields(names, 2), 0);
}

TEST(ScanMatchFields, MissesAtTheLastFieldAndBeforeAnObjectValue) {
    Fixture last("\"a\":{\"x\":1}} ");
    const char* n1[] = {"b"};
    EXPECT_EQ(last.reader.scanMatchFields(n1, 1), -1);
    // The missed field was the last one, so the scan also took the closing brace. A result of -1
    // with this node and no error means the object has no more fields.
    EXPECT_EQ(last.reader.nodeType, json::JSON_NODE_END_OBJECT);
    EXPECT_EQ(last.reader.lastError, 0);
    EXPECT_EQ(last.source.state, lex::LEX_STATE_EOF);

    Fixture more("\"a\":{\"x\":1},\"b\":2}");
    const char* n2[] = {"b"};
    // The nested object is passed whole along with its comma, which leaves "b" as the next name
    // for the second call.
    EXPECT_EQ(more.reader.scanMatchFields(n2, 1), -1);
    EXPECT_EQ(more.reader.nodeType, json::JSON_NODE_FIELD);
    const char* n3[] = {"b"};
    EXPECT_EQ(more.reader.scanMatchFields(n3, 1), 0);
}

TEST(ScanMatchFields, Failures) {
    // A failure returns -1 just as a miss does, so callers need lastError to tell them apart. The
    // missing colon is reported both for a name that matches and for one that does not, and it
    // leaves nodeType as it was, while cut input turns it into JSON_NODE_ERROR.
    struct {
        const char* text;
        unsigned char error;
        signed char node;
    } rows[] = {
        {"}", json::JSON_ERROR_UNEXPECTED_VALUE, json::JSON_NODE_OBJECT},
        {"\"ab", json::JSON_ERROR_UNTERMINATED_STRING, json::JSON_NODE_ERROR},
        {"\"a\nb\":1}", json::JSON_ERROR_UNTERMINATED_STRING, json::JSON_NODE_ERROR},
        {"\"a\": ", json::JSON_ERROR_FIELD_NO_VALUE, json::JSON_NODE_ERROR},
        {"\"a\" 1}", json::JSON_ERROR_MISSING_COLON, json::JSON_NODE_OBJECT},
        {"\"zzz\" 1}", json::JSON_ERROR_MISSING_COLON, json::JSON_NODE_OBJECT},
        {"\"x\":1,", json::JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY, json::JSON_NODE_ERROR}};
    for (const auto& row : rows) {
        Fixture f(row.text);
        const char* names[] = {"a"};
        EXPECT_EQ(f.reader.scanMatchFields(names, 1), -1) << row.text;
        EXPECT_EQ(f.reader.lastError, row.error) << row.text;
        EXPECT_EQ(f.reader.nodeType, row.node) << row.text;
    }
}

TEST(ScanMatchSiblings, FindsTheSiblingNotTheNestedField) {
    Fixture f("\"a\":1,\"b\":{\"c\":2},\"c\":3}");
    // One call crosses several fields. The value of "b" is skipped as a unit, so its inner "c"
    // with 2 is not a candidate.
    ASSERT_TRUE(f.reader.scanMatchSiblings("c"));
    EXPECT_EQ(f.readValue(), "3");
}

TEST(ScanMatchSiblings, NoSuchFieldStopsOnTheBrace) {
    Fixture f("\"a\":1}");
    EXPECT_FALSE(f.reader.scanMatchSiblings("z"));
    // Running out of fields is reported as an unexpected value. The brace is not consumed, so the
    // read() below can still deliver the end of the object.
    EXPECT_EQ(f.reader.lastError, json::JSON_ERROR_UNEXPECTED_VALUE);
    EXPECT_EQ(f.source.ch, '}');
    EXPECT_TRUE(f.reader.read());
    EXPECT_EQ(f.reader.nodeType, json::JSON_NODE_END_OBJECT);
}

TEST(ScanMatchSiblings, Failures) {
    // "x" has another length than the wanted "abc", and "abc" matches in full; both report the
    // missing colon. In the row with trailing blanks the first field passes and the error arises
    // where the next name is due.
    struct {
        const char* text;
        unsigned char error;
        signed char node;
    } rows[] = {
        {"\"ab", json::JSON_ERROR_UNTERMINATED_STRING, json::JSON_NODE_ERROR},
        {"\"a\rb\":1}", json::JSON_ERROR_INVALID_VALUE, json::JSON_NODE_OBJECT},
        {"\"x\": ", json::JSON_ERROR_FIELD_NO_VALUE, json::JSON_NODE_ERROR},
        {"\"x\":1,  ", json::JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY, json::JSON_NODE_ERROR},
        {"\"x\" 1}", json::JSON_ERROR_MISSING_COLON, json::JSON_NODE_OBJECT},
        {"\"abc\" 1}", json::JSON_ERROR_MISSING_COLON, json::JSON_NODE_OBJECT}};
    for (const auto& row : rows) {
        Fixture f(row.text);
        EXPECT_FALSE(f.reader.scanMatchSiblings("abc")) << row.text;
        EXPECT_EQ(f.reader.lastError, row.error) << row.text;
        EXPECT_EQ(f.reader.nodeType, row.node) << row.text;
    }
}

// Wanted names are UTF-8; document names may use escapes and surrogate
// pairs, and may be longer than the capture buffer.
TEST(FieldNameMatching, DecodedCharactersCompare) {
    std::string longName(100, 'q');
    struct {
        const char* document;
        std::string wanted;
        bool hit;
    } rows[] = {
        {"\"caf\\u00e9\":1}", "caf\xC3\xA9", true},
        {"\"caf\xC3\xA9\":1}", "caf\\u00e9", false},
        {"\"\\ud83d\\ude00\":1}", "\xF0\x9F\x98\x80", true},
        {"\"\xF0\x9F\x98\x80\":1}", "\xF0\x9F\x98\x80", true},
        {"\"\\u6771\\u4eac\":1}", "\xE6\x9D\xB1\xE4\xBA\xAC", true},
        {"\"\xC3\xA9\":1}", "\xE9", false},  // not UTF-8 on the wanted side
        {"\"\xC3\xA9\":1}", "\xC3", false},  // a cut sequence
        {"\"\\u0069d\":1}", "id", true},
        {"\"idx\":1}", "id", false},
        {"\"i\":1}", "id", false},
    };
    for (const auto& row : rows) {
        Fixture f(row.document);
        EXPECT_EQ(f.reader.scanMatchSiblings(row.wanted.c_str()), row.hit) << row.document;
        // A second fixture is needed because the first scan has already moved its source.
        Fixture g(row.document);
        const char* names[] = {row.wanted.c_str()};
        EXPECT_EQ(g.reader.scanMatchFields(names, 1), row.hit ? 0 : -1) << row.document;
    }
    // The first name agrees for 100 characters and then has an extra "x", so the decision falls
    // long after the 25-byte capture has filled. The value 2 shows that the second field was the
    // hit.
    Fixture f("\"" + longName + "x\":1,\"" + longName + "\":2}");
    ASSERT_TRUE(f.reader.scanMatchSiblings(longName.c_str()));
    EXPECT_EQ(f.readValue(), "2");
}

}  // namespace
