// A mapped file that shrinks while it is read: the pages past its new end
// raise SIGBUS when touched. The guard turns that into a flag the tool can
// report, instead of a process killed mid-output.
#pragma once

#include <sys/stat.h>

namespace tool {

class MappingGuard {
public:
    // Catches SIGBUS on the `size` bytes mapped at `begin` from the file
    // `path` (described by `before`, taken before it was mapped) until the
    // guard is destroyed; the previous action is restored then. A fault there
    // replaces the rest of the mapping with zero bytes (a NUL ends every
    // scan, so reading soon stops) and raises inputChanged(). A SIGBUS from
    // anywhere else keeps its default action.
    MappingGuard(const char* path, const struct stat& before, const void* begin, unsigned long long size);
    ~MappingGuard();
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;
};

// Whether the mapped input has been found changed: a guarded fault, or a
// check by mappedFileChanged(). Writes of output are refused from then on,
// so that nothing read from the vanished bytes is printed as the document's.
bool inputChanged();

// inputChanged(), or whether the guarded file is no longer the one mapped
// at the size mapped (a file that shrank within its last page gives zeros
// there without a fault; one that grew or was replaced gave the reader bytes
// of no one version of it). A stat() per call: for the error paths and the
// end of reading, not per line of output.
bool mappedFileChanged();

}  // namespace tool
