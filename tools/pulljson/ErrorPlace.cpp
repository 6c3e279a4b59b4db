#include "ErrorPlace.h"

#include <cstdio>
#include <cstring>

#include "ExitStatus.h"
#include "InputSource.h"
#include "MappingGuard.h"
#include "NodeNames.h"
#include "Output.h"

namespace tool {

namespace {

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

void LineTally::add(const char* bytes, std::size_t count) {
    // PERF NOTE: every byte of a streamed input passes here once; no branch
    // on the column, so that long lines cost no more than short ones.
    unsigned long long ends = lineEnds;
    unsigned long long characters = column;
    for (std::size_t i = 0; i < count; ++i) {
        const bool lineEnd = bytes[i] == '\n';
        ends += lineEnd;
        characters = lineEnd ? 0 : characters + startsCharacter(bytes[i]);
    }
    lineEnds = ends;
    column = characters;
}

ErrorPlace LineTally::placeWith(unsigned long long position, char current) const {
    ErrorPlace place;
    place.position = position;
    place.located = true;
    place.line = lineEnds + 1;
    place.column = column + (startsCharacter(current) ? 1 : 0);
    place.lineFeed = current == '\n';
    return place;
}

ErrorPlace placeInBytes(const char* bytes, unsigned long long size, unsigned long long position) {
    ErrorPlace place;
    place.position = position;
    if (position > size) return place;
    if (position == 0) {
        place.located = true;
        place.line = 1;
        return place;
    }
    LineTally tally;
    tally.add(bytes, static_cast<std::size_t>(position - 1));
    return tally.placeWith(position, bytes[position - 1]);
}

ErrorPlace locate(const lex::LexSource& source, unsigned long long position) {
    if (const auto* located = dynamic_cast<const LocatingSource*>(&source)) return located->place(position);
    ErrorPlace place;
    place.position = position;
    return place;
}

ErrorPlace locateOffset(const lex::LexSource& source, unsigned long long offset) {
    // A place is asked for by the byte count through its byte.
    if (offset < source.position) {
        ErrorPlace place = locate(source, offset + 1);
        place.position = offset;
        return place;
    }
    ErrorPlace place = locate(source, source.position);
    place.position = offset;
    if (!place.located) return place;
    if (source.position == 0 || place.lineFeed) {
        place.line += source.position == 0 ? 0 : 1;
        place.column = 1;
    } else {
        ++place.column;
    }
    place.lineFeed = false;
    return place;
}

unsigned long long stopOffset(const json::JsonReader& reader) {
    return reader.lastError != 0 ? reader.errorPosition : json::characterOffset(*reader.source);
}

int reportFailureOrPool(
    const json::JsonReader& reader, const char* path, bool poolRefused, unsigned long long poolBytes) {
    if (reader.lastError == json::JSON_ERROR_OUT_OF_MEMORY && poolRefused)
        return reportPoolTooSmall(poolBytes);
    return reportReaderFailure(reader, path);
}

int reportPoolTooSmall(unsigned long long poolBytes) {
    if (!flushOutput() || mappedFileChanged()) return EXIT_USAGE;
    std::fprintf(stderr, "pulljson: pool of %llu bytes too small (see --pool)\n", poolBytes);
    return EXIT_DOCUMENT_ERROR;
}

std::string describePlace(const ErrorPlace& place) {
    std::string text = "byte " + std::to_string(place.position);
    if (place.located) {
        text += " (line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ")";
    }
    return text;
}

int reportReaderFailure(const json::JsonReader& reader, const char* path) {
    if (!flushOutput() || mappedFileChanged()) return EXIT_USAGE;
    if (reader.lastError == json::JSON_ERROR_IO_ERROR) {
        // The input failed, not the document: reported as an input that
        // cannot be read at all.
        const int reason = readFailure(*reader.source);
        if (reason != 0) return inputFailure("read", path, std::strerror(reason));
    }
    const std::string where = describePlace(locateOffset(*reader.source, stopOffset(reader)));
    // Locating reads the mapped bytes again, and they may have gone since.
    if (mappedFileChanged()) return EXIT_USAGE;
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
