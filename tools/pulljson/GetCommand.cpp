#include "GetCommand.h"

#include <algorithm>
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
#include "ValueText.h"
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
    "there. Numbers are printed as the document wrote them (1e-7, -0, 2.5E+300),\n"
    "inside objects and arrays too. All paths are found together in one forward\n"
    "pass, which stops as soon as every path is answered; whatever no path asks\n"
    "for is skipped without being parsed. A value is written as it is read,\n"
    "never parsed into a tree: one that a single path alone asks for is written\n"
    "out as it goes, never held whole (one cut by an error may be left\n"
    "half-written); the answers of several paths without a wildcard are held\n"
    "until the pass ends, to be printed in the order given.\n"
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
    "  --pool BYTES    the most text held at once for the answers (those printed\n"
    "                  in order, and a value of paths that meet), K, M or G\n"
    "                  allowed (default 1M)\n"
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

// A path's first `count` steps as a path string.
std::string pathText(const json::JsonPath& path, unsigned long long count) {
    std::string text = "$";
    for (unsigned long long i = 0; i < count; ++i) {
        const json::JsonPathStep& s = path.steps[i];
        switch (s.kind) {
            case json::JSON_STEP_ANY_MEMBER: text += ".*"; break;
            case json::JSON_STEP_ANY_ELEMENT: text += "[*]"; break;
            default: {
                const json::JsonQueryMatch step{0, 1, &s, nullptr};
                appendConcretePath(text, step);
            }
        }
    }
    return text;
}

bool isWildcard(const json::JsonPathStep& s) {
    return s.kind == json::JSON_STEP_ANY_MEMBER || s.kind == json::JSON_STEP_ANY_ELEMENT;
}

// Paths whose values can be the same or one inside another (.a and .a.b,
// .a.* and .a.b, a path given twice) are answered together: the query is
// asked for the value at their common steps, and the tool finds each
// path's values inside it as it writes it. A tree the query would parse
// for them keeps no number's text.
struct PathGroup {
    // In the order their matches of one value are printed: at the first
    // step where two differ, a name or index before a wildcard (as the
    // query delivers them), then as given.
    std::vector<std::size_t> members;
    unsigned long long commonSteps;  // the steps all members share, the group's own path
};

class PathPlan {
public:
    std::vector<PathGroup> groups;  // group i answers the query's path i
    json::JsonQuery* query = nullptr;

    // False after a message when the groups' own paths cannot be compiled.
    bool make(json::JsonQuery& given, const std::vector<const char*>& texts) {
        const std::size_t count = texts.size();
        std::vector<std::size_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&given](std::size_t a, std::size_t b) {
            return precedes(given.path(a), given.path(b), a, b);
        });
        split(given, order, 0, count, 0);
        bool alone = true;
        for (const PathGroup& g : groups)
            alone = alone && g.members.size() == 1;
        if (alone) {
            // No path meets another: the paths' own query, group i path i.
            for (std::size_t i = 0; i < count; ++i)
                groups[i] = PathGroup{{i}, given.path(i).stepCount};
            query = &given;
            return true;
        }
        std::vector<std::string> own;
        std::vector<const char*> ownTexts;
        for (PathGroup& g : groups) {
            std::sort(g.members.begin(), g.members.end(), [&given](std::size_t a, std::size_t b) {
                return printedBefore(given.path(a), given.path(b), a, b);
            });
            own.push_back(pathText(given.path(g.members[0]), g.commonSteps));
        }
        for (const std::string& t : own)
            ownTexts.push_back(t.c_str());
        for (unsigned long long size = 64 * 1024;; size *= 2) {
            pool_ = std::make_unique<mem::DynamicMemoryPool>(size);
            json::JsonPathError error{0, ""};
            if (groupQuery_.compile(ownTexts.data(), ownTexts.size(), *pool_, error)) break;
            if (std::strcmp(error.reason, json::JSON_QUERY_NO_ROOM_MSG) == 0) continue;
            std::fprintf(stderr, "pulljson: cannot look the paths up together: %s\n", error.reason);
            return false;
        }
        query = &groupQuery_;
        return true;
    }

