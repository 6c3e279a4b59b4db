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

// Appends a double with 17 significant digits (enough to round-trip), or
// null for infinities and NaN, which JSON cannot express.
void appendJsonReal(std::string& out, double value);

void appendJsonInteger(std::string& out, long long value);

}  // namespace tool
