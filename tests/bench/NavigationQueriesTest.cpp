// The navigation queries on small documents, over the in-memory source with
// the benchmark's capture capacity.
#include <gtest/gtest.h>

#include <string>

#include "BenchTestSupport.h"
#include "NavigationQueries.h"

namespace {

using benchtest::Kind;
using benchtest::runOn;

std::string count(const std::string& doc) {
    return runOn(Kind::Memory, doc, [](lex::LexSource& s) { countEpisodes(s); }).output;
}
std::string ids(const std::string& doc) {
    return runOn(Kind::Memory, doc, [](lex::LexSource& s) { readAllIds(s); }).output;
}
std::string status(const std::string& doc) {
    return runOn(Kind::Memory, doc, [](lex::LexSource& s) { readStatus(s); }).output;
}
std::string episodeName(const std::string& doc, int season, int episode) {
    return runOn(
               Kind::Memory,
               doc,
               [&](lex::LexSource& s) { skipToSeasonIndexAndEpisodeIndex(s, season, episode); })
        .output;
}

struct Case {
    const char* document;
    const char* printed;
};

TEST(CountEpisodes, SumsTheLengthsOfEveryEpisodesArray) {
    const Case cases[] = {
        {R"({"seasons":[{"episodes":[{"a":1},{"b":[1,{"c":2}]},{}]},)"
         R"({"episodes":[]},{"x":{"episodes":[{},{},{},{},{"episodes":"no"}]}}]})",
         "\tFound 8 episodes\r\n"},
        {R"({"episodes":[1,"two",null,[3],{"4":4}]})", "\tFound 5 episodes\r\n"},
        // A long string element arrives in parts; the search must not
        // resume inside it (its text holds a field that would be found).
        {R"({"episodes":["a string longer than one part, \"episodes\":[1,2,3]",7]})",
         "\tFound 2 episodes\r\n"},
        {R"({"a":1})", "\tFound 0 episodes\r\n"},
        {"", "\tFound 0 episodes\r\n"},
        // Not arrays: nothing of theirs is counted.
        {R"({"episodes":{"a":1,"b":2},"c":3})", "\tFound 0 episodes\r\n"},
        {R"({"x":{"episodes":5,"b":2,"c":3}})", "\tFound 0 episodes\r\n"},
        // An array closed by "}" ends its loop.
        {R"({"episodes":[{},{}}, "z":1})", "\tFound 2 episodes\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count(c.document), c.printed) << c.document;
}

TEST(CountEpisodes, ReportsAnErrorThatStopsTheReader) {
    // A string inside the skipped element never ends: the error node.
    EXPECT_EQ(count(R"({"episodes":[{},{"a":"bc)"), "\tError (3): Unterminated string");
    // An error that leaves the reader going is cleared by the next search.
    EXPECT_EQ(count(R"({"episodes":[{} x],"episodes":[1]})"), "\tFound 1 episodes\r\n");
}

TEST(ReadAllIds, CountsEveryIdFieldAtAnyDepth) {
    const Case cases[] = {
        {R"({"id":1,"a":[{"id":2},{"b":{"id":"x"}}]})", "\tRead 3 id fields\r\n"},
        // An id inside the value of another id counts too; a string "id" in
        // value position does not; nor do names that only start alike.
        {R"({"id":{"id":{"id":1}},"x":"id","idx":1,"i":2})", "\tRead 3 id fields\r\n"},
        // A long value is read to its end before the search goes on.
        {R"({"id":"a long value that holds \"id\":1 in its text","id":2})", "\tRead 2 id fields\r\n"},
        {"", "\tRead 0 id fields\r\n"},
        // No error line: the count reached is printed.
        {R"({"id":1,"id":2,"z":"abc)", "\tRead 2 id fields\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(c.document), c.printed) << c.document;
}

TEST(ReadStatus, PrintsTheRootStatusWhole) {
    const Case cases[] = {
        {R"({"id":1,"status":"Ended","x":{"status":"no"}})", "\tstatus: Ended\r\n"},
        {R"({"x":{"status":"nested"},"status":"root"})", "\tstatus: root\r\n"},
        {R"({"status":"This status is much longer than one part"})",
         "\tstatus: This status is much longer than one part\r\n"},
        // A number longer than the buffer: its last part comes with the end node.
        {R"({"status":123456789012345678901234567890})", "\tstatus: 123456789012345678901234567890\r\n"},
        {R"({"status":true})", "\tstatus: true\r\n"},
        {R"({"status":{"a":1}})", "\tstatus: <object>\r\n"},
        {R"({"status":[1]})", "\tstatus: <array>\r\n"},
        {R"({"name":"x"})", "\tError (6): Unexpected value"},
        {R"({"x":{"status":"nested"}})", "\tError (6): Unexpected value"},
        {"", ""},
        {"[1,2]", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status(c.document), c.printed) << c.document;
}

TEST(SkipToSeasonAndEpisode, PrintsTheNameOfThatEpisode) {
    const std::string doc = benchtest::tvSeries(9, 2);
    EXPECT_EQ(episodeName(doc, 7, 0), "\tFound \"A Name Of Exactly Thirty Chars\"\r\n");
    EXPECT_EQ(episodeName(doc, 0, 1), "\tFound \"Episode 2\"\r\n");
    EXPECT_EQ(episodeName(doc, 8, 1), "\tFound \"Episode 2\"\r\n");
}

TEST(SkipToSeasonAndEpisode, PrintsNothingForAnIndexBeyondItsArray) {
    const std::string doc = benchtest::tvSeries(9, 2);
    EXPECT_EQ(episodeName(doc, 9, 0), "");
    EXPECT_EQ(episodeName(doc, 7, 2), "");
    EXPECT_EQ(episodeName(doc, -1, 0), "");
    EXPECT_EQ(episodeName(doc, 0, -1), "");
    EXPECT_EQ(episodeName("", 7, 0), "");
}

TEST(SkipToSeasonAndEpisode, ShowsKindsAndErrors) {
    const Case cases[] = {
        {R"({"seasons":[{"episodes":[{"name":{"a":1}}]}]})", "\tFound <object>\r\n"},
        {R"({"seasons":[{"episodes":[{"name":["a"]}]}]})", "\tFound <array>\r\n"},
        {R"({"seasons":[{"episodes":[{"name":42}]}]})", "\tFound \"42\"\r\n"},
        {R"({"seasons":[{"episodes":[{"id":1}]}]})", "\tError (6): Unexpected value"},
        {R"({"seasons":[{"x":[{"name":"a"}]}]})", "\tError (6): Unexpected value"},
        {R"({"x":{"seasons":[]}})", "\tError (6): Unexpected value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(episodeName(c.document, 0, 0), c.printed) << c.document;
}

TEST(NavigationQueries, AnswerTheSeriesDocument) {
    const std::string doc = benchtest::tvSeries(9, 3);
    EXPECT_EQ(count(doc), "\tFound 27 episodes\r\n");
    // root, two creators, nine seasons, 27 episodes with a crew member
    // each, the last episode and one genre.
    EXPECT_EQ(ids(doc), "\tRead " + std::to_string(1 + 2 + 9 + 27 * 2 + 1 + 1) + " id fields\r\n");
    EXPECT_EQ(status(doc), "\tstatus: Returning Series\r\n");
}

}  // namespace
