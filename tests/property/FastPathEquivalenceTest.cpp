// The sources' shortcuts change nothing a caller can see. Every document of
// a corpus is run, at capture sizes 5, 6, 25 and 64, through the same
// deterministic operation script over two sources, and after every step the
// two must agree on the result, the node, the value type, the error, the
// capture buffer, a number's lexing state, the depths, and the source's
// state, current character and byte count. The pairs:
//  - each composite (in memory, memory-mapped, file) and its slow twin, the
//    same class with its fast paths switched off (SourceTwins.h);
//  - a generic source (read() only, the base class's scans) and the
//    in-memory source on documents without NUL bytes, where the in-memory
//    source's text would end early;
//  - the generic source and the file source on every document.
// Three scripts: read() to the end; a pseudo-random mix of read(),
// skipSubtree(), skipToField in each scope, skipToIndex, the two name scans,
// parseSubtree and extract, chosen from the node both sides stand on and
// then read to the end; and skipToField of each name in turn, then read to
// the end, each name twice over.
//
// The corpus: the public parser suite where it is present, the regression
// inputs, generated documents, every cut of a few hand-written documents,
// and documents that put varied text across the boundaries of file blocks.
// PULLJSON_EQUIVALENCE_COUNT sets how many generated documents (default
// 300, 100 under the sanitizers) and PULLJSON_EQUIVALENCE_CUTS every how
// many bytes the hand-written documents are cut (default 1).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "DocumentGenerator.h"
#include "Prng.h"
#include "SourceTwins.h"
#include "TestInput.h"
#include "TraceFormat.h"
#include "json/JsonExtractor.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"
#include "mem/DynamicMemoryPool.h"

#if defined(__SANITIZE_ADDRESS__)
#define PULLJSON_EQUIVALENCE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PULLJSON_EQUIVALENCE_SANITIZED 1
#endif
#endif

namespace {

using testsupport::GenericLexSource;
using testsupport::SlowTwin;

#if defined(PULLJSON_EQUIVALENCE_SANITIZED)
constexpr unsigned long long DEFAULT_GENERATED = 100;
#else
constexpr unsigned long long DEFAULT_GENERATED = 300;
#endif
constexpr unsigned long long GENERATED_SEED = 0xFA57000;
// The random script of the document at index i is seeded with this plus i.
constexpr unsigned long long SCRIPT_SEED = 0x5C217000;
// Random operations before the closing read to the end.
constexpr unsigned SCRIPT_STEPS = 120;
// Operations still made once a side has reached the end or the error node.
constexpr unsigned STEPS_AFTER_END = 3;
// Mismatches printed in full per test; the rest are counted and listed.
constexpr unsigned SHOWN_MISMATCHES = 4;
constexpr unsigned LISTED_MISMATCHES = 40;

using testsupport::fromEnvironment;

// --- documents ---------------------------------------------------------------

struct Document {
    std::string name;
    std::string bytes;
};

// The names the scripts seek and scan for: the document's first distinct
// field names, read at the largest capacity over every byte, then a common
// one, the empty one, a non-ASCII one and one that no document here has.
struct Names {
    std::vector<std::string> list;
    std::size_t own = 0;  // how many of them come from the document
};

Names namesOf(const std::string& bytes) {
    std::vector<std::string> names;
    GenericLexSource<4096> source;
    source.open(bytes);
    json::JsonReader reader(source);
    for (unsigned long long steps = 0; steps < 4 * bytes.size() + 64 && names.size() < 6; ++steps) {
        const bool ok = reader.read();
        if (ok && reader.nodeType == json::JSON_NODE_FIELD &&
            std::find(names.begin(), names.end(), reader.value()) == names.end()) {
            names.emplace_back(reader.value());
        }
        if (!ok && (reader.nodeType == json::JSON_NODE_ERROR ||
                    reader.nodeType == json::JSON_NODE_END_DOCUMENT || reader.lastError == 0)) {
            break;
        }
    }
    source.close();
    const std::size_t own = names.size();
    for (const char* fixed : {"id", "", "caf\xC3\xA9", "zz"}) {
        if (std::find(names.begin(), names.end(), fixed) == names.end()) names.emplace_back(fixed);
    }
    return {names, own};
}

// The file behind the memory-mapped and stdio sources: created once,
// unlinked at once where /proc lets it be reached by descriptor, rewritten in
// place for every document.
class ScratchFile {
public:
    ScratchFile() {
        std::string name = testing::TempDir() + "pulljson-equivalence-XXXXXX";
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        fd_ = ::mkstemp(buffer.data());
        if (fd_ < 0) return;
        name_ = buffer.data();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
        struct stat st;
        if (::stat(path_.c_str(), &st) == 0) {
            ::unlink(name_.c_str());
            name_.clear();
        } else {
            path_ = name_;
        }
    }
    ~ScratchFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool write(const std::string& bytes) {
        if (fd_ < 0) return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return ::ftruncate(fd_, static_cast<off_t>(bytes.size())) == 0;
    }
    const char* path() const { return path_.c_str(); }

private:
    int fd_ = -1;
    std::string name_;  // still to be unlinked
    std::string path_;
};

// --- observations ------------------------------------------------------------

struct Observation {
    long long result = 0;  // the bool, or scanMatchFields' index
    signed char nodeType = 0;
    signed char valueType = 0;
    unsigned char lastError = 0;
    bool hasValue = false;
    std::string text;  // the capture buffer as a C string: value(), or the error message
    unsigned long long captureSize = 0;
    long long integerValue = 0;
    std::uint64_t realValue = 0;  // bits
    bool booleanValue = false;
    // A number's lexing state, while the value type is a number.
    bool number = false;
    unsigned step = 0, status = 0, negative = 0, overflow = 0, notation = 0, truncated = 0, exponent = 0;
    long long scale = 0;
    unsigned long long significand = 0;
    long long lexInteger = 0;
    std::uint64_t lexReal = 0;  // bits
    unsigned long long objectDepth = 0, arrayDepth = 0;
    signed char state = 0;
    int ch = 0;
    unsigned long long position = 0;
    std::string extra;  // what the operation gave besides: trees, results, the seek depth

