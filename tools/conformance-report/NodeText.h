// A compact, printable form of the node stream the reader delivers, for the
// report's evidence column: [ ] { } for containers, "name": for a field,
// strings quoted, numbers and literals as written. Chunked values are
// joined. Bytes outside printable ASCII are shown as <XX>.
#pragma once

#include <string>

namespace json {
class JsonReader;
}

namespace report {

class NodeText {
public:
    // Adds the node the reader stands on (after a true read()).
    void add(const json::JsonReader& reader);
    // The text so far, cut after `limit` bytes with "…".
    std::string text(std::size_t limit) const;

private:
    // Only the start of a stream is ever shown; the cap keeps a deeply nested
    // document from building a text the size of its input.
    static constexpr std::size_t KEPT = 512;

    std::string out;
    bool cut = false;
    bool inParts = false;
    bool partsAreString = false;

    void token(const std::string& t);
};

// `bytes` with every byte outside printable ASCII written as <XX> in hex, so
// the result is plain ASCII. A backslash stays itself: documents are shown as
// written, escapes included.
std::string printable(const std::string& bytes);

}  // namespace report
