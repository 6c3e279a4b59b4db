// The tool's exit statuses, shared by every command.
#pragma once

namespace tool {

constexpr int EXIT_CLEAN = 0;           // the document ended cleanly
constexpr int EXIT_DOCUMENT_ERROR = 1;  // the reader stopped on an error
constexpr int EXIT_USAGE = 2;           // bad command line or unreadable input
constexpr int EXIT_MISSING = 3;         // get --missing-status: a path had no result

}  // namespace tool
