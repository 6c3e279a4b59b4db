#include "FindCommand.h"

#include <cstdio>
#include <string>

#include "CommandLine.h"
#include "ExitStatus.h"
#include "JsonText.h"
#include "NodeNames.h"
#include "json/JsonReader.h"

namespace tool {

namespace {

constexpr char FIND_HELP[] =
    "Usage: pulljson find [--source memory|mmap|file] [--capacity N] FILE NAME\n"
    "\n"
    "Prints the value of every field called NAME anywhere in the document in\n"
    "FILE, in document order, one a line: a string as a JSON string (ill-formed\n"
    "UTF-8 shown as U+FFFD), a number or literal as written, and an object or\n"
    "array as OBJECT or ARRAY, whose fields are then searched too. A value\n"
    "longer than the capture buffer is joined from its chunks. The search\n"
    "crosses the text between fields without validating it.\n"
    "\n"
    "Options:\n"
    "  --source KIND   memory (default): the whole input read into a C string,\n"
    "                  which ends the document at its first NUL byte;\n"
    "                  mmap: the file mapped into memory (not standard input,\n"
    "                  not an empty file); file: a C stream read byte by byte\n"
    "  --capacity N    capture-buffer size in bytes: 25 (default), 64, 256, 4096\n"
    "  -h, --help      print this help and exit\n"
    "\n"
    "FILE '-' is standard input.\n"
    "Exit status: 0 the search reached the end cleanly, 1 the reader stopped on\n"
    "an error (reported on standard error), 2 usage error or unreadable input.\n";

int readerFailure(const json::JsonReader& reader) {
    if (reader.lastError != 0) {
        // The message is in the capture buffer (a constant text, truncated
        // to the capacity).
        std::fprintf(stderr, "pulljson: error %d: %s\n", reader.lastError, reader.source->captureBuffer());
    } else {
        std::fprintf(stderr, "pulljson: reading stopped at %s without an error code\n",
                     nodeTypeName(reader.nodeType));
    }
    return EXIT_DOCUMENT_ERROR;
}

// Joins the text of the value the reader has just read, reading on through
// its chunks; the reader is left on its last node. False when a read fails.
bool collectValue(json::JsonReader& reader, std::string& text) {
    for (;;) {
        if (reader.hasValue()) text += reader.value();
        if (reader.nodeType != json::JSON_NODE_VALUE_PART) return true;
        if (!reader.read()) return false;
    }
}

}  // namespace

int printFieldValues(lex::LexSource& source, const char* name) {
    json::JsonReader reader(source);
    std::string text;
    std::string line;
    for (;;) {
        if (!reader.skipToField(name, json::JSON_SCOPE_FOLLOWING)) {
            if (reader.lastError != 0 || reader.nodeType == json::JSON_NODE_ERROR) {
                return readerFailure(reader);
            }
            return EXIT_CLEAN;
        }
        if (!reader.read()) return readerFailure(reader);
        line.clear();
        if (reader.nodeType == json::JSON_NODE_OBJECT || reader.nodeType == json::JSON_NODE_ARRAY) {
            // Left open: the next search starts inside it.
            line += nodeTypeName(reader.nodeType);
        } else {
            text.clear();
            if (!collectValue(reader, text)) return readerFailure(reader);
            if (reader.valueType == json::JSON_TYPE_STRING) {
                appendJsonString(line, text.data(), text.size());
            } else {
                line += text;
            }
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

int findCommand(int argc, char** argv) {
    CommandLine line;
    if (!parseCommandLine("find", argc, argv, line)) return EXIT_USAGE;
    if (line.help) {
        std::fputs(FIND_HELP, stdout);
        return EXIT_CLEAN;
    }
    if (line.operands.size() != 2) {
        return usageError("find",
                          line.operands.size() < 2 ? "find needs FILE and NAME" : "too many operands");
    }
    line.input.path = line.operands[0];
    const char* name = line.operands[1];
    return runOnInput(line.input, [name](lex::LexSource& source) { return printFieldValues(source, name); });
}

}  // namespace tool
