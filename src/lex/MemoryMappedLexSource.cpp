#include "lex/MemoryMappedLexSource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "lex/detail/ByteSearch.h"

namespace lex {

bool MemoryMappedLexSource::open(const char* path) {
    if (begin != nullptr || mapping != nullptr) return false;
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        mapping = nullptr;
        return false;
    }
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size == 0) {
        ::close(fd);
        mappedSize = 0;
        mapping = nullptr;
        return false;
    }
    // A failed lseek (-1) can be no mapping's length either.
    void* mapped =
        size < 0 ? MAP_FAILED : ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);  // the mapping stays valid without the descriptor
    if (mapped == MAP_FAILED) {
        mapping = nullptr;
        return false;
    }
    mappedSize = static_cast<unsigned long long>(size);
    mapping = mapped;
    reset();
    begin = static_cast<const char*>(mapping);
    cursor = begin;
    // Offers the mapped bytes to the lexers' non-virtual read path.
    inputCursor = &cursor;
    inputEnd = begin + mappedSize;
    return true;
}

void MemoryMappedLexSource::close() {
    if (mapping == nullptr) return;
    ::munmap(mapping, mappedSize);
    mappedSize = 0;
    mapping = nullptr;
    cursor = nullptr;
    begin = nullptr;
    inputCursor = nullptr;
    inputEnd = nullptr;
}

bool MemoryMappedLexSource::skipToAny(
    const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) {
    if (mapping == nullptr) {
        stopState = LEX_STATE_CLOSED;
        return false;
    }
    const char* const end = begin + mappedSize;
    // The same results as the file source and the byte-by-byte scan every
    // source inherits: a NUL byte is a byte of the document, which ends the
    // scan as a match of the set's terminator (match 0), consumed.
    stopState = 0;
    if (currentEndsScan(chars, match)) return true;
    const char* p = detail::findInBytes(cursor, end, chars);
    if (p < end) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): match is the byte as a char, sign-extended
        match = static_cast<short>(static_cast<signed char>(*p));
        byteCount += static_cast<unsigned long long>(p - cursor) + 1;
        cursor = p + 1;
        return true;
    }
    byteCount += static_cast<unsigned long long>(end - cursor);
    cursor = end;
    match = -1;  // the end of input, as read() gives it
    stopState = LEX_STATE_EOF;
    return false;
}

}  // namespace lex
