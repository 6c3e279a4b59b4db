#include "FindCommand.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "CommandLine.h"
#include "ErrorPlace.h"
#include "ExitStatus.h"
#include "JsonText.h"
#include "MappingGuard.h"
#include "Output.h"
#include "WatchedPool.h"
#include "json/JsonNavigation.h"
#include "json/JsonReader.h"

namespace tool {

namespace {

constexpr char FIND_HELP[] =
    "Usage: pulljson find [--source memory|mmap|file] [--capacity N] [--pool BYTES]\n"
    "                     [--lines] [--raw] [--strict] FILE NAME\n"
    "\n"
    "Prints the value of every field called NAME anywhere in the document in\n"
    "FILE, in document order, one a line, as compact JSON: a string as a JSON\n"
    "string (ill-formed UTF-8 shown as U+FFFD), a number or literal as written,\n"
    "an object or array whole, followed by the fields called NAME inside it. A\n"
    "string or number longer than the capture buffer is written out as its\n"
    "chunks arrive, never held whole (one cut by an error may be left\n"
    "half-written); an object or array is parsed into the pool. The search\n"
    "crosses the text between fields without validating it, unless --strict.\n"
    "\n"
    "Options:\n" PULLJSON_SOURCE_OPTION_HELP PULLJSON_CAPACITY_OPTION_HELP
    "  --pool BYTES    the memory pool for an object or array found, K, M or G\n"
    "                  allowed (default 1M)\n"
    "  --raw           a string value is printed as its text, without quotes or\n"
    "                  escapes\n"
    "  --lines         the document is one root value after another, as in\n"
    "                  newline-delimited JSON: each line starts with the index\n"
    "                  of the value it was found in (from 0) and a tab\n"
    "  --strict        accept standard JSON only: the whole input is read, and a\n"
    "                  fault anywhere (before or after the hits) is an error\n"
    "  -h, --help      print this help and exit\n"
    "\n"
    "FILE '-' is standard input.\n"
    "Exit status: 0 the search reached the end cleanly, 1 the reader stopped on\n"
    "an error or the document was cut inside an object or array (reported on\n"
    "standard error with the byte, line and column where it stopped), 2 usage\n"
    "error, unreadable input or unwritable output.\n";

// Past this much, a line is written out before its value has ended.
constexpr std::size_t LINE_FLUSH_SIZE = 64 * 1024;

struct FindJob {
    const char* name;
    const char* path;
    bool raw;
    WatchedPool& pool;
    unsigned char readOptions;  // JSON_READ_ flags
};

// The compact text of `e` appended to `line`; false when it cannot be made.
bool appendElement(std::string& line, const json::JsonElement& e, const FindJob& job) {
    if (job.raw && e.type == json::JSON_TYPE_STRING) {
        line += e.value.string;
        return true;
    }
    const unsigned long long mark = job.pool.used();
    const char* text = static_cast<const char*>(job.pool.next());
    const bool written = e.writeToString(job.pool);
    if (written) line.append(text, static_cast<std::size_t>(job.pool.used() - mark));
    job.pool.unalloc(static_cast<unsigned long>(job.pool.used() - mark));
    return written;
}

// The fields called NAME inside a parsed value, in document order, each
// after `prefix`. Recursion is bounded by the parser's depth bound.
int printInside(const json::JsonElement& e, const std::string& prefix, const FindJob& job) {
    std::string line;
    if (e.type == json::JSON_TYPE_OBJECT) {
        for (const json::JsonObjectField* f = e.value.firstField; f != nullptr; f = f->next) {
            if (std::strcmp(f->name, job.name) == 0) {
                line = prefix;
                if (!appendElement(line, *f->element, job)) return EXIT_DOCUMENT_ERROR;
                line += '\n';
                if (!writeOutput(line)) return EXIT_USAGE;
            }
            const int status = printInside(*f->element, prefix, job);
            if (status != EXIT_CLEAN) return status;
        }
    } else if (e.type == json::JSON_TYPE_ARRAY) {
        for (const json::JsonArrayItem* i = e.value.firstItem; i != nullptr; i = i->next) {
            const int status = printInside(*i->element, prefix, job);
            if (status != EXIT_CLEAN) return status;
        }
    }
    return EXIT_CLEAN;
}

int poolFailure(const json::JsonReader& reader, const FindJob& job) {
    return reportFailureOrPool(reader, job.path, job.pool.refused, job.pool.storageSize);
}

// Writes `line` (the hit's prefix so far) with the field value the reader
// has just reached: a scalar as its chunks arrive, so that a long value is
// never held whole; an object or array parsed whole, then the fields of
// the same name inside it. A scalar leaves the reader on its last node, a
// container with the source just after it, so that the search goes on
// from there. EXIT_CLEAN, or the status of the failure reported.
int writeHit(json::JsonReader& reader, std::string& line, const FindJob& job) {
    if (!reader.read()) return reportReaderFailure(reader, job.path);
    if (reader.nodeType == json::JSON_NODE_OBJECT || reader.nodeType == json::JSON_NODE_ARRAY) {
        job.pool.freeAll();
        json::JsonElement value{json::JSON_TYPE_UNDEFINED, {}};
        // Nested: the node after the value is left unread, so that the
        // search meets every name after it.
        const std::string prefix = line.substr(0, line.size());
        if (!reader.parseSubtreeImpl(job.pool, &value, true)) return poolFailure(reader, job);
        if (!appendElement(line, value, job)) {
            std::fprintf(stderr, "pulljson: cannot write a value of '%s'\n", job.name);
            return EXIT_DOCUMENT_ERROR;
        }
        line += '\n';
        if (!writeOutput(line)) return EXIT_USAGE;
        return printInside(value, prefix, job);
    }
    const bool string = reader.valueType == json::JSON_TYPE_STRING;
    const bool quoted = string && !job.raw;
    JsonStringPieces pieces;
    if (quoted) pieces.begin(line);
    for (;;) {
        if (reader.hasValue()) {
            const char* text = reader.value();
            if (quoted) {
                pieces.append(line, text, std::strlen(text));
            } else {
                line += text;
            }
        }
        if (reader.nodeType != json::JSON_NODE_VALUE_PART) break;
        if (line.size() >= LINE_FLUSH_SIZE) {
            if (!writeOutput(line)) return EXIT_USAGE;
            line.clear();
        }
        if (!reader.read()) return reportReaderFailure(reader, job.path);
    }
    if (quoted) pieces.end(line);
    line += '\n';
    return writeOutput(line) ? EXIT_CLEAN : EXIT_USAGE;
}

// A search that ran to the end of the input inside an object or array has
// met a cut document, which the search itself does not report.
int endOfInput(json::JsonReader& reader, const char* path) {
    if (static_cast<long long>(reader.objectDepth) > 0) {
        reader.error(json::JSON_ERROR_UNTERMINATED_OBJECT, json::JSON_ERROR_UNTERMINATED_OBJECT_MSG);
        return reportReaderFailure(reader, path);
    }
    if (static_cast<long long>(reader.arrayDepth) > 0) {
        reader.error(json::JSON_ERROR_UNTERMINATED_ARRAY, json::JSON_ERROR_UNTERMINATED_ARRAY_MSG);
        return reportReaderFailure(reader, path);
    }
    return EXIT_CLEAN;
}

int printAllValues(json::JsonReader& reader, const FindJob& job) {
    const char* path = job.path;
    std::string line;
    for (;;) {
        if (!reader.skipToField(job.name, json::JSON_SCOPE_FOLLOWING)) {
            if (readerFailed(reader)) return reportReaderFailure(reader, path);
            return endOfInput(reader, path);
        }
        line.clear();
        const int status = writeHit(reader, line, job);
        if (status != EXIT_CLEAN) return status;
    }
}

// Searches each root value on its own, so that every hit can name the value
// it is in.
int printValuesPerRoot(json::JsonReader& reader, const FindJob& job) {
    const char* path = job.path;
    std::string line;
    for (unsigned long long index = 0;; ++index) {
        if (!reader.read()) {
            if (readerFailed(reader)) return reportReaderFailure(reader, path);
            return EXIT_CLEAN;
        }
        if (reader.nodeType != json::JSON_NODE_OBJECT && reader.nodeType != json::JSON_NODE_ARRAY) {
            // A scalar root has no fields; pass over its chunks.
            if (!json::skipValueRest(reader)) return reportReaderFailure(reader, path);
            continue;
        }
        // The containers open in this root, its own included; the search
        // stops when it closes the root.
        unsigned long long depth = 1;
        while (reader.skipToField(job.name, json::JSON_SCOPE_DESCENDANTS, &depth)) {
            line = std::to_string(index);
            line += '\t';
            const int status = writeHit(reader, line, job);
            if (status != EXIT_CLEAN) return status;
        }
        if (readerFailed(reader)) return reportReaderFailure(reader, path);
        if (depth != 0) return endOfInput(reader, path);  // the input ended inside this root
    }
}

// Seeks every field called NAME from the start of `source` on and prints its
// value; with `lines`, root value by root value, each line prefixed with the
// value's index. EXIT_CLEAN when the search ran to the end without an
// error, else EXIT_DOCUMENT_ERROR after a message that names the place;
// EXIT_USAGE when the input could not be read or the output not written.
int printFieldValues(lex::LexSource& source, const FindJob& job, bool lines) {
    json::JsonReader reader(source, job.readOptions);
    return lines ? printValuesPerRoot(reader, job) : printAllValues(reader, job);
}

}  // namespace

int findCommand(int argc, char** argv) {
    CommandLine line;
    if (!parseCommandLine("find", argc, argv, line, OPTION_LINES | OPTION_POOL | OPTION_RAW))
        return EXIT_USAGE;
    if (line.help) {
        return writeOutput(FIND_HELP) ? EXIT_CLEAN : EXIT_USAGE;
    }
    if (line.operands.size() != 2) {
        return usageError(
            "find", line.operands.size() < 2 ? "find needs FILE and NAME" : "too many operands");
    }
    line.input.path = line.operands[0];
    const char* name = line.operands[1];
    std::unique_ptr<WatchedPool> pool;
    try {
        pool = std::make_unique<WatchedPool>(line.poolBytes);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pulljson: cannot allocate a pool of %llu bytes\n", line.poolBytes);
        return EXIT_USAGE;
    }
    const FindJob job{name, line.input.path, line.raw, *pool, readerOptions(line)};
    const bool lines = line.lines;
    return runOnInput(
        line.input, [&job, lines](lex::LexSource& source) { return printFieldValues(source, job, lines); });
}

}  // namespace tool
