// The options and operands that follow a command name.
#pragma once

#include <vector>

#include "InputSource.h"
#include "json/JsonReader.h"

namespace tool {

// Options that only some commands take; each command names the ones it
// accepts, and the others are unknown options to it.
constexpr unsigned OPTION_LINES = 1;    // --lines
constexpr unsigned OPTION_POOL = 2;     // --pool BYTES
constexpr unsigned OPTION_RAW = 4;      // --raw
constexpr unsigned OPTION_MISSING = 8;  // --missing-status

constexpr unsigned long long DEFAULT_POOL_BYTES = 1ULL << 20;
// Far beyond any sensible pool, and small enough that the suffixes cannot
// overflow.
constexpr unsigned long long MAX_POOL_BYTES = 1ULL << 40;

// The lines of every command's help that describe --source, spliced into
// each help text.
#define PULLJSON_SOURCE_OPTION_HELP                                               \
    "  --source KIND   memory (default): the whole input read into a C string,\n" \
    "                  which ends the document at its first NUL byte;\n"          \
    "                  mmap: the file mapped into memory (not standard\n"         \
    "                  input); file: the file read in blocks\n"                   \
    "                  (standard input streams in constant memory)\n"

#define PULLJSON_CAPACITY_OPTION_HELP                                            \
    "  --capacity N    capture-buffer size in bytes, 25 to 1048576 (default\n"   \
    "                  4096, so field names up to 4091 bytes); sizes between\n"  \
    "                  the offered ones (25, 64, 256, 1K, 4K, 16K, 64K, 256K,\n" \
    "                  1M) are rounded up to the next\n"

struct CommandLine {
    InputSpec input;  // path left null: the command picks its operand
    bool help = false;
    bool lines = false;   // one root value after another
    bool strict = false;  // standard JSON only (JSON_READ_STRICT)
    bool raw = false;     // strings without quotes and escapes
    bool missingStatus = false;
    unsigned long long poolBytes = DEFAULT_POOL_BYTES;
    std::vector<const char*> operands;  // in order; "-" is an operand
};

// The reader options the command line asks for: strict reading, with
// several roots under --lines.
unsigned char readerOptions(const CommandLine& line);

// Parses `--source KIND`, `--capacity N`, `--strict`, and where `extraOptions` allows,
// `--lines` and `--pool BYTES` (digits with an optional K, M or G suffix,
// powers of 1024); the options with a value also in the --name=value form;
// `-h`/`--help` and `--` (ends the options) among the operands of `command`.
// False, after a one-line message on standard error, on a usage error.
bool parseCommandLine(
    const char* command, int argc, char** argv, CommandLine& line, unsigned extraOptions = 0);

// Prints "pulljson: <message>" and a pointer to the help of `command` (null
// for the tool as a whole) as one line on standard error; returns EXIT_USAGE.
int usageError(const char* command, const char* message, const char* detail = nullptr);

}  // namespace tool
