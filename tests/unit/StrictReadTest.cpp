// Strict reading: each fault of standard JSON with its code and the byte
// where it starts, the same through every source and capture size, by
// read() and by validate(); and documents that strict reading must take
// as the lenient reader does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EverySource.h"
#include "ReaderTrace.h"
#include "json/JsonReader.h"

namespace {

// One row of the table: a document, the error code it must give, and the zero-based byte of the
// input at which that error must be placed.
struct Fault {
    // A string rather than a pointer, because the depth row is put together at run time from
    // JSON_STRICT_MAX_DEPTH.
    std::string document;
    unsigned char code;
    unsigned long long offset;
};

// Names are one character long, so that read() can deliver them even from
// the smallest capture buffer.
const std::vector<Fault>& faults() {
    // Offsets count from byte 0. "[1 2]" gives 3, the second value and not the gap before it;
    // {"a":1,"b"} gives 10, the brace found where the colon belongs; ["a":1] gives 1, the start of
    // the string and not its colon. Where the input runs out, the offset is the document's length,
    // as 3 for "[1,". In the last row the outer brackets fill bytes 0 to JSON_STRICT_MAX_DEPTH -
    // 1, so the offset is that of the first bracket past the limit.
    static const std::vector<Fault> rows{
        {" \n\t", json::JSON_ERROR_EMPTY_DOCUMENT, 3},
        {"[1 2]", json::JSON_ERROR_MISSING_COMMA, 3},
        {"[true\n\"x\"]", json::JSON_ERROR_MISSING_COMMA, 6},
        {"{\"a\":1 \"b\":2}", json::JSON_ERROR_MISSING_COMMA, 7},
        {"[[] {}]", json::JSON_ERROR_MISSING_COMMA, 4},
        {"[1 :2]", json::JSON_ERROR_MISSING_COMMA, 3},
        {"[1,]", json::JSON_ERROR_MISSING_VALUE, 3},
        {"[,1]", json::JSON_ERROR_MISSING_VALUE, 1},
        {"[1,,2]", json::JSON_ERROR_MISSING_VALUE, 3},
        {"{\"a\":1,}", json::JSON_ERROR_MISSING_NAME, 7},
        {"{\"a\":1,,\"b\":2}", json::JSON_ERROR_MISSING_NAME, 7},
        {"{1:2}", json::JSON_ERROR_MISSING_NAME, 1},
        {"{\"a\":1,2}", json::JSON_ERROR_MISSING_NAME, 7},
        {"{\"a\":1,\"b\"}", json::JSON_ERROR_MISSING_COLON, 10},
        {"{\"a\" 1}", json::JSON_ERROR_MISSING_COLON, 4},
        {"{\"a\":}", json::JSON_ERROR_FIELD_NO_VALUE, 5},
        {"[\"a\":1]", json::JSON_ERROR_UNEXPECTED_FIELD, 1},
        {"[1}", json::JSON_ERROR_MISMATCHED_BRACKET, 2},
        {"{]", json::JSON_ERROR_MISMATCHED_BRACKET, 1},
        {"{\"a\":[1]}]", json::JSON_ERROR_TRAILING_CONTENT, 9},
        {"{\"a\":[1}}", json::JSON_ERROR_MISMATCHED_BRACKET, 7},
        {"[1]]", json::JSON_ERROR_TRAILING_CONTENT, 3},
        {"{}}", json::JSON_ERROR_TRAILING_CONTENT, 2},
        {"1]", json::JSON_ERROR_TRAILING_CONTENT, 1},
        {"[][]", json::JSON_ERROR_TRAILING_CONTENT, 2},
        {"1 2", json::JSON_ERROR_TRAILING_CONTENT, 2},
        {"{\"a\":true} \"x\"", json::JSON_ERROR_TRAILING_CONTENT, 11},
        {"[\"a\tb\"]", json::JSON_ERROR_CONTROL_CHARACTER, 3},
        {"[\"\x01\"]", json::JSON_ERROR_CONTROL_CHARACTER, 2},
        {"{\"\x1f\":1}", json::JSON_ERROR_CONTROL_CHARACTER, 2},
        {"[\"ab\ncd\"]", json::JSON_ERROR_CONTROL_CHARACTER, 4},
        {"[01]", json::JSON_ERROR_INVALID_VALUE, 2},
        {"-01", json::JSON_ERROR_INVALID_VALUE, 2},
        {"[1.]", json::JSON_ERROR_INVALID_VALUE, 3},
        {"[-]", json::JSON_ERROR_INVALID_VALUE, 2},
        {"[1e+]", json::JSON_ERROR_INVALID_VALUE, 4},
        {".5", json::JSON_ERROR_INVALID_CHARACTER, 0},
        {"[+1]", json::JSON_ERROR_INVALID_CHARACTER, 1},
        {"nul", json::JSON_ERROR_INVALID_VALUE, 3},
        {"[\"\\x\"]", json::JSON_ERROR_INVALID_ESCAPE, 3},
        {"{\"\\x\":1}", json::JSON_ERROR_INVALID_ESCAPE, 3},
        {"[\"\\ud800\"]", json::JSON_ERROR_LONE_SURROGATE, 8},
        {"[\"\xC3\"]", json::JSON_ERROR_INVALID_UTF8, 2},
        {"\xEF\xBB\xBF{}", json::JSON_ERROR_INVALID_CHARACTER, 0},
        {"\"abc", json::JSON_ERROR_UNTERMINATED_STRING, 4},
        {"[", json::JSON_ERROR_UNTERMINATED_ARRAY, 1},
        {"[1,", json::JSON_ERROR_UNTERMINATED_ARRAY, 3},
        {"{\"a\":[1]", json::JSON_ERROR_UNTERMINATED_OBJECT, 8},
        {"{\"a\":1,", json::JSON_ERROR_UNTERMINATED_OBJECT, 7},
        {std::string(json::JSON_STRICT_MAX_DEPTH, '[') + "[]" + std::string(json::JSON_STRICT_MAX_DEPTH, ']'),
         json::JSON_ERROR_TOO_DEEP,
         json::JSON_STRICT_MAX_DEPTH},
    };
    return rows;
}

// The reader's final state, copied out of its public fields because the reader itself is local to
// the helper and gone when the checks run.
struct Outcome {
    signed char nodeType;
    unsigned char code;
    unsigned long long offset;
};

Outcome readToTheEnd(lex::LexSource& s, unsigned char options) {
    json::JsonReader r(s, options);
    // The guard ends the loop after 100000 nodes, so a reader that does not stop shows up as a
    // failed expectation on its last state and not as a hanging test.
    for (int guard = 0; r.read() && guard < 100000; ++guard) {
    }
    return {r.nodeType, r.lastError, r.errorPosition};
}

// Validates in one call instead of node by node, and gives back the same three fields as
// readToTheEnd(), so that one table row can judge both.
Outcome validated(lex::LexSource& s, unsigned char options) {
    json::JsonReader r(s, options);
    const bool valid = r.validate();
    // The return value and lastError are two reports of one verdict; a true result with an error
    // recorded, or a false one without, fails here whatever the row expects.
    EXPECT_EQ(valid, r.lastError == 0);
    return {r.nodeType, r.lastError, r.errorPosition};
}

template <unsigned long long N>
void checkFaults() {
    // Expectations rather than assertions inside the loop: a row that fails is reported with its
    // document, source and capacity, and the remaining rows still run.
    for (const Fault& f : faults()) {
        testsupport::forEverySource<N>(f.document, [&](lex::LexSource& s, const char* source) {
            const Outcome o = readToTheEnd(s, json::JSON_READ_STRICT);
            EXPECT_EQ(o.nodeType, json::JSON_NODE_ERROR) << f.document << " " << source << " " << N;
            EXPECT_EQ(o.code, f.code) << f.document << " " << source << " " << N;
            EXPECT_EQ(o.offset, f.offset) << f.document << " " << source << " " << N;
        });
        // A pass of its own, since the reader of the first pass has already moved its source to
        // the fault. The node type is left unchecked for validate(); code and byte must equal
        // those of read().
        testsupport::forEverySource<N>(f.document, [&](lex::LexSource& s, const char* source) {
            const Outcome o = validated(s, json::JSON_READ_STRICT);
            EXPECT_EQ(o.code, f.code) << "validate " << f.document << " " << source << " " << N;
            EXPECT_EQ(o.offset, f.offset) << "validate " << f.document << " " << source << " " << N;
        });
    }
}

TEST(StrictRead, EachFaultHasItsCodeAndByteThroughEverySource) {
    // Some faults lie beyond the fifth byte, such as the one at byte 11 of {"a":true} "x". An
    // offset counted from the capture buffer instead of from the input would therefore differ
    // between these capacities.
    checkFaults<5>();
    checkFaults<25>();
    checkFaults<4096>();
}

// Standard JSON reads to the same nodes as the lenient reader gives.
TEST(StrictRead, StandardJsonReadsAsTheLenientReaderReadsIt) {
    // The last document holds a 30-digit integer, too large for 64 bits, and 1e400, too large for
    // a double. The JSON grammar sets no bound on numbers, so strict reading must not refuse them
    // for their size.
    const char* docs[] = {
        "{}",
        " [ ] ",
        "0",
        "-0.5e+3",
        "\"\\u00e9\\ud83d\\ude00\\n\"",
        "{\"a\":[1,{\"b\":null}],\"c\":\"x\",\"d\":{}}",
        "[[[]],[[true,false]],\"a long string that arrives in several chunks\"]",
        "[123456789012345678901234567890, 1e400, \"\xE2\x82\xAC\"]",
    };
    for (const char* d : docs) {
        // The capacity must be the same 25 as in the strict runs below: it decides where a long
        // value is split into parts, and with another one the two node lists would not line up.
        const testsupport::Trace reference = testsupport::readAll(d, 25);
        // A reference that itself stopped at an error would make the comparison meaningless, so
        // the test ends here in that case.
        ASSERT_EQ(reference.lastError, 0) << d;
        testsupport::forEverySource<25>(d, [&](lex::LexSource& s, const char* source) {
            json::JsonReader r(s, json::JSON_READ_STRICT);
            std::vector<testsupport::Node> nodes;
            while (r.read())
                nodes.push_back(testsupport::snapshot(r));
            EXPECT_EQ(r.nodeType, json::JSON_NODE_END_DOCUMENT) << d << " " << source;
            EXPECT_EQ(r.lastError, 0) << d << " " << source << ": " << r.value();
            // Has to be an assertion, as the loop below indexes both lists by the length of one.
            // It leaves only the lambda, so it does not by itself end the test.
            ASSERT_EQ(nodes.size(), reference.nodes.size()) << d << " " << source;
            for (size_t i = 0; i < nodes.size(); ++i) {
                EXPECT_EQ(nodes[i].nodeType, reference.nodes[i].nodeType) << d << " #" << i;
                EXPECT_EQ(nodes[i].text, reference.nodes[i].text) << d << " #" << i;
                EXPECT_EQ(nodes[i].integer, reference.nodes[i].integer) << d << " #" << i;
            }
        });
    }
}

// An input of no byte at all (which cannot be mapped: the two other sources).
TEST(StrictRead, AnEmptyInputIsNoDocument) {
    // Declared before the stream, so it is destroyed after it and the file is still there while
    // the stream has it open.
    testsupport::TempFile file("");
    lex::StaticFileLexSource<5> stream;
    ASSERT_TRUE(stream.open(file.path.c_str()));
    lex::StaticSZLexSource<5> memory;
    memory.open("");
    // The casts give both pointers one type; a braced list of two different pointer types cannot
    // be looped over.
    for (lex::LexSource* s : {static_cast<lex::LexSource*>(&memory), static_cast<lex::LexSource*>(&stream)}) {
        const Outcome o = readToTheEnd(*s, json::JSON_READ_STRICT);
        EXPECT_EQ(o.code, json::JSON_ERROR_EMPTY_DOCUMENT);
        EXPECT_EQ(o.offset, 0u);
    }
    stream.close();
    // Opened anew because the loop above has already read this source to its end. With several
    // roots allowed, none at all is a valid count, so the same empty text now ends without an
    // error.
    memory.open("");
    const Outcome none = readToTheEnd(memory, json::JSON_READ_STRICT | json::JSON_READ_MULTIPLE_ROOTS);
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.nodeType, json::JSON_NODE_END_DOCUMENT);
}

