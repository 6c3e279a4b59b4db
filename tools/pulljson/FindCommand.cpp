#include "FindCommand.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ErrorPlace.h"
#include "ExitStatus.h"
#include "JsonText.h"
#include "MappingGuard.h"
#include "Output.h"
#include "ValueText.h"
#include "json/JsonNavigation.h"
#include "json/JsonReader.h"

namespace tool {

namespace {

constexpr char FIND_HELP[] =
    "Usage: pulljson find [--source memory|mmap|file] [--capacity N] [--pool BYTES]\n"
    "                     [--lines] [--raw] [--strict] FILE NAME\n"
    "\n"
    "Prints the value of every field called NAME anywhere in the document in\n"
    "FILE, in document order, one a line, as compact JSON: a string as a JSON\n"
    "string (ill-formed UTF-8 shown as U+FFFD), a number or literal as written,\n"
    "an object or array whole (its numbers as written too), followed by the\n"
    "fields called NAME inside it. A value is written out as it is read, never\n"
    "parsed into a tree nor held whole (one cut by an error may be left\n"
    "half-written), except the text of an object or array from the first field\n"
    "called NAME inside it on, held for those fields' own lines. The search\n"
    "crosses the text between fields without validating it, unless --strict.\n"
    "\n"
    "Options:\n" PULLJSON_SOURCE_OPTION_HELP PULLJSON_CAPACITY_OPTION_HELP
    "  --pool BYTES    the most text of an object or array held for the fields\n"
    "                  inside it, K, M or G allowed (default 1M)\n"
    "  --raw           a string value is printed as its text, without quotes or\n"
    "                  escapes\n"
    "  --lines         the document is one root value after another, as in\n"
    "                  newline-delimited JSON: each line starts with the index\n"
    "                  of the value it was found in (from 0) and a tab\n"
    "  --strict        accept standard JSON only: the whole input is read, and a\n"
    "                  fault anywhere (before or after the hits) is an error\n"
    "  -h, --help      print this help and exit\n"
    "\n"
    "FILE '-' is standard input.\n"
    "Exit status: 0 the search reached the end cleanly, 1 the reader stopped on\n"
    "an error or the document was cut inside an object or array (reported on\n"
    "standard error with the byte, line and column where it stopped), 2 usage\n"
    "error, unreadable input or unwritable output.\n";

// Past this much, a line is written out before its value has ended.
constexpr std::size_t LINE_FLUSH_SIZE = 64 * 1024;

struct FindJob {
    const char* name;
    const char* path;
    bool raw;
    unsigned long long poolBytes;  // the most text held for the fields inside a value
    unsigned char readOptions;     // JSON_READ_ flags
};

// Writes a hit's line as its value is read, and notes where the fields of
// the same name inside the value start and end: their compact text is a
// part of the value's, printed on lines of their own once it has ended.
class NestedHits : public ValueWatcher {
public:
    NestedHits(const FindJob& job, const std::string& prefix) : job_(job), prefix_(prefix) {}

    int status = EXIT_CLEAN;

    int begin(
        unsigned long long level,
        const char* name,
        unsigned long long,
        signed char type,
        unsigned long long at) override {
        if (level == 0 || name == nullptr || std::strcmp(name, job_.name) != 0) return VALUE_TEXT;
        const bool bare = job_.raw && type == json::JSON_TYPE_STRING;
        hits_.push_back(Hit{level, at, at, bare, {}});
        open_.push_back(hits_.size() - 1);
        held_ += sizeof(Hit);
        return bare ? VALUE_BARE : VALUE_TEXT;
    }

    // Only a string that is a hit asks for its text bare, as it begins.
    void rawText(const char* text, std::size_t size) override {
        hits_.back().raw.append(text, size);
        held_ += size;
    }

    int end(unsigned long long level, unsigned long long at) override {
        if (!open_.empty() && hits_[open_.back()].level == level) {
            hits_[open_.back()].end = at;
            open_.pop_back();
        }
        return EXIT_CLEAN;
    }

    // The line is written out as it grows; the text from the first hit on
    // is held for the hits' own lines.
    int full(ValueText& text) override {
        if (!writeFrom(text)) return fail(EXIT_USAGE);
        text.drop(hits_.empty() ? text.size() : hits_.front().begin);
        return withinPool(text) ? EXIT_CLEAN : fail(reportPoolTooSmall(job_.poolBytes));
    }

    // After the value: the rest of its line, then a line for each hit.
    int finish(ValueText& text) {
        if (!withinPool(text)) return fail(reportPoolTooSmall(job_.poolBytes));
        text.text += '\n';
        if (!writeFrom(text)) return fail(EXIT_USAGE);
        std::string line;
        for (const Hit& hit : hits_) {
            line = prefix_;
            line += hit.bare ? hit.raw : text.slice(hit.begin, hit.end);
            line += '\n';
            if (!writeOutput(line)) return fail(EXIT_USAGE);
        }
        return EXIT_CLEAN;
    }

private:
    struct Hit {
        unsigned long long level;
        unsigned long long begin;
        unsigned long long end;
        bool bare;        // a string printed by its text alone (--raw)
        std::string raw;  // that text
    };

    bool writeFrom(const ValueText& text) {
        const std::size_t from = static_cast<std::size_t>(written_ - text.base);
        written_ = text.size();
        return writeOutput(text.text.data() + from, text.text.size() - from);
    }

