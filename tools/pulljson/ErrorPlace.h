// Where in the document reading stopped, for error reports.
#pragma once

#include <cstddef>
#include <string>

#include "json/JsonReader.h"
#include "lex/LexSource.h"

namespace tool {

struct ErrorPlace {
    unsigned long long position = 0;  // a byte count or offset, as the caller gives it
    bool located = false;             // line and column known
    unsigned long long line = 0;      // from 1
    unsigned long long column = 0;    // characters from the line's start, through the current one
    bool lineFeed = false;            // the byte placed is a line feed
};

// Line ends and the column through a run of bytes, as the bytes pass: the
// column counts the characters (UTF-8 lead and ASCII bytes) since the last
// line feed.
struct LineTally {
    unsigned long long lineEnds = 0;
    unsigned long long column = 0;

    void add(const char* bytes, std::size_t count);
    // The place of byte `position` when this tally covers the bytes before
    // its current one and `current` is that byte: a line feed that is the
    // current character itself still belongs to the line it ends.
    ErrorPlace placeWith(unsigned long long position, char current) const;
};

// The place of byte `position` of `size` bytes held in memory.
ErrorPlace placeInBytes(const char* bytes, unsigned long long size, unsigned long long position);

// The tool's sources know the place of the bytes they delivered without
// reading the input again, which a pipe, a FIFO or a device could not
// repeat.
class LocatingSource {
public:
    // The place of byte `position`; not located when the bytes before it
    // are no longer known.
    virtual ErrorPlace place(unsigned long long position) const = 0;
    // The errno of the read that failed on the input, 0 when none did.
    virtual int readFailure() const { return 0; }

protected:
    ~LocatingSource() = default;
};

// The place of byte `position` of the input behind `source`, located when
// it is one of the tool's sources.
ErrorPlace locate(const lex::LexSource& source, unsigned long long position);

// The place of the byte at offset `offset` (from 0) of the input behind
// `source`, `position` that offset; an offset at the end of the input is
// located just after the input's last byte (line 1, column 1 for an empty
// one), so that a fault at the end has the same place whether the input
// ends there or goes on.
ErrorPlace locateOffset(const lex::LexSource& source, unsigned long long offset);

// The offset where `reader` places what ended reading: the fault's own
// offset (errorPosition) when it recorded an error code, else the
// character the source stands on.
unsigned long long stopOffset(const json::JsonReader& reader);

// "byte P", with " (line L, column C)" where known.
std::string describePlace(const ErrorPlace& place);

// Reports on standard error, after what standard output holds so far, why
// `reader` stopped: "pulljson: error N: MESSAGE at byte P ..." (P the
// stopOffset) with the full
// message of the code, or the node it stopped on when it recorded no code.
// Returns EXIT_DOCUMENT_ERROR; or, when the input itself failed to be read,
// EXIT_USAGE after "pulljson: cannot read PATH: REASON" with the system's
// reason; or EXIT_USAGE with no message when the output cannot be written
// or a mapped input changed (both reported once, where they are noticed).
int reportReaderFailure(const json::JsonReader& reader, const char* path);

// reportReaderFailure, except where the failure is the pool's: the pool of
// `poolBytes` refused a value (`poolRefused`), which is said with a pointer
// to --pool (EXIT_DOCUMENT_ERROR).
int reportFailureOrPool(
    const json::JsonReader& reader, const char* path, bool poolRefused, unsigned long long poolBytes);

// "pulljson: pool of N bytes too small (see --pool)" on standard error,
// after what standard output holds so far: a value needed more than the
// pool's `poolBytes`. EXIT_DOCUMENT_ERROR, or EXIT_USAGE as for
// reportReaderFailure.
int reportPoolTooSmall(unsigned long long poolBytes);

// Whether the reader recorded a failure (an error code or the error node).
inline bool readerFailed(const json::JsonReader& reader) {
    return reader.lastError != 0 || reader.nodeType == json::JSON_NODE_ERROR;
}

}  // namespace tool