private:
    // Steps in order: kind, then name or index; a path that ends first
    // comes first.
    static bool precedes(const json::JsonPath& x, const json::JsonPath& y, std::size_t a, std::size_t b) {
        for (unsigned long long k = 0;; ++k) {
            if (k == x.stepCount || k == y.stepCount) {
                if (x.stepCount != y.stepCount) return x.stepCount < y.stepCount;
                return a < b;
            }
            const json::JsonPathStep& s = x.steps[k];
            const json::JsonPathStep& t = y.steps[k];
            if (s.kind != t.kind) return s.kind < t.kind;
            if (s.kind == json::JSON_STEP_NAME) {
                const int c = std::strcmp(s.name, t.name);
                if (c != 0) return c < 0;
            } else if (s.kind == json::JSON_STEP_INDEX && s.index != t.index) {
                return s.index < t.index;
            }
        }
    }

    static bool printedBefore(
        const json::JsonPath& x, const json::JsonPath& y, std::size_t a, std::size_t b) {
        const unsigned long long shorter = x.stepCount < y.stepCount ? x.stepCount : y.stepCount;
        for (unsigned long long k = 0; k < shorter; ++k) {
            const bool s = isWildcard(x.steps[k]);
            if (s != isWildcard(y.steps[k])) return !s;
        }
        // Only paths of one length meet on one value; the rest is any
        // order that sorts.
        if (x.stepCount != y.stepCount) return x.stepCount < y.stepCount;
        return a < b;
    }

    static bool sameStep(const json::JsonPathStep& s, const json::JsonPathStep& t) {
        if (s.kind != t.kind) return false;
        if (s.kind == json::JSON_STEP_NAME) return std::strcmp(s.name, t.name) == 0;
        return s.kind != json::JSON_STEP_INDEX || s.index == t.index;
    }

    // The paths order[begin, end), sorted, which share their first `level`
    // steps. Recursion is bounded by the steps of a path, at most
    // JSON_MAX_DEPTH.
    void split(
        json::JsonQuery& given,
        const std::vector<std::size_t>& order,
        std::size_t begin,
        std::size_t end,
        unsigned long long level) {
        const std::vector<std::size_t> range(order.begin() + begin, order.begin() + end);
        if (end - begin == 1) {
            groups.push_back(PathGroup{range, given.path(order[begin]).stepCount});
            return;
        }
        // A path that ends here meets every other; so does a wildcard
        // beside a name or index of its kind.
        bool together = given.path(order[begin]).stepCount == level;
        bool kinds[4] = {false, false, false, false};
        for (std::size_t k = begin; k < end && !together; ++k)
            kinds[given.path(order[k]).steps[level].kind] = true;
        together = together || (kinds[json::JSON_STEP_NAME] && kinds[json::JSON_STEP_ANY_MEMBER]) ||
                   (kinds[json::JSON_STEP_INDEX] && kinds[json::JSON_STEP_ANY_ELEMENT]);
        if (together) {
            groups.push_back(PathGroup{range, level});
            return;
        }
        for (std::size_t k = begin; k < end;) {
            std::size_t next = k + 1;
            while (next < end &&
                   sameStep(given.path(order[k]).steps[level], given.path(order[next]).steps[level]))
                ++next;
            split(given, order, k, next, level + 1);
            k = next;
        }
    }

    json::JsonQuery groupQuery_;
    std::unique_ptr<mem::DynamicMemoryPool> pool_;
};

struct GetJob {
    const char* file;
    bool lines;
    bool raw;
    const std::vector<const char*>& pathTexts;
    json::JsonQuery& query;  // the paths as given
    const PathPlan& plan;
    WatchedPool& pool;
    unsigned char readOptions;  // JSON_READ_ flags
};

// One value of a path, found inside the value of its group.
struct Answer {
    std::size_t path;
    std::string where;  // the concrete path, for a wildcard's match
    unsigned long long begin;
    unsigned long long end;
    bool bare;        // a string printed by its text alone (--raw)
    std::string raw;  // that text
};

// Takes the answers of a group as their values end, each with its text.
class AnswerSink {
public:
    // EXIT_CLEAN, or the status that stops the pass.
    virtual int take(const Answer& answer, const std::string& value) = 0;

protected:
    ~AnswerSink() = default;
};

// Follows the members of a group through the value the query found for
// it, and notes where each of their values starts and ends in its text.
// The answers go to `sink` in document order as soon as no answer around
// them is still open: those inside an answer after it, as the matches in a
// parsed value once came. Only the text from the first answer not yet
// taken on is kept.
class GroupWatcher : public ValueWatcher {
public:
    GroupWatcher(
        const GetJob& job,
        const PathGroup& group,
        const json::JsonQueryMatch& m,
        bool concrete,
        const ValueText& text,
        AnswerSink& sink,
        const unsigned long long& others)
        : job_(job),
          group_(group),
          match_(m),
          concrete_(concrete),
          text_(text),
          sink_(sink),
          others_(others) {
        settled_.resize(group.members.size());
        for (std::size_t k = 0; k < group.members.size(); ++k)
            settled_[k].assign(job.query.path(group.members[k]).stepCount - group.commonSteps, 0);
    }

