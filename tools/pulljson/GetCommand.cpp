#include "GetCommand.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ErrorPlace.h"
#include "ExitStatus.h"
#include "InputSource.h"
#include "MappingGuard.h"
#include "Output.h"
#include "PathRequest.h"
#include "PathSyntax.h"
#include "WatchedPool.h"
#include "json/JsonReader.h"

namespace tool {

namespace {

constexpr char GET_HELP[] =
    "Usage: pulljson get [--source memory|mmap|file] [--capacity N] [--pool BYTES]\n"
    "                    [--lines] [--strict] FILE PATH...\n"
    "\n"
    "Prints the value at each PATH of the document in FILE, one line each in the\n"
    "order given: the path, a tab, and the value as compact JSON, or <no result>\n"
    "when the document has nothing there. Numbers are written from the value\n"
    "read, not copied from the document: an integer inside the 64-bit range in\n"
    "decimal, any other number in the shortest form that reads back as the same\n"
    "double, with a point or an exponent (1.0, 1e-07, -0.0), and one beyond the\n"
    "range of a double as null. All paths are found together in one forward\n"
    "pass; whatever no path asks for is skipped without being parsed.\n"
    "\n"
    "A PATH is a chain of steps, optionally after a leading $ (which alone is the\n"
    "whole document):\n"
    "  .NAME       the field NAME of an object (NAME without . [ ] \" or ')\n"
    "  [\"NAME\"]    the same, NAME as a JSON string with its escapes: [\"a.b\"]\n"
    "  [N]         element N of an array, from 0\n"
    "for instance .seasons[1].episodes[0].name. A path that leads into the value\n"
    "of another (.a and .a.b) is answered from that value.\n"
    "\n"
    "Options:\n" PULLJSON_SOURCE_OPTION_HELP
    "  --capacity N    capture-buffer size in bytes: 25 (default), 64, 256, 4096\n"
    "  --pool BYTES    the memory pool for the values found, K, M or G allowed\n"
    "                  (default 1M); the text of each value is written apart\n"
    "  --lines         the document is one root value after another, as in\n"
    "                  newline-delimited JSON: a block of lines per value,\n"
    "                  blocks separated by an empty line (without it, a second\n"
    "                  value after the first one's answers is an error)\n"
    "  --strict        accept standard JSON only: a fault anywhere in a value\n"
    "                  (before or after what the paths ask for) is an error\n"
    "  -h, --help      print this help and exit\n"
    "\n"
    "A path that goes on past a string, number, true, false or null is not in\n"
    "the document: it prints <no result>, and the other paths are answered as\n"
    "usual.\n"
    "\n"
    "FILE '-' is standard input.\n"
    "Exit status: 0 every path was answered, 1 the reader stopped on an error or\n"
    "the pool was too small (reported on standard error), 2 usage error (a\n"
    "malformed path included), unreadable input or unwritable output.\n";

constexpr char NO_RESULT[] = "<no result>";

// The compact text of one value. writeToString appends to a pool and a
// value's text can be longer than its tree (a control byte in a string
// takes six bytes as text), so the text pool grows until the text fits: a
// value that was found is always printed.
class TextWriter {
public:
    explicit TextWriter(unsigned long long limit) : limit_(limit) {}

