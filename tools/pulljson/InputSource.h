// Attaching one of the library's sources, at one of the offered capture
// capacities, to the input named on the command line.
#pragma once

#include <functional>

#include "lex/LexSource.h"

namespace tool {

enum class SourceKind { MEMORY, MAPPED, FILE };

// The capture capacity is a template parameter of every source, so the tool
// offers a fixed set of instantiations, the benchmark's 25 and powers of
// four up to 1 MiB; any size between is rounded up to the next of them.
constexpr unsigned long long OFFERED_CAPACITIES[] = {25, 64, 256, 1024, 4096, 16384, 65536, 262144, 1048576};
constexpr unsigned long long MAX_CAPACITY = 1048576;
// Field names up to 4,091 bytes fit (a code point needs four bytes free).
constexpr unsigned long long DEFAULT_CAPACITY = 4096;
constexpr char OFFERED_CAPACITIES_TEXT[] = "25 to 1048576";

// The offered capacity for a requested one of 25 to MAX_CAPACITY.
unsigned long long offeredCapacity(unsigned long long requested);

struct InputSpec {
    SourceKind kind = SourceKind::MEMORY;
    unsigned long long capacity = DEFAULT_CAPACITY;
    const char* path = nullptr;  // "-" for standard input
};

// Attaches a source of `input.kind` with a capture buffer of
// `input.capacity` bytes to the input, runs `work` on it and detaches it
// again. The source given to `work` knows the line and column of the bytes
// it delivered (see locate()). Returns what `work` returned, or EXIT_USAGE
// after a one-line message on standard error when the input cannot be
// opened or read, when the memory source cannot hold it, when the
// memory-mapped source is asked for anything but a regular file, or when a
// mapped file changed while it was read.
int runOnInput(const InputSpec& input, const std::function<int(lex::LexSource&)>& work);

// The errno of the read that failed on the input behind `source`, 0 when
// none did (a reader's I/O error is then a character cut by the input's
// end).
int readFailure(const lex::LexSource& source);

// "pulljson: cannot VERB PATH: REASON" on standard error (PATH "-" named
// standard input); returns EXIT_USAGE.
int inputFailure(const char* verb, const char* path, const char* reason);

}  // namespace tool
