// Why the reader accepts documents that strict JSON rejects: the n_
// documents of the suite that the reader reads to JSON_NODE_END_DOCUMENT,
// grouped by the leniency that lets each one through. The grouping was made
// by reading each document and the node stream the reader delivers for it.
#pragma once

#include <string>
#include <vector>

namespace report {

struct Leniency {
    const char* title;
    const char* explanation;             // one paragraph of Markdown
    std::vector<const char*> documents;  // suite file names
};

const std::vector<Leniency>& leniencies();

// The group of an n_ document, or null when no group lists it.
const Leniency* leniencyOf(const std::string& document);

}  // namespace report
