/*
 * Turns the arguments after a command name into a CommandLine, in one pass from left to right.
 * Flags set a field directly, while options with a value go through matchOption and then one of
 * the parse functions, which check the text and store the result. A mistake ends the pass at once:
 * usageError prints one line and the caller gets false, with the fields set so far left as they
 * are. readerOptions derives the JSON reader's flags from the finished result.
 */
#include "CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ExitStatus.h"

namespace tool {

namespace {

bool parseSource(const char* command, const char* text, SourceKind& kind) {
    if (std::strcmp(text, "memory") == 0) {
        kind = SourceKind::MEMORY;
    } else if (std::strcmp(text, "mmap") == 0) {
        kind = SourceKind::MAPPED;
    } else if (std::strcmp(text, "file") == 0) {
        kind = SourceKind::FILE;
    } else {
        std::string message = "unknown source '" + std::string(text) + "' (allowed: memory, mmap, file)";
        usageError(command, message.c_str());
        return false;
    }
    return true;
}

bool parseCapacity(const char* command, const char* text, unsigned long long& capacity) {
    // Digits only, and few enough that the conversion cannot overflow.
    const std::size_t length = std::strlen(text);
    bool digits = length > 0 && length <= 9;
    for (std::size_t i = 0; digits && i < length; ++i)
        digits = text[i] >= '0' && text[i] <= '9';
    const unsigned long long value = digits ? std::strtoull(text, nullptr, 10) : 0;
    if (!digits || value < OFFERED_CAPACITIES[0] || value > MAX_CAPACITY) {
        std::string message =
            "capacity '" + std::string(text) + "' is not offered (allowed: " + OFFERED_CAPACITIES_TEXT + ")";
        usageError(command, message.c_str());
        return false;
    }
    // The range check lets through sizes that are not offered themselves; offeredCapacity then
    // picks the offered one, so 100 becomes 256.
    capacity = offeredCapacity(value);
    return true;
}

bool parsePoolBytes(const char* command, const char* text, unsigned long long& bytes) {
    std::size_t length = std::strlen(text);
    unsigned long long scale = 1;
    if (length > 0) {
        switch (text[length - 1]) {
            case 'k':
            case 'K': scale = 1ULL << 10; break;
            case 'M': scale = 1ULL << 20; break;
            case 'G': scale = 1ULL << 30; break;
            default: break;
        }
    }
    // A scale of 1 means no suffix was found. For "64K" this leaves 2 digits, strtoull stops at
    // the K, and the result is 64 * 1024 = 65536.
    const std::size_t digitCount = scale == 1 ? length : length - 1;
    // MAX_POOL_BYTES, 1099511627776, has 13 digits, so longer numbers can be refused before the
    // conversion.
    bool digits = digitCount > 0 && digitCount <= 13;
    for (std::size_t i = 0; digits && i < digitCount; ++i)
        digits = text[i] >= '0' && text[i] <= '9';
    const unsigned long long value = digits ? std::strtoull(text, nullptr, 10) : 0;
    // Dividing the limit instead of multiplying the value keeps the test free of overflow: with G
    // the quotient is 1024, so 1024G passes and 1025G fails.
    if (!digits || value > MAX_POOL_BYTES / scale) {
        std::string message = "pool size '" + std::string(text) +
                              "' is not a byte count (digits with an optional K, M or G; at most 1024G)";
        usageError(command, message.c_str());
        return false;
    }
    bytes = value * scale;
    return true;
}

// Matches `--name` and `--name=value`; `value` is null in the first form.
bool matchOption(const char* arg, const char* name, const char*& value) {
    // The character after the name decides, so "--sources" does not match "--source". On a
    // mismatch value is left alone.
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return false;
    if (arg[n] == '\0') {
        value = nullptr;
        return true;
    }
    if (arg[n] == '=') {
        value = arg + n + 1;
        return true;
    }
    return false;
}

}  // namespace

unsigned char readerOptions(const CommandLine& line) {
    // Without --strict the result is the same whether or not --lines was given.
    if (!line.strict) return json::JSON_READ_LENIENT;
    return line.lines ? json::JSON_READ_STRICT | json::JSON_READ_MULTIPLE_ROOTS : json::JSON_READ_STRICT;
}

int usageError(const char* command, const char* message, const char* detail) {
    std::string help =
        command != nullptr ? std::string("pulljson ") + command + " --help" : std::string("pulljson --help");
    if (detail != nullptr) {
        std::fprintf(stderr, "pulljson: %s '%s' (see '%s')\n", message, detail, help.c_str());
    } else {
        std::fprintf(stderr, "pulljson: %s (see '%s')\n", message, help.c_str());
    }
    return EXIT_USAGE;
}

bool parseCommandLine(const char* command, int argc, char** argv, CommandLine& line, unsigned extraOptions) {
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" has no second character and counts as an operand; after "--" even "--strict"
        // is one.
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            line.operands.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            line.help = true;
            continue;
        }
        if (std::strcmp(arg, "--strict") == 0) {
            line.strict = true;
            continue;
        }
        // An option the command did not allow fails this test and falls through to the
        // unknown-option error below.
        if ((extraOptions & OPTION_LINES) != 0 && std::strcmp(arg, "--lines") == 0) {
            line.lines = true;
            continue;
        }
        if ((extraOptions & OPTION_RAW) != 0 && std::strcmp(arg, "--raw") == 0) {
            line.raw = true;
            continue;
        }
        if ((extraOptions & OPTION_MISSING) != 0 && std::strcmp(arg, "--missing-status") == 0) {
            line.missingStatus = true;
            continue;
        }
        const char* value = nullptr;
        // The tests run in turn and stop at the first match, so at most one of the three is true
        // and value belongs to it.
        const bool source = matchOption(arg, "--source", value);
        const bool capacity = !source && matchOption(arg, "--capacity", value);
        const bool pool =
            !source && !capacity && (extraOptions & OPTION_POOL) != 0 && matchOption(arg, "--pool", value);
        if (!source && !capacity && !pool) {
            usageError(command, "unknown option", arg);
            return false;
        }
        // "--source=" gives an empty but non-null value, so it goes to the parser instead of
        // taking the next argument.
        if (value == nullptr) {
            if (i + 1 == argc) {
                usageError(command, "missing value for option", arg);
                return false;
            }
            value = argv[++i];
        }
        const bool parsed = source     ? parseSource(command, value, line.input.kind)
                            : capacity ? parseCapacity(command, value, line.input.capacity)
                                       : parsePoolBytes(command, value, line.poolBytes);
        if (!parsed) return false;
    }
    return true;
}

}  // namespace tool
