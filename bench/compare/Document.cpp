/*
 * Loads a file into a zero-padded buffer that LoadedDocument owns and that its Document only
 * points into. A later load() therefore invalidates earlier data pointers, and the path is kept as
 * the caller's pointer, which must outlive the object.
 */
#include "Document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace compare {

bool LoadedDocument::load(const char* path, std::string& error) {
    document_ = Document{};
    document_.path = path;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size > 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        const std::size_t n = static_cast<std::size_t>(size);
        // Value-initialised: the padding is zero.
        storage_.reset(new char[n + DOCUMENT_PADDING]());
        // A file that shrank after its size was taken gives fewer than n bytes and fails here.
        ok = std::fread(storage_.get(), 1, n, file) == n;
        document_.data = storage_.get();
        document_.size = n;
    }
    std::fclose(file);
    if (!ok) {
        error = std::string("cannot read ") + path + " (empty, not a regular file, or short read)";
        storage_.reset();
        document_.data = nullptr;
        document_.size = 0;
    }
    return ok;
}

}  // namespace compare
