// The reader against a strict reference (Python's json, reference.py) over
// generated and mutated documents, each read to its end through the
// in-memory, memory-mapped and file sources at capture sizes 5, 25 and 4096:
//  - a document the reference accepts reads to its end without an error
//    and gives the reference's nodes: names, strings, integers, doubles bit
//    for bit (a chunked number of more than 19 significant digits may be a
//    unit in the last place off, as the reader promises), literals and
//    nesting. A capture buffer too small for a name may stop the read there;
//  - a document the reader accepts is well-formed UTF-8, judged by the
//    fuzzers' checker (Utf8Check.h), itself held against Python's decoder;
//  - the three sources make the same calls: nodes, types, errors, positions
//    and texts. The in-memory source ends at a NUL byte, so for documents
//    with one only the memory-mapped and file sources are compared.
// PULLJSON_DIFFERENTIAL_CORPUS names the corpus reference.py wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "NumberText.h"
#include "TempFile.h"
#include "TestInput.h"
#include "Utf8Check.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace {

using testsupport::significantDigits;

using testsupport::cLiteral;

constexpr unsigned SHOWN_MISMATCHES = 5;

enum Kind { MEMORY, MAPPED, FILE_STREAM, KINDS };
constexpr const char* KIND_NAMES[KINDS] = {"memory", "mapped", "file"};
constexpr unsigned long long CAPACITIES[] = {5, 25, 4096};
constexpr unsigned CAPACITY_COUNT = sizeof CAPACITIES / sizeof CAPACITIES[0];

struct CorpusEntry {
    unsigned long long index;
    std::string bytes;
    bool accepted;    // by the reference
    bool wellFormed;  // Python's strict UTF-8 decoder took the bytes
    std::vector<std::string> lines;
};

std::vector<CorpusEntry> loadCorpus(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<CorpusEntry> corpus;
    std::size_t at = 0;
    auto line = [&]() {
        const std::size_t end = all.find('\n', at);
        if (end == std::string::npos) throw std::runtime_error("corpus cut short");
        std::string s = all.substr(at, end - at);
        at = end + 1;
        return s;
    };
    while (at < all.size()) {
        CorpusEntry e;
        unsigned long long length = 0;
        char verdict = 0;
        char utf8 = 0;
        const std::string header = line();
        if (std::sscanf(header.c_str(), "%llu %llu %c %c", &e.index, &length, &verdict, &utf8) != 4 ||
            at + length + 1 > all.size()) {
            throw std::runtime_error("bad corpus record: " + header);
        }
        e.bytes = all.substr(at, length);
        at += length + 1;
        e.accepted = verdict == 'A';
        e.wellFormed = utf8 == 'U';
        for (std::string l = line(); l != "."; l = line())
            e.lines.push_back(l);
        corpus.push_back(std::move(e));
    }
    return corpus;
}

bool isWellFormedUtf8(const std::string& s) { return fuzz::isWellFormedUtf8(s.data(), s.size()); }

// One read() call as seen from outside.
struct Call {
    bool ok;
    signed char node;
    signed char valueType;
    unsigned char error;
    unsigned long long position;
    std::string text;
    long long integer;
    std::uint64_t realBits;
    bool boolean;

    bool operator==(const Call& o) const {
        return ok == o.ok && node == o.node && valueType == o.valueType && error == o.error &&
               position == o.position && text == o.text && integer == o.integer && realBits == o.realBits &&
               boolean == o.boolean;
    }
};

