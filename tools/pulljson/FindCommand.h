// `pulljson find`: the value of every field of one name, anywhere in the
// document, one a line.
#pragma once

#include "lex/LexSource.h"

namespace tool {

// Runs the command on the arguments after its name; returns the exit status.
int findCommand(int argc, char** argv);

// Seeks every field called `name` (UTF-8) from the start of `source` on and
// prints its value; with `lines`, root value by root value, each line
// prefixed with the value's index. EXIT_CLEAN when the search ran to the end
// without an error, else EXIT_DOCUMENT_ERROR after a message on standard
// error that names the place (`path` is the input's name, "-" for standard
// input); EXIT_USAGE when the input could not be read or the output not
// written.
// `readOptions` are the reader's (JSON_READ_ flags): under JSON_READ_STRICT
// the search reads the whole input, so a fault before or after the hits
// fails it.
int printFieldValues(
    lex::LexSource& source, const char* name, const char* path, bool lines, unsigned char readOptions = 0);

}  // namespace tool
