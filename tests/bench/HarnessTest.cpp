// The whole benchmark run in a directory of its own, its report checked
// line by line (speeds by their form only).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchTestSupport.h"
#include "Benchmarks.h"
#include "TextForms.h"

namespace {

// Runs the complete benchmark inside a new directory whose data.json each test chooses, captures
// the report and splits it into lines. One path compares those lines with a list built from the
// headers, the expected query output and the source labels, checking speeds only by form. The
// other replaces label and speed with a fixed mark, so that runs over different sources, and whole
// reports, can be compared as text. The nine headers stand in report order, and the per-section
// tables share their index.
const char* const HEADERS[] = {
    "Extract episodes - JSONPath equivelent: $..episodes[*].season_number,episode_number,name",
    "Episode count - JSONPath equivelent: $..episodes[*].length()",
    "Read id fields - JSONPath equivelent: $..id",
    "Skip to season/episode by index - JSONPath equivelent $.seasons[7].episodes[0].name",
    "Read the entire document",
    "Structured skip of entire document",
    "Episode parsing - JSONPath equivelent: $..episodes[*]",
    "Read status - JSONPath equivelent: $.status",
    ("Extract root - JSONPath equivelent: $.id,name,created_by[0].name,created_by[0].profile_path,"
     "number_of_episodes,last_episode_to_air.name"),
};
// In the order of the runs within a section. The in-memory label must stay first, because
// expectReport() leaves it out by starting at index 1.
const char* const LABELS[] = {"\tMemory: ", "\tMemory Mapped: ", "\tFile: "};

// A fresh directory; `prepare` puts (or does not put) ./data.json into it.
// Returns the report of benchmarks() run there.
template <typename Prepare>
std::string benchmarkIn(const std::string& name, Prepare prepare) {
    // The name must be new for each call: the scratch directory is shared by the process, and
    // mkdir() fails on a directory that exists.
    const std::string dir = benchtest::scratchDir() + "/" + name;
    EXPECT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
    prepare(dir);
    char previous[4096];
    EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
    // The working directory belongs to the whole process, so it is put back after the run for the
    // sake of later tests.
    EXPECT_EQ(chdir(dir.c_str()), 0);
    std::string report = benchtest::captured([] { benchmarks(); });
    EXPECT_EQ(chdir(previous), 0);
    return report;
}

// Splits at "\r\n" and keeps empty lines: "a\r\n\r\n" gives "a" and "", with `at` ending at 5, the
// full size. Text after the last line end is left out of the result and fails the check below.
std::vector<std::string> lines(const std::string& report) {
    std::vector<std::string> out;
    std::string::size_type at = 0;
    for (;;) {
        const std::string::size_type end = report.find("\r\n", at);
        if (end == std::string::npos) break;
        out.push_back(report.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_EQ(at, report.size()) << "the report must end with a line end";
    return out;
}

// One line of the report: its text, or its text followed by a speed.
struct Line {
    std::string text;
    // When set, `text` is only the beginning of the line and a speed must follow it.
    bool speed;
};

// Checks the report against the sections' query lines: each section is its
// header, per run the query's lines and the speed line (which continues a
// query line that has no line end), and an empty line.
void expectReport(
    const std::string& report, const std::vector<std::string> (&perSection)[9], bool withMemory) {
    const std::vector<std::string> got = lines(report);
    std::vector<Line> want;
    for (int s = 0; s < 9; ++s) {
        want.push_back({HEADERS[s], false});
        for (int l = withMemory ? 0 : 1; l < 3; ++l) {
            std::string open;  // an unended line that the speed continues
            for (const std::string& line : perSection[s]) {
                if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
                    want.push_back({line.substr(0, line.size() - 2), false});
                } else {
                    // Only one unended line can be carried, so it should be the last of its
                    // section. "\tError (6): Unexpected value" becomes "\tError (6): Unexpected
                    // value\tMemory: " in the first run.
                    open = line;
                }
            }
            want.push_back({open + LABELS[l], true});
        }
        want.push_back({"", false});
    }
    // Must stop the check on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(got.size(), want.size()) << report;
    for (size_t i = 0; i < got.size(); ++i) {
        if (!want[i].speed) {
            EXPECT_EQ(got[i], want[i].text) << "line " << i;
            continue;
        }
        const std::string& t = want[i].text;
        // The prefix test comes first because it also proves the line is long enough for substr(),
        // which throws when started past the end.
        EXPECT_TRUE(got[i].compare(0, t.size(), t) == 0 && benchtest::isSpeed(got[i].substr(t.size())))
            << "line " << i << ": \"" << got[i] << "\" is not \"" << t << "\" and a speed";
    }
}

// An empty entry means that the query prints nothing, so each run leaves just its label and speed.
const std::vector<std::string> WITHOUT_INPUT[9] = {
    {"\tExtracted 0 episodes using 0 bytes of the pool\r\n"},
    {"\tFound 0 episodes\r\n"},
    {"\tRead 0 id fields\r\n"},
    {},
    {"\tRead 0 nodes\r\n"},
    {},
    {"\tParsed 0 episodes using 0 bytes of the pool\r\n"},
    {},
    {"extract() failed.\r\n"},
};

TEST(Benchmarks, ReportsEverySectionOfASmallDocument) {
    const std::string report = benchmarkIn(
        "small", [](const std::string& dir) { benchtest::writeFile(dir + "/data.json", R"({"a":[1,2]})"); });
    const std::vector<std::string> perSection[9] = {
        {"\tExtracted 0 episodes using 0 bytes of the pool\r\n"},
        {"\tFound 0 episodes\r\n"},
        {"\tRead 0 id fields\r\n"},
        {"\tError (6): Unexpected value"},
        // object, field, array, two values, end of array, end of object
        {"\tRead 7 nodes\r\n"},
        {},
        {"\tParsed 0 episodes using 0 bytes of the pool\r\n"},
        {"\tError (6): Unexpected value"},
        {"\tUsed 0 bytes of the pool\r\n"},
    };
    expectReport(report, perSection, true);
}

TEST(Benchmarks, WithoutADocumentSkipsOnlyTheInMemoryRuns) {
    // Nothing is put in the directory. The mapped and file runs still report, as if over empty
    // input.
    expectReport(benchmarkIn("missing", [](const std::string&) {}), WITHOUT_INPUT, false);
    expectReport(
        benchmarkIn("empty", [](const std::string& dir) { benchtest::writeFile(dir + "/data.json", ""); }),
        WITHOUT_INPUT,
        false);
    // fopen() of a directory succeeds; its size is no size and it has no bytes.
    expectReport(
        benchmarkIn(
            "directory",
            [](const std::string& dir) { EXPECT_EQ(mkdir((dir + "/data.json").c_str(), 0700), 0); }),
        WITHOUT_INPUT,
        false);
}

TEST(Benchmarks, AnUnreadableDocumentIsLikeAMissingOne) {
    // Root can read a file whatever its mode, so the run would find the document and the expected
    // report would not apply.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    expectReport(
        benchmarkIn(
            "unreadable",
            [](const std::string& dir) {
                // Written before the mode is cleared, as opening it for writing would fail
                // afterwards.
                benchtest::writeFile(dir + "/data.json", R"({"a":1})");
                EXPECT_EQ(chmod((dir + "/data.json").c_str(), 0), 0);
            }),
        WITHOUT_INPUT,
        false);
}

// The report with every speed replaced by "<speed>".
std::string answers(const std::string& report) {
    std::string out;
    for (const std::string& line : lines(report)) {
        std::string::size_type at = std::string::npos;
        for (const char* label : LABELS) {
            // A label counts only if a speed follows it, so the same words inside a query's output
            // are left alone.
            const std::string::size_type found = line.rfind(label);
            if (found != std::string::npos && benchtest::isSpeed(line.substr(found + std::strlen(label)))) {
                at = found;
            }
        }
        // The label goes along with the speed, which makes the three sources' lines equal; text
        // before the label is kept. Line ends are put back so that lines() can split the result
        // again.
        out += (at == std::string::npos ? line : line.substr(0, at) + "\t<speed>") + "\r\n";
    }
    return out;
}

TEST(Benchmarks, TheSeriesGivesTheSameAnswersFromEverySourceAndEveryRun) {
    // At least eight seasons are needed, because the skip query goes to season index 7, whose
    // first episode has the 30-character name.
    const std::string doc = benchtest::tvSeries(10, 3);
    auto prepare = [&](const std::string& dir) { benchtest::writeFile(dir + "/data.json", doc); };
    const std::string first = answers(benchmarkIn("series", prepare));
    EXPECT_EQ(answers(benchmarkIn("series-again", prepare)), first);

    // Per section, the three runs print the same.
    const std::vector<std::string> got = lines(first);
    size_t i = 0;
    for (int s = 0; s < 9; ++s) {
        ASSERT_LT(i, got.size());
        EXPECT_EQ(got[i++], HEADERS[s]);
        std::vector<std::string> runs;
        std::string run;
        // An empty line ends the section. Lines gather in `run` until one carries the speed mark,
        // which closes that run.
        while (i < got.size() && !got[i].empty()) {
            run += got[i] + "\n";
            if (got[i].find("\t<speed>") != std::string::npos) {
                runs.push_back(run);
                run.clear();
            }
            ++i;
        }
        ++i;  // the empty line
        // Checked with ASSERT because the next lines index all three runs.
        ASSERT_EQ(runs.size(), 3u) << HEADERS[s];
        EXPECT_EQ(runs[1], runs[0]) << HEADERS[s];
        EXPECT_EQ(runs[2], runs[0]) << HEADERS[s];
    }
    EXPECT_NE(first.find("\tFound 30 episodes\r\n"), std::string::npos);
    EXPECT_NE(first.find("\tExtracted 30 episodes using "), std::string::npos);
    EXPECT_NE(first.find("\tParsed 30 episodes using "), std::string::npos);
    EXPECT_NE(first.find("\tFound \"A Name Of Exactly Thirty Chars\"\r\n"), std::string::npos);
    EXPECT_NE(first.find("\tstatus: Returning Series\r\n"), std::string::npos);
    // The ids are the root's, two creators', ten seasons', two for each of the 30 episodes (its
    // own and its crew member's), the last aired episode's and the genre's: 75 in all.
    EXPECT_NE(
        first.find("\tRead " + std::to_string(1 + 2 + 10 + 30 * 2 + 1 + 1) + " id fields\r\n"),
        std::string::npos);
}

}  // namespace
