// One scratch file per process for the file and memory-mapped sources. It
// is unlinked as soon as it is created and reached through /proc/self/fd, so
// a crashed or killed fuzzer leaves nothing behind; every input overwrites
// it in place (one pwrite and one ftruncate, no open or close).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Failure.h"

namespace fuzz {

class ScratchFile {
public:
    static ScratchFile& instance() {
        static ScratchFile file;
        return file;
    }

    // Replaces the file's contents with `size` bytes of `data`.
    void write(const void* data, std::size_t size) {
        const char* p = static_cast<const char*>(data);
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = ::pwrite(fd_, p + done, size - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            FUZZ_REQUIRE(n > 0, "cannot write the scratch file");
            done += static_cast<std::size_t>(n);
        }
        FUZZ_REQUIRE(::ftruncate(fd_, static_cast<off_t>(size)) == 0, "cannot truncate the scratch file");
    }

    const char* path() const { return path_; }

    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

private:
    ScratchFile() {
        // tmpfs where there is one: the file never touches a disk.
        const char* dir = std::getenv("TMPDIR");
        if (dir == nullptr || *dir == '\0') dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        char name[4096];
        std::snprintf(name, sizeof name, "%s/pulljson-fuzz-XXXXXX", dir);
        fd_ = ::mkstemp(name);
        FUZZ_REQUIRE(fd_ >= 0, "cannot create the scratch file");
        std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd_);
        struct stat st;
        if (::stat(path_, &st) == 0) {
            ::unlink(name);
        } else {
            // No /proc: keep the name (and the file, if the process dies).
            std::snprintf(path_, sizeof path_, "%s", name);
        }
    }

    int fd_ = -1;
    char path_[4096] = {};
};

}  // namespace fuzz
