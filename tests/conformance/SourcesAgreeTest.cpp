// Every document of the conformance suite, accepted or not, reads the same
// through the in-memory text, the memory-mapped file and the file read in
// blocks: the same nodes, the same error code at the same byte offset, for
// read() and for the skips and seeks. The in-memory text ends at a NUL, so
// it joins the comparison only for documents without one; an empty file
// cannot be mapped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConformanceSuite.h"
#include "TempFile.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace {

// What a run delivered, node by node, and where it stopped.
std::string describeEnd(const json::JsonReader& r) {
    std::string end = "end " + std::to_string(r.nodeType) + " error " + std::to_string(r.lastError);
    if (r.lastError != 0) end += " at " + std::to_string(r.errorPosition);
    return end;
}

std::string node(const json::JsonReader& r) {
    std::string n = std::to_string(r.nodeType) + "/" + std::to_string(r.valueType);
    if (r.hasValue()) n += " " + std::string(r.value());
    return n + "\n";
}

std::string readEverything(lex::LexSource& s) {
    json::JsonReader r(s);
    std::string out;
    for (int guard = 0; guard < 100000 && r.read(); ++guard)
        out += node(r);
    return out + describeEnd(r);
}

std::string skipRootAndSeek(lex::LexSource& s) {
    json::JsonReader r(s);
    std::string out;
    if (r.skipSubtree()) out += node(r);
    for (int guard = 0; guard < 1000 && r.skipToField("a", json::JSON_SCOPE_FOLLOWING); ++guard) {
        if (!r.read()) break;
        out += node(r);
    }
    return out + describeEnd(r);
}

template <unsigned long long N>
void expectSourcesAgree(const std::string& name, const std::string& text) {
    testsupport::TempFile file(text);
    using Run = std::string (*)(lex::LexSource&);
    for (Run run : {static_cast<Run>(readEverything), static_cast<Run>(skipRootAndSeek)}) {
        std::vector<std::pair<const char*, std::string>> outcomes;
        if (text.find('\0') == std::string::npos) {
            lex::StaticSZLexSource<N> memory;
            memory.open(text.c_str());
            outcomes.emplace_back("memory", run(memory));
        }
        if (!text.empty()) {
            lex::StaticMemoryMappedLexSource<N> mapped;
            ASSERT_TRUE(mapped.open(file.path.c_str())) << name;
            outcomes.emplace_back("mmap", run(mapped));
        }
        lex::StaticFileLexSource<N> stream;
        ASSERT_TRUE(stream.open(file.path.c_str())) << name;
        outcomes.emplace_back("file", run(stream));
        for (const auto& [source, outcome] : outcomes) {
            EXPECT_EQ(outcome, outcomes.back().second)
                << name << " at capacity " << N << ": " << source << " and file differ";
        }
    }
}

TEST(Conformance, EverySourceReadsEveryDocumentAlike) {
    const std::vector<testsupport::SuiteDocument>& suite = testsupport::conformanceSuite();
    for (const testsupport::SuiteDocument& d : suite) {
        expectSourcesAgree<5>(d.name, d.text);
        expectSourcesAgree<25>(d.name, d.text);
        expectSourcesAgree<4096>(d.name, d.text);
    }
    EXPECT_GT(suite.size(), 300U);
}

}  // namespace
