// Building the tool's JSON output lines.
#pragma once

#include <cstddef>
#include <string>

namespace tool {

// Appends `text` (`length` bytes) as a JSON string literal: quote and
// backslash escaped, control characters as \b \f \n \r \t or \u00XX, and
// every ill-formed UTF-8 subpart replaced by U+FFFD, so the line stays valid
// UTF-8 JSON whatever bytes the reader captured.
void appendJsonString(std::string& out, const char* text, std::size_t length);
void appendJsonString(std::string& out, const char* text);

// A string that arrives in pieces, written as one JSON string literal: the
// same text as appendJsonString over the pieces joined, without holding
// them. A UTF-8 sequence cut between two pieces is held back (at most three
// bytes) until the next piece shows whether it is well-formed.
class JsonStringPieces {
public:
    void begin(std::string& out);  // the opening quote
    void append(std::string& out, const char* text, std::size_t length);
    void end(std::string& out);  // what is held back, and the closing quote

private:
    char held_[4] = {};
    std::size_t heldLength_ = 0;
};

// Appends a double as JsonElement::writeToString writes a real: the
// shortest text that reads back as the same double and still reads as a
// real (1.0, -0.0, 1e-07), or null for infinities and NaN, which JSON cannot
// express.
void appendJsonReal(std::string& out, double value);

void appendJsonInteger(std::string& out, long long value);

}  // namespace tool