    // What the hits need held stays within the pool's size, as their values
    // parsed into it once had to.
    bool withinPool(const ValueText& text) const {
        return hits_.empty() || text.text.size() + held_ <= job_.poolBytes;
    }

    int fail(int failure) {
        status = failure;
        return failure;
    }

    const FindJob& job_;
    const std::string& prefix_;
    std::vector<Hit> hits_;           // in document order
    std::vector<std::size_t> open_;   // the hits whose value has not ended
    unsigned long long written_ = 0;  // the line's text written out so far
    unsigned long long held_ = 0;     // bytes held beside the text
};

// Writes `line` (the hit's prefix so far) with the field value the reader
// has just reached, as it is read: numbers as the document wrote them, a
// long value never held whole; an object or array is followed by the
// fields of the same name inside it. The reader is left on the value's
// last node, so that the search goes on from there. EXIT_CLEAN, or the
// status of the failure reported.
int writeHit(json::JsonReader& reader, std::string& line, const FindJob& job) {
    if (!reader.read()) return reportReaderFailure(reader, job.path);
    const std::string prefix = line;
    ValueText value;
    value.text.swap(line);
    value.flushSize = LINE_FLUSH_SIZE;
    NestedHits hits(job, prefix);
    int status = value.write(reader, job.raw, hits);
    if (status == EXIT_CLEAN) status = hits.finish(value);
    if (status == EXIT_CLEAN || hits.status != EXIT_CLEAN) return status;
    return reportReaderFailure(reader, job.path);
}

// A search that ran to the end of the input inside an object or array has
// met a cut document, which the search itself does not report.
int endOfInput(json::JsonReader& reader, const char* path) {
    if (static_cast<long long>(reader.objectDepth) > 0) {
        reader.error(json::JSON_ERROR_UNTERMINATED_OBJECT, json::JSON_ERROR_UNTERMINATED_OBJECT_MSG);
        return reportReaderFailure(reader, path);
    }
    if (static_cast<long long>(reader.arrayDepth) > 0) {
        reader.error(json::JSON_ERROR_UNTERMINATED_ARRAY, json::JSON_ERROR_UNTERMINATED_ARRAY_MSG);
        return reportReaderFailure(reader, path);
    }
    return EXIT_CLEAN;
}

int printAllValues(json::JsonReader& reader, const FindJob& job) {
    const char* path = job.path;
    std::string line;
    for (;;) {
        if (!reader.skipToField(job.name, json::JSON_SCOPE_FOLLOWING)) {
            if (readerFailed(reader)) return reportReaderFailure(reader, path);
            return endOfInput(reader, path);
        }
        line.clear();
        const int status = writeHit(reader, line, job);
        if (status != EXIT_CLEAN) return status;
    }
}

// Searches each root value on its own, so that every hit can name the value
// it is in.
int printValuesPerRoot(json::JsonReader& reader, const FindJob& job) {
    const char* path = job.path;
    std::string line;
    for (unsigned long long index = 0;; ++index) {
        if (!reader.read()) {
            if (readerFailed(reader)) return reportReaderFailure(reader, path);
            return EXIT_CLEAN;
        }
        if (reader.nodeType != json::JSON_NODE_OBJECT && reader.nodeType != json::JSON_NODE_ARRAY) {
            // A scalar root has no fields; pass over its chunks.
            if (!json::skipValueRest(reader)) return reportReaderFailure(reader, path);
            continue;
        }
        // The containers open in this root, its own included; the search
        // stops when it closes the root.
        unsigned long long depth = 1;
        while (reader.skipToField(job.name, json::JSON_SCOPE_DESCENDANTS, &depth)) {
            line = std::to_string(index);
            line += '\t';
            const int status = writeHit(reader, line, job);
            if (status != EXIT_CLEAN) return status;
        }
        if (readerFailed(reader)) return reportReaderFailure(reader, path);
        if (depth != 0) return endOfInput(reader, path);  // the input ended inside this root
    }
}

// Seeks every field called NAME from the start of `source` on and prints its
// value; with `lines`, root value by root value, each line prefixed with the
// value's index. EXIT_CLEAN when the search ran to the end without an
// error, else EXIT_DOCUMENT_ERROR after a message that names the place;
// EXIT_USAGE when the input could not be read or the output not written.
int printFieldValues(lex::LexSource& source, const FindJob& job, bool lines) {
    json::JsonReader reader(source, job.readOptions);
    return lines ? printValuesPerRoot(reader, job) : printAllValues(reader, job);
}

}  // namespace

int findCommand(int argc, char** argv) {
    CommandLine line;
    if (!parseCommandLine("find", argc, argv, line, OPTION_LINES | OPTION_POOL | OPTION_RAW))
        return EXIT_USAGE;
    if (line.help) {
        return writeOutput(FIND_HELP) ? EXIT_CLEAN : EXIT_USAGE;
    }
    if (line.operands.size() != 2) {
        return usageError(
            "find", line.operands.size() < 2 ? "find needs FILE and NAME" : "too many operands");
    }
    line.input.path = line.operands[0];
    const char* name = line.operands[1];
    const FindJob job{name, line.input.path, line.raw, line.poolBytes, readerOptions(line)};
    const bool lines = line.lines;
    return runOnInput(
        line.input, [&job, lines](lex::LexSource& source) { return printFieldValues(source, job, lines); });
}

}  // namespace tool
