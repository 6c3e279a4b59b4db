// The conformance report as Markdown.
#pragma once

#include <string>
#include <vector>

#include "SuiteRun.h"

namespace report {

struct Report {
    std::string markdown;
    // Faults and gaps the report shows but that need a person: a rejected
    // y_ document, an accepted n_ document that no leniency group lists, a
    // group entry that is no longer accepted, a reader that did not end.
    // Empty when all is as expected.
    std::vector<std::string> problems;
};

// `suiteName` names the folder in the text (no path, so that the report
// does not depend on where the suite lies). `results` are sorted by name.
Report writeReport(const std::string& suiteName, const std::vector<DocumentResult>& results);

}  // namespace report
