#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "MappingGuard.h"

namespace tool {

namespace {

int outputError = 0;  // errno of the first failed write, 0 while none has

// A stream error without errno (none is promised) still counts.
void noteFailure() { outputError = errno != 0 ? errno : EIO; }

}  // namespace

bool writeOutput(const char* data, std::size_t size) {
    if (outputError != 0 || inputChanged()) return false;
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) != size || std::ferror(stdout) != 0) {
        noteFailure();
        return false;
    }
    return true;
}

bool writeOutput(const char* text) { return writeOutput(text, std::strlen(text)); }

bool flushOutput() {
    if (outputError == 0) {
        errno = 0;
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) noteFailure();
    }
    return outputError == 0;
}

bool finishOutput() {
    if (flushOutput()) return true;
    std::fprintf(stderr, "pulljson: cannot write output: %s\n", std::strerror(outputError));
    return false;
}

}  // namespace tool
