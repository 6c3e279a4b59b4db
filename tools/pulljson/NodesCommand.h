// `pulljson nodes`: the reader's node stream, one JSON object a line.
#pragma once

#include "lex/LexSource.h"

namespace tool {

// Runs the command on the arguments after its name; returns the exit status.
int nodesCommand(int argc, char** argv);

// Reads the document at `source` to its end, printing a line per node and
// the closing line. EXIT_CLEAN when it ended with JSON_NODE_END_DOCUMENT and
// no error, else EXIT_DOCUMENT_ERROR after a report on standard error that
// names the place (`path` is the input's name, "-" for standard input; line
// and column too when `source` is one of the tool's); EXIT_USAGE when the
// input could not be read or the output not written.
// `readOptions` are the reader's (JSON_READ_ flags).
int printNodes(lex::LexSource& source, const char* path, unsigned char readOptions = 0);

}  // namespace tool