    int begin(
        unsigned long long level,
        const char* name,
        unsigned long long index,
        signed char type,
        unsigned long long at) override {
        const std::size_t answers = taken_ + pending_.size();
        Level entry{++serial_, {}, index, name != nullptr, at, answers, answers, {}};
        if (level == 0) {
            for (std::size_t k = 0; k < group_.members.size(); ++k)
                entry.alive.push_back(k);
        } else if (!open_.back().alive.empty()) {
            if (name != nullptr) entry.name = name;
            const Level& parent = open_.back();
            for (const std::size_t k : parent.alive) {
                const json::JsonPathStep& s = step(k, level);
                bool takes = false;
                switch (s.kind) {
                    case json::JSON_STEP_NAME:
                        // A name the object repeats: its first member only.
                        takes = name != nullptr && std::strcmp(s.name, name) == 0 &&
                                settled_[k][level - 1] != parent.serial;
                        if (takes) settled_[k][level - 1] = parent.serial;
                        break;
                    case json::JSON_STEP_INDEX: takes = name == nullptr && s.index == index; break;
                    case json::JSON_STEP_ANY_MEMBER: takes = name != nullptr; break;
                    default: takes = name == nullptr; break;
                }
                if (takes) entry.alive.push_back(k);
            }
        }
        open_.push_back(std::move(entry));
        // The members that end here have a value; the others go deeper.
        Level& here = open_.back();
        std::size_t kept = 0;
        for (const std::size_t k : here.alive) {
            const std::size_t p = group_.members[k];
            if (job_.query.path(p).stepCount > group_.commonSteps + level) {
                here.alive[kept++] = k;
                continue;
            }
            Answer a{p, {}, at, at, job_.raw && type == json::JSON_TYPE_STRING, {}};
            if (concrete_ && job_.query.hasWildcard(p)) a.where = concretePath(p);
            held_ += sizeof(Answer) + a.where.size();
            pending_.push_back(std::move(a));
        }
        here.alive.resize(kept);
        here.answersEnd = taken_ + pending_.size();
        openAnswers_ += here.answersEnd - here.firstAnswer;
        if (here.answersEnd > here.firstAnswer) return job_.raw ? VALUE_BARE : VALUE_TEXT;
        // A container that no answer is in and no member steps into is
        // passed as the query would pass it.
        if (openAnswers_ > 0 || (type != json::JSON_TYPE_OBJECT && type != json::JSON_TYPE_ARRAY))
            return VALUE_TEXT;
        for (const std::size_t k : here.alive) {
            const signed char kind = step(k, level + 1).kind;
            const bool member = kind == json::JSON_STEP_NAME || kind == json::JSON_STEP_ANY_MEMBER;
            if (member == (type == json::JSON_TYPE_OBJECT)) return VALUE_TEXT;
        }
        return VALUE_PASS;
    }

    bool wants(unsigned long long level, const char* name) override {
        if (openAnswers_ > 0) return true;
        for (const std::size_t k : open_.back().alive) {
            const json::JsonPathStep& s = step(k, level);
            if (s.kind == json::JSON_STEP_ANY_MEMBER ||
                (s.kind == json::JSON_STEP_NAME && std::strcmp(s.name, name) == 0)) {
                return true;
            }
        }
        return false;
    }

    void rawText(const char* text, std::size_t size) override {
        for (std::size_t i = open_.back().firstAnswer; i < open_.back().answersEnd; ++i) {
            pending_[i - taken_].raw.append(text, size);
            held_ += size;
        }
    }

    // The answers of the value written itself wait for pass(), which the
    // caller makes once the node after it has been read.
    int end(unsigned long long level, unsigned long long at) override {
        for (std::size_t i = open_.back().firstAnswer; i < open_.back().answersEnd; ++i)
            pending_[i - taken_].end = at;
        openAnswers_ -= open_.back().answersEnd - open_.back().firstAnswer;
        open_.pop_back();
        return level > 0 && openAnswers_ == 0 ? pass() : EXIT_CLEAN;
    }

    // What the answers need held stays within the pool's size, as their
    // values parsed into it once had to.
    int full(ValueText& text) override {
        text.drop(pending_.empty() ? text.size() : pending_.front().begin);
        return withinPool() ? EXIT_CLEAN : reportPoolTooSmall(job_.pool.storageSize);
    }

    bool withinPool() const {
        return pending_.empty() || text_.text.size() + held_ + others_ <= job_.pool.storageSize;
    }

