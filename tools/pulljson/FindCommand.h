// `pulljson find`: the value of every field of one name, anywhere in the
// document, one a line.
#pragma once

#include "lex/LexSource.h"

namespace tool {

// Runs the command on the arguments after its name; returns the exit status.
int findCommand(int argc, char** argv);

}  // namespace tool