// The accepting side of the limit: exactly JSON_STRICT_MAX_DEPTH arrays inside one another. One
// level more is the JSON_ERROR_TOO_DEEP row of faults().
TEST(StrictRead, NestingUpToTheBitStackIsAccepted) {
    const std::string deep =
        std::string(json::JSON_STRICT_MAX_DEPTH, '[') + std::string(json::JSON_STRICT_MAX_DEPTH, ']');
    lex::StaticSZLexSource<25> s;
    s.open(deep.c_str());
    json::JsonReader r(s, json::JSON_READ_STRICT);
    EXPECT_TRUE(r.validate()) << r.value();
}

// Names longer than the capture buffer: read() cannot deliver them (as
// without the option), validate() passes them.
TEST(StrictRead, ValidatePassesNamesOfAnyLength) {
    const std::string doc = "{\"" + std::string(100, 'n') + "\":[\"" + std::string(100, 'v') + "\"]}";
    testsupport::forEverySource<5>(doc, [&](lex::LexSource& s, const char* source) {
        // No option is passed here, so validate() is also exercised on a reader that was not made
        // strict. Name and value are 100 bytes each against a capture of 5.
        json::JsonReader r(s);
        EXPECT_TRUE(r.validate()) << source << ": " << r.value();
    });
    lex::StaticSZLexSource<25> s;
    s.open(doc.c_str());
    json::JsonReader r(s, json::JSON_READ_STRICT);
    while (r.read()) {
    }
    // The value of 100 bytes is not reached: the name before it already exceeds the capture of 25,
    // and a name is not delivered in parts as a value is.
    EXPECT_EQ(r.lastError, json::JSON_ERROR_FIELD_TOO_LONG);
    // Byte 1 is the opening quote of the name, not the place where the buffer ran full.
    EXPECT_EQ(r.errorPosition, 1u);
}

