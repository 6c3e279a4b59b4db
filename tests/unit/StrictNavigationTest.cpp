// Navigation under JSON_READ_STRICT: no skip, seek, scan, parse or
// extraction accepts what read() rejects, the fault reported at its byte
// through every source and capture size; on standard JSON each finds what
// it finds without the option, names longer than the buffer included.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EverySource.h"
#include "json/JsonReader.h"
#include "mem/StaticMemoryPool.h"

namespace {

using Operation = std::function<bool(json::JsonReader&)>;

// The name is used in failure messages, since one check runs many operations over many documents.
struct NamedOperation {
    const char* name;
    Operation run;
};

// The pool and the element live just for this call. Only success or failure is returned, so no
// parsed data can outlast the pool it was built in.
bool parseRoot(json::JsonReader& r) {
    mem::StaticMemoryPool<8192> pool;
    json::JsonElement e;
    return r.parseSubtree(pool, e);
}

// Two extractors form a small tree: root selects the one field "b" and hands its value to leaf,
// which stores it in result. leaf is declared first because root keeps its address.
bool extractB(json::JsonReader& r) {
    mem::StaticMemoryPool<8192> pool;
    json::JsonElement result{};
    const char* names[] = {"b"};
    json::JsonExtractor leaf{0, nullptr, nullptr, nullptr, &result, nullptr};
    json::JsonExtractor root{1, names, nullptr, nullptr, nullptr, &leaf};
    return r.extract(pool, root);
}

// Built on the first call and then shared by reference. Each entry starts from a fresh reader and
// turns its outcome into a bool.
const std::vector<NamedOperation>& operations() {
    static const std::vector<NamedOperation> ops{
        {"skipSubtree", [](json::JsonReader& r) { return r.skipSubtree(); }},
        {"skipToField following",
         [](json::JsonReader& r) { return r.skipToField("b", json::JSON_SCOPE_FOLLOWING); }},
        {"skipToField children",
         [](json::JsonReader& r) { return r.skipToField("b", json::JSON_SCOPE_CHILDREN); }},
        {"skipToField descendants",
         [](json::JsonReader& r) {
             unsigned long long depth = 0;
             return r.skipToField("b", json::JSON_SCOPE_DESCENDANTS, &depth);
         }},
        {"skipToIndex", [](json::JsonReader& r) { return r.skipToIndex(1); }},
        {"scanMatchFields",
         [](json::JsonReader& r) {
             // The scan has to start inside an object, so the opening brace is read first. With an
             // array as the root the operation gives up here, and checkFault reads on from that
             // point.
             if (!r.read() || r.nodeType != json::JSON_NODE_OBJECT) return false;
             const char* names[] = {"b"};
             return r.scanMatchFields(names, 1) >= 0;
         }},
        {"parseSubtree", parseRoot},
        {"extract", extractB},
    };
    return ops;
}

// The offset counts bytes from 0 and is the expected errorPosition.
struct Fault {
    std::string document;
    unsigned char code;
    unsigned long long offset;
};

// Each operation, then read() to the end: the first fault recorded is the
// document's, wherever the operation stopped.
template <unsigned long long N>
void checkFault(const Fault& f, const NamedOperation& op) {
    testsupport::forEverySource<N>(f.document, [&](lex::LexSource& s, const char* source) {
        json::JsonReader r(s, json::JSON_READ_STRICT);
        op.run(r);
        // An operation may end before it gets to the fault, either successfully or because "b"
        // does not exist, which is reported as an unexpected value. In both cases reading on has
        // to bring up the fault. Any other code is taken as the fault itself and checked as it
        // stands.
        if (r.lastError == 0 || r.lastError == json::JSON_ERROR_UNEXPECTED_VALUE) {
            // The limit of 10000 nodes turns a reader that never ends into a failed check instead
            // of a hanging test.
            for (int guard = 0; r.read() && guard < 10000; ++guard) {
            }
        }
        EXPECT_EQ(r.lastError, f.code) << op.name << " " << f.document << " " << source << " " << N;
        EXPECT_EQ(r.errorPosition, f.offset) << op.name << " " << f.document << " " << source << " " << N;
        EXPECT_EQ(r.nodeType, json::JSON_NODE_ERROR) << op.name << " " << f.document << " " << source;
    });
}

TEST(StrictNavigation, NoOperationAcceptsWhatReadingRejects) {
    // Some faults come before "b" and some after it, so a seek meets them itself or leaves them to
    // the reading that follows. In the first row the first comma is byte 6 and the second, where a
    // name is due, is byte 7. For the object that is cut, the offset is 12, the length of the
    // text. In the last row it is the start of the name, byte 1, not the colon.
    const std::vector<Fault> faults{
        {"{\"a\":1,,\"b\":2}", json::JSON_ERROR_MISSING_NAME, 7},
        {"{\"a\":[1 2],\"b\":2}", json::JSON_ERROR_MISSING_COMMA, 8},
        {"{\"a\":{\"x\":1]}", json::JSON_ERROR_MISMATCHED_BRACKET, 11},
        {"{\"a\":\"\t\",\"b\":2}", json::JSON_ERROR_CONTROL_CHARACTER, 6},
        {"{\"a\":01,\"b\":2}", json::JSON_ERROR_INVALID_VALUE, 6},
        {"{\"a\":1,\"b\":2}}", json::JSON_ERROR_TRAILING_CONTENT, 13},
        {"{\"a\":1,\"b\":2,}", json::JSON_ERROR_MISSING_NAME, 13},
        {"{\"a\":1,\"b\":2", json::JSON_ERROR_UNTERMINATED_OBJECT, 12},
        {"[1,,2]", json::JSON_ERROR_MISSING_VALUE, 3},
        {"[[1}, 2]", json::JSON_ERROR_MISMATCHED_BRACKET, 3},
        {"[1, 2] 3", json::JSON_ERROR_TRAILING_CONTENT, 7},
        {"[\"a\":1, 2]", json::JSON_ERROR_UNEXPECTED_FIELD, 1},
    };
    for (const Fault& f : faults) {
        for (const NamedOperation& op : operations()) {
            // With 5 bytes the capture is smaller than the documents, with 4096 it is far larger;
            // the reported code and offset must not depend on it.
            checkFault<5>(f, op);
            checkFault<25>(f, op);
            checkFault<4096>(f, op);
        }
    }
}

// What the lenient operations let through, as the reason for the option.
TEST(StrictNavigation, TheLenientSeekCrossesWhatItDoesNotRead) {
    lex::StaticSZLexSource<25> s;
    s.open("{\"a\":1,,\"b\":2}");
    json::JsonReader lenient(s);
    EXPECT_TRUE(lenient.skipToField("b", json::JSON_SCOPE_FOLLOWING));
    // The source is closed and opened again on the same text, so the strict reader starts at byte
    // 0 instead of where the first seek stopped.
    s.close();
    s.open("{\"a\":1,,\"b\":2}");
    json::JsonReader strict(s, json::JSON_READ_STRICT);
    EXPECT_FALSE(strict.skipToField("b", json::JSON_SCOPE_FOLLOWING));
    EXPECT_EQ(strict.lastError, json::JSON_ERROR_MISSING_NAME);
}

// On standard JSON, at the smallest buffer (names do not fit it), strict
// navigation finds what lenient navigation finds.
TEST(StrictNavigation, StandardJsonIsNavigatedAlike) {
    // "b" occurs twice, once inside the first array and once at the top level, so the scopes give
    // different answers. Two of the names have 11 and 17 characters against a capture of 5.
    const std::string doc =
        "{\"a_long_name\":[10,{\"b\":\"d\"}],\"another_long_name\":{\"c\":[1,2,3]},\"b\":\"t\","
        "\"list\":[\"x\",[\"y\"],\"z\"]}";
    struct Query {
        const char* name;
        // A query writes what it saw into one string, so that a single comparison covers values,
        // errors and nodes.
        std::function<std::string(json::JsonReader&)> run;
    } queries[] = {
        {"following b twice",
         [](json::JsonReader& r) {
             // The hits are "d" in the nested object and "t" at the top. The third seek fails
             // without an error, so the text is "d;t;0".
             std::string out;
             while (r.skipToField("b", json::JSON_SCOPE_FOLLOWING)) {
                 if (!r.read()) break;
                 out += r.value();
                 out += ';';
             }
             return out + std::to_string(r.lastError);
         }},
        {"children b",
         [](json::JsonReader& r) {
             // The nested "b" is passed together with the first field's value, which leaves "t" as
             // the answer.
             if (!r.skipToField("b", json::JSON_SCOPE_CHILDREN) || !r.read()) return std::string("miss");
             return std::string(r.value());
         }},
        {"index into list",
         [](json::JsonReader& r) {
             if (!r.skipToField("list", json::JSON_SCOPE_CHILDREN)) return std::string("miss");
             // The inner array counts as one element, so index 2 is "z".
             if (!r.skipToIndex(2)) return std::string("no index");
             return std::string(r.value());
         }},
        {"descendants c",
         [](json::JsonReader& r) {
             // The read() moves from the field to its object, so the search for "c" starts inside
             // it.
             if (!r.skipToField("another_long_name", json::JSON_SCOPE_CHILDREN) || !r.read())
                 return std::string("miss");
             unsigned long long depth = 1;
             if (!r.skipToField("c", json::JSON_SCOPE_DESCENDANTS, &depth)) return std::string("miss c");
             return std::to_string(r.skipSubtree()) + std::to_string(r.nodeType);
         }},
        {"scan fields",
         [](json::JsonReader& r) {
             std::string out;
             if (!r.read()) return out;
             for (;;) {
                 // Filled again on each pass, because the scan changes the pointers. The first two
                 // fields match neither name and give -1, then "b" gives 1, its place in the
                 // array.
                 const char* names[] = {"list", "b"};
                 const int k = r.scanMatchFields(names, 2);
                 out += std::to_string(k) + ",";
                 if (k >= 0) {
                     if (!r.skipSubtree()) break;
                     if (r.nodeType == json::JSON_NODE_END_OBJECT) break;
                 } else if (r.nodeType != json::JSON_NODE_FIELD) {
                     // A miss that leaves a field node means another name is due and the loop goes
                     // on; any other node means there is nothing left to scan.
                     break;
                 }
             }
             return out + std::to_string(r.nodeType);
         }},
    };
    for (const Query& q : queries) {
        lex::StaticSZLexSource<5> lenientSource;
        lenientSource.open(doc.c_str());
        json::JsonReader lenient(lenientSource);
        // The lenient reader supplies the expected text, at the same capture size as the strict
        // runs.
        const std::string expected = q.run(lenient);
        // If the lenient run itself missed, a strict run that missed too would compare equal and
        // prove nothing.
        EXPECT_EQ(expected.find("miss"), std::string::npos) << q.name << ": " << expected;
        EXPECT_EQ(expected.find("no index"), std::string::npos) << q.name << ": " << expected;
        testsupport::forEverySource<5>(doc, [&](lex::LexSource& s, const char* source) {
            json::JsonReader strict(s, json::JSON_READ_STRICT);
            EXPECT_EQ(q.run(strict), expected) << q.name << " " << source;
        });
    }
}

}  // namespace
