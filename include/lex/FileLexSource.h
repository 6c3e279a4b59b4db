// The file source: a file read in blocks into a buffer inside the source,
// from which bytes are delivered and scanned. A source serves one reader on
// one thread.
#pragma once

#include <cstdio>

#include "lex/LexSource.h"
#include "lex/StaticLexSource.h"

namespace lex {

class FileLexSource : public virtual LexSource {
public:
    // Owned while open; null when closed. It is read through its descriptor,
    // never through the stream's own buffer, so a stream set here by hand
    // must have nothing buffered.
    std::FILE* file = nullptr;
    // The errno of the read(2) that failed, 0 while none has: the reason
    // behind a reader's JSON_ERROR_IO_ERROR from this source. Reset by open().
    int readError = 0;

    FileLexSource() = default;

    // Opens `path` for reading and resets the source, so that the next
    // advance delivers the first byte of the file. False, changing nothing,
    // when a file is already open or when the file cannot be opened (errno
    // says why; EISDIR for a directory).
    bool open(const char* path);
    // Closes the stream if one is open; reads return -2 afterwards. The
    // source fields are left for the next open() to reset.
    void close();

    // Next byte 0..255, -1 at end of file (repeatedly), -2 when closed, -3
    // (repeatedly) once reading the file has failed, so that a reader
    // reports an I/O error instead of a document that ends there. A read
    // interrupted by a signal is retried.
    short read() override;

    using LexSource::skipToAny;
    // PERF NOTE: searches the block in memory, a block at a time.
    bool skipToAny(
        const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) override;

private:
    // Reads the next block; false at end of file or after a failed read,
    // either of which then stays in `stop_`.
    bool refill();

    // PERF NOTE: the C library stream's own buffer cannot be searched in
    // place, so the source reads the file descriptor in blocks of its own:
    // one system call per block, and no call per byte.
    static constexpr unsigned BLOCK_SIZE = 64 * 1024;
    char block_[BLOCK_SIZE];
    // The unread bytes of the block: [next_, inputEnd). The end is kept in
    // the field the block is offered through.
    const char* next_ = nullptr;
    signed char stop_ = LEX_STATE_OK;  // or LEX_STATE_EOF, LEX_STATE_IO_ERROR
};

// The usable file source: capture buffer of N bytes plus the file input.
// The destructor closes nothing; the owner closes the source first.
template <unsigned long long N>
class StaticFileLexSource : public StaticLexSource<N>, public virtual FileLexSource {
public:
    StaticFileLexSource() = default;
};

}  // namespace lex
