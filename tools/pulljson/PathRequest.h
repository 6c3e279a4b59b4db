// Several paths merged into one extraction request: paths that share a
// prefix share its records, so one forward pass answers them all.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "PathSyntax.h"
#include "json/JsonExtractor.h"

namespace tool {

class PathRequest {
public:
    // Builds the request for `paths` (at least one). A path that is a prefix
    // of another (`.a` and `.a.b`) asks for the whole value there: a record
    // cannot both take a value and descend into it, so the longer path is
    // answered from the parsed value instead.
    explicit PathRequest(const std::vector<std::vector<PathStep>>& paths);
    PathRequest(const PathRequest&) = delete;
    PathRequest& operator=(const PathRequest&) = delete;
    ~PathRequest();

    // The root record, to pass to JsonReader::extract. Its lists and the
    // result elements belong to this object.
    json::JsonExtractor& extractor() { return root_; }

    // Sets every result to JSON_TYPE_UNDEFINED, ready for the next value.
    void clearResults();

    // The value of path `i` (in the order given): the element found, or null
    // when the document lacks it. Valid while the extraction pool holds it.
    const json::JsonElement* answer(std::size_t i) const;

    struct Node;

private:
    std::unique_ptr<Node> tree_;
    json::JsonExtractor root_;
    std::vector<json::JsonElement*> results_;  // of the whole-value requests
    // Per path: the leaf that holds its value and how many of its steps lead
    // there; the steps after that are walked in the parsed value.
    struct Answer {
        const Node* leaf;
        std::size_t depth;
        std::vector<PathStep> steps;
    };
    std::vector<Answer> answers_;
};

// Where a record entry has no index (or no name), it gets one that the
// document can never produce: the extractor reads `fields` in an object and
// `indices` in an array, so both lists are always given, and a mixed record
// (`.a[0]` beside `.a.b`) works in either.
constexpr unsigned long long NO_INDEX = ~0ULL;

}  // namespace tool
