#include "lex/FileLexSource.h"

namespace lex {

bool FileLexSource::open(const char* path) {
    if (file != nullptr) return false;
    file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    reset();
    return true;
}

void FileLexSource::close() {
    if (file == nullptr) return;
    std::fclose(file);
    file = nullptr;
}

short FileLexSource::read() {
    if (file == nullptr) return -2;
    // PERF NOTE: fgetc without the stream lock. A source serves one reader
    // on one thread, so the lock (taken per byte) buys nothing.
    int c = getc_unlocked(file);
    // EOF also stands for a read error: both end the input.
    return c == EOF ? short{-1} : static_cast<short>(c);
}

}  // namespace lex
