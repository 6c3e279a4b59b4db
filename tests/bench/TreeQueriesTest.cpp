// The tree and extraction queries with quiet false, line by line.
#include <gtest/gtest.h>

#include <string>

#include "BenchTestSupport.h"
#include "TreeQueries.h"
#include "json/JsonReader.h"
#include "mem/DynamicMemoryPool.h"
#include "mem/StaticMemoryPool.h"

namespace {

using benchtest::Kind;
using benchtest::runOn;

// Returns what extractEpisodes prints for the document, read from memory. Tests leave quiet false
// to see the line for each episode.
std::string extracted(const std::string& doc, bool quiet = false) {
    return runOn(Kind::Memory, doc, [&](lex::LexSource& s) { extractEpisodes(s, quiet); }).output;
}
std::string parsed(const std::string& doc, bool quiet = false) {
    return runOn(Kind::Memory, doc, [&](lex::LexSource& s) { parseEpisodes(s, quiet); }).output;
}
std::string shown(const std::string& doc, bool quiet = false) {
    return runOn(Kind::Memory, doc, [&](lex::LexSource& s) { showExtraction(s, quiet); }).output;
}

TEST(ExtractEpisodes, PrintsEachEpisodeThenTheSummary) {
    // The episodes cover fields out of order, missing or null, and numbers that do not fit an int.
    // In the expected text 1.9 is cut to 1, 1e999 gives 0 and -99999999999 is clamped to
    // -2147483648. Two digits are a minimum width, so 123456 is printed whole.
    const std::string doc = R"({"id":1,"seasons":[{"episodes":[
        {"season_number":1,"episode_number":5,"name":"Pilot","id":10},
        {"episode_number":1e999,"season_number":1.9,"name":null},
        {"name":"Only a name"},
        {"season_number":123456,"episode_number":-99999999999,"name":"Big","x":[1,2]}
      ]},{"episodes":[]},{"episodes":[5]}]})";
    EXPECT_EQ(
        extracted(doc),
        "\t\t1. S01E05 Pilot\r\n"
        "\t\t2. S01E00 (null)\r\n"
        // Not the previous episode's numbers: every episode starts empty.
        "\t\t3. S00E00 Only a name\r\n"
        "\t\t4. S123456E-2147483648 Big\r\n"
        // A scalar is no episode; it still counts.
        "\t\t5. Extraction failed\r\n"
        // The largest use before an episode: "Only a name" and its NUL.
        "\tExtracted 5 episodes using 12 bytes of the pool\r\n");
    // Quiet drops the lines of extracted episodes but keeps the failure line, and the count and
    // pool use stay the same.
    EXPECT_EQ(
        extracted(doc, true),
        "\t\t5. Extraction failed\r\n"
        "\tExtracted 5 episodes using 12 bytes of the pool\r\n");
}

TEST(ExtractEpisodes, WithoutEpisodesPrintsAnEmptySummary) {
    for (const char* doc : {"", "[]", R"({"episodes":[]})", R"({"a":{"b":1}})"}) {
        EXPECT_EQ(extracted(doc), "\tExtracted 0 episodes using 0 bytes of the pool\r\n") << doc;
    }
}

// The unterminated string lies inside the second episode, so that episode is first reported as
// failed, and then the error line takes the place of the summary.
TEST(ExtractEpisodes, ReportsAnErrorThatStopsTheReader) {
    EXPECT_EQ(
        extracted(R"({"episodes":[{"name":"a"},{"x":{"y":"z)"),
        "\t\t1. S00E00 a\r\n"
        "\t\t2. Extraction failed\r\n"
        "\tError (3): Unterminated string\r\n");
}

// The output keeps the fields in document order and the escaped quotes, but drops the whitespace
// between tokens. The expected pool use is not a constant: it is measured by parsing and printing
// the first episode separately.
TEST(ParseEpisodes, PrintsEachEpisodeAsCompactJson) {
    const std::string doc = R"({"seasons":[{"episodes":[
        {"id":1, "name":"A \"quoted\" name longer than one part", "v":7.8, "t":true,
         "n":null, "c":[1,{"x":[]}]},
        {"id":2}]},{"episodes":[]}]})";
    const std::string first = R"({"id":1,"name":"A \"quoted\" name longer than one part","v":7.8,"t":true,)"
                              R"("n":null,"c":[1,{"x":[]}]})";

    // The peak is the first episode's use: its tree and its printed text.
    mem::DynamicMemoryPool reference(5200);
    lex::StaticSZLexSource<benchtest::CAPACITY> source;
    // The text starts at the first episode's brace and runs to the end of the document;
    // parseSubtree takes just that one object, so the rest does not count towards the reference.
    const std::string firstDoc = doc.substr(doc.find("{\"id\":1"));
    source.open(firstDoc.c_str());
    json::JsonReader reader(source);
    json::JsonElement root;
    root.type = json::JSON_TYPE_UNDEFINED;
    ASSERT_TRUE(reader.parseSubtree(reference, root));
    ASSERT_TRUE(root.writeToString(reference));
    // At this point used() covers the tree and the characters of its printed text, but not the
    // terminator.
    const unsigned long long peak = reference.used() + 1;  // and the NUL
    source.close();

    EXPECT_EQ(
        parsed(doc),
        first + "\r\n" + R"({"id":2})" + "\r\n" + "\tParsed 2 episodes using " + std::to_string(peak) +
            " bytes of the pool\r\n");
    // In quiet mode no episode is turned into text, so the peak is the tree alone: the reference
    // use less the length of the first episode's text.
    EXPECT_EQ(
        parsed(doc, true),
        "\tParsed 2 episodes using " + std::to_string(reference.used() - first.size()) +
            " bytes of the pool\r\n");
}

