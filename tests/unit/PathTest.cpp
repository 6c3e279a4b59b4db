// Path strings: the steps they parse into, and the offset and reason of
// every malformed form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "json/JsonPath.h"
#include "mem/DynamicMemoryPool.h"

namespace {

// One step in owned form, used both for the expected lists in the tables and for copies of what
// the parser produced. `index` matters only for JSON_STEP_INDEX and `name` only for
// JSON_STEP_NAME; the helpers below fill the other one with 0 or "".
struct Step {
    signed char kind;
    unsigned long long index;
    std::string name;
};

Step name(const std::string& text) { return Step{json::JSON_STEP_NAME, 0, text}; }
Step index(unsigned long long i) { return Step{json::JSON_STEP_INDEX, i, ""}; }
Step anyMember() { return Step{json::JSON_STEP_ANY_MEMBER, 0, ""}; }
Step anyElement() { return Step{json::JSON_STEP_ANY_ELEMENT, 0, ""}; }

// Turns steps into one string, so a single EXPECT_EQ checks kind, order and content and a mismatch
// prints readably. Names go in angle brackets to keep them apart from the other kinds: a member
// named [0] gives <[0]> while index 0 gives [0], and .a.*[*].b gives <a>.*[*]<b>.
std::string describe(const std::vector<Step>& steps) {
    std::string out;
    for (const Step& s : steps) {
        switch (s.kind) {
            case json::JSON_STEP_INDEX: out += "[" + std::to_string(s.index) + "]"; break;
            case json::JSON_STEP_ANY_MEMBER: out += ".*"; break;
            case json::JSON_STEP_ANY_ELEMENT: out += "[*]"; break;
            default: out += "<" + s.name + ">"; break;
        }
    }
    return out;
}

std::vector<Step> stepsOf(const json::JsonPath& path) {
    std::vector<Step> steps;
    for (unsigned long long i = 0; i < path.stepCount; ++i) {
        const json::JsonPathStep& s = path.steps[i];
        // `s.name` is read only on name steps. The index is copied whatever the kind, but
        // describe() prints it for index steps alone, so its value on other steps cannot fail a
        // comparison.
        steps.push_back(Step{s.kind, s.index, s.kind == json::JSON_STEP_NAME ? s.name : ""});
    }
    return steps;
}

struct ValidCase {
    const char* path;
    std::vector<Step> steps;
};

class ValidPathTest : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidPathTest, ParsesIntoSteps) {
    const ValidCase& c = GetParam();
    mem::DynamicMemoryPool pool(4096);
    json::JsonPath path{0, nullptr};
    json::JsonPathError error{0, ""};
    // Must be an ASSERT: the steps are worth reading only after a successful parse, and the
    // parser's own reason and offset explain a failure.
    ASSERT_TRUE(json::parsePath(c.path, pool, path, error))
        << c.path << ": " << error.reason << " at " << error.offset;
    EXPECT_EQ(describe(stepsOf(path)), describe(c.steps)) << c.path;
}

// The leading $ is optional, and alone it gives no steps. 9999999999999999999 is the largest index
// accepted here; the next number is refused in the invalid table, although 64 unsigned bits would
// hold it. The surrogate pair works out as 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, hence F0 9F
// 98 80.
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
        ValidCase{".caf\xC3\xA9.$ref.a-b c", {name("caf\xC3\xA9"), name("$ref"), name("a-b c")}},
        // Wildcards; a longer name that starts with * stays a name.
        ValidCase{".a.*[*].b", {name("a"), anyMember(), anyElement(), name("b")}},
        ValidCase{".*x[\"*\"]", {name("*x"), name("*")}}));

// `offset` counts bytes from 0 at the start of `path`, before any escape is decoded.
struct InvalidCase {
    const char* path;
    unsigned long long offset;
    const char* message;  // start of the reason
};

class InvalidPathTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidPathTest, NamesOffsetAndReason) {
    const InvalidCase& c = GetParam();
    mem::DynamicMemoryPool pool(4096);
    json::JsonPath path{0, nullptr};
    json::JsonPathError error{0, ""};
    ASSERT_FALSE(json::parsePath(c.path, pool, path, error)) << c.path;
    EXPECT_EQ(error.offset, c.offset) << c.path;
    // Compares only as many characters as the row gives, so a row may stop early; rows that expect
    // the "(write names" hint have to spell it out that far.
    EXPECT_EQ(std::strncmp(error.reason, c.message, std::strlen(c.message)), 0)
        << c.path << ": " << error.reason;
    // A refused path must leave nothing taken from the pool, even when earlier steps were well
    // formed, as in .a..b.
    EXPECT_EQ(pool.used(), 0u) << c.path;
}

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
        InvalidCase{"[\"\xED\xA0\x80\"]", 2, "ill-formed UTF-8"},
        InvalidCase{".a[*", 4, "expected ']'"},
        InvalidCase{".a[**]", 4, "expected ']'"}));

}  // namespace