std::uint64_t bitsOf(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

struct Run {
    bool opened = false;
    bool accepted = false;  // read to the end without an error
    std::vector<Call> calls;
};

// read() to the end, on through the errors the reader recovers from, as the
// fuzzers' read loop does; a watchdog on the number of calls.
// How a run crosses the document: read() node by node; or, for the strict
// reader, validate(), or skipSubtree() from the start and read() after it.
enum Walk { READ, VALIDATE, SKIP };

Run readAll(lex::LexSource& source, std::size_t documentSize, unsigned char options = 0, Walk walk = READ) {
    Run run;
    run.opened = true;
    json::JsonReader reader(source, options);
    if (walk == VALIDATE) {
        run.accepted = reader.validate();
        return run;
    }
    if (walk == SKIP) {
        const bool skipped = reader.skipSubtree() || reader.nodeType == json::JSON_NODE_END_DOCUMENT;
        if (!skipped || reader.lastError != 0 || reader.nodeType == json::JSON_NODE_ERROR) return run;
        while (reader.read()) {
        }
        run.accepted = reader.nodeType == json::JSON_NODE_END_DOCUMENT && reader.lastError == 0;
        return run;
    }
    const std::size_t limit = 4 * documentSize + 64;
    bool clean = true;
    for (;;) {
        const bool ok = reader.read();
        const char* text = reader.value();
        Call c{
            ok,
            reader.nodeType,
            reader.valueType,
            reader.lastError,
            source.position,
            text != nullptr ? text : "",
            0,
            0,
            false};
        if (ok &&
            (reader.nodeType == json::JSON_NODE_VALUE || reader.nodeType == json::JSON_NODE_END_VALUE_PART)) {
            c.integer = reader.integerValue();
            c.realBits = bitsOf(reader.realValue());
            c.boolean = reader.booleanValue();
        }
        run.calls.push_back(c);
        if (run.calls.size() > limit) {
            ADD_FAILURE() << "read() does not come to an end";
            return run;
        }
        if (ok) continue;
        if (reader.nodeType == json::JSON_NODE_ERROR || reader.nodeType == json::JSON_NODE_END_DOCUMENT ||
            reader.lastError == 0) {
            run.accepted = clean && reader.nodeType == json::JSON_NODE_END_DOCUMENT && reader.lastError == 0;
            return run;
        }
        clean = false;
    }
}

template <unsigned long long N>
Run readThrough(
    Kind kind,
    const std::string& bytes,
    const std::string& path,
    unsigned char options = 0,
    Walk walk = READ) {
    switch (kind) {
        case MEMORY: {
            lex::StaticSZLexSource<N> s;
            s.open(bytes.c_str());
            Run r = readAll(s, bytes.size(), options, walk);
            s.close();
            return r;
        }
        case MAPPED: {
            // An empty file cannot be mapped.
            if (bytes.empty()) return Run{};
            lex::StaticMemoryMappedLexSource<N> s;
            if (!s.open(path.c_str())) {
                ADD_FAILURE() << "cannot map " << path;
                return Run{};
            }
            Run r = readAll(s, bytes.size(), options, walk);
            s.close();
            return r;
        }
        default: {
            // The block buffer is 64 KiB: on the heap.
            auto s = std::make_unique<lex::StaticFileLexSource<N>>();
            if (!s->open(path.c_str())) {
                ADD_FAILURE() << "cannot open " << path;
                return Run{};
            }
            Run r = readAll(*s, bytes.size(), options, walk);
            s->close();
            return r;
        }
    }
}

Run readWith(
    unsigned capacityIndex,
    Kind kind,
    const std::string& bytes,
    const std::string& path,
    unsigned char options = 0,
    Walk walk = READ) {
    switch (capacityIndex) {
        case 0: return readThrough<CAPACITIES[0]>(kind, bytes, path, options, walk);
        case 1: return readThrough<CAPACITIES[1]>(kind, bytes, path, options, walk);
        default: return readThrough<CAPACITIES[2]>(kind, bytes, path, options, walk);
    }
}

// A node in the reference's notation; a chunked value joined.
struct Line {
    std::string text;
    // A number that may be a unit in the last place off: chunked, with more
    // than 19 significant digits.
    bool looseNumber = false;
    std::uint64_t bits = 0;
};

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The nodes of the successful calls.
std::vector<Line> linesOf(const Run& run) {
    std::vector<Line> lines;
    std::string pending;
    for (const Call& c : run.calls) {
        if (!c.ok) break;
        Line l;
        switch (c.node) {
            case json::JSON_NODE_OBJECT: l.text = "{"; break;
            case json::JSON_NODE_END_OBJECT: l.text = "}"; break;
            case json::JSON_NODE_ARRAY: l.text = "["; break;
            case json::JSON_NODE_END_ARRAY: l.text = "]"; break;
            case json::JSON_NODE_FIELD: l.text = "K" + hexOf(c.text); break;
            case json::JSON_NODE_VALUE_PART: pending += c.text; continue;
            case json::JSON_NODE_VALUE:
            case json::JSON_NODE_END_VALUE_PART: {
                const bool chunked = c.node == json::JSON_NODE_END_VALUE_PART;
                const std::string text = pending + c.text;
                pending.clear();
                char buffer[40];
                switch (c.valueType) {
                    case json::JSON_TYPE_STRING: l.text = "S" + hexOf(text); break;
                    case json::JSON_TYPE_INTEGER: l.text = "I" + std::to_string(c.integer); break;
                    case json::JSON_TYPE_REAL:
                        std::snprintf(
                            buffer, sizeof buffer, "D%016llx", static_cast<unsigned long long>(c.realBits));
                        l.text = buffer;
                        l.bits = c.realBits;
                        l.looseNumber = chunked && significantDigits(text) > json::JSON_SIGNIFICAND_DIGITS;
                        break;
                    case json::JSON_TYPE_BOOLEAN: l.text = c.boolean ? "T" : "F"; break;
                    case json::JSON_TYPE_NULL: l.text = "N"; break;
                    default: l.text = "?value type " + std::to_string(c.valueType); break;
                }
                break;
            }
            default: l.text = "?node " + std::to_string(c.node); break;
        }
        lines.push_back(l);
    }
    return lines;
}

bool sameLine(const Line& got, const std::string& expected) {
    if (got.text == expected) return true;
    if (!got.looseNumber || expected.size() != 17 || expected[0] != 'D') return false;
    const std::uint64_t want = std::strtoull(expected.c_str() + 1, nullptr, 16);
    // The same sign, and neighbours in the ordering of magnitudes.
    return (want >> 63) == (got.bits >> 63) && (want > got.bits ? want - got.bits : got.bits - want) <= 1;
}

// Whether a capture buffer of `capacity` bytes refuses the name whose
// reference line is `line`: capture() keeps four bytes free before every
// code point, so everything but the last code point must fit in N - 5.
bool nameTooLong(const std::string& line, unsigned long long capacity) {
    if (line.empty() || line[0] != 'K') return false;
    const std::size_t bytes = (line.size() - 1) / 2;
    std::size_t last = 0;  // bytes of the last code point
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned b =
            static_cast<unsigned>(std::strtoul(line.substr(1 + 2 * i, 2).c_str(), nullptr, 16));
        if ((b & 0xC0) != 0x80)
            last = 1;
        else
            ++last;
    }
    return bytes > last && bytes - last > capacity - 5;
}

