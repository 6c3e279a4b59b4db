// The documents of the public parser conformance suite (PULLJSON_CONFORMANCE_DIR),
// read once, in name order.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

struct SuiteDocument {
    std::string name;
    std::string text;
};

// Loaded on the first call and kept until the program ends, so references to the documents stay
// valid. A directory that cannot be opened throws from the iterator.
inline const std::vector<SuiteDocument>& conformanceSuite() {
    static const std::vector<SuiteDocument> docs = [] {
        std::vector<SuiteDocument> out;
        for (const auto& entry : std::filesystem::directory_iterator(PULLJSON_CONFORMANCE_DIR)) {
            if (entry.path().extension() != ".json") continue;
            // Binary mode keeps the bytes exactly as stored, line endings included.
            std::ifstream in(entry.path(), std::ios::binary);
            out.push_back(
                {entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
        }
        // Directory iteration has no specified order; sorting makes runs repeatable.
        std::sort(out.begin(), out.end(), [](const SuiteDocument& a, const SuiteDocument& b) {
            return a.name < b.name;
        });
        return out;
    }();
    return docs;
}

}  // namespace testsupport
