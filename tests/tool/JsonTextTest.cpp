// The tool's JSON string output: escaping and the repair of ill-formed UTF-8.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "JsonText.h"

namespace {

// Runs a table of byte strings through the tool's JSON string output and compares the text with a
// literal written out by hand. Each row is used twice, once in a single appendJsonString call and
// once fed to JsonStringPieces in cuts, so the one-call writer and the incremental one are held to
// the same result. Two plain tests at the end cover a length that stops inside a character and the
// text of real numbers. Rows carry their size in a std::string, while the expected literal is
// compared up to its terminating NUL.
struct StringCase {
    const char* what;
    std::string input;
    const char* expected;  // the literal, quotes included
};

// U+FFFD as UTF-8.
#define FFFD "\xEF\xBF\xBD"

class JsonStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonStringTest, WritesTheExpectedLiteral) {
    const StringCase& c = GetParam();
    std::string out;
    tool::appendJsonString(out, c.input.data(), c.input.size());
    EXPECT_EQ(out, c.expected) << c.what;
}

// The same text from the string in three pieces, cut at every two places,
// and byte by byte: a sequence cut between pieces is judged whole.
TEST_P(JsonStringTest, WritesTheSameLiteralFromPieces) {
    const StringCase& c = GetParam();
    const std::string& in = c.input;
    // Both bounds are inclusive and second starts at first, so empty pieces occur at the front, in
    // the middle and at the end. Four bytes give 15 ways to cut; the empty string gives one, with
    // three empty pieces.
    for (std::size_t first = 0; first <= in.size(); ++first) {
        for (std::size_t second = first; second <= in.size(); ++second) {
            std::string out;
            tool::JsonStringPieces pieces;
            pieces.begin(out);
            pieces.append(out, in.data(), first);
            pieces.append(out, in.data() + first, second - first);
            pieces.append(out, in.data() + second, in.size() - second);
            // Only end() tells the writer that nothing follows. For "a\xC3" the lead byte could
            // still be completed after the last append, so its U+FFFD cannot be decided earlier.
            pieces.end(out);
            EXPECT_EQ(out, c.expected) << c.what << ", cut at " << first << " and " << second;
        }
    }
    // Two cuts never split a four-byte character into all its bytes; this run does, so the state
    // carried between calls passes through each length of unfinished sequence.
    std::string out;
    tool::JsonStringPieces pieces;
    pieces.begin(out);
    for (char byte : in)
        pieces.append(out, &byte, 1);
    pieces.end(out);
    EXPECT_EQ(out, c.expected) << c.what << ", byte by byte";
}

// Each ill-formed subpart becomes one U+FFFD, as Unicode recommends: a lead
// byte with the continuations that could still belong to it counts once;
// a byte that can start nothing counts alone.
INSTANTIATE_TEST_SUITE_P(
    Escapes,
    JsonStringTest,
    ::testing::Values(
        StringCase{"plain", "abc", "\"abc\""},
        StringCase{"empty", "", "\"\""},
        StringCase{"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        StringCase{"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        StringCase{"other controls", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        StringCase{"slash stays", "a/b", "\"a/b\""}));

// Most rows sit on the edge of a permitted range, such as U+0800, U+D7FF, U+E000 and U+10000, and
// must come out unchanged between the quotes. A range check that is off by one shows up here as a
// replacement character.
INSTANTIATE_TEST_SUITE_P(
    WellFormed,
    JsonStringTest,
    ::testing::Values(
        StringCase{"two bytes, lowest", "\xC2\x80", "\"\xC2\x80\""},
        StringCase{"three bytes after overlong range", "\xE0\xA0\x80", "\"\xE0\xA0\x80\""},
        StringCase{"last before surrogates", "\xED\x9F\xBF", "\"\xED\x9F\xBF\""},
        StringCase{"first after surrogates", "\xEE\x80\x80", "\"\xEE\x80\x80\""},
        StringCase{"four bytes, lowest", "\xF0\x90\x80\x80", "\"\xF0\x90\x80\x80\""},
        StringCase{"U+10FFFF", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        StringCase{
            "mixed",
            "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
            "\"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\""}));

// The number of replacements follows from where a sequence stops being possible. E0 needs A0 to BF
// next, so in E0 9F BF the lead counts alone and each stray continuation counts too, three in all.
// F0 9F 98 is a proper beginning that merely ends early, so it gives one.
INSTANTIATE_TEST_SUITE_P(
    IllFormed,
    JsonStringTest,
    ::testing::Values(
        StringCase{"stray continuation", "a\x80z", "\"a" FFFD "z\""},
        StringCase{"overlong two bytes C0", "\xC0\x80", "\"" FFFD FFFD "\""},
        StringCase{"overlong two bytes C1", "\xC1\xBF", "\"" FFFD FFFD "\""},
        StringCase{"overlong three bytes", "\xE0\x9F\xBF", "\"" FFFD FFFD FFFD "\""},
        StringCase{"overlong four bytes", "\xF0\x8F\xBF\xBF", "\"" FFFD FFFD FFFD FFFD "\""},
        StringCase{"high surrogate", "\xED\xA0\x80", "\"" FFFD FFFD FFFD "\""},
        StringCase{"low surrogate", "\xED\xBF\xBF", "\"" FFFD FFFD FFFD "\""},
        StringCase{"above U+10FFFF", "\xF4\x90\x80\x80", "\"" FFFD FFFD FFFD FFFD "\""},
        StringCase{"F5 lead", "\xF5\x80\x80\x80", "\"" FFFD FFFD FFFD FFFD "\""},
        StringCase{"FF byte", "\xFFz", "\"" FFFD "z\""},
        StringCase{"two-byte cut by the end", "a\xC3", "\"a" FFFD "\""},
        StringCase{"three-byte cut by the end", "\xE2\x82", "\"" FFFD "\""},
        StringCase{"four-byte cut by the end", "\xF0\x9F\x98", "\"" FFFD "\""},
        StringCase{"three-byte cut by ASCII", "\xE2\x82z", "\"" FFFD "z\""},
        StringCase{"four-byte cut by a new lead", "\xF0\x9F\xC3\xA9", "\"" FFFD "\xC3\xA9\""},
        StringCase{"escape after a cut sequence", "\xE2\"", "\"" FFFD "\\\"\""}));

TEST(JsonStringTest, StopsAtTheGivenLength) {
    std::string out;
    tool::appendJsonString(out, "abc\xE2\x82\xAC", 4);  // cuts the euro sign after its lead
    EXPECT_EQ(out, "\"abc" FFFD "\"");
}

TEST(JsonRealTest, ShortestRoundTripRealsAndNoNonFiniteNumbers) {
    struct Row {
        double value;
        const char* expected;
    };
    // The expected texts keep a real recognizable as one: 100.0 does not shrink to 100, and
    // negative zero keeps its sign. JSON has no number for infinity or NaN, hence null. The
    // longest row takes 24 characters: sign, 17 digits, point and a five-character exponent.
    const Row rows[] = {
        {0.1, "0.1"},
        {-1.5, "-1.5"},
        {100.0, "100.0"},
        {-0.0, "-0.0"},
        {1e-7, "1e-07"},
        {1e300 * 10, "1e+301"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308"},  // the longest text
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const Row& row : rows) {
        std::string out;
        tool::appendJsonReal(out, row.value);
        // Comparing text rather than values matters here, since -0.0 equals 0.0 as a double and
        // NaN equals nothing, not even itself.
        EXPECT_EQ(out, row.expected) << row.value;
    }
}

}  // namespace
