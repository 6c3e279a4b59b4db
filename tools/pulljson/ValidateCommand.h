// `pulljson validate`: whether the input is standard JSON.
#pragma once

#include "lex/LexSource.h"

namespace tool {

// Runs the command on the arguments after its name; returns the exit status.
int validateCommand(int argc, char** argv);

// Reads all of `source` under the strict rules (several roots with
// `lines`). EXIT_CLEAN, printing nothing, when it is standard JSON; else
// EXIT_DOCUMENT_ERROR after the first fault's code, message, byte, line and
// column on standard error (`path` names the input); EXIT_USAGE when the
// input could not be read.
int validateInput(lex::LexSource& source, const char* path, bool lines);

}  // namespace tool
