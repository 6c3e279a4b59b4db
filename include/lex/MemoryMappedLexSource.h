// The memory-mapped source: the whole file mapped read-only. A read is a
// bounds test and a pointer increment, and skipToAny searches the mapped
// bytes directly, with no system call after open(). The mapped bytes are not
// NUL-terminated: nothing here reads at or beyond begin + mappedSize.
//
// The mapping shows the file as it is, not as it was at open(): bytes that
// another process rewrites change under the reader, and when the file is
// truncated, touching a page that lies wholly past its new end raises
// SIGBUS (the rest of the page that holds the new end reads as zeros).
// Nothing here catches that signal or notices the change: a caller that
// maps files others may shrink handles SIGBUS itself, and checks the file's
// size and identity once reading is done.
#pragma once

#include "lex/LexSource.h"
#include "lex/StaticLexSource.h"

namespace lex {

class MemoryMappedLexSource : public virtual LexSource {
public:
    unsigned long long mappedSize = 0;  // length of the mapping, the file's size
    void* mapping = nullptr;            // null when nothing is mapped
    const char* cursor = nullptr;       // next unread byte
    const char* begin = nullptr;        // first byte of the data; null when closed

    // Maps the whole file read-only and resets the source; the descriptor is
    // closed again at once. False, changing nothing, when a file is already
    // mapped; false, leaving the source closed, when the file cannot be
    // opened or mapped. An empty file cannot be mapped.
    bool open(const char* path);
    // Unmaps the file if one is mapped; reads return -2 afterwards. The
    // source fields are left for the next open() to reset.
    void close();

    // Next byte 0..255, -1 at the end of the data (repeatedly), -2 when closed.
    short read() override {
        if (begin == nullptr) return -2;
        if (static_cast<unsigned long long>(cursor - begin) >= mappedSize) return -1;
        return static_cast<unsigned char>(*cursor++);
    }

    using LexSource::skipToAny;
    // PERF NOTE: one bounded search over the mapped bytes, 16 at a time where
    // the machine allows. The current character is the first candidate while
    // the source stands on one (so a current last byte of the file is still
    // reported); a NUL byte is a byte of the document, found and consumed
    // as the end of the set (match 0), as the file source finds it.
    bool skipToAny(
        const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) override;
};

// The usable memory-mapped source: capture buffer of N bytes plus the
// mapping. The destructor unmaps nothing; the owner closes the source first.
template <unsigned long long N>
class StaticMemoryMappedLexSource : public StaticLexSource<N>, public virtual MemoryMappedLexSource {
public:
    StaticMemoryMappedLexSource() = default;
};

}  // namespace lex
