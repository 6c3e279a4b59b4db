// The document every query runs over: its file, and for the adapters that
// read from memory, the whole file loaded once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace compare {

// Zero bytes after the text: a NUL for the readers that want a C string, and
// the padding simdjson reads past the end without looking.
constexpr std::size_t DOCUMENT_PADDING = 64;

struct Document {
    const char* path = nullptr;
    const char* data = nullptr;  // null when not loaded; DOCUMENT_PADDING zero bytes follow
    std::size_t size = 0;
};

// Owns the loaded copy of a Document.
class LoadedDocument {
public:
    // Reads the whole file. False, with the reason in `error`, when it cannot.
    bool load(const char* path, std::string& error);
    // Only the path, for adapters that read the file themselves.
    void pathOnly(const char* path) { document_.path = path; }

    const Document& document() const { return document_; }

private:
    std::unique_ptr<char[]> storage_;
    Document document_;
};

}  // namespace compare
