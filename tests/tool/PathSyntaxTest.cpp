// The paths of `pulljson get`: their syntax, and how several of them merge
// into one extraction request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PathRequest.h"
#include "PathSyntax.h"

namespace {

using tool::PathStep;

// Checks the path parser first and the request built from its output second. Hand-made steps are
// compared with those of tool::parsePath, and broken paths must yield the right byte offset and
// reason. The later tests parse their paths with the same function, hand them to tool::PathRequest
// and inspect the tree of JsonExtractor records it exposes. No document is read: one test puts
// hand-built elements into a record's result, as an extraction would, and then asks for the
// answers by path number.
PathStep name(const std::string& text) {
    PathStep step;
    step.name = text;
    return step;
}

PathStep index(unsigned long long i) {
    PathStep step;
    step.isIndex = true;
    step.index = i;
    return step;
}

// Turns steps into text so that lists compare with one EXPECT_EQ and print readably on failure.
// The brackets keep the kinds apart: index(0) gives [0], while a field named "[0]" gives <[0]>. An
// empty name shows as <>, and the path "$" as an empty string.
std::string describe(const std::vector<PathStep>& steps) {
    std::string out;
    for (const PathStep& s : steps)
        out += s.isIndex ? "[" + std::to_string(s.index) + "]" : "<" + s.name + ">";
    return out;
}

struct ValidCase {
    const char* path;
    std::vector<PathStep> steps;
};

class ValidPathTest : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidPathTest, ParsesIntoSteps) {
    const ValidCase& c = GetParam();
    std::vector<PathStep> steps;
    tool::PathSyntaxError error;
    // A failed parse ends the test here, so the steps are compared only after success, and the
    // error is printed only when there is one.
    ASSERT_TRUE(tool::parsePath(c.path, steps, error))
        << c.path << ": " << error.message << " at " << error.offset;
    EXPECT_EQ(describe(steps), describe(c.steps)) << c.path;
}

// The largest index taken here, 9999999999999999999, exceeds the signed 64-bit range, hence the
// ULL suffix. The next integer is refused in the table of invalid paths although it would still
// fit in an unsigned 64-bit number.
INSTANTIATE_TEST_SUITE_P(
    Paths,
    ValidPathTest,
    ::testing::Values(
        ValidCase{"$", {}},
        ValidCase{".id", {name("id")}},
        ValidCase{"$.id", {name("id")}},
        ValidCase{
            ".seasons[7].episodes[0].name",
            {name("seasons"), index(7), name("episodes"), index(0), name("name")}},
        ValidCase{"[0][12]", {index(0), index(12)}},
        ValidCase{"[9999999999999999999]", {index(9999999999999999999ULL)}},
        ValidCase{"[\"a.b\"]", {name("a.b")}},
        ValidCase{"[\"\"]", {name("")}},
        ValidCase{"$[\"say \\\"hi\\\"\"].x", {name("say \"hi\""), name("x")}},
        ValidCase{"[\"\\\\ \\/ \\b\\f\\n\\r\\t\"]", {name("\\ / \b\f\n\r\t")}},
        // \u escapes become UTF-8, a surrogate pair one four-byte character.
        ValidCase{"[\"\\u00e9\\u20AC\\ud83d\\ude00\"]", {name("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")}},
        ValidCase{"[\"[0]\"]", {name("[0]")}},
        // Bare names take any other bytes, UTF-8 and $ included.
        ValidCase{".caf\xC3\xA9.$ref.a-b c", {name("caf\xC3\xA9"), name("$ref"), name("a-b c")}}));

// The offset counts bytes from 0 and may equal the path's length when something is missing at the
// end, as in ".a[1", where ']' is expected at 4.
struct InvalidCase {
    const char* path;
    std::size_t offset;
    const char* message;  // start of the message
};

class InvalidPathTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidPathTest, NamesOffsetAndReason) {
    const InvalidCase& c = GetParam();
    std::vector<PathStep> steps;
    tool::PathSyntaxError error;
    ASSERT_FALSE(tool::parsePath(c.path, steps, error)) << c.path;
    EXPECT_EQ(error.offset, c.offset) << c.path;
    // Only as many characters as the row holds are compared, so a row may leave out the tail of a
    // message. A message shorter than the row still fails, because its terminating NUL differs.
    EXPECT_EQ(std::strncmp(error.message, c.message, std::strlen(c.message)), 0)
        << c.path << ": " << error.message;
}