    bool operator==(const Observation& o) const {
        return result == o.result && nodeType == o.nodeType && valueType == o.valueType &&
               lastError == o.lastError && hasValue == o.hasValue && text == o.text &&
               captureSize == o.captureSize && integerValue == o.integerValue && realValue == o.realValue &&
               booleanValue == o.booleanValue && number == o.number && step == o.step && status == o.status &&
               negative == o.negative && overflow == o.overflow && notation == o.notation &&
               truncated == o.truncated && scale == o.scale && significand == o.significand &&
               exponent == o.exponent && lexInteger == o.lexInteger && lexReal == o.lexReal &&
               objectDepth == o.objectDepth && arrayDepth == o.arrayDepth && state == o.state && ch == o.ch &&
               position == o.position && extra == o.extra;
    }
};

std::uint64_t bitsOf(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Fills `o` in place, so that its strings keep their storage across steps.
void observe(Observation& o, long long result, const json::JsonReader& r) {
    const lex::LexSource& s = *r.source;
    o.result = result;
    o.nodeType = r.nodeType;
    o.valueType = r.valueType;
    o.lastError = r.lastError;
    o.hasValue = r.hasValue();
    const char* buffer = const_cast<lex::LexSource&>(s).captureBuffer();
    const void* nul = std::memchr(buffer, '\0', s.captureCapacity() + 1);
    o.text.assign(buffer, nul != nullptr ? static_cast<const char*>(nul) : buffer + s.captureCapacity() + 1);
    o.captureSize = s.captureSize();
    o.integerValue = r.integerValue();
    o.realValue = bitsOf(r.realValue());
    o.booleanValue = r.booleanValue();
    o.number = r.valueType == json::JSON_TYPE_INTEGER || r.valueType == json::JSON_TYPE_REAL;
    const json::JsonLexState& l = r.lexState;
    o.step = o.number ? l.step : 0;
    o.status = o.number ? l.status : 0;
    o.negative = o.number ? l.negative : 0;
    o.overflow = o.number ? l.overflow : 0;
    o.notation = o.number ? l.notation : 0;
    o.truncated = o.number ? l.truncated : 0;
    o.scale = o.number ? l.scale : 0;
    o.significand = o.number ? l.significand : 0;
    o.exponent = o.number ? l.exponent : 0;
    o.lexInteger = o.number ? l.integer : 0;
    o.lexReal = o.number ? bitsOf(l.real) : 0;
    o.objectDepth = r.objectDepth;
    o.arrayDepth = r.arrayDepth;
    o.state = s.state;
    o.ch = s.ch;
    o.position = s.position;
}

std::string describe(const Observation& o) {
    char head[320];
    std::snprintf(
        head,
        sizeof head,
        "result %lld, node %s, value type %d, error %u, value() %s, captured %llu, integer %lld, "
        "real %#llx, boolean %d, objectDepth %llu, arrayDepth %llu, source state %d ch %#x position %llu",
        o.result,
        testsupport::nodeName(o.nodeType).c_str(),
        o.valueType,
        o.lastError,
        o.hasValue ? "set" : "null",
        o.captureSize,
        o.integerValue,
        static_cast<unsigned long long>(o.realValue),
        o.booleanValue,
        o.objectDepth,
        o.arrayDepth,
        o.state,
        static_cast<unsigned>(o.ch),
        o.position);
    std::string out = std::string(head) + ", buffer " + testsupport::cLiteral(o.text, 80);
    if (o.number) {
        char lex[256];
        std::snprintf(
            lex,
            sizeof lex,
            ", lexState step %u status %u negative %u overflow %u notation %u truncated %u exponent %u "
            "scale %lld significand %llu integer %lld real %#llx",
            o.step,
            o.status,
            o.negative,
            o.overflow,
            o.notation,
            o.truncated,
            o.exponent,
            o.scale,
            o.significand,
            o.lexInteger,
            static_cast<unsigned long long>(o.lexReal));
        out += lex;
    }
    if (!o.extra.empty()) out += ", " + testsupport::cLiteral(o.extra, 200);
    return out;
}

// Whether a read() that gave `o` was the last one: the end, the error node,
// or a false result without an error (an object start that read() cannot
// leave). After other errors reading goes on past the bad value.
bool readEnds(const Observation& o) {
    return o.result == 0 && (o.nodeType == json::JSON_NODE_ERROR ||
                             o.nodeType == json::JSON_NODE_END_DOCUMENT || o.lastError == 0);
}

bool atEnd(const Observation& o) {
    return o.nodeType == json::JSON_NODE_ERROR || o.nodeType == json::JSON_NODE_END_DOCUMENT;
}

// --- operations --------------------------------------------------------------

enum class Op {
    Read,
    SkipSubtree,
    SeekFollowing,
    SeekChildren,
    SeekDescendants,
    SkipToIndex,
    ScanSiblings,
    ScanFields,
    Parse,
    Extract,
};

struct Operation {
    Op op = Op::Read;
    std::array<std::size_t, 4> names{};  // into the document's names
    unsigned long long index = 0;
    unsigned pool = 0;  // which pool of the workspace
    bool withDepth = false;
    bool resetDepth = false;
};

std::string describe(const Operation& o, const std::vector<std::string>& names) {
    auto name = [&](unsigned k) { return testsupport::cLiteral(names[o.names[k]], 40); };
    const char* depth = o.withDepth ? "&depth" : "nullptr";
    switch (o.op) {
        case Op::Read: return "read()";
        case Op::SkipSubtree: return "skipSubtree()";
        case Op::SeekFollowing: return "skipToField(" + name(0) + ", JSON_SCOPE_FOLLOWING, " + depth + ")";
        case Op::SeekChildren: return "skipToField(" + name(0) + ", JSON_SCOPE_CHILDREN, " + depth + ")";
        case Op::SeekDescendants:
            return std::string(o.resetDepth ? "depth = 0; " : "") + "skipToField(" + name(0) +
                   ", JSON_SCOPE_DESCENDANTS, &depth)";
        case Op::SkipToIndex: return "skipToIndex(" + std::to_string(o.index) + ")";
        case Op::ScanSiblings: return "scanMatchSiblings(" + name(0) + ")";
        case Op::ScanFields: return "scanMatchFields({" + name(0) + ", " + name(1) + ", " + name(2) + "}, 3)";
        case Op::Parse: return "parseSubtree(pool " + std::to_string(o.pool) + ")";
        case Op::Extract:
            return "extract(pool " + std::to_string(o.pool) + ", {" + name(0) + "|[0]: leaf, " + name(1) +
                   "|[1]: {" + name(2) + "|[0]: leaf, " + name(3) + "|[2]: leaf}})";
    }
    return "?";
}

// The next random operation, among those that make sense on the node both
// sides stand on, mostly with names the document has. The same draws are
// made whatever is chosen.
Operation choose(property::Prng& rng, const Observation& seen, const Names& names) {
    Operation o;
    for (std::size_t& n : o.names) {
        const bool own = rng.chance(75);
        const std::size_t k = static_cast<std::size_t>(rng.below(names.list.size()));
        n = own && names.own > 0 ? k % names.own : k;
    }
    o.index = rng.chance(90) ? rng.below(4) : 1000 + rng.below(2);
    o.pool = static_cast<unsigned>(rng.below(3));
    o.withDepth = rng.chance(50);
    o.resetDepth = rng.chance(30);
    const signed char node = seen.nodeType;
    const bool onQuote =
        (seen.state == lex::LEX_STATE_OK || seen.state == lex::LEX_STATE_OUT_OF_MEMORY) && seen.ch == '"';
    const bool parsable = node == json::JSON_NODE_INITIAL || node == json::JSON_NODE_VALUE ||
                          node == json::JSON_NODE_VALUE_PART || node == json::JSON_NODE_ARRAY ||
                          node == json::JSON_NODE_OBJECT;
    const bool extractable = node == json::JSON_NODE_INITIAL || node == json::JSON_NODE_VALUE ||
                             node == json::JSON_NODE_ARRAY || node == json::JSON_NODE_OBJECT;
    const bool inObject = node == json::JSON_NODE_OBJECT || node == json::JSON_NODE_FIELD;
    const bool start = node == json::JSON_NODE_INITIAL;
    const struct {
        Op op;
        unsigned weight;
    } table[] = {
        {Op::Read, 30},
        // From the start these pass the whole document; rarely, so that
        // most scripts go on inside it.
        {Op::SkipSubtree, start ? 1u : 8u},
        {Op::SeekFollowing, 5},
        {Op::SeekChildren, inObject ? 8u : 3u},
        {Op::SeekDescendants, start ? 1u : 5u},
        {Op::SkipToIndex, node == json::JSON_NODE_ARRAY ? 10u : 2u},
        {Op::ScanSiblings, onQuote || node == json::JSON_NODE_OBJECT ? 6u : 0u},
        {Op::ScanFields, onQuote ? 8u : 0u},
        {Op::Parse,
         start      ? 1u
         : parsable ? 6u
                    : 0u},
        {Op::Extract,
         start         ? 1u
         : extractable ? 4u
                       : 0u},
    };
    unsigned total = 0;
    for (const auto& row : table)
        total += row.weight;
    unsigned pick = static_cast<unsigned>(rng.below(total));
    for (const auto& row : table) {
        if (pick < row.weight) {
            o.op = row.op;
            break;
        }
        pick -= row.weight;
    }
    return o;
}

// Pools for trees and results, one set per side, kept for the whole run:
// a small one that fills at once, a middle one, and one that holds most
// documents; the written text of trees goes to `text`.
struct Workspace {
    mem::DynamicMemoryPool small{40};
    mem::DynamicMemoryPool middle{700};
    mem::DynamicMemoryPool large{1u << 20};
    mem::DynamicMemoryPool text{1u << 21};

    mem::MemoryPool& pool(unsigned k) {
        switch (k) {
            case 0: return small;
            case 1: return middle;
            default: return large;
        }
    }
};

Workspace& workspace(unsigned side) {
    static Workspace w[2];
    return w[side];
}

struct Side {
    Side(lex::LexSource& s, Workspace& w) : reader(s), work(w) {
        // Left uninitialised by the reader; zero on both sides so that what
        // a token start does not set compares equal too.
        reader.lexState = json::JsonLexState{};
    }
    json::JsonReader reader;
    Workspace& work;
    unsigned long long depth = 0;
};

void appendTree(std::string& out, mem::MemoryPool& text, const json::JsonElement& e) {
    text.freeAll();
    const char* start = static_cast<const char*>(text.next());
    const bool written = e.writeToString(text);
    out.append(start, static_cast<const char*>(text.next()));
    if (!written) out += " (write failed)";
}

// Runs `o` on one side; what it gives beyond the reader's state goes to
// `extra`.
long long apply(Side& side, const Operation& o, const std::vector<std::string>& names, std::string& extra) {
    json::JsonReader& r = side.reader;
    const char* name = names[o.names[0]].c_str();
    extra.clear();
    switch (o.op) {
        case Op::Read: return r.read();
        case Op::SkipSubtree: return r.skipSubtree();
        case Op::SeekFollowing:
        case Op::SeekChildren: {
            const signed char scope =
                o.op == Op::SeekFollowing ? json::JSON_SCOPE_FOLLOWING : json::JSON_SCOPE_CHILDREN;
            const bool found = r.skipToField(name, scope, o.withDepth ? &side.depth : nullptr);
            extra = "depth " + std::to_string(side.depth);
            return found;
        }
        case Op::SeekDescendants: {
            if (o.resetDepth) side.depth = 0;
            const bool found = r.skipToField(name, json::JSON_SCOPE_DESCENDANTS, &side.depth);
            extra = "depth " + std::to_string(side.depth);
            return found;
        }
        case Op::SkipToIndex: return r.skipToIndex(o.index);
        case Op::ScanSiblings: return r.scanMatchSiblings(name);
        case Op::ScanFields: {
            // The array is consumed: where each entry was left is part of
            // what the scan did.
            const char* wanted[3] = {name, names[o.names[1]].c_str(), names[o.names[2]].c_str()};
            const char* original[3] = {wanted[0], wanted[1], wanted[2]};
            const int hit = r.scanMatchFields(wanted, 3);
            extra = "entries";
            for (unsigned k = 0; k < 3; ++k)
                extra += wanted[k] == nullptr ? " null" : " +" + std::to_string(wanted[k] - original[k]);
            return hit;
        }
        case Op::Parse: {
            mem::MemoryPool& pool = side.work.pool(o.pool);
            pool.freeAll();
            json::JsonElement root;
            root.type = json::JSON_TYPE_UNDEFINED;
            const bool parsed = r.parseSubtree(pool, root);
            extra = "pool used " + std::to_string(pool.used());
            if (parsed) {
                extra += ", tree ";
                appendTree(extra, side.work.text, root);
            } else if (root.type != json::JSON_TYPE_UNDEFINED) {
                extra += ", element written on failure";
            }
            return parsed;
        }
        case Op::Extract: {
            mem::MemoryPool& pool = side.work.pool(o.pool);
            pool.freeAll();
            json::JsonElement results[3];
            for (json::JsonElement& e : results)
                e.type = json::JSON_TYPE_UNDEFINED;
            const char* outerNames[2] = {name, names[o.names[1]].c_str()};
            const unsigned long long outerIndices[2] = {0, 1};
            const char* innerNames[2] = {names[o.names[2]].c_str(), names[o.names[3]].c_str()};
            const unsigned long long innerIndices[2] = {0, 2};
            json::JsonExtractor inner[2] = {
                {0, nullptr, nullptr, nullptr, &results[1], nullptr},
                {0, nullptr, nullptr, nullptr, &results[2], nullptr},
            };
            json::JsonExtractor outer[2] = {
                {0, nullptr, nullptr, nullptr, &results[0], nullptr},
                {2, innerNames, innerIndices, nullptr, nullptr, inner},
            };
            json::JsonExtractor request{2, outerNames, outerIndices, nullptr, nullptr, outer};
            const bool extracted = r.extract(pool, request);
            extra = "pool used " + std::to_string(pool.used()) + ", results";
            for (const json::JsonElement& e : results) {
                extra += " ";
                if (e.type == json::JSON_TYPE_UNDEFINED) {
                    extra += "-";
                } else {
                    appendTree(extra, side.work.text, e);
                }
            }
            return extracted;
        }
    }
    return 0;
}

// --- scripts over a pair -----------------------------------------------------

enum class Script { ReadToEnd, Random, SeekEach };

struct RunInfo {
    const char* pair;
    unsigned capture;
    const Document* document;
    const Names* names;
    std::uint64_t seed;
};

std::string mismatchMessage(
    const RunInfo& info,
    Script script,
    unsigned long long step,
    const std::string& operation,
    const std::string& before,
    const Observation& a,
    const Observation& b) {
    std::string m = "pair \"" + std::string(info.pair) + "\", capture size " + std::to_string(info.capture) +
                    ", document \"" + info.document->name + "\" (" +
                    std::to_string(info.document->bytes.size()) +
                    " bytes: " + testsupport::cLiteral(info.document->bytes, 120) + "), script " +
                    (script == Script::ReadToEnd  ? std::string("read to the end")
                     : script == Script::SeekEach ? std::string("each name sought in turn")
                                                  : "random, seed " + std::to_string(info.seed)) +
                    ", step " + std::to_string(step) + ": " + operation;
    if (!before.empty()) m += "\n  after:" + before;
    // The pair's name is "first / second".
    const std::string pair = info.pair;
    const std::size_t slash = pair.find(" / ");
    const std::string first = slash == std::string::npos ? "first" : pair.substr(0, slash);
    const std::string second = slash == std::string::npos ? "second" : pair.substr(slash + 3);
    return m + "\n  " + first + ": " + describe(a) + "\n  " + second + ": " + describe(b);
}

struct Counts {
    unsigned long long runs = 0;
    unsigned long long steps = 0;
};

// Runs `script` over the two open sources in lockstep; "" when they agreed
// after every step, else what differed.
std::string runScript(
    Script script, lex::LexSource& first, lex::LexSource& second, const RunInfo& info, Counts& counts) {
    Side a(first, workspace(0));
    Side b(second, workspace(1));
    Observation seenA, seenB;
    observe(seenA, 1, a.reader);
    observe(seenB, 1, b.reader);
    const std::vector<std::string>& names = info.names->list;
    // The last operations before the current one, for the message.
    constexpr unsigned RECENT = 6;
    std::array<Operation, RECENT> recent;
    unsigned long long step = 0;
    std::string extraA, extraB;
    auto one = [&](const Operation& o) {
        const long long ra = apply(a, o, names, extraA);
        const long long rb = apply(b, o, names, extraB);
        observe(seenA, ra, a.reader);
        observe(seenB, rb, b.reader);
        seenA.extra.swap(extraA);
        seenB.extra.swap(extraB);
        ++counts.steps;
        if (!(seenA == seenB)) return false;
        recent[step++ % RECENT] = o;
        return true;
    };
    auto fail = [&](const Operation& o) {
        std::string before;
        for (unsigned long long k = step > RECENT ? step - RECENT : 0; k < step; ++k)
            before += " " + describe(recent[k % RECENT], names) + ";";
        return mismatchMessage(info, script, step + 1, describe(o, names), before, seenA, seenB);
    };

    if (script == Script::Random) {
        property::Prng rng(info.seed);
        unsigned afterEnd = 0;
        for (unsigned i = 0; i < SCRIPT_STEPS && afterEnd < STEPS_AFTER_END; ++i) {
            const Operation o = choose(rng, seenA, *info.names);
            if (!one(o)) return fail(o);
            if (atEnd(seenA)) ++afterEnd;
        }
    }
    if (script == Script::SeekEach) {
        // The searches cross the document by the passes that the random
        // mix reaches only by chance; the second round finds the names again
        // further on, or crosses the rest.
        for (std::size_t k = 0; k < 2 * names.size(); ++k) {
            Operation o;
            o.op = Op::SeekFollowing;
            o.names[0] = k % names.size();
            if (!one(o)) return fail(o);
        }
    }
    // Each read consumes a character or delivers a chunk, so the input's
    // length bounds a loop that the test guards against a reader that never
    // stops.
    const unsigned long long limit = 4 * info.document->bytes.size() + 64;
    const Operation read;
    for (unsigned long long i = 0; i < limit; ++i) {
        if (!one(read)) return fail(read);
        if (readEnds(seenA)) break;
    }
    return "";
}

// Mismatches of one test, by pair.
class Tally {
public:
    void add(const std::string& pair, const Document& d, unsigned capture, const std::string& mismatch) {
        ++total_;
        ++byPair_[pair];
        if (shown_.size() < SHOWN_MISMATCHES) shown_.push_back(mismatch);
        if (listed_.size() < LISTED_MISMATCHES)
            listed_.push_back(pair + " at " + std::to_string(capture) + ": " + d.name);
    }
    void report(const char* corpus, unsigned long long documents, const Counts& c, double seconds) const {
        std::printf(
            "%s: %llu documents, %llu runs, %llu steps, %llu mismatches; %.1f s\n",
            corpus,
            documents,
            c.runs,
            c.steps,
            total_,
            seconds);
        for (const std::string& m : shown_)
            ADD_FAILURE() << m;
        if (total_ == 0) return;
        std::string list;
        for (const auto& [pair, n] : byPair_)
            list += "\n  " + pair + ": " + std::to_string(n);
        list += "\n first ones:";
        for (const std::string& l : listed_)
            list += "\n  " + l;
        ADD_FAILURE() << total_ << " runs disagree in " << corpus << ", by pair:" << list;
    }

private:
    unsigned long long total_ = 0;
    std::map<std::string, unsigned long long> byPair_;
    std::vector<std::string> shown_;
    std::vector<std::string> listed_;
};

constexpr const char* MEMORY_TWINS = "in-memory source / its slow twin";
constexpr const char* MAPPED_TWINS = "memory-mapped source / its slow twin";
constexpr const char* FILE_TWINS = "file source / its slow twin";
constexpr const char* MEMORY_GENERIC = "in-memory source / generic source";
constexpr const char* FILE_GENERIC = "file source / generic source";

struct Comparison {
    const Document& document;
    const Names& names;
    std::uint64_t seed;
    const char* path;  // the document as a file
    Tally& tally;
    Counts& counts;
};

// Both scripts over a fresh pair of sources each.
template <class A, class B, class OpenA, class OpenB>
void comparePair(const Comparison& c, const char* pair, unsigned capture, OpenA openA, OpenB openB) {
    const RunInfo info{pair, capture, &c.document, &c.names, c.seed};
    for (Script script : {Script::ReadToEnd, Script::Random, Script::SeekEach}) {
        A a;
        B b;
        std::string mismatch;
        if (!openA(a) || !openB(b)) {
            mismatch = std::string("cannot open the sources of \"") + pair + "\" for " + c.document.name;
        } else {
            ++c.counts.runs;
            mismatch = runScript(script, a, b, info, c.counts);
        }
        a.close();
        b.close();
        if (!mismatch.empty()) c.tally.add(pair, c.document, capture, mismatch);
    }
}

template <unsigned long long N>
void compareAt(const Comparison& c) {
    constexpr unsigned capture = N;
    const std::string& bytes = c.document.bytes;
    auto openText = [&](auto& s) { return s.open(bytes.c_str()); };
    auto openFile = [&](auto& s) { return s.open(c.path); };
    auto openBytes = [&](auto& s) { return s.open(bytes); };
    comparePair<lex::StaticSZLexSource<N>, SlowTwin<lex::StaticSZLexSource<N>>>(
        c, MEMORY_TWINS, capture, openText, openText);
    // An empty file cannot be mapped.
    if (!bytes.empty()) {
        comparePair<lex::StaticMemoryMappedLexSource<N>, SlowTwin<lex::StaticMemoryMappedLexSource<N>>>(
            c, MAPPED_TWINS, capture, openFile, openFile);
    }
    comparePair<lex::StaticFileLexSource<N>, SlowTwin<lex::StaticFileLexSource<N>>>(
        c, FILE_TWINS, capture, openFile, openFile);
    // The in-memory source ends at the first NUL byte.
    if (bytes.find('\0') == std::string::npos) {
        comparePair<lex::StaticSZLexSource<N>, GenericLexSource<N>>(
            c, MEMORY_GENERIC, capture, openText, openBytes);
    }
    comparePair<lex::StaticFileLexSource<N>, GenericLexSource<N>>(
        c, FILE_GENERIC, capture, openFile, openBytes);
}

// Runs every pair at every capture size over `documents` and reports.
void compareAll(const char* corpus, const std::vector<Document>& documents) {
    const auto began = std::chrono::steady_clock::now();
    ScratchFile file;
    Tally tally;
    Counts counts;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const Document& d = documents[i];
        if (!file.write(d.bytes)) {
            ADD_FAILURE() << "cannot write the scratch file for " << d.name;
            return;
        }
        const Names names = namesOf(d.bytes);
        const Comparison c{d, names, SCRIPT_SEED + i, file.path(), tally, counts};
        compareAt<5>(c);
        compareAt<6>(c);
        compareAt<25>(c);
        compareAt<64>(c);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    tally.report(corpus, documents.size(), counts, seconds);
}

// --- the corpus --------------------------------------------------------------

std::vector<Document> filesIn(const std::string& folder, bool jsonOnly) {
    std::vector<Document> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || (jsonOnly && entry.path().extension() != ".json")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out.push_back(
            {entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    std::sort(out.begin(), out.end(), [](const Document& a, const Document& b) { return a.name < b.name; });
    return out;
}

// A compact document spread over lines: a line end and `indent` per level
// after every "{", "[" and ",", before every "}" and "]", and a space after
// every ":", strings left alone.
std::string pretty(const std::string& compact, const std::string& indent, const std::string& lineEnd) {
    std::string out;
    unsigned level = 0;
    bool inString = false;
    auto newLine = [&] {
        out += lineEnd;
        for (unsigned i = 0; i < level; ++i)
            out += indent;
    };
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < compact.size()) {
                out += compact[++i];
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                out += c;
                break;
            case '{':
            case '[':
                out += c;
                ++level;
                newLine();
                break;
            case '}':
            case ']':
                if (level > 0) --level;
                newLine();
                out += c;
                break;
            case ',':
                out += c;
                newLine();
                break;
            case ':': out += ": "; break;
            default: out += c;
        }
    }
    return out + lineEnd;
}

// Documents whose every cut is compared: what chunks, decodes, scans and
// ends in the most ways.
std::vector<Document> handWritten() {
    // Two-, three- and four-byte characters after 0 to 7 ASCII bytes, so
    // that one of them straddles every chunk boundary of every capture size.
    std::string mixed;
    for (unsigned i = 0; i < 8; ++i)
        mixed += std::string(i, 'a') + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::string longStrings =
        "{\"long\":\"" + mixed +
        "\",\"escapes\":\"tab\\tnl\\ncr\\r\\\"q\\\" \\\\ \\/ \\b\\f \\u00e9\\u20AC \\ud83d\\ude00 and then "
        "plain text, so that the string is longer than sixty-four bytes\","
        "\"caf\\u00e9\":[\"" +
        mixed.substr(0, 45) +
        "\",\"\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\"],"
        "\"a field name longer than twenty-four bytes\":\"x\",\"\xF0\x9F\x98\x80\":1}";

    const std::string brokenEscapes =
        "[\"ab\\u00A\",\"cd\\u12x\",{\"k\\u00A\":1,\"v\":\"\\q\"},\"\\ud800\\u0041\",\"\\ud83d\","
        "\"raw\nline\","
        "\"tail\\u00A\"]";

    // A lead byte followed by ASCII (in names, values and between tokens),
    // stray continuation bytes, a lead byte before a closing quote.
    const std::string malformed =
        "{\"a\xC3\x41\":\"\xE2\x82\x41\",\"b\":[\"\xF0\x41\x80\x80\",\xC3, \"x\xE9\"],\"\x80\x41\":1,"
        "\"c\":\"\xC3\",\"d\":[1,\xE2\x82 2]}";

    // Characters of several bytes one after another, where the step takes
    // them without a run search between them: the edges of the two- and
    // three-byte ranges, and, each in a document of its own (reading stops
    // at the first), the sequences it must refuse there: overlong forms, a
    // surrogate, a lead past U+10FFFF, sequences cut by the quote.
    const std::string sequences =
        "[\"\xC3\xA9\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\","
        "\"\xE6\x9D\xB1\xE4\xBA\xAC\xE4\xBA\xAC\xE4\xBA\xAC\xE4\xBA\xAC\xE4\xBA\xAC\xE4\xBA\xAC\xE4\xBA\xAC\""
        "]";
    const char* const refusedSequences[] = {
        "\xE0\x9F\xBF", "\xED\xA0\x80", "\xC1\xBF", "\xF4\x90\x80\x80", "\xE4\xBA", "\xE4"};

    // NUL bytes inside strings and between tokens, and a second document
    // after one.
    const char nulBytes[] = "{\"a\":\"x\0y\",\"b\":[1,\0 2],\"c\0d\":3}\0 {\"after\":1}";
    const std::string nuls(nulBytes, sizeof nulBytes - 1);

    std::string deep;
    for (unsigned i = 0; i < 40; ++i)
        deep += "{\"d\":[";
    deep += "\"bottom\"";
    for (unsigned i = 0; i < 40; ++i)
        deep += "]}";
    const std::string deepArrays = std::string(90, '[') + "1" + std::string(90, ']');

    const std::string series =
        "{\"id\":1399,\"name\":\"Game\",\"status\":\"Ended\",\"created_by\":[{\"name\":\"D. B.\","
        "\"profile_path\":\"/x.jpg\"},{\"name\":\"\\u00c9mile\",\"profile_path\":null}],\"seasons\":[{"
        "\"season_number\":1,\"episodes\":[{\"episode_number\":1,\"name\":\"Winter\",\"id\":63056,"
        "\"rating\":8.5},{\"episode_number\":2,\"name\":\"Kingsroad\",\"id\":63057,\"rating\":-1.25e-2}]}],"
        "\"flags\":[true,false,null],\"empty\":{},\"none\":[]}";

    const std::string numbers =
        "[0,-0,1.5,-2.25e-3,1E+2,0.000001,9223372036854775807,-9223372036854775808,18446744073709551616,"
        "1e400,-1e-400,123456789012345678901234567890123456789012345678901234567890123456789.5,true,false,"
        "null," +
        std::string(100, ' ') + "7\r\n\r\n\t\t]";

    std::vector<Document> out = {
        {"long strings", longStrings},
        {"broken escapes", brokenEscapes},
        {"malformed UTF-8", malformed},
        {"runs of multi-byte characters", sequences},
        {"NUL bytes", nuls},
        {"deep objects", deep},
        {"deep arrays", deepArrays},
        {"2-space indent", pretty(series, "  ", "\n")},
        {"8-space indent, CR LF", pretty(series, "        ", "\r\n")},
        {"tab indent, CR LF", pretty(numbers, "\t", "\r\n")},
        {"numbers and literals", numbers},
        // Where the whole-token paths must give up and leave the token to
        // the character machines.
        {"broken numbers and words",
         "[1.5.2,1e5e,-,01,1.,tru,nulx,falsey,0.12345678901234567890123,-0.0e-0,7E-9223372036854775808,"
         "true]"},
        {"root real", "-12.5e-3"},
        {"root literals", "true false null"},
        {"root long integer", "1234567890123456789012345678901234567890123456789012345678901234567890"},
    };
    for (const char* refused : refusedSequences)
        out.push_back(
            {std::string("a refused sequence in a run: ") + refused,
             std::string("[\"\xC3\xA9\xE6\x9D\xB1") + refused + "\",1]"});
    return out;
}

// Documents that put a stretch of varied text across the boundaries a
// source reading the file in blocks meets, for blocks of 4 to 64 KiB: the
// text starts `shift` bytes before each boundary, whitespace fills the rest.
std::vector<Document> acrossBlockBoundaries() {
    const std::string text =
        "\"aa\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 a string longer than sixty-four bytes, with \xC3\xA9 and "
        "\\u00e9\\ud83d\\ude00\",-12.5e-3,true,null,{\"k\\u00e9y\":\"v\",\"\xF0\x9F\x98\x80\":[1]},"
        "\"\xE2\x82\x41\",";
    std::vector<Document> out;
    for (std::size_t shift = 0; shift < text.size(); shift += 2) {
        std::string bytes = "[";
        for (std::size_t boundary = 4096; boundary <= 65536; boundary *= 2) {
            bytes.append(boundary - shift - bytes.size(), ' ');
            bytes += text;
        }
        out.push_back({"block boundaries " + std::to_string(shift) + " bytes into the text", bytes + "0]"});
    }
    return out;
}

// Nested documents of a few kilobytes that the skips cross 64 bytes at a
// time, each shifted by 0 to 63 bytes so that every block boundary falls on
// every kind of byte: brackets inside strings, escaped quotes and
// backslashes, non-ASCII characters right after quotes and brackets (which
// the source decodes together with what follows, malformed ones included),
// long strings spanning blocks, and depths that fall to the skipped
// container's own level.
std::vector<Document> acrossVectorBlocks() {
    const std::string episode =
        "{\"id\":63056,\"name\":\"Winter [is] {coming}\",\"overview\":\"He said \\\"no\\\" \\\\ then left; "
        "a long line that runs past sixty-four bytes, twice over, to cross a "
        "block.\",\"tags\":[\"\xC3\xA9t\xC3\xA9\","
        "[\xC3\xA9],{\"\xE2\x82\xAC\":1}],\"broken\":\"\xC3\",\"cut\":[\xE2\x82],\"deep\":[[[{\"a\":[{}]}]]],"
        "\"rating\":8.5}";
    std::string seasons = "{\"name\":\"Show\",\"seasons\":[";
    for (int i = 0; i < 6; ++i) {
        if (i > 0) seasons += ",";
        seasons +=
            "{\"season_number\":" + std::to_string(i) + ",\"episodes\":[" + episode + "," + episode + "]}";
    }
    seasons += "],\"status\":\"Ended\"}";
    const std::string layouts[] = {seasons, pretty(seasons, "  ", "\n")};
    std::vector<Document> out;
    for (std::size_t layout = 0; layout < 2; ++layout) {
        for (std::size_t shift = 0; shift < 64; ++shift) {
            out.push_back(
                {"vector blocks, layout " + std::to_string(layout) + ", shifted " + std::to_string(shift),
                 std::string(shift, ' ') + layouts[layout]});
        }
    }
    return out;
}

// Short strings dense with escapes, as in a status dump, shifted by 0 to 63
// bytes so that every backslash run (1 to 16 long before a quote, a letter,
// a non-ASCII character or the closing quote, and 129 and 130 long across
// whole blocks) and every escape meets a block boundary at every offset;
// with names and values whose first or second character, or the one after
// an escape, is non-ASCII, malformed ones included (the rounds decode those
// characters, a seek the second of each name too).
std::vector<Document> escapesAcrossVectorBlocks() {
    const std::string wellFormed =
        std::string(R"({"text":"a\"b\\\"c\\\\d\\\\\\\"e\\\\\\\\\\\\\\\\f\n\t\u00e9 \\",)") +
        R"("k\u00e9y":"\"","t\\":"\\\\\\","quote\"":[1,"\\",{"\\\"":"}"}],)" +
        "\"esc\\n\":\"\\n\xC3\xA9\\n\xE2\x82\xAC\\t\xF0\x9F\x98\x80\\\\\xC3\xA9\"," +
        "\"\xC3\xA9t\xC3\xA9\":\"\xE6\x9D\xB1\xE4\xBA\xAC \\\"\xC3\xA9\\\"\"," +
        // Runs longer than a block: an even one, and an odd one that
        // escapes a quote.
        "\"runs\":[\"" + std::string(130, '\\') + "\",\"" + std::string(129, '\\') + "\"\"]}";
    // A second character cut short after a plain first one, and after a
    // non-ASCII one; an escaped non-ASCII character; a lead byte after an
    // escape. Each lies among well-formed records of its own, so that the
    // others do not keep the blocks from it.
    const char* const malformed[] = {
        "{\"x\xC3\":\"y\"}", "{\"\xC3\xA9\xC3\":1}", "{\"\\\xC3\xA9\":3}", "{\"w\":\"\\n\xC3\\\\\"}"};
    std::string plain = "[" + wellFormed;
    for (int i = 0; i < 3; ++i)
        plain += "," + wellFormed;
    plain += "]";
    // The reads stop at the malformed record; the seeks cross it to the
    // names after it, where a string taken wrongly would pair the quotes
    // differently.
    std::vector<std::string> broken;
    for (const char* m : malformed)
        broken.push_back("[" + wellFormed + "," + m + "," + wellFormed + "]");
    std::vector<Document> out;
    for (std::size_t shift = 0; shift < 64; ++shift) {
        out.push_back({"escapes, shifted " + std::to_string(shift), std::string(shift, ' ') + plain});
        for (std::size_t i = 0; i < broken.size(); ++i) {
            out.push_back(
                {"escapes and malformed text " + std::to_string(i) + ", shifted " + std::to_string(shift),
                 std::string(shift, ' ') + broken[i]});
        }
    }
    return out;
}

// --- tests -------------------------------------------------------------------

bool twinsAreSlowed() {
    SlowTwin<lex::StaticSZLexSource<5>> twin;
    twin.open("");
    twin.close();
    return twin.slowedDown();
}

TEST(FastPathEquivalence, SlowTwinsStatus) {
    // Until the sources have fast paths to switch off, each twin is its
    // plain class and the twin pairs compare a class with itself.
    std::printf(
        "slow twins: %s\n",
        twinsAreSlowed() ? "fast paths switched off after open()"
                         : "lex::LexSource has no disableFastPaths(); each twin is the plain class");
    SlowTwin<lex::StaticSZLexSource<5>> twin;
    EXPECT_TRUE(twin.open("[1]"));
    EXPECT_FALSE(twin.open("[2]")) << "a twin opens as its class does";
    twin.close();
}

#if defined(PULLJSON_CONFORMANCE_DIR)
TEST(FastPathEquivalence, OnTheConformanceSuite) {
    const std::vector<Document> suite = filesIn(PULLJSON_CONFORMANCE_DIR, true);
    ASSERT_GT(suite.size(), 300u);
    compareAll("conformance suite", suite);
}
#endif

TEST(FastPathEquivalence, OnTheRegressionInputs) {
    const std::vector<Document> inputs = filesIn(PULLJSON_REGRESSION_INPUTS, false);
    ASSERT_FALSE(inputs.empty());
    compareAll("regression inputs", inputs);
}

TEST(FastPathEquivalence, OnGeneratedDocuments) {
    const unsigned long long count = fromEnvironment("PULLJSON_EQUIVALENCE_COUNT", DEFAULT_GENERATED);
    std::vector<Document> docs;
    for (unsigned long long i = 0; i < count; ++i) {
        const unsigned long long seed = GENERATED_SEED + i;
        docs.push_back(
            {"generated, seed " + std::to_string(seed), property::render(property::generateDocument(seed))});
    }
    compareAll("generated documents", docs);
}

TEST(FastPathEquivalence, OnEveryCutOfHandWrittenDocuments) {
    const unsigned long long stride = std::max(1ull, fromEnvironment("PULLJSON_EQUIVALENCE_CUTS", 1));
    std::vector<Document> cuts;
    for (const Document& d : handWritten()) {
        for (std::size_t n = 0; n <= d.bytes.size(); n += stride)
            cuts.push_back({d.name + ", first " + std::to_string(n) + " bytes", d.bytes.substr(0, n)});
        if (d.bytes.size() % stride != 0) cuts.push_back({d.name + ", whole", d.bytes});
    }
    compareAll("cuts of hand-written documents", cuts);
}

TEST(FastPathEquivalence, AcrossVectorBlocks) {
    compareAll("documents across vector blocks", acrossVectorBlocks());
}

TEST(FastPathEquivalence, EscapesAcrossVectorBlocks) {
    compareAll("escapes across vector blocks", escapesAcrossVectorBlocks());
}

TEST(FastPathEquivalence, AcrossBlockBoundaries) {
    compareAll("documents across block boundaries", acrossBlockBoundaries());
}

// The comparison itself must see a difference in a value, and one in the
// byte count alone where the nodes agree.
TEST(FastPathEquivalence, TheComparisonSeesDifferences) {
    const Document d{"self-check", "{\"a\":\"xy1\"}"};
    const Names names = namesOf(d.bytes);
    Counts counts;
    auto differ = [&](const char* first, const char* second) {
        lex::StaticSZLexSource<25> a;
        lex::StaticSZLexSource<25> b;
        a.open(first);
        b.open(second);
        const RunInfo info{"one text / another text", 25, &d, &names, 1};
        std::string m = runScript(Script::ReadToEnd, a, b, info, counts);
        a.close();
        b.close();
        return m;
    };
    EXPECT_EQ(differ("{\"a\":\"xy1\"}", "{\"a\":\"xy1\"}"), "");
    const std::string value = differ("{\"a\":\"xy1\"}", "{\"a\":\"xy2\"}");
    EXPECT_NE(value.find("step 3: read()\n  after: read(); read();"), std::string::npos) << value;
    EXPECT_NE(value.find("buffer \"xy1\""), std::string::npos) << value;
    EXPECT_NE(value.find("buffer \"xy2\""), std::string::npos) << value;
    EXPECT_NE(value.find("\n  one text: result 1, node VALUE"), std::string::npos) << value;
    EXPECT_NE(value.find("\n  another text: result 1, node VALUE"), std::string::npos) << value;
    const std::string position = differ("{\"a\":1}", "{\"a\": 1}");
    EXPECT_NE(position.find("step 2: read()"), std::string::npos) << position;
    EXPECT_NE(position.find("position 6"), std::string::npos) << position;
    EXPECT_NE(position.find("position 7"), std::string::npos) << position;
}

}  // namespace