    // The ended answers not yet taken, to the sink.
    int pass() {
        for (const Answer& a : pending_) {
            const int status = sink_.take(a, a.bare ? a.raw : text_.slice(a.begin, a.end));
            if (status != EXIT_CLEAN) return status;
        }
        taken_ += pending_.size();
        pending_.clear();
        held_ = 0;
        return EXIT_CLEAN;
    }

private:
    struct Level {
        unsigned long long serial;  // tells one object from another at the same level
        std::string name;
        unsigned long long index;
        bool member;
        unsigned long long begin;
        // The answers that start with this value: [firstAnswer, answersEnd).
        std::size_t firstAnswer;
        std::size_t answersEnd;
        std::vector<std::size_t> alive;  // members whose steps lead on through it
    };

    const json::JsonPathStep& step(std::size_t k, unsigned long long level) const {
        return job_.query.path(group_.members[k]).steps[group_.commonSteps + level - 1];
    }

    std::string concretePath(std::size_t p) const {
        std::vector<json::JsonPathStep> steps(match_.steps, match_.steps + match_.depth);
        for (std::size_t i = 1; i < open_.size(); ++i) {
            const Level& l = open_[i];
            steps.push_back(
                l.member ? json::JsonPathStep{json::JSON_STEP_NAME, 0, l.name.c_str()}
                         : json::JsonPathStep{json::JSON_STEP_INDEX, l.index, nullptr});
        }
        std::string text;
        appendConcretePath(text, json::JsonQueryMatch{p, steps.size(), steps.data(), nullptr});
        return text;
    }

    const GetJob& job_;
    const PathGroup& group_;
    const json::JsonQueryMatch& match_;
    bool concrete_;
    const ValueText& text_;
    AnswerSink& sink_;
    const unsigned long long& others_;  // bytes held for other values
    std::vector<Answer> pending_;       // in the order printed
    std::size_t taken_ = 0;             // answers before them, given to the sink
    unsigned long long held_ = 0;       // bytes held for them beside the text
    std::vector<std::vector<unsigned long long>>
        settled_;  // per member and level: the object that had its name
    std::vector<Level> open_;
    unsigned long long serial_ = 0;
    std::size_t openAnswers_ = 0;  // answers whose value has not ended
};

// Writes the answers of one root value as the query finds them, or, with
// `held`, keeps them to be printed in the order of the paths.
class AnswerPrinter : public json::JsonQueryHandler, public AnswerSink {
public:
    AnswerPrinter(const GetJob& job, bool concrete, bool held)
        : job_(job), concrete_(concrete), held_(held) {}

    int status = EXIT_CLEAN;
    std::vector<bool> answered;
    std::vector<std::string> heldAnswers;  // with `held`: each path's text

    int onMatch(const json::JsonQueryMatch& m, json::JsonReader& reader) override {
        const PathGroup& group = job_.plan.groups[m.path];
        if (m.element != nullptr) {
            // The plan keeps every value unparsed: a tree has lost its
            // numbers' text.
            std::fprintf(
                stderr, "pulljson: cannot write a value of '%s'\n", job_.pathTexts[group.members[0]]);
            return stop(EXIT_DOCUMENT_ERROR);
        }
        const std::size_t path = group.members[0];
        if (!held_ && group.members.size() == 1 && group.commonSteps == job_.query.path(path).stepCount) {
            answered[path] = true;
            const int written = stream(m, reader, path);
            return written == EXIT_CLEAN ? json::JSON_MATCH_READ : stop(written);
        }
        ValueText text;
        text.flushSize = LINE_FLUSH_SIZE;
        GroupWatcher watcher(job_, group, m, concrete_, text, *this, held_ ? heldBytes_ : noBytes_);
        int written = text.write(reader, false, watcher);
        if (written == EXIT_CLEAN && !watcher.withinPool())
            written = reportPoolTooSmall(job_.pool.storageSize);
        if (written != EXIT_CLEAN) return stop(written);
        if (!text.passed && !advance(reader)) return stop(EXIT_DOCUMENT_ERROR);
        written = watcher.pass();
        return written == EXIT_CLEAN ? json::JSON_MATCH_READ : stop(written);
    }

    int take(const Answer& a, const std::string& value) override {
        const bool first = !answered[a.path];
        answered[a.path] = true;
        if (!held_) {
            return writeLine(a.where.empty() ? job_.pathTexts[a.path] : a.where.c_str(), value) ? EXIT_CLEAN
                                                                                                : EXIT_USAGE;
        }
        if (first) {
            heldAnswers[a.path] = value;
            heldBytes_ += value.size();
        }
        return heldBytes_ <= job_.pool.storageSize ? EXIT_CLEAN : reportPoolTooSmall(job_.pool.storageSize);
    }

