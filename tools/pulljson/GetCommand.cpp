#include "GetCommand.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ErrorPlace.h"
#include "ExitStatus.h"
#include "InputSource.h"
#include "JsonText.h"
#include "MappingGuard.h"
#include "Output.h"
#include "WatchedPool.h"
#include "json/JsonNavigation.h"
#include "json/JsonQuery.h"
#include "json/JsonReader.h"

namespace tool {

namespace {

constexpr char GET_HELP[] =
    "Usage: pulljson get [--source memory|mmap|file] [--capacity N] [--pool BYTES]\n"
    "                    [--lines] [--raw] [--missing-status] [--strict] FILE PATH...\n"
    "\n"
    "Prints the value at each PATH of the document in FILE: the path, a tab,\n"
    "and the value as compact JSON, or <no result> when the document has nothing\n"
    "there. Numbers are written from the value read, not copied from the\n"
    "document: an integer inside the 64-bit range in decimal, any other number\n"
    "in the shortest form that reads back as the same double, with a point or an\n"
    "exponent (1.0, 1e-07, -0.0), and one beyond the range of a double as null.\n"
    "All paths are found together in one forward pass, which stops as soon as\n"
    "every path is answered; whatever no path asks for is skipped without being\n"
    "parsed. A long string that one path alone takes is written out as it\n"
    "streams, never held whole.\n"
    "\n"
    "A PATH is a chain of steps, optionally after a leading $ (which alone is the\n"
    "whole document):\n"
    "  .NAME       the field NAME of an object (NAME without . [ ] \" or ')\n"
    "  [\"NAME\"]    the same, NAME as a JSON string with its escapes: [\"a.b\"]\n"
    "  [N]         element N of an array, from 0\n"
    "  .*          every member of an object\n"
    "  [*]         every element of an array\n"
    "for instance .seasons[1].episodes[0].name. A path that leads into the value\n"
    "of another (.a and .a.b) is answered from that value. Without a wildcard\n"
    "the paths are printed in the order given; with one, every match is printed\n"
    "as it is found, with its concrete path (.seasons[1].name), and a path that\n"
    "matched nothing then follows with <no result>.\n"
    "\n"
    "Options:\n" PULLJSON_SOURCE_OPTION_HELP PULLJSON_CAPACITY_OPTION_HELP
    "  --pool BYTES    the memory pool for the values found, K, M or G allowed\n"
    "                  (default 1M); the text of each value is written apart\n"
    "  --lines         the document is one root value after another, as in\n"
    "                  newline-delimited JSON: a block of lines per value,\n"
    "                  blocks separated by an empty line (without it, only the\n"
    "                  first value is read)\n"
    "  --raw           a string value is printed as its text, without quotes or\n"
    "                  escapes\n"
    "  --missing-status  exit with status 3 when some path had no result\n"
    "  --strict        accept standard JSON only: the whole input is read after\n"
    "                  the answers, and a fault anywhere (before or after what\n"
    "                  the paths ask for) is an error, after the answers printed\n"
    "  -h, --help      print this help and exit\n"
    "\n"
    "A path that goes on past a string, number, true, false or null is not in\n"
    "the document: it prints <no result>, and the other paths are answered as\n"
    "usual.\n"
    "\n"
    "FILE '-' is standard input.\n"
    "Exit status: 0 the paths were looked up, 1 the reader stopped on an error\n"
    "or the pool was too small (reported on standard error), 2 usage error (a\n"
    "malformed path included), unreadable input or unwritable output, 3 (with\n"
    "--missing-status) a path had no result.\n";

constexpr char NO_RESULT[] = "<no result>";

// Past this much, a line is written out before its value has ended.
constexpr std::size_t LINE_FLUSH_SIZE = 64 * 1024;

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

// A concrete path as a path string: bare names where the syntax allows.
void appendConcretePath(std::string& out, const json::JsonQueryMatch& m) {
    if (m.depth == 0) out += '$';
    for (unsigned long long i = 0; i < m.depth; ++i) {
        const json::JsonPathStep& s = m.steps[i];
        if (s.kind == json::JSON_STEP_INDEX) {
            out += '[' + std::to_string(s.index) + ']';
            continue;
        }
        const bool bare =
            s.name[0] != '\0' && std::strcmp(s.name, "*") != 0 && std::strpbrk(s.name, ".[]\"'") == nullptr;
        if (bare) {
            out += '.';
            out += s.name;
        } else {
            out += '[';
            appendJsonString(out, s.name);
            out += ']';
        }
    }
}

struct GetJob {
    const char* file;
    bool lines;
    bool raw;
    const std::vector<const char*>& pathTexts;
    json::JsonQuery& query;
    WatchedPool& pool;
    TextWriter& writer;
    unsigned char readOptions;  // JSON_READ_ flags
};

// Writes the answers of one root value as the query finds them.
class AnswerPrinter : public json::JsonQueryHandler {
public:
    AnswerPrinter(const GetJob& job, bool concrete) : job_(job), concrete_(concrete) {}

