// The options and operands that follow a command name.
#pragma once

#include <vector>

#include "InputSource.h"

namespace tool {

struct CommandLine {
    InputSpec input;  // path left null: the command picks its operand
    bool help = false;
    std::vector<const char*> operands;  // in order; "-" is an operand
};

// Parses `--source KIND`, `--capacity N` (also in the --name=value form),
// `-h`/`--help` and `--` (ends the options) among the operands of `command`.
// False, after a one-line message on standard error, on a usage error.
bool parseCommandLine(const char* command, int argc, char** argv, CommandLine& line);

// Prints "pulljson: <message>" and a pointer to the help of `command` (null
// for the tool as a whole) as one line on standard error; returns EXIT_USAGE.
int usageError(const char* command, const char* message, const char* detail = nullptr);

}  // namespace tool
