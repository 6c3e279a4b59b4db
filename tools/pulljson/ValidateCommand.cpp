/*
 * Checks one input against the strict JSON rules and turns the outcome into an exit status.
 * validateCommand() settles the command line first, then gives runOnInput() a callback that takes
 * the source. That callback runs validateInput(), which puts a strict reader on the source and
 * lets it judge the text. The status it returns is passed back up as the command's own.
 */
#include "ValidateCommand.h"

#include "CommandLine.h"
#include "ErrorPlace.h"
#include "ExitStatus.h"
#include "Output.h"
#include "json/JsonReader.h"

namespace tool {

namespace {

// The shared option text is joined in by literal concatenation, so PULLJSON_SOURCE_OPTION_HELP
// must expand to a string literal.
constexpr char VALIDATE_HELP[] =
    "Usage: pulljson validate [--source memory|mmap|file] [--capacity N] [--lines] FILE\n"
    "\n"
    "Checks that FILE holds standard JSON (RFC 8259): one value, commas, names\n"
    "and colons where the grammar puts them, brackets that match, nothing but\n"
    "whitespace after the value, no raw control character in a string, well-\n"
    "formed UTF-8. Prints nothing for a valid document; for an invalid one the\n"
    "first fault on standard error, as the other commands report errors. Names\n"
    "of any length are checked: they are never held whole.\n"
    "\n"
    "Options:\n" PULLJSON_SOURCE_OPTION_HELP
    "  --capacity N    capture-buffer size in bytes: 25 (default), 64, 256, 4096\n"
    "  --lines         the input is one root value after another, as in\n"
    "                  newline-delimited JSON (none at all is valid too)\n"
    "  --strict        accepted, as with every command; validation is strict\n"
    "  -h, --help      print this help and exit\n"
    "\n"
    "FILE '-' is standard input.\n"
    "Exit status: 0 the input is standard JSON, 1 it is not, 2 usage error or\n"
    "unreadable input.\n";

}  // namespace

int validateInput(lex::LexSource& source, const char* path, bool lines) {
    // Strictness is on in both cases; `lines` only adds leave for more than one root.
    json::JsonReader reader(
        source, lines ? json::JSON_READ_STRICT | json::JSON_READ_MULTIPLE_ROOTS : json::JSON_READ_STRICT);
    if (reader.validate()) return EXIT_CLEAN;
    return reportReaderFailure(reader, path);
}

int validateCommand(int argc, char** argv) {
    CommandLine line;
    if (!parseCommandLine("validate", argc, argv, line, OPTION_LINES)) return EXIT_USAGE;
    // Tested before the operands are counted, so that --help works without a FILE.
    if (line.help) {
        return writeOutput(VALIDATE_HELP) ? EXIT_CLEAN : EXIT_USAGE;
    }
    if (line.operands.size() != 1) {
        return usageError("validate", line.operands.empty() ? "missing FILE" : "too many operands");
    }
    line.input.path = line.operands[0];
    const char* path = line.input.path;
    const bool lines = line.lines;
    return runOnInput(
        line.input, [path, lines](lex::LexSource& source) { return validateInput(source, path, lines); });
}

}  // namespace tool
