#include "FindCommand.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "CommandLine.h"
#include "ErrorPlace.h"
#include "ExitStatus.h"
#include "JsonText.h"
#include "NodeNames.h"
#include "Output.h"
#include "json/JsonReader.h"

namespace tool {

namespace {

constexpr char FIND_HELP[] =
    "Usage: pulljson find [--source memory|mmap|file] [--capacity N] [--lines] [--strict]\n"
    "                     FILE NAME\n"
    "\n"
    "Prints the value of every field called NAME anywhere in the document in\n"
    "FILE, in document order, one a line: a string as a JSON string (ill-formed\n"
    "UTF-8 shown as U+FFFD), a number or literal as written, and an object or\n"
    "array as OBJECT or ARRAY, whose fields are then searched too. A value\n"
    "longer than the capture buffer is written out as its chunks arrive, never\n"
    "held whole (one cut by an error may be left half-written). The search\n"
    "crosses the text between fields without validating it, unless --strict.\n"
    "\n"
    "Options:\n" PULLJSON_SOURCE_OPTION_HELP
    "  --capacity N    capture-buffer size in bytes: 25 (default), 64, 256, 4096\n"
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

// Writes `line` (the hit's prefix so far) with the field value the reader
// has just reached: a scalar as its chunks arrive, so that a long value is
// never held whole, or the type name of a container, which is left open so
// that the search goes on inside it. The reader is left on the value's last
// node. EXIT_CLEAN, or the status of the failure reported.
int writeHit(json::JsonReader& reader, std::string& line, const char* path) {
    if (!reader.read()) return reportReaderFailure(reader, path);
    if (reader.nodeType == json::JSON_NODE_OBJECT || reader.nodeType == json::JSON_NODE_ARRAY) {
        line += nodeTypeName(reader.nodeType);
    } else {
        const bool string = reader.valueType == json::JSON_TYPE_STRING;
        JsonStringPieces pieces;
        if (string) pieces.begin(line);
        for (;;) {
            if (reader.hasValue()) {
                const char* text = reader.value();
                if (string) {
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
            if (!reader.read()) return reportReaderFailure(reader, path);
        }
        if (string) pieces.end(line);
    }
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

int printAllValues(json::JsonReader& reader, const char* name, const char* path) {
    std::string line;
    for (;;) {
        if (!reader.skipToField(name, json::JSON_SCOPE_FOLLOWING)) {
            if (readerFailed(reader)) return reportReaderFailure(reader, path);
            return endOfInput(reader, path);
        }
        line.clear();
        const int status = writeHit(reader, line, path);
        if (status != EXIT_CLEAN) return status;
    }
}

// Searches each root value on its own, so that every hit can name the value
// it is in.
int printValuesPerRoot(json::JsonReader& reader, const char* name, const char* path) {
    std::string line;
    for (unsigned long long index = 0;; ++index) {
        if (!reader.read()) {
            if (readerFailed(reader)) return reportReaderFailure(reader, path);
            return EXIT_CLEAN;
        }
        if (reader.nodeType != json::JSON_NODE_OBJECT && reader.nodeType != json::JSON_NODE_ARRAY) {
            // A scalar root has no fields; pass over its chunks.
            while (reader.nodeType == json::JSON_NODE_VALUE_PART) {
                if (!reader.read()) return reportReaderFailure(reader, path);
            }
            continue;
        }
        // The containers open in this root, its own included; the search
        // stops when it closes the root.
        unsigned long long depth = 1;
        while (reader.skipToField(name, json::JSON_SCOPE_DESCENDANTS, &depth)) {
            line = std::to_string(index);
            line += '\t';
            const int status = writeHit(reader, line, path);
            if (status != EXIT_CLEAN) return status;
            if (reader.nodeType == json::JSON_NODE_OBJECT || reader.nodeType == json::JSON_NODE_ARRAY)
                ++depth;
        }
        if (readerFailed(reader)) return reportReaderFailure(reader, path);
        if (depth != 0) return endOfInput(reader, path);  // the input ended inside this root
    }
}

}  // namespace

int printFieldValues(
    lex::LexSource& source, const char* name, const char* path, bool lines, unsigned char readOptions) {
    json::JsonReader reader(source, readOptions);
    return lines ? printValuesPerRoot(reader, name, path) : printAllValues(reader, name, path);
}

int findCommand(int argc, char** argv) {
    CommandLine line;
    if (!parseCommandLine("find", argc, argv, line, OPTION_LINES)) return EXIT_USAGE;
    if (line.help) {
        return writeOutput(FIND_HELP) ? EXIT_CLEAN : EXIT_USAGE;
    }
    if (line.operands.size() != 2) {
        return usageError(
            "find", line.operands.size() < 2 ? "find needs FILE and NAME" : "too many operands");
    }
    line.input.path = line.operands[0];
    const char* name = line.operands[1];
    const char* path = line.input.path;
    const bool lines = line.lines;
    const unsigned char options = readerOptions(line);
    return runOnInput(line.input, [name, path, lines, options](lex::LexSource& source) {
        return printFieldValues(source, name, path, lines, options);
    });
}

}  // namespace tool