// What reading gave against the reference's lines: empty when it agrees,
// otherwise a description of the first difference.
std::string compareWithReference(
    const Run& run, const std::vector<std::string>& expected, unsigned long long capacity) {
    const std::vector<Line> got = linesOf(run);
    std::size_t i = 0;
    while (i < got.size() && i < expected.size() && sameLine(got[i], expected[i]))
        ++i;
    if (run.accepted && i == got.size() && i == expected.size()) return "";
    // A name too long for the buffer may stop a read that agreed so far.
    if (!run.accepted && i == got.size() && i < expected.size() && nameTooLong(expected[i], capacity))
        return "";
    const Call& last = run.calls.back();
    return "node " + std::to_string(i) + ": reader " + (i < got.size() ? got[i].text : "(none)") +
           ", reference " + (i < expected.size() ? expected[i] : "(none)") + "; reader " +
           (run.accepted ? "accepted"
                         : "stopped with error " + std::to_string(last.error) + " at position " +
                               std::to_string(last.position));
}

std::string describeCall(const std::vector<Call>& calls, std::size_t i) {
    if (i >= calls.size()) return "no call";
    const Call& c = calls[i];
    return "ok " + std::to_string(c.ok) + " node " + std::to_string(c.node) + " type " +
           std::to_string(c.valueType) + " error " + std::to_string(c.error) + " position " +
           std::to_string(c.position) + " text " + cLiteral(c.text, 60);
}

