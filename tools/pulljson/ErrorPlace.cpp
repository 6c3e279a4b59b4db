#include "ErrorPlace.h"

#include <cstdio>
#include <cstring>

#include "ExitStatus.h"
#include "InputSource.h"
#include "NodeNames.h"

namespace tool {

ErrorPlace locate(const char* path, unsigned long long position) {
    ErrorPlace place;
    place.position = position;
    if (std::strcmp(path, "-") == 0) return place;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return place;
    unsigned long long line = 1;
    unsigned long long column = 0;
    unsigned long long offset = 0;
    int c = 0;
    for (; offset < position && (c = std::fgetc(file)) != EOF; ++offset) {
        // A continuation byte belongs to the character its lead byte counted.
        if ((c & 0xC0) != 0x80) ++column;
        // The line feed that is itself the current character ends its line.
        if (c == '\n' && offset + 1 < position) {
            ++line;
            column = 0;
        }
    }
    std::fclose(file);
    if (offset == position) {
        place.located = true;
        place.line = line;
        place.column = column;
    }
    return place;
}

std::string describePlace(const ErrorPlace& place) {
    std::string text = "byte " + std::to_string(place.position);
    if (place.located) {
        text += " (line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ")";
    }
    return text;
}

int reportReaderFailure(const json::JsonReader& reader, const char* path) {
    if (reader.lastError == json::JSON_ERROR_IO_ERROR) {
        // The input failed, not the document: reported as an input that
        // cannot be read at all.
        const int reason = readFailure(*reader.source);
        if (reason != 0) return inputFailure("read", path, std::strerror(reason));
    }
    const std::string where = describePlace(locate(path, reader.source->position));
    if (reader.lastError != 0) {
        // The capture buffer holds the message cut to its capacity; the
        // code's own constant is the whole text.
        const char* message = json::errorMessage(reader.lastError);
        if (message == nullptr) message = reader.source->captureBuffer();
        std::fprintf(stderr, "pulljson: error %d: %s at %s\n", reader.lastError, message, where.c_str());
    } else {
        std::fprintf(
            stderr,
            "pulljson: reading stopped at %s without an error code at %s\n",
            nodeTypeName(reader.nodeType),
            where.c_str());
    }
    return EXIT_DOCUMENT_ERROR;
}

}  // namespace tool
