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

// Appends a double as JsonElement::writeToString writes a real: the
// shortest text that reads back as the same double and still reads as a
// real (1.0, -0.0, 1e-07), or null for infinities and NaN, which JSON cannot
// express.
void appendJsonReal(std::string& out, double value);

void appendJsonInteger(std::string& out, long long value);

}  // namespace tool
