// The three sources give the same answers on well-formed documents, with or
// without a line end after the root.
#include <gtest/gtest.h>

#include <string>

#include "AllQueries.h"
#include "BenchTestSupport.h"

namespace {

using benchtest::Kind;

// Runs each query on the in-memory source first and takes that output as the reference for the
// mapped and file sources. The checks are EXPECTs, so one mismatch does not hide those of later
// queries or sources.
void expectAgreement(const std::string& doc, const std::string& what) {
    for (const benchtest::Query& q : benchtest::allQueries()) {
        const benchtest::Run memory = benchtest::runOn(Kind::Memory, doc, q.run);
        for (Kind k : {Kind::Mapped, Kind::File}) {
            const benchtest::Run other = benchtest::runOn(k, doc, q.run);
            EXPECT_EQ(other.output, memory.output)
                << q.name << " on " << what << " from the " << benchtest::kindName(k) << " source";
        }
    }
}

TEST(SourcesAgree, OnTheSeriesDocument) {
    std::string doc = benchtest::tvSeries(10, 3);
    // The second pass relies on this: without a final newline, pop_back would remove part of the
    // JSON itself.
    ASSERT_EQ(doc.back(), '\n');
    expectAgreement(doc, "the series");
    doc.pop_back();
    expectAgreement(doc, "the series without its line end");
}

TEST(SourcesAgree, OnSmallDocuments) {
    // Besides objects with the fields the queries look for, the roots include arrays, an empty
    // object and bare scalars, so agreement is also required where a query finds nothing.
    const char* docs[] = {
        R"({"a":[1,2]})",
        R"({"id":1,"a":[{"id":2},{"b":{"id":"x"}}]})",
        R"({"episodes":[{"season_number":1,"episode_number":5,"name":"Pilot"}],"status":"s"})",
        R"([{"episodes":[]},{"episodes":[{}]}])",
        "[1,2]",
        "{}",
        "\"a string longer than a single part\"",
        "12345",
        "true",
    };
    for (const char* doc : docs) {
        for (const char* end : {"", "\n", " \r\n\t "}) {
            // The label gives the number of whitespace characters (0, 1 or 5) because the
            // characters themselves would be unreadable in a failure message.
            expectAgreement(
                std::string(doc) + end,
                std::string(doc) + " + " + std::to_string(std::string(end).size()) + " whitespace");
        }
    }
}

// Agreement alone would also hold if all sources were wrong in the same way, so this test pins
// some answers to fixed values, such as 10 seasons of 3 episodes giving 30.
TEST(SourcesAgree, TheSeriesAnswersAreTheExpectedOnes) {
    const std::string doc = benchtest::tvSeries(10, 3);
    for (Kind k : benchtest::allKinds()) {
        auto run = [&](const char* name) { return benchtest::runOn(k, doc, benchtest::queryNamed(name)); };
        const char* kind = benchtest::kindName(k);
        EXPECT_EQ(run("countEpisodes").output, "\tFound 30 episodes\r\n") << kind;
        EXPECT_EQ(
            run("skipToSeasonIndexAndEpisodeIndex").output, "\tFound \"A Name Of Exactly Thirty Chars\"\r\n")
            << kind;
        EXPECT_EQ(run("skipSubtree").output, "true -2") << kind;
        // The whole document consumed.
        EXPECT_EQ(run("readAll").position, doc.size()) << kind;
    }
}

}  // namespace