    int status = EXIT_CLEAN;
    std::vector<bool> answered;

    int onMatch(const json::JsonQueryMatch& m, json::JsonReader& reader) override {
        answered[m.path] = true;
        line_.clear();
        if (concrete_ && job_.query.hasWildcard(m.path)) {
            appendConcretePath(line_, m);
        } else {
            line_ += job_.pathTexts[m.path];
        }
        line_ += '\t';
        if (m.element != nullptr) return finish(element(*m.element));
        // A chunked string is written as it streams; anything else is
        // parsed and written whole.
        if (reader.nodeType == json::JSON_NODE_VALUE_PART && reader.valueType == json::JSON_TYPE_STRING) {
            return finish(streamString(reader));
        }
        const unsigned long long mark = job_.pool.used();
        json::JsonElement value{json::JSON_TYPE_UNDEFINED, {}};
        if (!reader.parseSubtree(job_.pool, value)) return json::JSON_MATCH_STOP;
        const int written = element(value);
        job_.pool.unalloc(static_cast<unsigned long>(job_.pool.used() - mark));
        return finish(written);
    }

    // One line with `text` for a path without an answer.
    bool writeLine(const char* path, const char* text) {
        line_.assign(path);
        line_ += '\t';
        line_ += text;
        line_ += '\n';
        return writeOutput(line_);
    }

    // Writes the value of `e` after the line's prefix.
    int element(const json::JsonElement& e) {
        if (job_.raw && e.type == json::JSON_TYPE_STRING) {
            line_ += e.value.string;
            return EXIT_CLEAN;
        }
        const char* text = nullptr;
        unsigned long long length = 0;
        if (!job_.writer.write(e, text, length)) {
            std::fprintf(stderr, "pulljson: cannot write a value of '%s'\n", line_.c_str());
            return EXIT_DOCUMENT_ERROR;
        }
        line_.append(text, length);
        return EXIT_CLEAN;
    }

private:
    int streamString(json::JsonReader& reader) {
        JsonStringPieces pieces;
        if (!job_.raw) pieces.begin(line_);
        for (;;) {
            if (reader.hasValue()) {
                const char* text = reader.value();
                if (job_.raw) {
                    line_ += text;
                } else {
                    pieces.append(line_, text, std::strlen(text));
                }
            }
            if (reader.nodeType != json::JSON_NODE_VALUE_PART) break;
            if (line_.size() >= LINE_FLUSH_SIZE) {
                if (!writeOutput(line_)) return EXIT_USAGE;
                line_.clear();
            }
            if (!reader.read()) return EXIT_DOCUMENT_ERROR;
        }
        if (!job_.raw) pieces.end(line_);
        // On to the node after the value, as the query expects.
        if (!reader.read() && readerFailed(reader)) return EXIT_DOCUMENT_ERROR;
        return EXIT_CLEAN;
    }

    int finish(int written) {
        if (written != EXIT_CLEAN) {
            status = written;
            return json::JSON_MATCH_STOP;
        }
        line_ += '\n';
        if (!writeOutput(line_)) {
            status = EXIT_USAGE;
            return json::JSON_MATCH_STOP;
        }
        return json::JSON_MATCH_READ;
    }

