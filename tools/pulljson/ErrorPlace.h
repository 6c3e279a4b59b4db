// Where in the document reading stopped, for error reports.
#pragma once

#include <string>

#include "json/JsonReader.h"

namespace tool {

struct ErrorPlace {
    unsigned long long position = 0;  // the source's byte count
    bool located = false;             // line and column found (a named file)
    unsigned long long line = 0;      // from 1
    unsigned long long column = 0;    // characters from the line's start, through the current one
};

// The place of byte `position` of the input `path`. Line and column are
// counted by reading the file again up to that byte, so they are only known
// for a named file (not standard input, which cannot be read twice); this is
// meant for the error path only.
ErrorPlace locate(const char* path, unsigned long long position);

// "byte P", with " (line L, column C)" where known.
std::string describePlace(const ErrorPlace& place);

// Reports on standard error why `reader` stopped: "pulljson: error N:
// MESSAGE at byte P ..." with the full message of the code, or the node it
// stopped on when it recorded no code. Returns EXIT_DOCUMENT_ERROR; or, when
// the input itself failed to be read, EXIT_USAGE after "pulljson: cannot
// read PATH: REASON" with the system's reason.
int reportReaderFailure(const json::JsonReader& reader, const char* path);

// Whether the reader recorded a failure (an error code or the error node).
inline bool readerFailed(const json::JsonReader& reader) {
    return reader.lastError != 0 || reader.nodeType == json::JSON_NODE_ERROR;
}

}  // namespace tool
