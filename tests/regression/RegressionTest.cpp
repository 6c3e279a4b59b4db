// Every file under regression/inputs/ (inputs the fuzzers found, and
// hand-made ones for the places where reading could run away) goes through
// the fuzzers' own drivers over every source and capture size: read() to the
// end with its differential checks, the navigation queries and operation
// programs, and parseSubtree and extract with every pool and a few requests.
// The drivers check termination (a call watchdog) and every invariant after
// every call; a broken one aborts with a line naming the input and the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Failure.h"
#include "NavigateDriver.h"
#include "ReadDriver.h"
#include "Sources.h"
#include "TreeDriver.h"

namespace {

std::vector<std::string> inputNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PULLJSON_REGRESSION_INPUTS)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string contents(const std::string& name) {
    std::ifstream in(std::string(PULLJSON_REGRESSION_INPUTS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Operation programs (see runOperation): all reads; all subtree skips;
// seeks in each scope with index steps; invalid arguments among seeks; a
// search inside the root for "id" from the start; reads, then a search for
// "id" further on.
constexpr std::uint8_t PROGRAMS[][fuzz::NAVIGATE_PROGRAM_LENGTH] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 1},
    {2 | 1 << 3, 0, 3 | 3 << 3, 6, 4 | 16 << 3, 5 | 1 << 3, 1, 6},
    {7, 2 | 16 << 3, 7 | 1 << 3, 4 | 2 << 3, 7 | 2 << 3, 5 | 30 << 3, 3, 0},
    {4 | 1 << 3, 0, 4 | 1 << 3, 6, 1, 0, 2 | 1 << 3, 0},
    {0, 0, 2 | 1 << 3, 0, 0, 0, 0, 0},
};

// Requests (see Request::buildFrom): index 0 listed twice; indices 0, 1
// and one past most arrays; names and indices over three levels; a record
// without children.
constexpr std::uint8_t REQUESTS[][fuzz::TREE_REQUEST_LENGTH] = {
    {0x0A, 0x00, 0x00},
    {0x0B, 0x00, 0x10, 0xC0},
    {0x0F, 0x01, 0x12, 0x26, 0x05, 0x43, 0x02, 0x00, 0x09, 0x31, 0x00, 0x00},
    {0xF9, 0x00},
};

class Regression : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        text_ = contents(GetParam());
        fuzz::runContext().input = GetParam().c_str();
    }
    void TearDown() override { fuzz::runContext().input = ""; }

    fuzz::Document document() const { return fuzz::Document(text_.data(), text_.size()); }

    std::string text_;
};

TEST(RegressionInputs, AreThere) { EXPECT_FALSE(inputNames().empty()); }

TEST_P(Regression, ReadsToTheEndEverywhere) {
    fuzz::Document doc = document();
    for (unsigned kind = 0; kind < fuzz::SOURCE_KINDS; ++kind) {
        for (unsigned capture = 0; capture < fuzz::CAPTURE_SIZE_COUNT; ++capture) {
            fuzz::fuzzRead(doc, kind, capture);
        }
    }
}

TEST_P(Regression, NavigatesToTheEndEverywhere) {
    fuzz::Document doc = document();
    const std::uint8_t indices[][fuzz::NAVIGATE_PROGRAM_LENGTH] = {{0, 0}, {7, 0}, {255, 1}};
    for (unsigned kind = 0; kind < fuzz::SOURCE_KINDS; ++kind) {
        for (unsigned capture = 0; capture < fuzz::CAPTURE_SIZE_COUNT; ++capture) {
            for (unsigned query = 0; query < 5; ++query) {
                for (const auto& index : indices)
                    fuzz::fuzzNavigate(doc, kind, capture, query, index);
            }
            for (const auto& program : PROGRAMS)
                fuzz::fuzzNavigate(doc, kind, capture, 5, program);
        }
    }
}

TEST_P(Regression, BuildsTreesAndExtractsEverywhere) {
    fuzz::Document doc = document();
    for (unsigned kind = 0; kind < fuzz::SOURCE_KINDS; ++kind) {
        for (unsigned capture = 0; capture < fuzz::CAPTURE_SIZE_COUNT; ++capture) {
            for (unsigned pool = 0; pool < fuzz::POOL_KINDS; ++pool) {
                for (unsigned mode = 0; mode < 8; ++mode) {
                    for (const auto& request : REQUESTS)
                        fuzz::fuzzTree(doc, kind, capture, mode, pool, request);
                }
            }
        }
    }
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, Regression, testing::ValuesIn(inputNames()), testName);

}  // namespace