// A fault of a whole token is reported at its start: the too-large index at its first digit, the
// unterminated "ab" at its opening quote, a bad surrogate pair at the first backslash. A wrong or
// missing character is reported at its own place, so ".a..b" gives 3, the second of the adjacent
// dots.
INSTANTIATE_TEST_SUITE_P(
    Paths,
    InvalidPathTest,
    ::testing::Values(
        InvalidCase{"", 0, "expected '$', '.' or '['"},
        InvalidCase{"id", 0, "expected '$', '.' or '['"},
        InvalidCase{"$$", 1, "expected '.' or '['"},
        InvalidCase{".", 1, "expected a field name"},
        InvalidCase{".a..b", 3, "expected a field name"},
        InvalidCase{".\"a\"", 1, "expected a field name (write names"},
        InvalidCase{".a\"b", 2, "expected '.' or '[' (write names"},
        InvalidCase{".a]", 2, "expected '.' or '[' (write names"},
        InvalidCase{".a[x]", 3, "expected an index"},
        InvalidCase{".a[-1]", 3, "expected an index"},
        InvalidCase{".a[]", 3, "expected an index"},
        InvalidCase{".a[1", 4, "expected ']'"},
        InvalidCase{".a[1x]", 4, "expected ']'"},
        InvalidCase{"[\"a\"", 4, "expected ']'"},
        InvalidCase{"[10000000000000000000]", 1, "index too large"},
        InvalidCase{"[\"ab", 1, "unterminated string"},
        InvalidCase{"[\"a\\", 3, "unterminated string"},
        InvalidCase{"[\"a\\q\"]", 3, "unknown escape"},
        InvalidCase{"[\"\\u12G4\"]", 2, "expected four hex digits"},
        InvalidCase{"[\"\\ude00\"]", 2, "unpaired surrogate"},
        InvalidCase{"[\"\\ud83dx\"]", 2, "unpaired surrogate"},
        InvalidCase{"[\"\\ud83d\\u0041\"]", 2, "unpaired surrogate"},
        InvalidCase{"[\"\\u0000\"]", 2, "a field name cannot hold U+0000"},
        InvalidCase{"[\"a\tb\"]", 3, "control character"},
        InvalidCase{".a\xC3", 2, "ill-formed UTF-8"},
        InvalidCase{"[\"\xED\xA0\x80\"]", 2, "ill-formed UTF-8"}));

// EXPECT_TRUE is used because the ASSERT macros return without a value and cannot stand in a
// function that returns one. After a failure the caller goes on with whatever steps were stored.
std::vector<PathStep> parsed(const char* path) {
    std::vector<PathStep> steps;
    tool::PathSyntaxError error;
    EXPECT_TRUE(tool::parsePath(path, steps, error)) << path;
    return steps;
}

std::vector<std::string> fieldNames(const json::JsonExtractor& x) {
    std::vector<std::string> names;
    // A null name is legal in a record, for an entry that matches by index, but a std::string
    // cannot be built from a null pointer, so it is shown as "(null)".
    for (unsigned long long k = 0; k < x.count; ++k)
        names.push_back(x.fields[k] != nullptr ? x.fields[k] : "(null)");
    return names;
}

std::vector<unsigned long long> indexList(const json::JsonExtractor& x) {
    return std::vector<unsigned long long>(x.indices, x.indices + x.count);
}

// The whole-value requests under `x`, each with a result to fill.
std::size_t leafCount(const json::JsonExtractor& x) {
    // A record without entries is a leaf. One that lacks a result adds 0, so the total falls short
    // of the expected number instead of hiding the gap.
    if (x.count == 0) return x.result != nullptr ? 1 : 0;
    std::size_t n = 0;
    for (unsigned long long k = 0; k < x.count; ++k)
        n += leafCount(x.children[k]);
    return n;
}

