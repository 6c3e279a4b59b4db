/*
 * Runs JsonReader::extract() on documents paired with request trees and checks the filled results,
 * the error code, the node the reader ends on and the memory left in the pool. A Request builds
 * such a tree and owns all that its records point to, so it has to outlive the extraction. The
 * helpers put a fresh reader on a source, extract, and copy the outcome into an Extracted while
 * source and pool still exist; the tests compare those copies. Tests that walk an array drive the
 * reader themselves. Results are listed in the order the leaves were created, whatever the
 * document's order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EverySource.h"
#include "FailingPool.h"
#include "TreeSupport.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"
#include "mem/DynamicMemoryPool.h"
#include "mem/StaticMemoryPool.h"

namespace {

using json::JsonExtractor;
using testsupport::elementText;
using testsupport::TREE_CAPACITIES;
using testsupport::withSource;

// Request records with stable addresses, built by value. Leaves number their
// results in the order they are created.
class Request {
public:
    // Appends a result slot and returns a record that points to it. A record with count 0 and a
    // result is a leaf; object() fills in names and array() indices instead, both with children.
    JsonExtractor leaf() {
        results.emplace_back();
        // Extraction leaves the result of a path it does not find untouched, so the slot has to
        // start as undefined for a miss to show up as "<undefined>".
        results.back().type = json::JSON_TYPE_UNDEFINED;
        return JsonExtractor{0, nullptr, nullptr, nullptr, &results.back(), nullptr};
    }
    // Copies the child records, which were complete before this call, into storage of this
    // Request. The names are kept as bare pointers: the caller's strings must stay where they are
    // as long as the record is used.
    JsonExtractor object(const std::vector<std::pair<const char*, JsonExtractor>>& members) {
        // A new list for each record: growing the deque leaves the earlier lists in place, so
        // records returned before keep valid pointers.
        std::vector<const char*>& names = nameLists.emplace_back();
        std::vector<JsonExtractor>& kids = childLists.emplace_back();
        for (const auto& m : members) {
            names.push_back(m.first);
            kids.push_back(m.second);
        }
        // The data() pointers are taken after the last push_back, since a growing vector may move
        // its elements and would leave an earlier pointer dangling.
        return JsonExtractor{members.size(), names.data(), nullptr, nullptr, nullptr, kids.data()};
    }
    // The counterpart of object() for array elements. Indices are stored as given, neither sorted
    // nor freed of duplicates, because several rows test exactly such lists.
    JsonExtractor array(const std::vector<std::pair<unsigned long long, JsonExtractor>>& items) {
        std::vector<unsigned long long>& indices = indexLists.emplace_back();
        std::vector<JsonExtractor>& kids = childLists.emplace_back();
        for (const auto& i : items) {
            indices.push_back(i.first);
            kids.push_back(i.second);
        }
        return JsonExtractor{items.size(), nullptr, indices.data(), nullptr, nullptr, kids.data()};
    }
    // Lets one request serve several extractions. Without it a path missing in the next document
    // would still show the value found in the previous one.
    void reset() {
        for (json::JsonElement& e : results)
            e.type = json::JSON_TYPE_UNDEFINED;
    }
    // Renders the results in leaf order. A request that names last_episode_to_air before id yields
    // "The Iron Throne" first, although id comes first in the document.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const json::JsonElement& e : results)
            out.push_back(elementText(e));
        return out;
    }

    // A deque because leaf records hold raw pointers to its elements: appending to a deque does
    // not move them, while a growing vector would. NestingIsBounded appends here directly for a
    // leaf record it builds by hand.
    std::deque<json::JsonElement> results;

private:
    // The storage behind the names, indices and children pointers of the records. It is released
    // with the Request, so a record must not be used after that.
    std::deque<std::vector<const char*>> nameLists;
    std::deque<std::vector<unsigned long long>> indexLists;
    std::deque<std::vector<JsonExtractor>> childLists;
};

// The outcome of one extraction, held by value so that it can be checked after the source, the
// reader and the pool are gone.
struct Extracted {
    bool ok = false;
    std::vector<std::string> results;
    unsigned lastError = 0;
    std::string message;
    signed char nodeType = 0;
    // The bytes the pool still counts as taken when extract() has returned, so a working copy that
    // was not given back would show here.
    unsigned long long used = 0;
    bool workFieldsClear = true;
};

// Looks as deep as extraction can go (requests that refer to themselves
// are endless).
bool workFieldsClear(const JsonExtractor& x, unsigned depth = 0) {
    // Tested before the depth bound, so the record at which the descent stops is itself still
    // checked.
    if (x.workFields != nullptr) return false;
    // Ends the walk through a cyclic request. The answer true means that no set field was found
    // down to this depth.
    if (depth > json::JSON_MAX_DEPTH) return true;
    // The null test matters for the malformed requests, which have a count of 1 and no children at
    // all.
    for (unsigned long long k = 0; x.children != nullptr && k < x.count; ++k) {
        if (!workFieldsClear(x.children[k], depth + 1)) return false;
    }
    return true;
}

// Extracts from `source` with the reader in its initial state.
Extracted extractFrom(lex::LexSource& source, Request& req, JsonExtractor& root, mem::MemoryPool& pool) {
    // Expects a source at its start: the reader is built here and handed to extract() without a
    // read(), so the first node is fetched by the extraction. The outcome is copied while reader
    // and source are alive.
    Extracted x;
    // Makes results left over from an earlier capacity or document unable to pass for results of
    // this run.
    req.reset();
    json::JsonReader reader(source);
    x.ok = reader.extract(pool, root);
    x.results = req.texts();
    x.lastError = reader.lastError;
    // Taken only after an error, because otherwise the buffer does not hold a message. The text is
    // copied since the buffer belongs to the source.
    x.message = reader.lastError ? source.captureBuffer() : "";
    x.nodeType = reader.nodeType;
    x.used = pool.used();
    x.workFieldsClear = workFieldsClear(root);
    return x;
}

// The source exists only during the callback, so the outcome is carried out through the captured
// x. The pool belongs to the caller, who can inspect it or choose its size.
Extracted extractDocument(
    unsigned cap, const std::string& text, Request& req, JsonExtractor& root, mem::MemoryPool& pool) {
    Extracted x;
    withSource(cap, text, [&](lex::LexSource& source) { x = extractFrom(source, req, root, pool); });
    return x;
}

// For tests that don't look at the pool. The pool ends with this call, so afterwards the strings
// are to be read from the returned copy, not from the result elements in req.
Extracted extractDocument(unsigned cap, const std::string& text, Request& req, JsonExtractor& root) {
    mem::DynamicMemoryPool pool(4096);
    return extractDocument(cap, text, req, root, pool);
}

// Sixty characters, 10 digits, 26 lower-case and 24 upper-case letters, which is more than the two
// small buffers hold. As a name or a value it forces the reader to work in pieces there, while it
// fits whole at 4096.
const std::string LONG60 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";

// Names such as id and name occur at the top and again in nested objects with other values: id is
// 1399 at the root and 9813 inside created_by. A match that ignored the level would therefore give
// a wrong result. The empty containers at the end have to be passed over before the document's end
// is reached.
const std::string SERIES =
    "{\"id\":1399,\"name\":\"Game of Thrones\",\"created_by\":[{\"id\":9813,\"name\":\"David Benioff\","
    "\"profile_path\":\"/xvNN5huL0X8yJ7h3IZfGG4O2zBD.jpg\"},{\"name\":\"D. B. Weiss\"}],"
    "\"seasons\":[{\"episodes\":[{\"name\":\"x\"}]}],\"number_of_episodes\":73,\"status\":\"Ended\","
    "\"last_episode_to_air\":{\"id\":1,\"name\":\"The Iron Throne\"},\"tail\":[[],{}]}\n";

// The root request of the benchmark's shape.
JsonExtractor seriesRequest(Request& r) {
    // The root has five names and the tree six leaves. Calls inside braces run from left to right,
    // so the leaves are numbered as they are written here and line up with SERIES_RESULTS. Tests
    // that compute pool sizes rely on the five root names.
    return r.object(
        {{"id", r.leaf()},
         {"name", r.leaf()},
         {"created_by", r.array({{0, r.object({{"name", r.leaf()}, {"profile_path", r.leaf()}})}})},
         {"number_of_episodes", r.leaf()},
         {"last_episode_to_air", r.object({{"name", r.leaf()}})}});
}

// One entry for each leaf of seriesRequest(). Strings keep their quotes, which tells the string
// "73" from the number 73. The second element of created_by contributes nothing, since index 0
// alone is requested.
const std::vector<std::string> SERIES_RESULTS = {
    "1399",
    "\"Game of Thrones\"",
    "\"David Benioff\"",
    "\"/xvNN5huL0X8yJ7h3IZfGG4O2zBD.jpg\"",
    "73",
    "\"The Iron Throne\""};

// One table case. The request is a function rather than a finished record because the records
// point into a Request, and each run builds its own.
struct Row {
    const char* what;
    std::string text;
    std::function<JsonExtractor(Request&)> request;
    bool ok;
    std::vector<std::string> results;
};

// Each row runs at each tree capacity, since where the buffer ends must not change the outcome. A
// row can expect false without any error code: a document of another kind than the top record asks
// for, or no input at all, is a failed extraction but not a malformed document.
TEST(Extract, FillsRequestedPathsAtEveryCapacity) {
    // The formatter would spread every row with a lambda over seven lines.
    // clang-format off
    const Row rows[] = {
        {"the benchmark's root request", SERIES, seriesRequest, true, SERIES_RESULTS},
        {"names in another order than the document's", SERIES,
         [](Request& r) {
             // The requested order is the reverse of the document's, so the results show that
             // entries are matched by name and not by position.
             return r.object({{"last_episode_to_air", r.object({{"name", r.leaf()}})},
                              {"number_of_episodes", r.leaf()},
                              {"id", r.leaf()}});
         },
         true, {"\"The Iron Throne\"", "73", "1399"}},
        {"indices 0 and 2 of four", "[{\"a\":0},{\"a\":1},{\"a\":2},{\"a\":3}]",
         [](Request& r) { return r.array({{0, r.leaf()}, {2, r.leaf()}}); }, true, {"{\"a\":0}", "{\"a\":2}"}},
        {"element 0 is itself an array", "[[1,[2]],3,4]", [](Request& r) { return r.array({{0, r.leaf()}}); },
         true, {"[1,[2]]"}},
        {"element 2 after two arrays", "[[1],[2,[3]],\"x\",5]",
         [](Request& r) { return r.array({{2, r.leaf()}}); }, true, {"\"x\""}},
        {"into inner arrays", "[[0,1],[2,3]]",
         [](Request& r) { return r.array({{0, r.array({{1, r.leaf()}})}, {1, r.array({{0, r.leaf()}})}}); }, true,
         {"1", "2"}},
        {"a missing name, last member not requested", "{\"a\":1,\"b\":2,\"c\":3}",
         [](Request& r) { return r.object({{"b", r.leaf()}, {"z", r.leaf()}}); }, true, {"2", "<undefined>"}},
        {"a missing name, last member requested", "{\"a\":1,\"b\":2}",
         [](Request& r) { return r.object({{"b", r.leaf()}, {"z", r.leaf()}}); }, true, {"2", "<undefined>"}},
        {"missing names inside a nested object", "{\"o\":{\"a\":1},\"p\":2}",
         [](Request& r) { return r.object({{"o", r.object({{"a", r.leaf()}, {"z", r.leaf()}})}, {"p", r.leaf()}}); },
         true, {"1", "<undefined>", "2"}},
        {"an empty object", "{}", [](Request& r) { return r.object({{"a", r.leaf()}}); }, true, {"<undefined>"}},
        {"an empty inner object", "{\"o\":{},\"p\":2}",
         [](Request& r) { return r.object({{"o", r.object({{"a", r.leaf()}})}, {"p", r.leaf()}}); }, true,
         {"<undefined>", "2"}},
        {"an empty array", "[]", [](Request& r) { return r.array({{0, r.leaf()}}); }, true, {"<undefined>"}},
        {"an index beyond the end", "[1,2]", [](Request& r) { return r.array({{5, r.leaf()}}); }, true,
         {"<undefined>"}},
        {"an index listed twice", "[1,2]", [](Request& r) { return r.array({{0, r.leaf()}, {0, r.leaf()}}); }, true,
         {"1", "<undefined>"}},
        {"an index listed twice inside an object", "{\"a\":[1,[2]],\"b\":3}",
         [](Request& r) { return r.object({{"a", r.array({{1, r.leaf()}, {1, r.leaf()}})}, {"b", r.leaf()}}); },
         true, {"[2]", "<undefined>", "3"}},
        {"indices out of order, one beyond", "[7,8,9]",
         [](Request& r) { return r.array({{5, r.leaf()}, {1, r.leaf()}}); }, true, {"<undefined>", "8"}},
        {"a name listed twice goes to the first", "{\"a\":1}",
         [](Request& r) { return r.object({{"a", r.leaf()}, {"a", r.leaf()}}); }, true, {"1", "<undefined>"}},
        {"deep path", "{\"x\":{\"y\":{\"z\":[10,{\"w\":true}]}},\"after\":1}",
         [](Request& r) {
             // The path goes through x, y, z, element 1 and w. The member "after" stands behind
             // all of them in the root, so it is found only if every nested step has left its own
             // container.
             return r.object({{"x", r.object({{"y", r.object({{"z", r.array({{1, r.object({{"w", r.leaf()}})}})}})}})},
                              {"after", r.leaf()}});
         },
         true, {"true", "1"}},
        {"containers as leaves", "{\"a\":[1,{\"b\":null}],\"c\":{\"d\":[]},\"e\":-2.5}",
         [](Request& r) { return r.object({{"a", r.leaf()}, {"c", r.leaf()}, {"e", r.leaf()}}); }, true,
         {"[1,{\"b\":null}]", "{\"d\":[]}", "-2.5"}},
        {"long strings arrive whole", "[\"" + LONG60 + "\",{\"s\":\"" + LONG60 + "\"}]",
         [](Request& r) { return r.array({{0, r.leaf()}, {1, r.object({{"s", r.leaf()}})}}); }, true,
         {"\"" + LONG60 + "\"", "\"" + LONG60 + "\""}},
        {"a long requested name", "{\"" + LONG60 + "\":1,\"b\":2}",
         [](Request& r) { return r.object({{LONG60.c_str(), r.leaf()}}); }, true, {"1"}},
        {"a record with entries meets a string", "\"str\"", [](Request& r) { return r.object({{"a", r.leaf()}}); },
         false, {"<undefined>"}},
        {"an index record meets an object", "{\"a\":1}", [](Request& r) { return r.array({{0, r.leaf()}}); }, false,
         {"<undefined>"}},
        // Below the top a scalar where the request goes deeper is a missing
        // path: its result stays, and the paths after it are still filled.
        {"a name record meets a member string", "{\"a\":\"s\"}",
         [](Request& r) { return r.object({{"a", r.object({{"b", r.leaf()}})}}); }, true, {"<undefined>"}},
        {"a missing name, and a string right after the object", "[{\"id\":5,\"x\":1} \"next\"]",
         [](Request& r) { return r.array({{0, r.object({{"id", r.leaf()}, {"y", r.leaf()}})}}); }, true,
         {"5", "<undefined>"}},
        {"a missing path before a found one", "{\"a\":null,\"b\":[1,2],\"c\":\"long string of more than the buffer\",\"d\":4}",
         [](Request& r) { return r.object({{"a", r.object({{"x", r.leaf()}})}, {"b", r.array({{1, r.leaf()}})},
                                           {"c", r.array({{0, r.leaf()}})}, {"d", r.leaf()}}); },
         true, {"<undefined>", "2", "<undefined>", "4"}},
        {"no input", "", [](Request& r) { return r.object({{"a", r.leaf()}}); }, false, {"<undefined>"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        for (unsigned cap : TREE_CAPACITIES) {
            // A new Request for each capacity, so no record or result of the previous run is
            // reused.
            Request req;
            JsonExtractor root = row.request(req);
            Extracted x = extractDocument(cap, row.text, req, root);
            EXPECT_EQ(x.ok, row.ok) << row.what << " at " << cap << ": " << x.message;
            EXPECT_EQ(x.results, row.results) << row.what << " at " << cap;
            // Demanded of the rows with ok false as well: none of these documents may set an error
            // code.
            EXPECT_EQ(x.lastError, 0u) << row.what << " at " << cap << ": " << x.message;
            // A successful extraction from the initial state must also pass over whatever follows
            // the last requested member. Where a failed one leaves the reader is not part of this
            // test.
            if (row.ok) {
                EXPECT_EQ(x.nodeType, json::JSON_NODE_END_DOCUMENT) << row.what << " at " << cap;
            }
            EXPECT_TRUE(x.workFieldsClear) << row.what;
        }
    }
}

// Runs check(where, extracted) for the row's request over the in-memory,
// memory-mapped and file sources at capacity N - 1.
template <unsigned long long N, typename Check>
void extractEverywhere(const Row& row, Check&& check) {
    // Request, records and pool are built anew inside the callback, so the sources cannot
    // influence each other. The label passed to check names the source and the size N for the
    // failure message.
    testsupport::forEverySource<N>(row.text, [&](lex::LexSource& source, const char* name) {
        Request req;
        JsonExtractor root = row.request(req);
        mem::DynamicMemoryPool pool(4096);
        check(std::string(name) + " at " + std::to_string(N), extractFrom(source, req, root, pool));
    });
}

// A name the document repeats: its first occurrence answers, the later ones
// are passed over, and the step still leaves the object once every requested
// entry is settled. Several rows end in a member without a value, which a
// scan refuses: they fail if the step walks on past the last requested
// member instead of leaving the object, and lose a field if it leaves early.
TEST(Extract, RepeatedNamesAnswerFromTheFirstOccurrence) {
    // clang-format off
    const Row rows[] = {
        {"the first member repeated", "{\"a\":1,\"a\":2,\"b\":0}",
         [](Request& r) { return r.object({{"a", r.leaf()}, {"b", r.leaf()}}); }, true, {"1", "0"}},
        {"the first member repeated, then a broken member", "{\"a\":1,\"a\":2,\"b\":0,\"c\"}",
         [](Request& r) { return r.object({{"a", r.leaf()}, {"b", r.leaf()}}); }, true, {"1", "0"}},
        {"a middle member repeated", "{\"x\":0,\"a\":1,\"y\":[],\"a\":2,\"b\":3,\"c\"}",
         [](Request& r) { return r.object({{"b", r.leaf()}, {"a", r.leaf()}, {"x", r.leaf()}}); }, true,
         {"3", "1", "0"}},
        {"the last member repeated", "{\"a\":1,\"b\":2,\"b\":3}",
         [](Request& r) { return r.object({{"a", r.leaf()}, {"b", r.leaf()}}); }, true, {"1", "2"}},
        {"a requested member repeated after a missing one", "{\"b\":2,\"a\":1,\"b\":3}",
         [](Request& r) { return r.object({{"a", r.leaf()}, {"b", r.leaf()}, {"z", r.leaf()}}); }, true,
         {"1", "2", "<undefined>"}},
        {"repeats inside an array element", "[{\"id\":1,\"id\":1,\"name\":\"n\"},{\"id\":3,\"id\":4}]",
         [](Request& r) {
             // The inner request lists name before id, so the expected order is "n", 1, 3. In the
             // second element id is 3 and then 4, and the first one counts.
             return r.array({{0, r.object({{"name", r.leaf()}, {"id", r.leaf()}})},
                             {1, r.object({{"id", r.leaf()}})}});
         },
         true, {"\"n\"", "1", "3"}},
        {"a long name repeated", "{\"" + LONG60 + "\":1,\"" + LONG60 + "\":2,\"b\":3,\"c\"}",
         [](Request& r) { return r.object({{LONG60.c_str(), r.leaf()}, {"b", r.leaf()}}); }, true, {"1", "3"}},
        {"a repeat whose long string is passed over", "{\"s\":\"x\",\"s\":\"" + LONG60 + "\",\"t\":1}",
         [](Request& r) { return r.object({{"s", r.leaf()}, {"t", r.leaf()}}); }, true, {"\"x\"", "1"}},
        {"repeats of a container taken whole", "{\"o\":[1,{\"p\":2}],\"o\":{\"p\":[3]},\"p\":4}",
         [](Request& r) { return r.object({{"o", r.leaf()}, {"p", r.leaf()}}); }, true, {"[1,{\"p\":2}]", "4"}},
        {"a container repeated, its first occurrence lacking a path",
         "{\"o\":{\"x\":1},\"o\":{\"x\":2,\"y\":3},\"p\":4,\"c\"}",
         [](Request& r) { return r.object({{"o", r.object({{"x", r.leaf()}, {"y", r.leaf()}})}, {"p", r.leaf()}}); },
         true, {"1", "<undefined>", "4"}},
        {"a scalar first, the container repeated after it", "{\"o\":1,\"o\":{\"x\":2},\"p\":3}",
         [](Request& r) { return r.object({{"o", r.object({{"x", r.leaf()}})}, {"p", r.leaf()}}); }, true,
         {"<undefined>", "3"}},
        {"a repeated name also requested deeper",
         "{\"a\":1,\"o\":{\"a\":2,\"a\":3,\"b\":4},\"a\":5,\"b\":6}",
         [](Request& r) {
             // The name "a" is requested in the root and inside "o", each with its own first
             // occurrence: 1 in the root and 2 in "o". The later 3 and 5 are passed over, and "b"
             // gives 4 inside and 6 outside.
             return r.object({{"a", r.leaf()}, {"o", r.object({{"a", r.leaf()}, {"b", r.leaf()}})}, {"b", r.leaf()}});
         },
         true, {"1", "2", "4", "6"}},
        {"two paths into the same repeated member",
         "{\"m\":{\"x\":1,\"y\":2},\"m\":{\"x\":3,\"y\":4},\"z\":5,\"c\"}",
         [](Request& r) { return r.object({{"m", r.object({{"x", r.leaf()}, {"y", r.leaf()}})}, {"z", r.leaf()}}); },
         true, {"1", "2", "5"}},
        {"a name listed twice and repeated", "{\"a\":1,\"a\":2,\"b\":3,\"c\"}",
         [](Request& r) { return r.object({{"a", r.leaf()}, {"a", r.leaf()}, {"b", r.leaf()}}); }, true,
         {"1", "<undefined>", "3"}},
        {"a name listed twice settles with its first entry", "{\"a\":1,\"b\":2,\"c\"}",
         [](Request& r) { return r.object({{"a", r.leaf()}, {"b", r.leaf()}, {"a", r.leaf()}}); }, true,
         {"1", "2", "<undefined>"}},
        {"an index listed twice before a later one", "[10,11,12]",
         [](Request& r) { return r.array({{0, r.leaf()}, {0, r.leaf()}, {2, r.leaf()}}); }, true,
         {"10", "<undefined>", "12"}},
        {"an index listed twice before a later member", "{\"a\":[1,[2],3],\"b\":4}",
         [](Request& r) {
             // The first entry for index 1 takes [2], the second stays undefined, and index 2 must
             // still receive 3. The member "b" then shows that the step ended at the right
             // bracket.
             return r.object({{"a", r.array({{1, r.leaf()}, {1, r.leaf()}, {2, r.leaf()}})}, {"b", r.leaf()}});
         },
         true, {"[2]", "<undefined>", "3", "4"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Captures the row by reference, which is fine because the calls below finish before the
        // loop moves on.
        auto check = [&row](const std::string& where, const Extracted& x) {
            EXPECT_EQ(x.ok, row.ok) << row.what << ", " << where << ": " << x.message;
            EXPECT_EQ(x.results, row.results) << row.what << ", " << where;
            EXPECT_EQ(x.lastError, 0u) << row.what << ", " << where << ": " << x.message;
            EXPECT_TRUE(x.workFieldsClear) << row.what << ", " << where;
        };
        // The sizes 5 and 25 cut the long names and strings into pieces; at 4096 each token of
        // these rows fits whole.
        extractEverywhere<5>(row, check);
        extractEverywhere<25>(row, check);
        extractEverywhere<4096>(row, check);
    }
}

// A record of more entries than one block of marks holds: repeats of names
// at either side of the blocks' boundaries are passed over, and the step
// leaves the object after the last of them.
TEST(Extract, RepeatedNamesInALargeRecord) {
    // With blocks of 256 entries, the step of the loop that writes the repeats, 600 names make two
    // full blocks, 0 to 255 and 256 to 511, and a partial one from 512 to 599.
    const unsigned long long n = 600;
    // Must be complete before the first c_str() is taken: a growing vector moves its strings, and
    // short ones carry their characters inside the string object.
    std::vector<std::string> names;
    for (unsigned long long i = 0; i < n; ++i)
        names.push_back("n" + std::to_string(i));
    Request req;
    std::vector<std::pair<const char*, JsonExtractor>> members;
    for (const std::string& name : names)
        members.push_back({name.c_str(), req.leaf()});
    JsonExtractor root = req.object(members);
    // Every name with its index, the first and last of each block repeated
    // (with -1) before the last name, then a member without a value.
    std::string text = "{";
    // Stops before the last name, n599. Held back until after the repeats, it keeps the record
    // unsettled, so the step is still inside the object when it meets them.
    for (unsigned long long i = 0; i + 1 < n; ++i)
        text += "\"" + names[i] + "\":" + std::to_string(i) + ",";
    // Writes the repeats n0 and n255, n256 and n511, then n512 and n598. In the last round 512 +
    // 255 = 767 is past the end, and n - 2 is chosen because n599 has not appeared yet: a -1 there
    // would be its first occurrence and become its result.
    for (unsigned long long i = 0; i < n; i += 256)
        text += "\"" + names[i] + "\":-1,\"" + names[i + 255 < n ? i + 255 : n - 2] + "\":-1,";
    // The member "c" has no value, so a step that walked on after n599 would run into an error
    // instead of leaving the object.
    text += "\"" + names[n - 1] + "\":" + std::to_string(n - 1) + ",\"c\"}";
    // Each result is the name's own index. A -1 among them would mean that a repeat had replaced
    // the first occurrence.
    std::vector<std::string> expected;
    for (unsigned long long i = 0; i < n; ++i)
        expected.push_back(std::to_string(i));
    for (unsigned cap : TREE_CAPACITIES) {
        // Room for one copy of the 600 name pointers and its alignment, and no more. Two copies at
        // the same time would not fit, nor would a large extra allocation for tracking the
        // entries.
        mem::DynamicMemoryPool pool(n * sizeof(const char*) + alignof(const char*));
        Extracted x = extractDocument(cap, text, req, root, pool);
        EXPECT_TRUE(x.ok) << cap << ": " << x.message;
        EXPECT_EQ(x.results, expected) << cap;
        EXPECT_EQ(x.used, 0u) << cap;
    }
}

// Only the results' contents stay in the pool: skipped values take nothing,
// and the working copy of the names is given back after every scan.
TEST(Extract, PoolHoldsOnlyTheResults) {
    Request req;
    // Picked so that nothing stays in the pool: two numbers, and an index 5 that the two elements
    // of created_by don't reach.
    JsonExtractor root = req.object(
        {{"id", req.leaf()},
         {"number_of_episodes", req.leaf()},
         {"created_by", req.array({{5, req.leaf()}})}});
    for (unsigned cap : TREE_CAPACITIES) {
        mem::StaticMemoryPool<24> room;  // exactly the working copy of three names
        Extracted x = extractDocument(cap, SERIES, req, root, room);
        EXPECT_TRUE(x.ok) << x.message;
        EXPECT_EQ(x.results, (std::vector<std::string>{"1399", "73", "<undefined>"}));
        EXPECT_EQ(x.used, 0u);
    }
}

// With 8-byte pointers three names need 24 bytes, so a pool of 23 misses by a single byte. The
// refused copy must not leave anything taken either.
TEST(Extract, NoRoomForTheNamesIsOutOfMemory) {
    Request req;
    JsonExtractor root = req.object({{"id", req.leaf()}, {"name", req.leaf()}, {"status", req.leaf()}});
    mem::StaticMemoryPool<23> tooSmall;
    // Run at 4096 so that the message fits the buffer and can be compared in full; the second
    // pool, with no room at all, is checked by its code alone.
    Extracted x = extractDocument(4096, SERIES, req, root, tooSmall);
    EXPECT_FALSE(x.ok);
    EXPECT_EQ(x.lastError, json::JSON_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(x.message, "Out of memory");
    EXPECT_EQ(x.used, 0u);
    mem::DynamicMemoryPool none(0);
    EXPECT_EQ(extractDocument(25, SERIES, req, root, none).lastError, json::JSON_ERROR_OUT_OF_MEMORY);
}

// Any allocation refused, of a result or of a working copy, fails the
// extraction with "Out of memory"; so does every pool below the size needed.
TEST(Extract, PoolsTooSmallFailWithOutOfMemory) {
    for (unsigned cap : TREE_CAPACITIES) {
        Request req;
        JsonExtractor root = seriesRequest(req);
        mem::DynamicMemoryPool counting(4096);
        // A grant count this large refuses nothing, so this run just counts the allocations of a
        // successful extraction.
        support::FailingPool unlimited(counting, ~0ULL);
        ASSERT_TRUE(extractDocument(cap, SERIES, req, root, unlimited).ok);
        const unsigned long long calls = unlimited.allocCalls();
        EXPECT_GE(calls, 16u);  // twelve name scans and four strings at least
        // With grants = k the first k allocations succeed and the next one is refused. Running k
        // from 0 to calls - 1 thus lets each allocation of the successful run fail once.
        for (unsigned long long grants = 0; grants < calls; ++grants) {
            mem::DynamicMemoryPool inner(4096);
            support::FailingPool failing(inner, grants);
            Extracted x = extractDocument(cap, SERIES, req, root, failing);
            EXPECT_FALSE(x.ok) << "granting " << grants;
            EXPECT_EQ(x.lastError, json::JSON_ERROR_OUT_OF_MEMORY) << "granting " << grants;
            // Exactly one refusal means that the extraction stops at the first one and doesn't ask
            // the pool again on its way out.
            EXPECT_EQ(failing.refusedCalls(), 1u);
            EXPECT_TRUE(x.workFieldsClear);
        }
        mem::DynamicMemoryPool big(4096);
        // After success the working copies have been given back, so what is still in use is the
        // size of the results alone.
        const unsigned long long need = extractDocument(cap, SERIES, req, root, big).used;
        // The peak: the results, one working copy of the root's five names,
        // and the padding that aligns it.
        const unsigned long long peak = need + 5 * sizeof(const char*) + alignof(const char*) - 1;
        // Below this size not even the finished results fit, so each of these pools must fail,
        // whichever allocation happens to hit the limit.
        for (unsigned long long size = 0; size < need; ++size) {
            mem::DynamicMemoryPool pool(size);
            Extracted x = extractDocument(cap, SERIES, req, root, pool);
            EXPECT_FALSE(x.ok) << size;
            EXPECT_EQ(x.lastError, json::JSON_ERROR_OUT_OF_MEMORY) << size;
        }
        // With 8-byte pointers this is need + 40 + 7 bytes. The strings have odd lengths, so a
        // pointer array placed behind them may need up to 7 bytes of padding.
        mem::DynamicMemoryPool roomy(peak);
        Extracted x = extractDocument(cap, SERIES, req, root, roomy);
        EXPECT_TRUE(x.ok) << x.message;
        EXPECT_EQ(x.results, SERIES_RESULTS);
    }
}

// The per-episode use: extract from each element of an array in turn; each
// call leaves the reader on the next element, then on the array's end.
TEST(Extract, WalksTheElementsOfAnArray) {
    // The elements differ on purpose: members in another order, a season_number nested in "x" that
    // must not be taken, a missing pair of numbers, and an empty object. The field "t" after the
    // array shows where the reader ends up.
    const std::string text =
        "{\"episodes\":[{\"season_number\":1,\"episode_number\":5,\"name\":\"Pilot\",\"id\":7},"
        "{\"episode_number\":6,\"x\":{\"season_number\":9},\"season_number\":1,\"name\":\"" +
        LONG60 +
        "\"},"
        "{\"name\":\"Third\"},{}],\"t\":true}";
    for (unsigned cap : TREE_CAPACITIES) {
        withSource(cap, text, [&](lex::LexSource& source) {
            mem::StaticMemoryPool<256> pool;
            Request req;
            // One request serves all elements; it is reset in each round rather than rebuilt.
            JsonExtractor episode = req.object(
                {{"season_number", req.leaf()}, {"episode_number", req.leaf()}, {"name", req.leaf()}});
            json::JsonReader reader(source);
            ASSERT_TRUE(reader.skipToField("episodes", json::JSON_SCOPE_FOLLOWING));
            // Goes from the field past the opening bracket to the first element, which is where
            // extract() has to start.
            ASSERT_TRUE(reader.read() && reader.read());
            std::vector<std::vector<std::string>> seen;
            // The error tests come along with the bracket test because a reader that has failed
            // would not reach the end of the array.
            while (reader.nodeType != json::JSON_NODE_ERROR && reader.lastError == 0 &&
                   reader.nodeType != json::JSON_NODE_END_ARRAY) {
                // Freeing drops the strings of the previous element, so the 256 bytes have to hold
                // one episode at a time. This works because texts() copied them in the round
                // before.
                pool.freeAll();
                req.reset();
                ASSERT_TRUE(reader.extract(pool, episode)) << cap;
                seen.push_back(req.texts());
                // Four elements are expected; the bound ends the loop if extract() should stop
                // moving the reader forward.
                ASSERT_LT(seen.size(), 10u);
            }
            const std::vector<std::vector<std::string>> expected = {
                {"1", "5", "\"Pilot\""},
                {"1", "6", "\"" + LONG60 + "\""},
                {"<undefined>", "<undefined>", "\"Third\""},
                {"<undefined>", "<undefined>", "<undefined>"},
            };
            // The nested season_number 9 does not appear: the second element gives 1, from the
            // member behind it. The empty object yields three undefined results and still counts
            // as a success.
            EXPECT_EQ(seen, expected) << cap;
            // One read from the closing bracket must give the next field of the root, at depth 1,
            // which shows that the extractions left the nesting intact.
            ASSERT_TRUE(reader.read());
            EXPECT_EQ(reader.nodeType, json::JSON_NODE_FIELD);
            EXPECT_EQ(reader.objectDepth, 1u);
        });
    }
}

// A leaf at the top takes the value the reader stands on and leaves it on
// the node that follows, as parseSubtree does.
TEST(Extract, LeafAtTheTopMovesOnOneNode) {
    // The array mixes a number, a string longer than the small buffers, a container and another
    // number. Each call must consume precisely one of them, or the list of seen values would skip
    // or repeat an entry.
    for (unsigned cap : TREE_CAPACITIES) {
        withSource(cap, "[1,\"" + LONG60 + "\",[3],4]", [&](lex::LexSource& source) {
            mem::DynamicMemoryPool pool(256);
            Request req;
            JsonExtractor leaf = req.leaf();
            json::JsonReader reader(source);
            // The first read gives the opening bracket, the second the element 1, so the leaf
            // starts on a value inside the array.
            ASSERT_TRUE(reader.read() && reader.read());
            std::vector<std::string> seen;
            while (reader.nodeType != json::JSON_NODE_END_ARRAY) {
                req.reset();
                ASSERT_TRUE(reader.extract(pool, leaf));
                seen.push_back(req.texts()[0]);
                ASSERT_LT(seen.size(), 10u);
            }
            EXPECT_EQ(seen, (std::vector<std::string>{"1", "\"" + LONG60 + "\"", "[3]", "4"}));
        });
    }
    // The same leaf on a reader in its initial state takes the whole document. Comparing the first
    // 12 characters is enough to see that the root object and not some inner value was taken.
    Request req;
    JsonExtractor leaf = req.leaf();
    Extracted whole = extractDocument(25, SERIES, req, leaf);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.nodeType, json::JSON_NODE_END_DOCUMENT);
    EXPECT_EQ(whole.results[0].substr(0, 12), "{\"id\":1399,\"");
}

TEST(Extract, MalformedRequestsAreInvalidArguments) {
    {
        // Count 0 makes this a leaf, but it has nowhere to put its value. The fault shows once the
        // name "id" matches.
        JsonExtractor noResult{0, nullptr, nullptr, nullptr, nullptr, nullptr};
        const char* names[] = {"id"};
        JsonExtractor root{1, names, nullptr, nullptr, nullptr, &noResult};
        // Holds no results here; extractDocument() needs a Request to reset and to read from.
        Request req;
        Extracted x = extractDocument(4096, SERIES, req, root);
        EXPECT_FALSE(x.ok);
        EXPECT_EQ(x.lastError, json::JSON_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(x.message, "Invalid argument");
    }
    {
        // Names without children: refused once a name matches, and the rest
        // of the object is left behind; a record that never matches is
        // harmless.
        const char* names[] = {"name"};
        JsonExtractor noChildren{1, names, nullptr, nullptr, nullptr, nullptr};
        Request req;
        Extracted x = extractDocument(25, SERIES, req, noChildren);
        EXPECT_FALSE(x.ok);
        EXPECT_EQ(x.lastError, json::JSON_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(x.nodeType, json::JSON_NODE_END_OBJECT);
        const char* absent[] = {"nowhere"};
        JsonExtractor unmatched{1, absent, nullptr, nullptr, nullptr, nullptr};
        EXPECT_TRUE(extractDocument(25, SERIES, req, unmatched).ok);
    }
    {
        // The same fault in an index record. It is found at element 1, and unlike the object above
        // the array is passed over to its end.
        const unsigned long long indices[] = {1};
        JsonExtractor noChildren{1, nullptr, indices, nullptr, nullptr, nullptr};
        Request req;
        Extracted x = extractDocument(25, "[1,2,3] ", req, noChildren);
        EXPECT_FALSE(x.ok);
        EXPECT_EQ(x.lastError, json::JSON_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(x.nodeType, json::JSON_NODE_END_DOCUMENT);  // the array was passed over
    }
}

// A workFields left set by the caller is neither used nor given back to the
// pool: the extraction works on its own copy and leaves the field null.
TEST(Extract, IgnoresACallersWorkFields) {
    Request req;
    JsonExtractor root = seriesRequest(req);
    // As many entries as the root has names, but none of them occurs in the document. Had the
    // extraction searched with them, no path would have been filled.
    const char* stale[] = {"x", "x", "x", "x", "x"};
    root.workFields = stale;
    mem::DynamicMemoryPool pool(4096);
    Extracted x = extractDocument(25, SERIES, req, root, pool);
    EXPECT_TRUE(x.ok);
    EXPECT_EQ(x.results, SERIES_RESULTS);
    EXPECT_TRUE(x.workFieldsClear);
    // The caller's array must not be written to either, as would happen if it served as working
    // space.
    EXPECT_STREQ(stale[0], "x");

    // An equal request with a null field must use the same number of bytes. A difference would
    // mean that the stale pointer had changed what was taken from the pool or given back to it.
    Request plain;
    JsonExtractor fresh = seriesRequest(plain);
    mem::DynamicMemoryPool other(4096);
    EXPECT_EQ(extractDocument(25, SERIES, plain, fresh, other).used, x.used);
}

// An array step ends at its closing bracket, or at a brace where an element
// is due, whatever indices are pending.
TEST(Extract, ArrayStepAlwaysEnds) {
    // The lists hold duplicates and indices beyond the end, so entries are still pending when the
    // array closes; this must not keep the step waiting. The result and the code are separate
    // columns because an extraction can fail with code 0.
    struct {
        const char* text;
        std::vector<unsigned long long> indices;
        bool ok;
        unsigned code;
    } rows[] = {
        {"[1,2]", {0, 0, 0}, true, 0},
        {"[1,2]", {1000000}, true, 0},
        {"[[],[],[]]", {3, 3}, true, 0},
        {"[1}", {0, 0}, false, json::JSON_ERROR_UNEXPECTED_VALUE},
        {"[1}", {5}, false, json::JSON_ERROR_UNEXPECTED_VALUE},
        {"{\"a\":[1}}", {7}, false, json::JSON_ERROR_UNEXPECTED_VALUE},
        {"[1,2", {5}, false, 0},
        {"[1,", {5}, false, json::JSON_ERROR_UNTERMINATED_OBJECT_OR_ARRAY},
    };
    for (const auto& row : rows) {
        Request req;
        std::vector<std::pair<unsigned long long, JsonExtractor>> items;
        for (unsigned long long i : row.indices)
            items.push_back({i, req.leaf()});
        JsonExtractor arr = req.array(items);
        // A text that starts with a brace gets the array request wrapped under "a", which tests
        // the same step one level down. Copying arr is enough, as its indices and children stay in
        // req.
        JsonExtractor root = row.text[0] == '{' ? req.object({{"a", arr}}) : arr;
        for (unsigned cap : TREE_CAPACITIES) {
            Extracted x = extractDocument(cap, row.text, req, root);
            EXPECT_EQ(x.ok, row.ok) << row.text << " at " << cap;
            EXPECT_EQ(x.lastError, row.code) << row.text << " at " << cap << ": " << x.message;
        }
    }
}

TEST(Extract, NestingIsBounded) {
    // Wraps the inner text in n pairs of brackets: arrays(2, "7") is [[7]].
    auto arrays = [](size_t n, const std::string& inner = "") {
        return std::string(n, '[') + inner + std::string(n, ']');
    };
    std::string objects;
    for (int i = 0; i < 1000000; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(1000000, '}');

    // Requests that repeat themselves forever: only the bound stops them.
    const unsigned long long zero[] = {0};
    // The record is its own child, so it asks for element 0 of element 0 without end and needs no
    // storage per level.
    JsonExtractor cyclicArray{1, nullptr, zero, nullptr, nullptr, nullptr};
    cyclicArray.children = &cyclicArray;
    const char* a[] = {"a"};
    JsonExtractor cyclicObject{1, a, nullptr, nullptr, nullptr, nullptr};
    cyclicObject.children = &cyclicObject;
    Request req;
    JsonExtractor leaf = req.leaf();

    // At 64 MiB the pool is large enough that the depth bound and not a lack of memory has to stop
    // these runs.
    mem::DynamicMemoryPool big(64ULL << 20);
    struct {
        const char* what;
        const std::string* text;
        JsonExtractor* request;
    } deep[] = {
        {"a request as deep as an array", nullptr, &cyclicArray},
        {"a request as deep as an object", &objects, &cyclicObject},
        {"a leaf parsing a deep value", nullptr, &leaf}};
    // The text is filled in after the table, and the string has to live as long as the rows that
    // point to it.
    const std::string deepArrays = arrays(1000000);
    deep[0].text = &deepArrays;
    deep[2].text = &deepArrays;
    for (const auto& row : deep) {
        for (unsigned cap : {5u, 4096u}) {
            big.freeAll();
            Extracted x = extractDocument(cap, *row.text, req, *row.request, big);
            EXPECT_FALSE(x.ok) << row.what;
            EXPECT_EQ(x.lastError, json::JSON_ERROR_TOO_DEEP) << row.what << ": " << x.message;
            // Staying under 1 MiB shows that the extraction gave up near the bound and did not
            // first store a million levels.
            EXPECT_LT(x.used, 1ULL << 20) << row.what;
        }
    }

    // Request records and the value a leaf parses share one count: a chain of
    // n index records ends in a leaf at level n, whose value's containers
    // count on from there.
    auto chain = [](std::vector<JsonExtractor>& records, size_t n, json::JsonElement* result) {
        // All n + 1 records are created before any address is taken; adding them one by one could
        // move them and break the children pointers.
        records.assign(n + 1, JsonExtractor{1, nullptr, nullptr, nullptr, nullptr, nullptr});
        // Static because the records keep pointing to it after the lambda has returned.
        static const unsigned long long first[] = {0};
        for (size_t i = 0; i < n; ++i) {
            records[i].indices = first;
            records[i].children = &records[i + 1];
        }
        // The last record becomes the leaf. For n = 2 the chain is records[0], records[1], then
        // the leaf in records[2], reached through two arrays.
        records[n] = JsonExtractor{0, nullptr, nullptr, nullptr, result, nullptr};
    };
    const unsigned limit = json::JSON_MAX_DEPTH;
    // The two counts add up to the bound or to one more. A chain of limit - 2 records whose leaf
    // parses [[7]] comes to limit levels and passes; limit - 1 records with the same leaf value
    // come to limit + 1 and fail.
    struct {
        size_t records;
        std::string text;
        bool ok;
    } bounds[] = {
        {limit, arrays(limit, "7"), true},
        {limit + 1, arrays(limit + 1, "7"), false},
        {limit - 2, arrays(limit - 2, "[[7]]"), true},
        {limit - 1, arrays(limit - 1, "[[7]]"), false},
    };
    for (const auto& row : bounds) {
        std::vector<JsonExtractor> records;
        Request r;
        // The slot is added to r itself so that extractFrom() resets it and texts() reads it,
        // although the records are not built by r.
        chain(records, row.records, &r.results.emplace_back());
        big.freeAll();
        Extracted x = extractDocument(4096, row.text, r, records[0], big);
        EXPECT_EQ(x.ok, row.ok) << row.records;
        EXPECT_EQ(x.lastError, row.ok ? 0u : json::JSON_ERROR_TOO_DEEP) << row.records;
        if (row.ok) {
            // The leaf value is 7 in one passing row and [[7]] in the other, so the test looks for
            // the digit instead of comparing the whole text.
            EXPECT_NE(x.results[0].find('7'), std::string::npos);
        }
    }
}

}  // namespace