std::string compareCalls(const Run& a, const Run& b) {
    std::size_t i = 0;
    while (i < a.calls.size() && i < b.calls.size() && a.calls[i] == b.calls[i])
        ++i;
    if (i == a.calls.size() && i == b.calls.size()) return "";
    return "call " + std::to_string(i) + ": " + describeCall(a.calls, i) + " / " + describeCall(b.calls, i);
}

// Every failure of one property: counted, the first few described.
struct Findings {
    unsigned long long count = 0;
    std::string shown;

    void add(const CorpusEntry& e, const std::string& where, const std::string& what) {
        if (count++ < SHOWN_MISMATCHES) {
            shown += "  document " + std::to_string(e.index) + " " + cLiteral(e.bytes, 400) + "\n    " +
                     where + ": " + what + "\n";
        }
    }
    std::string report() const { return std::to_string(count) + " documents\n" + shown; }
};

struct Results {
    std::string loadError;
    unsigned long long documents = 0;
    unsigned long long referenceAccepted = 0;
    unsigned long long readerAccepted = 0;  // in some source and capture size
    unsigned long long withNul = 0;
    Findings checker;    // my UTF-8 checker against Python's decoder
    Findings reference;  // accepted by the reference, read differently
    Findings utf8;       // accepted by the reader, not well-formed
    Findings agreement;  // the sources read differently
    Findings strict;     // the strict reader's verdict or nodes differ from the reference's
    unsigned long long strictRejectedLenientAccepted = 0;
};

Results computeResults() {
    Results results;
    const char* path = std::getenv("PULLJSON_DIFFERENTIAL_CORPUS");
    if (path == nullptr || *path == '\0') {
        results.loadError = "PULLJSON_DIFFERENTIAL_CORPUS is not set";
        return results;
    }
    std::vector<CorpusEntry> corpus;
    try {
        corpus = loadCorpus(path);
    } catch (const std::exception& e) {
        results.loadError = std::string(path) + ": " + e.what();
        return results;
    }
    for (const CorpusEntry& e : corpus) {
        ++results.documents;
        results.referenceAccepted += e.accepted;
        if (isWellFormedUtf8(e.bytes) != e.wellFormed) {
            results.checker.add(
                e,
                "UTF-8",
                e.wellFormed ? "Python decodes it, the checker refuses"
                             : "the checker takes what Python refuses");
        }
        const std::size_t nul = e.bytes.find('\0');
        const bool hasNul = nul != std::string::npos;
        results.withNul += hasNul;
        // What the in-memory source sees: the text up to the first NUL.
        const bool memoryWellFormed = isWellFormedUtf8(e.bytes.substr(0, nul));
        const bool wellFormed = isWellFormedUtf8(e.bytes);
        testsupport::TempFile file(e.bytes);
        bool anyAccepted = false;
        for (unsigned c = 0; c < CAPACITY_COUNT; ++c) {
            const unsigned long long capacity = CAPACITIES[c];
            Run runs[KINDS];
            for (unsigned k = 0; k < KINDS; ++k)
                runs[k] = readWith(c, static_cast<Kind>(k), e.bytes, file.path);
            for (unsigned k = 0; k < KINDS; ++k) {
                const Run& r = runs[k];
                if (!r.opened) continue;
                const std::string where =
                    std::string(KIND_NAMES[k]) + " source, capture size " + std::to_string(capacity);
                anyAccepted = anyAccepted || r.accepted;
                if (r.accepted && !(k == MEMORY ? memoryWellFormed : wellFormed)) {
                    results.utf8.add(e, where, "read to the end, but the bytes are not well-formed UTF-8");
                }
                if (e.accepted) {
                    const std::string difference = compareWithReference(r, e.lines, capacity);
                    if (!difference.empty()) results.reference.add(e, where, difference);
                }
            }
            const std::string where = "capture size " + std::to_string(capacity);
            if (runs[MAPPED].opened) {
                const std::string d = compareCalls(runs[MAPPED], runs[FILE_STREAM]);
                if (!d.empty()) results.agreement.add(e, where + ", mapped / file", d);
            }
            if (!hasNul) {
                const std::string d = compareCalls(runs[MEMORY], runs[FILE_STREAM]);
                if (!d.empty()) results.agreement.add(e, where + ", memory / file", d);
            }
        }
        results.readerAccepted += anyAccepted;
        // The strict reader, by read(), validate() and skipSubtree(), takes
        // exactly what the reference takes, and read() gives its nodes.
        bool strictAccepted = false;
        for (unsigned c = 0; c < CAPACITY_COUNT; ++c) {
            const unsigned long long capacity = CAPACITIES[c];
            for (unsigned k = 0; k < KINDS; ++k) {
                if (k == MEMORY && hasNul) continue;  // the in-memory text ends at the NUL
                const std::string where = std::string("strict, ") + KIND_NAMES[k] + " source, capture size " +
                                          std::to_string(capacity);
                const Run read =
                    readWith(c, static_cast<Kind>(k), e.bytes, file.path, json::JSON_READ_STRICT);
                if (!read.opened) continue;
                strictAccepted = strictAccepted || read.accepted;
                if (e.accepted) {
                    const std::string difference = compareWithReference(read, e.lines, capacity);
                    if (!difference.empty()) results.strict.add(e, where, difference);
                } else if (read.accepted) {
                    results.strict.add(e, where, "read() accepts what the reference rejects");
                }
                for (const Walk walk : {VALIDATE, SKIP}) {
                    const Run crossed =
                        readWith(c, static_cast<Kind>(k), e.bytes, file.path, json::JSON_READ_STRICT, walk);
                    if (crossed.accepted != e.accepted) {
                        results.strict.add(
                            e,
                            where,
                            std::string(walk == VALIDATE ? "validate()" : "skipSubtree()") +
                                (crossed.accepted ? " accepts what the reference rejects"
                                                  : " rejects what the reference accepts"));
                    }
                }
            }
        }
        results.strictRejectedLenientAccepted += anyAccepted && !e.accepted && !strictAccepted;
    }
    return results;
}