// Shared prefixes share records; a record with names and indices gives every
// entry both lists, with a never-matching null name or index where it has none.
TEST(PathRequestTest, MergesSharedPrefixesIntoOneTree) {
    // Entries appear in the order in which the paths first need them, so id comes before
    // created_by. The repeated .id adds nothing, which is why five paths end in four leaves.
    tool::PathRequest request(
        {parsed(".id"),
         parsed(".created_by[0].name"),
         parsed(".created_by[0].profile_path"),
         parsed(".created_by.total"),
         parsed(".id")});
    json::JsonExtractor& root = request.extractor();
    ASSERT_EQ(root.count, 2u);
    EXPECT_EQ(fieldNames(root), (std::vector<std::string>{"id", "created_by"}));
    EXPECT_EQ(indexList(root), (std::vector<unsigned long long>{tool::NO_INDEX, tool::NO_INDEX}));
    EXPECT_EQ(root.result, nullptr);
    EXPECT_EQ(root.workFields, nullptr);

    const json::JsonExtractor& id = root.children[0];
    EXPECT_EQ(id.count, 0u);
    EXPECT_NE(id.result, nullptr);
    EXPECT_EQ(id.result->type, json::JSON_TYPE_UNDEFINED);

    const json::JsonExtractor& createdBy = root.children[1];
    // The count is asserted before the entries are used, since a shorter list would make the
    // accesses below run past its end.
    ASSERT_EQ(createdBy.count, 2u);
    EXPECT_EQ(fieldNames(createdBy), (std::vector<std::string>{"(null)", "total"}));
    EXPECT_EQ(indexList(createdBy), (std::vector<unsigned long long>{0, tool::NO_INDEX}));
    const json::JsonExtractor& first = createdBy.children[0];
    EXPECT_EQ(fieldNames(first), (std::vector<std::string>{"name", "profile_path"}));
    EXPECT_EQ(first.children[0].count, 0u);
    EXPECT_EQ(first.children[1].count, 0u);
    EXPECT_EQ(leafCount(root), 4u);
}

// A path that ends where another goes on makes that record a leaf: the
// deeper path is answered from the parsed value.
TEST(PathRequestTest, PrefixTakesTheWholeValueAndDeeperPathsWalkIt) {
    // The deeper .a.b[1] is given before .a on purpose: the merge must turn .a into a leaf even
    // when a branch below it was asked for earlier. Four paths then leave two leaves, .a and .z.
    tool::PathRequest request({parsed(".a.b[1]"), parsed(".a"), parsed(".a.c"), parsed(".z")});
    json::JsonExtractor& root = request.extractor();
    ASSERT_EQ(root.count, 2u);
    EXPECT_EQ(root.children[0].count, 0u);  // .a, taken whole
    EXPECT_EQ(leafCount(root), 2u);

    // {"b": [10, 20]} as extraction would leave it in .a's result.
    json::JsonElement ten{}, twenty{}, array{};
    // The elements live on the test's stack and are linked by pointers, so each is declared before
    // the one that points to it, and all outlive the calls to answer() below.
    ten.type = twenty.type = json::JSON_TYPE_INTEGER;
    ten.value.integer = 10;
    twenty.value.integer = 20;
    json::JsonArrayItem second{&twenty, nullptr};
    json::JsonArrayItem firstItem{&ten, &second};
    array.type = json::JSON_TYPE_ARRAY;
    array.value.firstItem = &firstItem;
    char b[] = "b";
    json::JsonObjectField field{b, &array, nullptr};
    json::JsonElement* a = root.children[0].result;
    a->type = json::JSON_TYPE_OBJECT;
    a->value.firstField = &field;

    ASSERT_NE(request.answer(0), nullptr);
    // Answers are numbered by the order of the paths given to the constructor. Path 0 is .a.b[1]:
    // from the object in .a's result to field b, then to the second item, 20.
    EXPECT_EQ(request.answer(0)->value.integer, 20);
    // The same pointer is expected, not an equal element: the path that ends at the leaf is
    // answered by the leaf's own result.
    EXPECT_EQ(request.answer(1), a);
    EXPECT_EQ(request.answer(2), nullptr);  // .a.c: not in the value
    EXPECT_EQ(request.answer(3), nullptr);  // .z: not found at all

    // The hand-built elements still exist at this point, so a null answer shows that the result
    // itself was reset.
    request.clearResults();
    EXPECT_EQ(request.answer(1), nullptr);
}

TEST(PathRequestTest, RootPathIsOneLeaf) {
    tool::PathRequest request({parsed("$"), parsed(".a")});
    // "$" is a prefix of all other paths, so the root itself becomes the leaf and .a gets no entry
    // of its own.
    EXPECT_EQ(request.extractor().count, 0u);
    EXPECT_NE(request.extractor().result, nullptr);
}

}  // namespace