TEST(StrictRead, MultipleRootsAreCompleteValuesOneAfterAnother) {
    const unsigned char options = json::JSON_READ_STRICT | json::JSON_READ_MULTIPLE_ROOTS;
    // The offset counts only in rows with an error code; in the others the 0 is filler. In the
    // fourth row the newline does not close the open array: "[" is byte 8, "3" is byte 11, and the
    // "4" at byte 13 is taken as an element without its comma. A stray "]" between roots is a
    // missing value here, while after a single root it is trailing content.
    struct Row {
        const char* document;
        unsigned char code;
        unsigned long long offset;
    } rows[] = {
        {"\n\n", 0, 0},
        {"{\"a\":1}\n[2,3]\n\"x\"\n4\n", 0, 0},
        {"1 2 true null", 0, 0},
        {"{\"a\":1}\n[2,3\n4\n", json::JSON_ERROR_MISSING_COMMA, 13},
        {"[1]\n]\n", json::JSON_ERROR_MISSING_VALUE, 4},
        {"{\"a\":1,}\n{}\n", json::JSON_ERROR_MISSING_NAME, 7},
    };
    for (const Row& row : rows) {
        testsupport::forEverySource<25>(row.document, [&](lex::LexSource& s, const char* source) {
            const Outcome o = readToTheEnd(s, options);
            EXPECT_EQ(o.code, row.code) << row.document << " " << source;
            // A clean end has no fault to place, so the final node is checked in its stead.
            if (row.code != 0) {
                EXPECT_EQ(o.offset, row.offset) << row.document << " " << source;
            } else {
                EXPECT_EQ(o.nodeType, json::JSON_NODE_END_DOCUMENT) << row.document;
            }
        });
    }
    // The roots are delivered as the values they are.
    lex::StaticSZLexSource<25> s;
    s.open("[1]\n{\"b\":2}");
    json::JsonReader r(s, options);
    std::vector<signed char> nodes;
    while (r.read())
        nodes.push_back(r.nodeType);
    // Nothing marks the border between two roots: the end of the array is followed directly by the
    // object. The end of the document is not in the list, because read() returns false on it and
    // the loop stops before storing it.
    EXPECT_EQ(
        nodes,
        (std::vector<signed char>{
            json::JSON_NODE_ARRAY,
            json::JSON_NODE_VALUE,
            json::JSON_NODE_END_ARRAY,
            json::JSON_NODE_OBJECT,
            json::JSON_NODE_FIELD,
            json::JSON_NODE_VALUE,
            json::JSON_NODE_END_OBJECT}));
}

