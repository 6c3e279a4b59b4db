// pulljson: a command-line window onto the reader, for debugging documents
// and for comparing the reader with other parsers.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CommandLine.h"
#include "ExitStatus.h"
#include "FindCommand.h"
#include "NodesCommand.h"

namespace {

constexpr char TOOL_HELP[] =
    "Usage: pulljson COMMAND [--source memory|mmap|file] [--capacity N] ARGUMENTS\n"
    "       pulljson --help | pulljson COMMAND --help\n"
    "\n"
    "Runs the pulljson streaming reader over a JSON document.\n"
    "\n"
    "Commands:\n"
    "  nodes FILE        print every node the reader delivers, one JSON object a line\n"
    "  find FILE NAME    print the value of every field called NAME, one a line\n"
    "\n"
    "Options of both commands:\n"
    "  --source KIND     the source the reader pulls from: memory (default; the\n"
    "                    input as a C string, so a NUL byte ends the document),\n"
    "                    mmap (a memory-mapped file) or file (a C stream)\n"
    "  --capacity N      capture-buffer size in bytes: 25 (default), 64, 256, 4096\n"
    "\n"
    "FILE '-' is standard input (not with --source mmap).\n"
    "Exit status: 0 the document ended cleanly, 1 the reader stopped on an error,\n"
    "2 usage error or unreadable input.\n";

int dispatch(int argc, char** argv) {
    if (argc < 2) return tool::usageError(nullptr, "missing command");
    const char* command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(TOOL_HELP, stdout);
        return tool::EXIT_CLEAN;
    }
    if (std::strcmp(command, "nodes") == 0) return tool::nodesCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "find") == 0) return tool::findCommand(argc - 2, argv + 2);
    return tool::usageError(nullptr, command[0] == '-' ? "unknown option" : "unknown command", command);
}

}  // namespace

int main(int argc, char** argv) {
    int status = dispatch(argc, argv);
    // Output that never arrived is a failure, not a clean run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "pulljson: cannot write output: %s\n", std::strerror(errno));
        return tool::EXIT_USAGE;
    }
    return status;
}
