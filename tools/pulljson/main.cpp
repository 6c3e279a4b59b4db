// pulljson: a command-line window onto the reader, for debugging documents
// and for comparing the reader with other parsers.
#include <cstring>

#include "CommandLine.h"
#include "ExitStatus.h"
#include "FindCommand.h"
#include "GetCommand.h"
#include "NodesCommand.h"
#include "Output.h"
#include "ValidateCommand.h"

#ifndef PULLJSON_VERSION
#error "PULLJSON_VERSION comes from the project version in CMake"
#endif

namespace {

// Written by hand, apart from the dispatch below: a command added or renamed there must be changed
// here as well.
constexpr char TOOL_HELP[] =
    "Usage: pulljson COMMAND [--source memory|mmap|file] [--capacity N] ARGUMENTS\n"
    "       pulljson --help | pulljson COMMAND --help | pulljson --version\n"
    "\n"
    "Runs the pulljson streaming reader over a JSON document.\n"
    "\n"
    "Commands:\n"
    "  nodes FILE        print every node the reader delivers, one JSON object a line\n"
    "  find FILE NAME    print the value of every field called NAME, one a line\n"
    "  get FILE PATH...  print the value at each PATH (.a.b[0]), all found in one pass\n"
    "  validate FILE     check that the document is standard JSON (exit 0) or not (1)\n"
    "\n"
    "Options of all commands:\n"
    "  --source KIND     the source the reader pulls from: memory (default; the\n"
    "                    input as a C string, so a NUL byte ends the document),\n"
    "                    mmap (a memory-mapped file) or file (a C stream; reads\n"
    "                    standard input in constant memory)\n"
    "  --capacity N      capture-buffer size in bytes, 25 to 1048576 (default 4096)\n"
    "  --strict          accept standard JSON only (RFC 8259); the lenient reader\n"
    "                    is the default (commas optional, brackets not matched)\n"
    "Options of find, get and validate:\n"
    "  --lines           one root value after another (newline-delimited JSON):\n"
    "                    answers per value\n"
    "Option of find and get:\n"
    "  --pool BYTES      the most text of the values held at once (default 1M)\n"
    "\n"
    "FILE '-' is standard input (not with --source mmap).\n"
    "Errors name the byte count where the reader stopped, and the line and\n"
    "column of that byte.\n"
    "Exit status: 0 the document ended cleanly, 1 the reader stopped on an error,\n"
    "2 usage error, unreadable input or unwritable output.\n";

// Picks the command by the first argument and returns the exit status instead of exiting, so that
// main() can still finish the output. Names must match exactly; there are no abbreviations.
int dispatch(int argc, char** argv) {
    if (argc < 2) return tool::usageError(nullptr, "missing command");
    const char* command = argv[1];
    // Seen only as the first argument. In `pulljson nodes --help` the option travels on to the
    // command, which has its own help.
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        return tool::writeOutput(TOOL_HELP) ? tool::EXIT_CLEAN : tool::EXIT_USAGE;
    }
    if (std::strcmp(command, "--version") == 0) {
        // The version is joined to the text around it at compile time, so the macro must be a
        // quoted string, not a bare number.
        return tool::writeOutput("pulljson " PULLJSON_VERSION "\n") ? tool::EXIT_CLEAN : tool::EXIT_USAGE;
    }
    // Each command gets only what follows its name. For `pulljson validate --lines a.json` argc is
    // 4, so validateCommand() receives 2 arguments, starting at `--lines`.
    if (std::strcmp(command, "nodes") == 0) return tool::nodesCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "find") == 0) return tool::findCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "get") == 0) return tool::getCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "validate") == 0) return tool::validateCommand(argc - 2, argv + 2);
    // The first character decides the wording: `-x` is called an unknown option and `fetch` an
    // unknown command. An empty argument has NUL there and counts as a command.
    return tool::usageError(nullptr, command[0] == '-' ? "unknown option" : "unknown command", command);
}

}  // namespace

int main(int argc, char** argv) {
    // Held back until finishOutput() has had its say, since that call must come after everything
    // the command wrote. If it fails, its status replaces even a 1 from the command, so a caller
    // sees 2 whatever the document was like.
    int status = dispatch(argc, argv);
    // Output that never arrived is a failure, not a clean run.
    return tool::finishOutput() ? status : tool::EXIT_USAGE;
}