// Pool use is sampled before an episode is parsed, not after it. With a single episode the only
// sample is taken while the pool is still empty, hence 0 bytes.
TEST(ParseEpisodes, TheLastEpisodeIsNotInThePeak) {
    EXPECT_EQ(
        parsed(R"({"episodes":[{"id":1,"name":"only"}]})"),
        "{\"id\":1,\"name\":\"only\"}\r\n\tParsed 1 episodes using 0 bytes of the pool\r\n");
    EXPECT_EQ(parsed(""), "\tParsed 0 episodes using 0 bytes of the pool\r\n");
}

// Quiet hides the first episode, which parses, so the error is the whole output. Unlike the error
// line of extractEpisodes, it does not end in CR LF.
TEST(ParseEpisodes, AnErrorLineHasNoLineEnd) {
    EXPECT_EQ(parsed(R"({"episodes":[{"id":1},{"x":[)", true), "\tError (2): Unterminated array");
}

TEST(ShowExtraction, PrintsTheSixPathsOfTheRoot) {
    // The second creator and the id fields inside nested objects are there to be ignored: the
    // paths take the name and profile_path of created_by[0], the root's id and the last episode's
    // name.
    const std::string doc =
        R"({"id":1399,"name":"Series","created_by":[{"id":1,"name":"Ann","profile_path":"/a.jpg"},)"
        R"({"name":"Bob"}],"number_of_episodes":27,"last_episode_to_air":{"name":"Last","id":5},)"
        R"("seasons":[{"episodes":[]}]})";
    // The 23 bytes are 7 + 4 + 7 + 5 for the four strings; the two integers add nothing to the
    // pool.
    EXPECT_EQ(
        shown(doc),
        "id: 1399\r\n"
        "name: Series\r\n"
        "created_by: [0]: name: Ann\r\n"
        "    profile_path: /a.jpg\r\n"
        "number_of_episodes: 27\r\n"
        "last_episode_to_air: name: Last\r\n"
        // "Series", "Ann", "/a.jpg" and "Last", each with its NUL.
        "\tUsed 23 bytes of the pool\r\n");
    EXPECT_EQ(shown(doc, true), "\tUsed 23 bytes of the pool\r\n");
}

// A field that is present but null prints as <null>, while a path that matches nothing prints as
// <no result>. An object found where a name is expected is written out as JSON.
TEST(ShowExtraction, PrintsEachKindOfResult) {
    const std::string doc =
        R"({"id":true,"name":{"a":[1,"x"],"b":null},"created_by":[{"profile_path":null,"id":9}],)"
        R"("number_of_episodes":2.5,"last_episode_to_air":{"id":3}})";
    const std::string out = shown(doc);
    const std::string lines =
        "id: true\r\n"
        "name: {\"a\":[1,\"x\"],\"b\":null}\r\n"
        "created_by: [0]: name: <no result>\r\n"
        "    profile_path: <null>\r\n"
        "number_of_episodes: 2.500000\r\n"
        "last_episode_to_air: name: <no result>\r\n"
        "\tUsed ";
    // Only the start is compared, because the byte count after it includes the tree built for the
    // name object and so depends on the size of its nodes.
    EXPECT_EQ(out.substr(0, lines.size()), lines);
}

// The extraction paths start from fields of a root object, so empty input, an array and bare
// scalars all fail, and the failure line replaces the usual output, summary included.
TEST(ShowExtraction, FailsWithoutARootObject) {
    for (const char* doc : {"", "[1,2]", "\"x\"", "42"}) {
        EXPECT_EQ(shown(doc), "extract() failed.\r\n") << doc;
    }
}

// Builds extraction records by hand to reach cases the documents above do not: a record without a
// result, indices with gaps, and a pool too small for the text.
TEST(PrintExtraction, IndexRecordsNullResultsAndAFullPool) {
    json::JsonElement number;
    number.type = json::JSON_TYPE_INTEGER;
    number.value.integer = -42;
    json::JsonElement empty;
    empty.type = json::JSON_TYPE_OBJECT;
    empty.value.firstField = nullptr;
    // The first leaf has neither children nor a result, which prints as an error; the other two
    // point to the integer and the empty object.
    json::JsonExtractor leaves[] = {
        {0, nullptr, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, &number, nullptr},
        {0, nullptr, nullptr, nullptr, &empty, nullptr}};
    // Each index labels the leaf at the same position, so the third leaf prints as [12], not [2].
    const unsigned long long indices[] = {0, 3, 12};
    json::JsonExtractor record{3, nullptr, indices, nullptr, nullptr, leaves};
    mem::StaticMemoryPool<64> roomy;
    EXPECT_EQ(
        benchtest::captured([&] { printExtraction(roomy, record, 1); }),
        "[0]: (#error NULL result)\r\n  [3]: -42\r\n  [12]: {}\r\n");
    // "{}" and its NUL need three bytes.
    mem::StaticMemoryPool<2> tiny;
    // When the text does not fit, (null) is printed in its place, not a cut-off part of it.
    EXPECT_EQ(benchtest::captured([&] { printExtraction(tiny, leaves[2], 0); }), "(null)\r\n");
}

}  // namespace
