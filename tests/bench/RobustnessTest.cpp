// Every query over malformed and cut-off documents: each run ends (the
// test's timeout is the watchdog), consumes no byte beyond the input, and
// prints one of the forms its query prints. Under the sanitizers these runs
// are also the check for overruns and undefined behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AllQueries.h"
#include "BenchTestSupport.h"
#include "DocumentGenerator.h"
#include "TextForms.h"

namespace {

using benchtest::Kind;

// What each query may print, whatever the document: alternatives of the
// forms of TextForms.h. The error line has no line end; the text of a value
// can hold line ends (decoded escapes), so it is matched by '*'.
struct Forms {
    const char* query;
    std::vector<const char*> forms;
};

const std::vector<Forms>& outputForms() {
    static const std::vector<Forms> forms{
        {"extractEpisodes", {"*\tExtracted # episodes using # bytes of the pool\r\n", "*\tError (#): ~\r\n"}},
        {"countEpisodes", {"\tFound # episodes\r\n", "\tError (#): ~"}},
        {"readAllIds", {"\tRead # id fields\r\n"}},
        {"skipToSeasonIndexAndEpisodeIndex",
         {"",
          "\tFound \"*\"\r\n",
          "\tFound <object>\r\n",
          "\tFound <array>\r\n",
          "\tFound \"*\"\r\n\tError (#): ~",
          "\tError (#): ~"}},
        {"readAll", {"\tRead # nodes\r\n"}},
        {"skipSubtree", {"true #", "false #"}},
        {"parseEpisodes", {"*\tParsed # episodes using # bytes of the pool\r\n", "*\tError (#): ~"}},
        {"readStatus", {"", "\tstatus: *\r\n", "\tError (#): ~"}},
        {"showExtraction", {"*\tUsed # bytes of the pool\r\n", "extract() failed.\r\n"}},
    };
    return forms;
}

bool hasOneOf(const std::vector<const char*>& forms, const std::string& text) {
    for (const char* f : forms) {
        if (benchtest::hasForm(f, text)) return true;
    }
    return false;
}

// Runs every query over `doc` from every source. With `agree`, the sources
// must also print the same: they deliver the same bytes, cut or not.
void runEverything(const std::string& doc, const std::string& what, bool agree = false) {
    benchtest::writeFile(benchtest::documentPath(), doc);
    for (const benchtest::Query& q : benchtest::allQueries()) {
        const std::vector<const char*>* form = nullptr;
        for (const Forms& f : outputForms()) {
            if (std::string(f.query) == q.name) form = &f.forms;
        }
        ASSERT_NE(form, nullptr) << q.name;
        std::string first;
        for (Kind k : benchtest::allKinds()) {
            const benchtest::Run r = benchtest::runOnWritten(k, doc, q.run);
            if (k == Kind::Memory) {
                first = r.output;
            } else if (agree) {
                EXPECT_EQ(r.output, first) << q.name << " on " << what << " from " << benchtest::kindName(k);
            }
            EXPECT_LE(r.position, doc.size())
                << q.name << " on " << what << " from " << benchtest::kindName(k);
            EXPECT_TRUE(hasOneOf(*form, r.output))
                << q.name << " on " << what << " from " << benchtest::kindName(k) << " printed \"" << r.output
                << "\"";
        }
    }
}

TEST(Robustness, EveryCutOfTheSeriesDocument) {
    const std::string doc = benchtest::tvSeries(8, 1);
    for (size_t n = 0; n <= doc.size(); ++n) {
        // An empty file cannot be mapped, so that source alone has no input
        // at all to start from.
        runEverything(doc.substr(0, n), "the series cut at " + std::to_string(n), n > 0);
        if (HasFailure()) break;  // one broken cut says enough
    }
}

// The first kilobytes of the benchmark's own default document, cut at every
// byte: the root fields the queries stop early on, the first season's start.
TEST(Robustness, EveryCutOfTheDefaultDocumentsStart) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_GT(makedata::writeDocument(makedata::shapeForSize(makedata::DEFAULT_SIZE), file), 0u);
    std::rewind(file);
    std::string doc(4096, '\0');
    doc.resize(std::fread(&doc[0], 1, doc.size(), file));
    std::fclose(file);
    ASSERT_EQ(doc.size(), 4096u);
    for (size_t n = 1; n <= doc.size(); ++n) {
        runEverything(doc.substr(0, n), "the default document cut at " + std::to_string(n), true);
        if (HasFailure()) break;
    }
}

#ifdef PULLJSON_CONFORMANCE_DIR
TEST(Robustness, EveryDocumentOfTheConformanceSuite) {
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(PULLJSON_CONFORMANCE_DIR)) {
        if (entry.path().extension() == ".json") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    ASSERT_GT(paths.size(), 300u);
    for (const fs::path& p : paths) {
        std::ifstream in(p, std::ios::binary);
        runEverything(std::string(std::istreambuf_iterator<char>(in), {}), p.filename().string());
    }
}
#endif

}  // namespace