    // One line with `text` for path `path`.
    bool writeLine(const char* path, const std::string& text) {
        line_.assign(path);
        line_ += '\t';
        line_ += text;
        line_ += '\n';
        return writeOutput(line_);
    }

private:
    // A value that one path alone takes, written out as it is read.
    int stream(const json::JsonQueryMatch& m, json::JsonReader& reader, std::size_t path) {
        ValueText text;
        if (concrete_ && job_.query.hasWildcard(path)) {
            appendConcretePath(text.text, m);
        } else {
            text.text = job_.pathTexts[path];
        }
        text.text += '\t';
        // A fault in the node after a value stops its line unprinted, as
        // parsing or streaming it did, except after a number or literal,
        // whose tree was whole before that node was read.
        const bool whole =
            reader.nodeType == json::JSON_NODE_VALUE ||
            (reader.nodeType == json::JSON_NODE_VALUE_PART && reader.valueType != json::JSON_TYPE_STRING);
        LineWriter watcher;
        const int written = text.write(reader, job_.raw, watcher);
        if (written != EXIT_CLEAN) return written;
        const bool next = advance(reader);
        if (!next && !whole) return EXIT_DOCUMENT_ERROR;
        text.text += '\n';
        if (!writeOutput(text.text)) return EXIT_USAGE;
        return next ? EXIT_CLEAN : EXIT_DOCUMENT_ERROR;
    }

    // Writes a long line out as it grows.
    class LineWriter : public ValueWatcher {
    public:
        int begin(
            unsigned long long, const char*, unsigned long long, signed char, unsigned long long) override {
            return VALUE_TEXT;
        }
        void rawText(const char*, std::size_t) override {}
        int end(unsigned long long, unsigned long long) override { return EXIT_CLEAN; }
        int full(ValueText& text) override {
            if (!writeOutput(text.text)) return EXIT_USAGE;
            text.drop(text.size());
            return EXIT_CLEAN;
        }
    };

    // On to the node after the value, as the query expects; as a value it
    // parsed would, before the value is printed.
    static bool advance(json::JsonReader& reader) { return reader.read() || !readerFailed(reader); }

    int stop(int failure) {
        status = failure;
        return json::JSON_MATCH_STOP;
    }

    const GetJob& job_;
    bool concrete_;
    bool held_;
    unsigned long long heldBytes_ = 0;  // of heldAnswers
    const unsigned long long noBytes_ = 0;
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
    // Several paths without a wildcard are printed in the order given, so
    // their answers are held until the pass ends; otherwise each match is
    // printed as it is found.
    const bool held = !wildcard && paths > 1;
    AnswerPrinter printer(job, wildcard, held);
    printer.answered.assign(paths, false);
    if (held) printer.heldAnswers.assign(paths, std::string());
    const bool done = job.plan.query->run(reader, job.pool, printer, true);
    if (printer.status != EXIT_CLEAN) {
        return printer.status == EXIT_DOCUMENT_ERROR && readerFailed(reader) ? queryFailure(reader, job)
                                                                             : printer.status;
    }
    if (!done) return queryFailure(reader, job);
    for (std::size_t i = 0; i < paths; ++i) {
        if (!printer.answered[i]) missing = true;
        if (printer.answered[i] && !held) continue;
        if (!printer.writeLine(job.pathTexts[i], printer.answered[i] ? printer.heldAnswers[i] : NO_RESULT))
            return EXIT_USAGE;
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
            if (!passRestOfValue(reader, *job.plan.query)) return reportReaderFailure(reader, job.file);
            if (reader.nodeType != json::JSON_NODE_END_DOCUMENT) {
                while (reader.read()) {
                }
                if (readerFailed(reader)) return reportReaderFailure(reader, job.file);
            }
            break;
        }
        if (!passRestOfValue(reader, *job.plan.query)) return reportReaderFailure(reader, job.file);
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
    PathPlan plan;
    try {
        if (!plan.make(query, pathTexts)) return EXIT_USAGE;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pulljson: cannot allocate the request for %zu paths\n", pathTexts.size());
        return EXIT_USAGE;
    }
    const GetJob job{
        line.input.path, line.lines, line.raw, pathTexts, query, plan, *pool, readerOptions(line)};
    bool missing = false;
    const int status = runOnInput(
        line.input, [&job, &missing](lex::LexSource& source) { return answerPaths(source, job, missing); });
    if (status == EXIT_CLEAN && missing && line.missingStatus) return EXIT_MISSING;
    return status;
}

}  // namespace tool
