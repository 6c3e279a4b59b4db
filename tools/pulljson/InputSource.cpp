#include "InputSource.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ExitStatus.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace tool {

namespace {

bool isStandardInput(const char* path) { return std::strcmp(path, "-") == 0; }

const char* displayName(const char* path) { return isStandardInput(path) ? "standard input" : path; }

// A directory opens as a stream on Linux: refused before any source sees
// it, with the same message whichever source was asked for.
bool checkNotDirectory(const char* path, int& status) {
    struct stat info;
    if (stat(path, &info) != 0) {
        status = inputFailure("open", path, std::strerror(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        status = inputFailure("open", path, std::strerror(EISDIR));
        return false;
    }
    return true;
}

// The whole input as a NUL-terminated string for the in-memory source.
bool loadText(const char* path, std::vector<char>& text, int& status) {
    std::FILE* file = stdin;
    if (!isStandardInput(path)) {
        if (!checkNotDirectory(path, status)) return false;
        file = std::fopen(path, "rb");
        if (file == nullptr) {
            status = inputFailure("open", path, std::strerror(errno));
            return false;
        }
    }
    char block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        text.insert(text.end(), block, block + n);
    const bool failed = std::ferror(file) != 0;
    const int readErrno = errno;
    if (file != stdin) std::fclose(file);
    if (failed) {
        status = inputFailure("read", path, std::strerror(readErrno));
        return false;
    }
    text.push_back('\0');
    return true;
}

template <unsigned long long N>
int runOnText(const char* text, const std::function<int(lex::LexSource&)>& work) {
    lex::StaticSZLexSource<N> source;
    source.open(text);
    const int status = work(source);
    source.close();
    return status;
}

// A file whose size is 0 cannot be mapped. One that has no bytes is the
// empty document the other sources read; one whose size says nothing of its
// bytes (a /proc file) is left to the sources that read.
template <unsigned long long N>
int runOnEmptyFile(const char* path, const std::function<int(lex::LexSource&)>& work) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return inputFailure("open", path, std::strerror(errno));
    const int c = std::fgetc(file);
    const bool failed = std::ferror(file) != 0;
    const int readErrno = errno;
    std::fclose(file);
    if (failed) return inputFailure("read", path, std::strerror(readErrno));
    if (c != EOF) return inputFailure("map", path, "it has bytes past its size of 0 (try --source file)");
    return runOnText<N>("", work);
}

template <unsigned long long N>
int runWithCapacity(const InputSpec& input, const std::function<int(lex::LexSource&)>& work) {
    int status = EXIT_USAGE;
    switch (input.kind) {
        case SourceKind::MEMORY: {
            std::vector<char> text;
            if (!loadText(input.path, text, status)) return status;
            return runOnText<N>(text.data(), work);
        }
        case SourceKind::MAPPED: {
            if (isStandardInput(input.path)) {
                std::fprintf(stderr, "pulljson: --source mmap cannot read standard input\n");
                return EXIT_USAGE;
            }
            if (!checkNotDirectory(input.path, status)) return status;
            lex::StaticMemoryMappedLexSource<N> source;
            errno = 0;
            if (!source.open(input.path)) {
                const int mapErrno = errno;
                struct stat info;
                if (stat(input.path, &info) == 0 && info.st_size == 0)
                    return runOnEmptyFile<N>(input.path, work);
                return inputFailure(
                    "map", input.path, mapErrno != 0 ? std::strerror(mapErrno) : "unknown failure");
            }
            status = work(source);
            source.close();
            return status;
        }
        case SourceKind::FILE: {
            // The file source opens a path; standard input has one on Linux.
            const char* path = isStandardInput(input.path) ? "/dev/stdin" : input.path;
            if (!checkNotDirectory(path, status)) return status;
            lex::StaticFileLexSource<N> source;
            errno = 0;
            if (!source.open(path)) {
                return inputFailure(
                    "open", input.path, errno != 0 ? std::strerror(errno) : "unknown failure");
            }
            status = work(source);
            source.close();
            return status;
        }
    }
    return status;
}

}  // namespace

int inputFailure(const char* verb, const char* path, const char* reason) {
    std::fprintf(stderr, "pulljson: cannot %s %s: %s\n", verb, displayName(path), reason);
    return EXIT_USAGE;
}

int readFailure(const lex::LexSource& source) {
    // Only the file source reads while the reader runs; the others have
    // their input in memory before it starts.
    const auto* file = dynamic_cast<const lex::FileLexSource*>(&source);
    return file != nullptr ? file->readError : 0;
}

bool isOfferedCapacity(unsigned long long capacity) {
    for (unsigned long long offered : OFFERED_CAPACITIES) {
        if (capacity == offered) return true;
    }
    return false;
}

int runOnInput(const InputSpec& input, const std::function<int(lex::LexSource&)>& work) {
    static_assert(
        sizeof OFFERED_CAPACITIES / sizeof OFFERED_CAPACITIES[0] == 4,
        "every offered capacity needs its case below");
    switch (input.capacity) {
        case 25: return runWithCapacity<25>(input, work);
        case 64: return runWithCapacity<64>(input, work);
        case 256: return runWithCapacity<256>(input, work);
        case 4096: return runWithCapacity<4096>(input, work);
        default:
            std::fprintf(
                stderr,
                "pulljson: capacity %llu is not offered (allowed: %s)\n",
                input.capacity,
                OFFERED_CAPACITIES_TEXT);
            return EXIT_USAGE;
    }
}

}  // namespace tool
