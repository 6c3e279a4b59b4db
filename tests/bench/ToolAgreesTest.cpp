// `pulljson get` and the benchmark's own queries give the same answers on
// the default document: the six paths of the root extraction as
// showExtraction prints them, and seasons[7].episodes[0].name as
// skipToSeasonIndexAndEpisodeIndex prints it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AllQueries.h"
#include "BenchTestSupport.h"
#include "DocumentGenerator.h"
#include "GetCommand.h"

namespace {

// The value of a line "PATH<TAB>VALUE" printed by get, with a string's
// quotes removed (the default document's names hold no escapes).
std::string getValue(const std::string& output, const std::string& path) {
    const std::string lead = path + "\t";
    const size_t at = output.find(lead);
    if (at == std::string::npos) return "<missing line>";
    std::string value = output.substr(at + lead.size(), output.find('\n', at) - at - lead.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        EXPECT_EQ(value.find('\\'), std::string::npos) << value;
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// The text after `label` up to the line's CR LF.
std::string after(const std::string& output, const std::string& label) {
    const size_t at = output.find(label);
    if (at == std::string::npos) return "<missing " + label + ">";
    const size_t from = at + label.size();
    return output.substr(from, output.find("\r\n", from) - from);
}

TEST(ToolAgrees, GetAnswersAsTheBenchmarkQueries) {
    const std::string path = benchtest::scratchDir() + "/default.json";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_GT(makedata::writeDocument(makedata::shapeForSize(makedata::DEFAULT_SIZE), file), 0u);
    std::fclose(file);

    std::vector<std::string> args{
        "--source",
        "mmap",
        path,
        ".id",
        ".name",
        ".created_by[0].name",
        ".created_by[0].profile_path",
        ".number_of_episodes",
        ".last_episode_to_air.name",
        ".seasons[7].episodes[0].name"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    int status = -1;
    const std::string got =
        benchtest::captured([&] { status = tool::getCommand(static_cast<int>(argv.size()), argv.data()); });
    EXPECT_EQ(status, 0) << got;

    lex::StaticMemoryMappedLexSource<25> source;
    ASSERT_TRUE(source.open(path.c_str()));
    const std::string shown = benchtest::captured([&] { showExtraction(source, false); });
    source.close();
    ASSERT_TRUE(source.open(path.c_str()));
    const std::string found = benchtest::captured([&] { skipToSeasonIndexAndEpisodeIndex(source, 7, 0); });
    source.close();

    EXPECT_EQ(getValue(got, ".id"), after(shown, "id: "));
    EXPECT_EQ(getValue(got, ".name"), after(shown, "\r\nname: "));
    EXPECT_EQ(getValue(got, ".created_by[0].name"), after(shown, "[0]: name: "));
    EXPECT_EQ(getValue(got, ".created_by[0].profile_path"), after(shown, "profile_path: "));
    EXPECT_EQ(getValue(got, ".number_of_episodes"), after(shown, "number_of_episodes: "));
    EXPECT_EQ(getValue(got, ".last_episode_to_air.name"), after(shown, "last_episode_to_air: name: "));
    EXPECT_EQ("\"" + getValue(got, ".seasons[7].episodes[0].name") + "\"", after(found, "\tFound "));
    EXPECT_GT(getValue(got, ".seasons[7].episodes[0].name").size(), 21u);  // it arrived in chunks
}

}  // namespace
