// Reading one suite document to its end through each source, and what the
// reader made of it.
#pragma once

#include <string>
#include <vector>

namespace report {

// How one read-to-the-end went: accepted when the reader reached
// JSON_NODE_END_DOCUMENT with no error recorded.
struct Outcome {
    bool accepted = false;
    bool ended = true;         // false: read() kept returning true past the guard
    signed char nodeType = 0;  // where the reader stopped
    unsigned char code = 0;    // lastError
    std::string message;       // the recorded message, as the capture buffer held it
    std::string nodes;         // the nodes delivered, chunks joined, in a compact text form

    bool operator==(const Outcome& o) const {
        // Messages are cut to the capture capacity, so they are not compared;
        // nor are the node texts, which differ only in how values were chunked.
        return accepted == o.accepted && ended == o.ended && nodeType == o.nodeType && code == o.code;
    }
    bool operator!=(const Outcome& o) const { return !(*this == o); }
};

// One source at one capacity.
struct SourceRun {
    std::string source;  // "memory", "mmap", "file"
    unsigned capacity;
    Outcome outcome;
};

struct DocumentResult {
    std::string name;
    std::string text;  // the file's bytes
    bool hasNul = false;
    std::vector<SourceRun> runs;  // in-memory runs first
    // Read with JSON_READ_STRICT at the largest capacity, through the
    // in-memory source, or the stdio source when the text holds a NUL.
    Outcome strict;

    // The in-memory runs at both capacities agree, and so does every other
    // source that was run.
    bool consistent() const;
    // The result the summary counts: the in-memory source at the largest
    // capacity (its message is then uncut).
    const Outcome& primary() const;
};

// Capacities every document is read at.
const std::vector<unsigned>& reportCapacities();

// Reads `text` (the bytes of the file at `path`) with the in-memory source
// at every report capacity; a text holding a NUL byte, which the in-memory
// source cannot see past, is read through the memory-mapped and the stdio
// sources as well.
DocumentResult runDocument(const std::string& name, const std::string& path, const std::string& text);

// "JSON_NODE_END_DOCUMENT" and so on.
const char* nodeTypeName(signed char nodeType);

}  // namespace report
