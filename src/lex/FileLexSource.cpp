#include "lex/FileLexSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lex/detail/ByteSearch.h"

namespace lex {

bool FileLexSource::open(const char* path) {
    if (file != nullptr) return false;
    file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    // A directory opens as a stream on Linux, but holds no document: refused
    // here as open(2) refuses it for writing, not met as a failed read.
    struct stat info;
    if (::fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        file = nullptr;
        errno = EISDIR;
        return false;
    }
    reset();
    next_ = block_;
    inputEnd = block_;
    stop_ = LEX_STATE_OK;
    readError = 0;
    // Offers the block to the lexers' non-virtual read path.
    inputCursor = &next_;
    return true;
}

void FileLexSource::close() {
    if (file == nullptr) return;
    std::fclose(file);
    file = nullptr;
    next_ = nullptr;
    inputCursor = nullptr;
    inputEnd = nullptr;
}

bool FileLexSource::refill() {
    if (stop_ != LEX_STATE_OK) return false;
    // The descriptor directly: the stream is never read through, so its
    // buffer holds nothing, and a pipe delivers what it has at once.
    ssize_t n;
    do {
        n = ::read(fileno(file), block_, sizeof block_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        readError = errno;
        stop_ = LEX_STATE_IO_ERROR;
        return false;
    }
    if (n == 0) {
        stop_ = LEX_STATE_EOF;
        return false;
    }
    next_ = block_;
    inputEnd = block_ + n;
    return true;
}

short FileLexSource::read() {
    if (file == nullptr) return -2;
    if (next_ == inputEnd && !refill()) return stop_;
    return static_cast<unsigned char>(*next_++);
}

bool FileLexSource::skipToAny(
    const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) {
    // The same results as the byte-by-byte scan every source inherits: a
    // NUL byte matches the set's terminator (match 0).
    stopState = 0;
    if (currentEndsScan(chars, match)) return true;
    if (file == nullptr) {
        match = -2;
        stopState = LEX_STATE_CLOSED;
        return false;
    }
    for (;;) {
        if (next_ == inputEnd && !refill()) {
            // match carries the stop state (end of input or a failed read),
            // as read() would give it, not a byte.
            // NOLINTNEXTLINE(bugprone-signed-char-misuse): a negative state, meant as such
            match = static_cast<short>(stop_);
            stopState = stop_;
            return false;
        }
        const char* p = detail::findInBytes(next_, inputEnd, chars);
        byteCount += static_cast<unsigned long long>(p - next_);
        if (p != inputEnd) {
            ++byteCount;
            next_ = p + 1;
            // NOLINTNEXTLINE(bugprone-signed-char-misuse): match is the byte as a char, sign-extended
            match = static_cast<short>(static_cast<signed char>(*p));
            return true;
        }
        next_ = inputEnd;
    }
}

}  // namespace lex
