#include "lex/MemoryMappedLexSource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "lex/detail/ByteSearch.h"

namespace lex {

namespace {

// Bytes of `chars` (and NUL) marked in a 256-entry table: the search for
// sets too large for the vector path, and where there is no vector path.
struct ByteSet {
    bool member[256];

    explicit ByteSet(const char* chars) {
        std::memset(member, 0, sizeof member);
        member[0] = true;
        for (const char* c = chars; *c != '\0'; ++c)
            member[static_cast<unsigned char>(*c)] = true;
    }
};

const unsigned char* findInTable(const unsigned char* p, const unsigned char* end, const char* chars) {
    const ByteSet set(chars);
    while (p < end && !set.member[*p])
        ++p;
    return p;
}

// First byte in [p, end) that is NUL or occurs in `chars`; `end` when none.
// Never reads at or beyond `end`.
const unsigned char* findAnyOrNul(const unsigned char* p, const unsigned char* end, const char* chars) {
    const auto* first = reinterpret_cast<const char*>(p);
    const auto* last = reinterpret_cast<const char*>(end);
    const char* q;
    // The reader's sets have two to five bytes.
    switch (std::strlen(chars)) {
        case 1: q = detail::ByteSearch<1>(chars).inBytes(first, last); break;
        case 2: q = detail::ByteSearch<2>(chars).inBytes(first, last); break;
        case 3: q = detail::ByteSearch<3>(chars).inBytes(first, last); break;
        case 4: q = detail::ByteSearch<4>(chars).inBytes(first, last); break;
        case 5: q = detail::ByteSearch<5>(chars).inBytes(first, last); break;
        case 6: q = detail::ByteSearch<6>(chars).inBytes(first, last); break;
        case 7: q = detail::ByteSearch<7>(chars).inBytes(first, last); break;
        case 8: q = detail::ByteSearch<8>(chars).inBytes(first, last); break;
        default: return findInTable(p, end, chars);
    }
    return reinterpret_cast<const unsigned char*>(q);
}

}  // namespace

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
    const auto* const first = reinterpret_cast<const unsigned char*>(cursor);
    const auto* const end = reinterpret_cast<const unsigned char*>(begin) + mappedSize;
    if (currentIsAny(chars, match)) return true;
    // A current NUL byte ends the data as the search would.
    const unsigned char* p = hasCurrent() && ch == 0 ? first - 1 : findAnyOrNul(first, end, chars);
    if (p < end && *p != 0) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): match is the byte as a char, sign-extended
        match = static_cast<short>(static_cast<signed char>(*p));
        byteCount += static_cast<unsigned long long>(p - first) + 1;
        cursor += p - first + 1;
        return true;
    }
    // Not found, or a NUL byte, which ends the data like its real end.
    byteCount += static_cast<unsigned long long>(end - first);
    cursor = begin + mappedSize;
    stopState = LEX_STATE_EOF;
    return false;
}

}  // namespace lex