// The lenient default goes on accepting what it always accepted.
// A refused call between the chunks of a value records its error without
// stopping reading; the next chunk clears it, as every read() does.
TEST(StrictRead, TheChunkAfterARefusedCallClearsItsError) {
    // The 13 digits do not fit a capture of 6, which forces the number to arrive in parts.
    lex::StaticSZLexSource<6> s;
    s.open("[1234567890123]");
    json::JsonReader r(s, json::JSON_READ_STRICT);
    ASSERT_TRUE(r.read());
    ASSERT_TRUE(r.read());
    // The case depends on standing inside a value, after the opening bracket and the first part;
    // on any other node the refused call would prove something else.
    ASSERT_EQ(r.nodeType, json::JSON_NODE_VALUE_PART);
    EXPECT_FALSE(r.skipToField(nullptr, json::JSON_SCOPE_FOLLOWING));
    EXPECT_EQ(r.lastError, json::JSON_ERROR_INVALID_ARGUMENT);
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.lastError, 0);
    // Reading on to the end shows that the refused call did not disturb the strict state: the rest
    // of the number and the closing bracket are still accepted.
    while (r.read()) {
    }
    EXPECT_EQ(r.nodeType, json::JSON_NODE_END_DOCUMENT);
    EXPECT_EQ(r.lastError, 0);
}

// The counterpart of the fault table: [1]], {}}, [][] and the string with a raw tab stand there
// with an error code, and here must end cleanly when no option is given.
TEST(StrictRead, TheLenientDefaultIsUnchanged) {
    for (const char* d :
         {"[\"a\" \"b\"]", "{\"a\":\"x\" \"b\":2}", "[1]]", "{}}", "[][]", "[\"a\tb\"]", ""}) {
        const testsupport::Trace t = testsupport::readAll(d, 25);
        EXPECT_EQ(t.lastError, 0) << d;
        EXPECT_EQ(t.endNode, json::JSON_NODE_END_DOCUMENT) << d;
    }
}

}  // namespace
