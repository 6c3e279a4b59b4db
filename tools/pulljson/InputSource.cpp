#include "InputSource.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "ErrorPlace.h"
#include "ExitStatus.h"
#include "LineCountingSource.h"
#include "MappingGuard.h"
#include "Output.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace tool {

namespace {

bool isStandardInput(const char* path) { return std::strcmp(path, "-") == 0; }

const char* displayName(const char* path) { return isStandardInput(path) ? "standard input" : path; }

// A directory opens as a stream on Linux: refused before any source sees
// it, with the same message whichever source was asked for. stat() and not
// open(), which would wait for a FIFO's writer.
bool statInput(const char* path, struct stat& info, int& status) {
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

// The in-memory source over text the tool holds, which it counts lines in.
template <unsigned long long N>
class TextSource : public lex::StaticSZLexSource<N>, public LocatingSource {
public:
    TextSource(const char* text, std::size_t size) : text_(text), size_(size) { this->open(text); }
    ErrorPlace place(unsigned long long position) const override {
        return placeInBytes(text_, size_, position);
    }

private:
    const char* text_;
    std::size_t size_;
};

// The memory-mapped source, which counts lines in the mapped bytes.
template <unsigned long long N>
class MappedSource : public lex::StaticMemoryMappedLexSource<N>, public LocatingSource {
public:
    ErrorPlace place(unsigned long long position) const override {
        return placeInBytes(this->begin, this->mappedSize, position);
    }
};

// The input as a NUL-terminated string for the in-memory source, up to its
// first NUL byte: the document ends there, so a device such as /dev/zero is
// not read on, and a NUL from a pipe ends the reading too.
bool loadText(const char* path, std::vector<char>& text, int& status) {
    std::FILE* file = stdin;
    if (!isStandardInput(path)) {
        struct stat info;
        if (!statInput(path, info, status)) return false;
        file = std::fopen(path, "rb");
        if (file == nullptr) {
            status = inputFailure("open", path, std::strerror(errno));
            return false;
        }
    }
    bool failed = false;
    int readErrno = 0;
    bool held = true;
    try {
        char block[65536];
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
            const char* nul = static_cast<const char*>(std::memchr(block, '\0', n));
            const char* end = nul != nullptr ? nul : block + n;
            text.insert(text.end(), static_cast<const char*>(block), end);
            if (nul != nullptr) break;
        }
        failed = std::ferror(file) != 0;
        readErrno = errno;
        text.push_back('\0');
    } catch (const std::bad_alloc&) {
        held = false;
    }
    if (file != stdin) std::fclose(file);
    if (!held) {
        std::vector<char>().swap(text);
        status = inputFailure("load", path, "out of memory (--source file reads it in constant memory)");
        return false;
    }
    if (failed) {
        status = inputFailure("read", path, std::strerror(readErrno));
        return false;
    }
    return true;
}

template <unsigned long long N>
int runOnText(const char* text, std::size_t size, const std::function<int(lex::LexSource&)>& work) {
    TextSource<N> source(text, size);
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
    return runOnText<N>("", 0, work);
}

template <unsigned long long N>
int runOnMapping(const char* path, const std::function<int(lex::LexSource&)>& work) {
    int status = EXIT_USAGE;
    struct stat before;
    if (!statInput(path, before, status)) return status;
    // A FIFO or a device has no size to map, and opening a FIFO would wait
    // for its writer.
    if (!S_ISREG(before.st_mode)) return inputFailure("map", path, "not a regular file (try --source file)");
    MappedSource<N> source;
    errno = 0;
    if (!source.open(path)) {
        const int mapErrno = errno;
        struct stat info;
        if (stat(path, &info) == 0 && info.st_size == 0) return runOnEmptyFile<N>(path, work);
        return inputFailure("map", path, mapErrno != 0 ? std::strerror(mapErrno) : "unknown failure");
    }
    bool changed;
    {
        const MappingGuard guard(path, before, source.begin, source.mappedSize);
        status = work(source);
        changed = mappedFileChanged();
        source.close();
    }
    if (changed) {
        flushOutput();
        return inputFailure("read", path, "the file changed while it was read");
    }
    return status;
}

template <unsigned long long N>
int runWithCapacity(const InputSpec& input, const std::function<int(lex::LexSource&)>& work) {
    int status = EXIT_USAGE;
    switch (input.kind) {
        case SourceKind::MEMORY: {
            std::vector<char> text;
            if (!loadText(input.path, text, status)) return status;
            return runOnText<N>(text.data(), text.size() - 1, work);
        }
        case SourceKind::MAPPED: {
            if (isStandardInput(input.path)) {
                std::fprintf(stderr, "pulljson: --source mmap cannot read standard input\n");
                return EXIT_USAGE;
            }
            return runOnMapping<N>(input.path, work);
        }
        case SourceKind::FILE: {
            // The file source opens a path; standard input has one on Linux.
            const char* path = isStandardInput(input.path) ? "/dev/stdin" : input.path;
            struct stat info;
            if (!statInput(path, info, status)) return status;
            lex::StaticFileLexSource<N> file;
            errno = 0;
            if (!file.open(path)) {
                return inputFailure(
                    "open", input.path, errno != 0 ? std::strerror(errno) : "unknown failure");
            }
            LineCountingSource<N> source(file);
            status = work(source);
            file.close();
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
    if (const auto* located = dynamic_cast<const LocatingSource*>(&source)) return located->readFailure();
    const auto* file = dynamic_cast<const lex::FileLexSource*>(&source);
    return file != nullptr ? file->readError : 0;
}

unsigned long long offeredCapacity(unsigned long long requested) {
    for (unsigned long long offered : OFFERED_CAPACITIES) {
        if (requested <= offered) return offered;
    }
    return MAX_CAPACITY;
}

int runOnInput(const InputSpec& input, const std::function<int(lex::LexSource&)>& work) {
    static_assert(
        sizeof OFFERED_CAPACITIES / sizeof OFFERED_CAPACITIES[0] == 9,
        "every offered capacity needs its case below");
    switch (offeredCapacity(input.capacity)) {
        case 25: return runWithCapacity<25>(input, work);
        case 64: return runWithCapacity<64>(input, work);
        case 256: return runWithCapacity<256>(input, work);
        case 1024: return runWithCapacity<1024>(input, work);
        case 4096: return runWithCapacity<4096>(input, work);
        case 16384: return runWithCapacity<16384>(input, work);
        case 65536: return runWithCapacity<65536>(input, work);
        case 262144: return runWithCapacity<262144>(input, work);
        case 1048576: return runWithCapacity<1048576>(input, work);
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