    // False only when the text would exceed the limit.
    bool write(const json::JsonElement& element, const char*& text, unsigned long long& length) {
        for (;;) {
            pool_->freeAll();
            text = static_cast<const char*>(pool_->next());
            if (element.writeToString(*pool_)) {
                length = pool_->used();
                return true;
            }
            if (pool_->capacity() >= limit_) return false;
            const unsigned long long grown = pool_->capacity() * 2;
            pool_ = std::make_unique<mem::DynamicMemoryPool>(grown < limit_ ? grown : limit_);
        }
    }

private:
    static constexpr unsigned long long INITIAL_CAPACITY = 64 * 1024;
    unsigned long long limit_;
    std::unique_ptr<mem::DynamicMemoryPool> pool_ =
        std::make_unique<mem::DynamicMemoryPool>(INITIAL_CAPACITY);
};

struct GetJob {
    const char* file;
    bool lines;
    const std::vector<const char*>& pathTexts;
    PathRequest& request;
    WatchedPool& pool;
    TextWriter& writer;
    unsigned char readOptions;  // JSON_READ_ flags
};

int extractionFailure(const json::JsonReader& reader, const GetJob& job) {
    if (reader.lastError == json::JSON_ERROR_OUT_OF_MEMORY && job.pool.refused) {
        if (!flushOutput() || mappedFileChanged()) return EXIT_USAGE;
        std::fprintf(stderr, "pulljson: pool of %llu bytes too small (see --pool)\n", job.pool.storageSize);
        return EXIT_DOCUMENT_ERROR;
    }
    return reportReaderFailure(reader, job.file);
}

// One line per path. EXIT_CLEAN, EXIT_DOCUMENT_ERROR when a value's text
// could not be made, or EXIT_USAGE when standard output failed.
int printBlock(const GetJob& job) {
    std::string line;
    for (std::size_t i = 0; i < job.pathTexts.size(); ++i) {
        line.assign(job.pathTexts[i]);
        line += '\t';
        const json::JsonElement* value = job.request.answer(i);
        if (value == nullptr) {
            line += NO_RESULT;
        } else {
            const char* text = nullptr;
            unsigned long long length = 0;
            if (!job.writer.write(*value, text, length)) {
                std::fprintf(stderr, "pulljson: cannot write the value of '%s'\n", job.pathTexts[i]);
                return EXIT_DOCUMENT_ERROR;
            }
            line.append(text, length);
        }
        line += '\n';
        if (!writeOutput(line)) return EXIT_USAGE;
    }
    return EXIT_CLEAN;
}

// A root scalar where the paths go deeper: extraction stops on its first
// node. Reads through its chunks and on to the next root, as a completed
// extraction would have. False on a reader failure.
bool passRootScalar(json::JsonReader& reader) {
    while (reader.nodeType == json::JSON_NODE_VALUE_PART) {
        if (!reader.read()) return false;
    }
    return reader.read() || !readerFailed(reader);
}

int answerPaths(lex::LexSource& source, const GetJob& job) {
    json::JsonReader reader(source, job.readOptions);
    unsigned long long values = 0;
    if (!reader.read() && readerFailed(reader)) return reportReaderFailure(reader, job.file);
    while (reader.nodeType != json::JSON_NODE_END_DOCUMENT) {
        job.pool.freeAll();
        job.request.clearResults();
        if (!reader.extract(job.pool, job.request.extractor())) {
            if (readerFailed(reader)) return extractionFailure(reader, job);
            // Below the root a scalar in a path's way only leaves that path
            // unanswered; only a scalar root that the paths go into stops
            // extraction without an error, and no path is in it. With $
            // among the paths the root record takes any value whole and
            // never stops this way: a stop without an error is reported.
            const bool scalarRoot =
                job.request.extractor().count > 0 &&
                (reader.nodeType == json::JSON_NODE_VALUE || reader.nodeType == json::JSON_NODE_VALUE_PART);
            if (!scalarRoot || !passRootScalar(reader)) return reportReaderFailure(reader, job.file);
        }
        if (job.lines && values > 0 && !writeOutput("\n")) return EXIT_USAGE;
        const int printed = printBlock(job);
        if (printed != EXIT_CLEAN) return printed;
        ++values;
        if (!job.lines) break;
    }
    if (!job.lines) {
        if (values == 0) {
            // An empty document lacks every path.
            job.request.clearResults();
            return printBlock(job);
        }
        if (reader.nodeType != json::JSON_NODE_END_DOCUMENT) {
            const std::string where = describePlace(locateOffset(source, json::characterOffset(source)));
            if (!flushOutput() || mappedFileChanged()) return EXIT_USAGE;
            std::fprintf(
                stderr,
                "pulljson: a second value follows the first, at %s (for several: --lines)\n",
                where.c_str());
            return EXIT_DOCUMENT_ERROR;
        }
    }
    return EXIT_CLEAN;
}

}  // namespace

int getCommand(int argc, char** argv) {
    CommandLine line;
    if (!parseCommandLine("get", argc, argv, line, OPTION_LINES | OPTION_POOL)) return EXIT_USAGE;
    if (line.help) {
        return writeOutput(GET_HELP) ? EXIT_CLEAN : EXIT_USAGE;
    }
    if (line.operands.size() < 2) return usageError("get", "get needs FILE and at least one PATH");
    line.input.path = line.operands[0];
    std::vector<const char*> pathTexts(line.operands.begin() + 1, line.operands.end());
    std::vector<std::vector<PathStep>> paths(pathTexts.size());
    for (std::size_t i = 0; i < pathTexts.size(); ++i) {
        PathSyntaxError error;
        if (!parsePath(pathTexts[i], paths[i], error)) {
            std::fprintf(
                stderr,
                "pulljson: bad path '%s' at %zu: %s (see 'pulljson get --help')\n",
                pathTexts[i],
                error.offset,
                error.message);
            return EXIT_USAGE;
        }
    }
    PathRequest request(paths);
    std::unique_ptr<WatchedPool> pool;
    try {
        pool = std::make_unique<WatchedPool>(line.poolBytes);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pulljson: cannot allocate a pool of %llu bytes\n", line.poolBytes);
        return EXIT_USAGE;
    }
    // Text outgrows its tree at most sixfold (a string of control bytes);
    // far beyond that something else is wrong.
    TextWriter writer(16 * line.poolBytes + 64 * 1024);
    const GetJob job{line.input.path, line.lines, pathTexts, request, *pool, writer, readerOptions(line)};
    return runOnInput(line.input, [&job](lex::LexSource& source) { return answerPaths(source, job); });
}

}  // namespace tool
