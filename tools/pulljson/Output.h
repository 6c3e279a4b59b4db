// Standard output for the commands' results. The first write that fails (a
// full disk, a closed descriptor) is remembered with its errno, so that a
// command can stop there and the tool exit with the reason, whatever else
// happens to errno afterwards.
#pragma once

#include <cstddef>
#include <string>

namespace tool {

// Writes `size` bytes to standard output. False once any write has failed,
// this one or an earlier one, and once a mapped input has changed under the
// reader (what it reads then is no longer the document).
bool writeOutput(const char* data, std::size_t size);
bool writeOutput(const char* text);  // NUL-terminated
inline bool writeOutput(const std::string& text) { return writeOutput(text.data(), text.size()); }

// Flushes standard output, so that a message on standard error comes after
// the output it concerns. False when this or any earlier write failed.
bool flushOutput();

// Flushes standard output. False, after "pulljson: cannot write output:
// REASON" on standard error, when the flush or any earlier write failed.
bool finishOutput();

}  // namespace tool
