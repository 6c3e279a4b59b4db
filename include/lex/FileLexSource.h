// The file source: a C library stream read one byte per call (fgetc's
// unlocked form: one thread reads a source). It keeps no buffer of its own
// (the stream's is enough) and scans with the generic byte-by-byte
// skipToAny. This is the baseline the other sources are timed against.
#pragma once

#include <cstdio>

#include "lex/LexSource.h"
#include "lex/StaticLexSource.h"

namespace lex {

class FileLexSource : public virtual LexSource {
public:
    std::FILE* file = nullptr;  // owned while open; null when closed

    // Opens `path` for reading and resets the source, so that the next
    // advance delivers the first byte of the file. False, changing nothing,
    // when a file is already open or when the file cannot be opened.
    bool open(const char* path);
    // Closes the stream if one is open; reads return -2 afterwards. The
    // source fields are left for the next open() to reset.
    void close();

    // Next byte 0..255, -1 at end of file, -2 when closed. A read error of
    // the stream also gives -1: this source reports it as end of input.
    short read() override;
};

// The usable file source: capture buffer of N bytes plus the file input.
// The destructor closes nothing; the owner closes the source first.
template <unsigned long long N>
class StaticFileLexSource : public StaticLexSource<N>, public virtual FileLexSource {
public:
    StaticFileLexSource() = default;
};

}  // namespace lex