    const GetJob& job_;
    bool concrete_;
    std::string line_;
};

int queryFailure(const json::JsonReader& reader, const GetJob& job) {
    return reportFailureOrPool(reader, job.file, job.pool.refused, job.pool.storageSize);
}

// Answers the paths over the value the reader stands on (or the first);
// `missing` is set when a path had no result. EXIT_CLEAN or the failure's
// status.
int answerValue(json::JsonReader& reader, const GetJob& job, bool& missing) {
    job.pool.freeAll();
    const std::size_t paths = job.pathTexts.size();
    bool wildcard = false;
    for (std::size_t i = 0; i < paths; ++i)
        wildcard = wildcard || job.query.hasWildcard(i);
    AnswerPrinter printer(job, wildcard);
    printer.answered.assign(paths, false);
    if (wildcard || paths == 1) {
        // Matches printed as they are found, values streamed.
        const bool done = job.query.run(reader, job.pool, printer, true);
        if (printer.status != EXIT_CLEAN) {
            return printer.status == EXIT_DOCUMENT_ERROR && readerFailed(reader) ? queryFailure(reader, job)
                                                                                 : printer.status;
        }
        if (!done) return queryFailure(reader, job);
        for (std::size_t i = 0; i < paths; ++i) {
            if (printer.answered[i]) continue;
            missing = true;
            if (!printer.writeLine(job.pathTexts[i], NO_RESULT)) return EXIT_USAGE;
        }
        return EXIT_CLEAN;
    }
    // Several paths without a wildcard: printed in the order given.
    if (!job.query.fill(reader, job.pool)) return queryFailure(reader, job);
    for (std::size_t i = 0; i < paths; ++i) {
        const json::JsonElement* value = job.query.result(i);
        if (value == nullptr) {
            missing = true;
            if (!printer.writeLine(job.pathTexts[i], NO_RESULT)) return EXIT_USAGE;
            continue;
        }
        json::JsonQueryMatch m{i, 0, nullptr, value};
        if (printer.onMatch(m, reader) == json::JSON_MATCH_STOP) return printer.status;
    }
    return EXIT_CLEAN;
}

// After a value's answers: passes what an early exit left of it, so that
// the reader stands on the next root value's first node or the end.
bool passRestOfValue(json::JsonReader& reader, const json::JsonQuery& query) {
    if (!query.stoppedEarly()) return !readerFailed(reader);
    if (!json::skipValueRest(reader)) return false;
    while (reader.objectDepth + reader.arrayDepth > 0) {
        if (json::skipRest(reader)) continue;
        if (reader.lastError != json::JSON_ERROR_INVALID_ARGUMENT) return false;
        // Deeper than the kinds the reader keeps: node by node.
        reader.lastError = 0;
        while (reader.objectDepth + reader.arrayDepth > 0) {
            if (!reader.read()) return false;
        }
    }
    // On the value's last node: on to the next.
    if (reader.nodeType == json::JSON_NODE_END_DOCUMENT) return !readerFailed(reader);
    return reader.read() || !readerFailed(reader);
}

int answerPaths(lex::LexSource& source, const GetJob& job, bool& missing) {
    json::JsonReader reader(source, job.readOptions);
    if (!reader.read() && readerFailed(reader)) return reportReaderFailure(reader, job.file);
    if (reader.nodeType == json::JSON_NODE_END_DOCUMENT) {
        // An empty document lacks every path.
        missing = true;
        for (const char* path : job.pathTexts) {
            std::string line = std::string(path) + '\t' + NO_RESULT + '\n';
            if (!writeOutput(line)) return EXIT_USAGE;
        }
        return EXIT_CLEAN;
    }
    for (unsigned long long values = 0; reader.nodeType != json::JSON_NODE_END_DOCUMENT; ++values) {
        if (values > 0 && !writeOutput("\n")) return EXIT_USAGE;
        const int status = answerValue(reader, job, missing);
        if (status != EXIT_CLEAN) return status;
        // Without --lines the first value is all: nothing after what the
        // answers needed is read, unless a fault anywhere must fail them.
        if (!job.lines) {
            if ((job.readOptions & json::JSON_READ_STRICT) == 0) break;
            if (!passRestOfValue(reader, job.query)) return reportReaderFailure(reader, job.file);
            if (reader.nodeType != json::JSON_NODE_END_DOCUMENT) {
                while (reader.read()) {
                }
                if (readerFailed(reader)) return reportReaderFailure(reader, job.file);
            }
            break;
        }
        if (!passRestOfValue(reader, job.query)) return reportReaderFailure(reader, job.file);
    }
    return EXIT_CLEAN;
}

// Compiles the paths, growing the request's pool until it fits. False
// after a message on a malformed path.
bool compilePaths(
    const std::vector<const char*>& texts,
    json::JsonQuery& query,
    std::unique_ptr<mem::DynamicMemoryPool>& pool) {
    for (unsigned long long size = 64 * 1024;; size *= 2) {
        pool = std::make_unique<mem::DynamicMemoryPool>(size);
        json::JsonPathError error{0, ""};
        unsigned long long which = 0;
        if (query.compile(texts.data(), texts.size(), *pool, error, &which)) return true;
        if (std::strcmp(error.reason, json::JSON_QUERY_NO_ROOM_MSG) == 0) continue;
        std::fprintf(
            stderr,
            "pulljson: bad path '%s' at %llu: %s (see 'pulljson get --help')\n",
            texts[which],
            error.offset,
            error.reason);
        return false;
    }
}

}  // namespace

int getCommand(int argc, char** argv) {
    CommandLine line;
    if (!parseCommandLine("get", argc, argv, line, OPTION_LINES | OPTION_POOL | OPTION_RAW | OPTION_MISSING))
        return EXIT_USAGE;
    if (line.help) {
        return writeOutput(GET_HELP) ? EXIT_CLEAN : EXIT_USAGE;
    }
    if (line.operands.size() < 2) return usageError("get", "get needs FILE and at least one PATH");
    line.input.path = line.operands[0];
    std::vector<const char*> pathTexts(line.operands.begin() + 1, line.operands.end());
    json::JsonQuery query;
    std::unique_ptr<mem::DynamicMemoryPool> requestPool;
    try {
        if (!compilePaths(pathTexts, query, requestPool)) return EXIT_USAGE;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pulljson: cannot allocate the request for %zu paths\n", pathTexts.size());
        return EXIT_USAGE;
    }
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
    const GetJob job{
        line.input.path, line.lines, line.raw, pathTexts, query, *pool, writer, readerOptions(line)};
    bool missing = false;
    const int status = runOnInput(
        line.input, [&job, &missing](lex::LexSource& source) { return answerPaths(source, job, missing); });
    if (status == EXIT_CLEAN && missing && line.missingStatus) return EXIT_MISSING;
    return status;
}

}  // namespace tool