const Results& results() {
    static const Results r = computeResults();
    return r;
}

TEST(Differential, CorpusHasDocumentsOfEveryKind) {
    const Results& r = results();
    ASSERT_EQ(r.loadError, "");
    std::printf(
        "%llu documents: %llu accepted by the reference, %llu by the reader, %llu with a NUL byte\n",
        r.documents,
        r.referenceAccepted,
        r.readerAccepted,
        r.withNul);
    // Without both verdicts (and NUL bytes) in good number the properties
    // below would hold vacuously.
    EXPECT_GE(r.referenceAccepted * 10, r.documents);
    EXPECT_GE((r.documents - r.referenceAccepted) * 10, r.documents);
    EXPECT_GT(r.withNul, 0u);
}

TEST(Differential, Utf8CheckerAgreesWithPython) {
    const Results& r = results();
    ASSERT_EQ(r.loadError, "");
    EXPECT_EQ(r.checker.count, 0u) << r.checker.report();
}

TEST(Differential, WhatTheReferenceAcceptsReadsTheSame) {
    const Results& r = results();
    ASSERT_EQ(r.loadError, "");
    EXPECT_EQ(r.reference.count, 0u) << r.reference.report();
}

TEST(Differential, WhatTheReaderAcceptsIsWellFormedUtf8) {
    const Results& r = results();
    ASSERT_EQ(r.loadError, "");
    EXPECT_EQ(r.utf8.count, 0u) << r.utf8.report();
}

TEST(Differential, TheStrictReaderAcceptsExactlyWhatTheReferenceAccepts) {
    const Results& r = results();
    ASSERT_EQ(r.loadError, "");
    std::printf(
        "%llu documents the lenient reader accepts are rejected by the reference and the strict reader\n",
        r.strictRejectedLenientAccepted);
    EXPECT_GT(r.strictRejectedLenientAccepted, 0u);
    EXPECT_EQ(r.strict.count, 0u) << r.strict.report();
}

TEST(Differential, SourcesAgree) {
    const Results& r = results();
    ASSERT_EQ(r.loadError, "");
    EXPECT_EQ(r.agreement.count, 0u) << r.agreement.report();
}

}  // namespace
