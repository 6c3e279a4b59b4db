/*
 * Implements the nodes command: nodesCommand() checks the arguments and hands printNodes() to
 * runOnInput(), which calls it with an attached source. printNodes() pulls nodes one at a time,
 * and appendNode() formats each into a single reused string that is written before the next read.
 * After the last node a closing line tells where and why reading stopped, and the exit status
 * follows from the same test.
 */
#include "NodesCommand.h"

#include <cstdio>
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

// States the key order and the closing line's layout that appendNode() and printNodes() produce,
// so a change to either belongs here as well.
constexpr char NODES_HELP[] =
    "Usage: pulljson nodes [--source memory|mmap|file] [--capacity N] [--strict] FILE\n"
    "\n"
    "Prints every node that the reader delivers for the document in FILE, one\n"
    "JSON object a line, with the keys in this order:\n"
    "  \"node\"     the node type (OBJECT, FIELD, VALUE, VALUE_PART, ...)\n"
    "  \"type\"     the value type (UNDEFINED, NULL, STRING, REAL, INTEGER, BOOLEAN)\n"
    "  \"text\"     the node's text, when it has one (ill-formed UTF-8 shown as U+FFFD)\n"
    "  \"integer\", \"real\"  a finished number's value (not on its VALUE_PART\n"
    "             chunks); the real in the shortest form that reads back as the\n"
    "             same double, with a point or an exponent (1.0, 1e-07, -0.0),\n"
    "             a non-finite one as null\n"
    "  \"boolean\"  a boolean's value\n"
    "A final line {\"end\":NODE,\"error\":CODE,\"position\":P} tells how reading\n"
    "stopped: at the end of the document P is the number of bytes read; anywhere\n"
    "else it is the offset (from 0) of the byte where the fault starts, \"line\"\n"
    "and \"column\" of that byte follow it, and standard error says the same.\n"
    "When CODE is not 0, \"message\" comes before \"position\".\n"
    "\n"
    "Options:\n" PULLJSON_SOURCE_OPTION_HELP PULLJSON_CAPACITY_OPTION_HELP
    "                  (longer values arrive as VALUE_PART chunks)\n"
    "  --strict        accept standard JSON only: the first fault stops reading\n"
    "  -h, --help      print this help and exit\n"
    "\n"
    "FILE '-' is standard input.\n"
    "Exit status: 0 the document ended cleanly, 1 the reader stopped on an error\n"
    "(or anywhere but the end of the document), 2 usage error, unreadable input\n"
    "or unwritable output.\n";

// Appends one complete line, newline included, without clearing what `line` already holds. A node
// without a value, such as the start of an object, ends after its type.
void appendNode(std::string& line, const json::JsonReader& reader) {
    line += "{\"node\":\"";
    line += nodeTypeName(reader.nodeType);
    line += "\",\"type\":\"";
    line += valueTypeName(reader.valueType);
    line += '"';
    if (!reader.hasValue()) {
        line += "}\n";
        return;
    }
    line += ",\"text\":";
    appendJsonString(line, reader.value());
    // A number's chunk has no value yet: the reader converts the number once
    // it has ended.
    const bool number =
        reader.valueType == json::JSON_TYPE_REAL || reader.valueType == json::JSON_TYPE_INTEGER;
    // Both forms are written whichever of the two types the number has, so a consumer can read
    // either key without looking at the type first.
    if (number && reader.nodeType != json::JSON_NODE_VALUE_PART) {
        line += ",\"integer\":";
        appendJsonInteger(line, reader.integerValue());
        line += ",\"real\":";
        appendJsonReal(line, reader.realValue());
    } else if (reader.valueType == json::JSON_TYPE_BOOLEAN) {
        line += reader.booleanValue() ? ",\"boolean\":true" : ",\"boolean\":false";
    }
    line += "}\n";
}

}  // namespace

// Returns as soon as a write fails, without the closing line or a report about the document,
// because the output is then already incomplete.
int printNodes(lex::LexSource& source, const char* path, unsigned char readOptions) {
    json::JsonReader reader(source, readOptions);
    std::string line;
    // read() returns false at a clean end as well as on an error; the node type and lastError left
    // in the reader tell the two apart below.
    while (reader.read()) {
        line.clear();
        appendNode(line, reader);
        if (!writeOutput(line)) return EXIT_USAGE;
    }
    // Both conditions are needed: reading that stops at another node without an error code also
    // counts as unclean, and prints \"error\":0 with no message.
    const bool clean = reader.nodeType == json::JSON_NODE_END_DOCUMENT && reader.lastError == 0;
    // Assignment, not appending: the string still holds the last node's line.
    line = "{\"end\":\"";
    line += nodeTypeName(reader.nodeType);
    line += "\",\"error\":";
    appendJsonInteger(line, reader.lastError);
    if (reader.lastError != 0) {
        // The capture buffer holds the message cut to its capacity; the
        // code's own constant is the whole text.
        const char* message = json::errorMessage(reader.lastError);
        line += ",\"message\":";
        // A code without a constant message falls back on the text in the capture buffer.
        appendJsonString(line, message != nullptr ? message : source.captureBuffer());
    }
    line += ",\"position\":";
    if (clean) {
        // On a clean end this is a count of bytes, so a 10-byte document read to its end gives 10;
        // in the other branch it is the offset of a byte, counted from 0.
        line += std::to_string(source.position);
    } else {
        const ErrorPlace place = locateOffset(source, stopOffset(reader));
        line += std::to_string(place.position);
        if (place.located) {
            line += ",\"line\":" + std::to_string(place.line) + ",\"column\":" + std::to_string(place.column);
        }
    }
    line += "}\n";
    // The closing line is written before the failure is reported, so standard output gets its full
    // record even for a faulty document.
    if (!writeOutput(line)) return EXIT_USAGE;
    if (!clean) return reportReaderFailure(reader, path);
    return EXIT_CLEAN;
}

int nodesCommand(int argc, char** argv) {
    CommandLine line;
    if (!parseCommandLine("nodes", argc, argv, line)) return EXIT_USAGE;
    // Tested before the operands are counted, so asking for help works without a FILE.
    if (line.help) {
        return writeOutput(NODES_HELP) ? EXIT_CLEAN : EXIT_USAGE;
    }
    if (line.operands.size() != 1) {
        return usageError("nodes", line.operands.empty() ? "missing FILE" : "too many operands");
    }
    line.input.path = line.operands[0];
    const char* path = line.input.path;
    const unsigned char options = readerOptions(line);
    // The path and options are captured by value, and what printNodes() returns becomes the
    // command's exit status unless the input itself fails.
    return runOnInput(
        line.input, [path, options](lex::LexSource& source) { return printNodes(source, path, options); });
}

}  // namespace tool
