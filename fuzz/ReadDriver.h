// read() to the end over one source, with every call checked, and two
// differential checks that need no expected output:
//  - the same capture size over the other sources must give the very same
//    calls: nodes, types, errors, depths, positions and texts, up to where
//    reading stopped and why (the in-memory source only for an input without
//    NUL bytes, which end that source early);
//  - another capture size over the same kind of source must give the same
//    values once chunked values are joined, up to the first error of either
//    run (errors may differ: a field name that fits one buffer fails in the
//    smaller one), except that a number of more than 19 significant digits
//    that came in chunks in either run may be a unit in the last place off.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CheckedReader.h"
#include "Failure.h"
#include "NumberChecks.h"
#include "Sources.h"
#include "Watchdog.h"

namespace fuzz {

// One read() call as seen from outside.
struct ReadRecord {
    bool ok;
    signed char node;
    signed char valueType;
    unsigned char error;
    signed char state;
    unsigned long long objectDepth;
    unsigned long long position;
    bool hasText;  // value() not null
    std::string text;
    // The accessors' answers on a complete value, zero elsewhere.
    long long integer;
    double real;
    bool boolean;

    bool operator==(const ReadRecord& o) const {
        return ok == o.ok && node == o.node && valueType == o.valueType && error == o.error &&
               state == o.state && objectDepth == o.objectDepth && position == o.position &&
               hasText == o.hasText && text == o.text && integer == o.integer &&
               std::memcmp(&real, &o.real, sizeof real) == 0 && boolean == o.boolean;
    }
};

// One node with a chunked value joined into one.
struct JoinedNode {
    signed char node;  // JSON_NODE_VALUE for a joined value; END_DOCUMENT for the end
    signed char valueType;
    std::string text;
    long long integer;
    double real;
    bool boolean;
    unsigned long long objectDepth;
    unsigned long long position;
    bool chunked;  // the value came in chunks

    bool operator==(const JoinedNode& o) const {
        return node == o.node && valueType == o.valueType && text == o.text && sameNumber(o) &&
               boolean == o.boolean && objectDepth == o.objectDepth && position == o.position;
    }

    // The same values; where the reals may be a unit apart, a real's
    // integer form (taken from it) may differ too.
    bool sameNumber(const JoinedNode& o) const {
        if (bitsOf(real) == bitsOf(o.real)) return integer == o.integer;
        return mayBeOneUnitOff(text, chunked || o.chunked) && withinOneUnit(real, o.real);
    }
};

struct JoinedTrace {
    std::vector<JoinedNode> nodes;
    bool stoppedByError = false;
};

// The read loop of CheckedReader::readToEnd, recording every call.
inline std::vector<ReadRecord> recordRead(CheckedReader& c) {
    std::vector<ReadRecord> records;
    const json::JsonReader& r = c.reader;
    for (;;) {
        const bool ok = c.read();
        const char* text = r.value();
        ReadRecord record{
            ok,
            r.nodeType,
            r.valueType,
            r.lastError,
            r.source->state,
            r.objectDepth,
            r.source->position,
            text != nullptr,
            text != nullptr ? text : "",
            0,
            0.0,
            false};
        if (ok && (r.nodeType == json::JSON_NODE_VALUE || r.nodeType == json::JSON_NODE_END_VALUE_PART)) {
            record.integer = r.integerValue();
            record.real = r.realValue();
            record.boolean = r.booleanValue();
        }
        records.push_back(record);
        if (ok) continue;
        if (r.nodeType == json::JSON_NODE_ERROR || r.nodeType == json::JSON_NODE_END_DOCUMENT ||
            r.lastError == 0) {
            break;
        }
    }
    c.read();
    return records;
}

inline JoinedTrace joinValues(const std::vector<ReadRecord>& records) {
    JoinedTrace t;
    std::string pending;
    for (const ReadRecord& r : records) {
        if (r.error != 0 || r.node == json::JSON_NODE_ERROR) {
            t.stoppedByError = true;
            return t;
        }
        if (!r.ok) {
            // The end, or an object start that read() cannot leave.
            t.nodes.push_back(JoinedNode{r.node, 0, "", 0, 0.0, false, r.objectDepth, r.position, false});
            return t;
        }
        if (r.node == json::JSON_NODE_VALUE_PART) {
            pending += r.text;
            continue;
        }
        JoinedNode n{r.node, r.valueType, "", 0, 0.0, false, r.objectDepth, r.position, false};
        if (r.node == json::JSON_NODE_VALUE || r.node == json::JSON_NODE_END_VALUE_PART) {
            n.node = json::JSON_NODE_VALUE;
            n.chunked = r.node == json::JSON_NODE_END_VALUE_PART;
            n.text = pending + r.text;
            pending.clear();
            n.integer = r.integer;
            n.real = r.real;
            n.boolean = r.boolean;
        } else if (r.node == json::JSON_NODE_FIELD) {
            n.text = r.text;
        }
        t.nodes.push_back(n);
    }
    return t;
}

// The recorded read of `doc` over one source; false when that source cannot
// hold the input.
inline bool readOver(
    Document& doc,
    unsigned kind,
    unsigned captureIndex,
    std::vector<ReadRecord>& records,
    unsigned char options = json::JSON_READ_LENIENT) {
    Watchdog dog(doc.size());
    return withSource(doc, kind, captureIndex, dog, [&](lex::LexSource& source, const SourceProbe& probe) {
        CheckedReader c(source, probe, dog, options);
        records = recordRead(c);
    });
}

// Whether `shorter` is the beginning of `longer`.
inline bool isPrefix(const std::vector<JoinedNode>& shorter, const std::vector<JoinedNode>& longer) {
    if (shorter.size() > longer.size()) return false;
    for (std::size_t i = 0; i < shorter.size(); ++i) {
        if (!(shorter[i] == longer[i])) return false;
    }
    return true;
}

inline void requireSameValues(const JoinedTrace& a, const JoinedTrace& b) {
    if (!a.stoppedByError && !b.stoppedByError) {
        FUZZ_REQUIRE(
            a.nodes.size() == b.nodes.size() && isPrefix(a.nodes, b.nodes),
            "two capture sizes read different documents");
    } else if (!a.stoppedByError) {
        FUZZ_REQUIRE(isPrefix(b.nodes, a.nodes), "two capture sizes disagree before an error");
    } else if (!b.stoppedByError) {
        FUZZ_REQUIRE(isPrefix(a.nodes, b.nodes), "two capture sizes disagree before an error");
    } else {
        FUZZ_REQUIRE(
            isPrefix(a.nodes, b.nodes) || isPrefix(b.nodes, a.nodes),
            "two capture sizes disagree before their errors");
    }
}

inline void printRecord(const char* label, std::size_t i, const std::vector<ReadRecord>& records) {
    if (i >= records.size()) {
        std::fprintf(stderr, "  %s: no call %zu\n", label, i);
        return;
    }
    const ReadRecord& r = records[i];
    std::fprintf(
        stderr,
        "  %s call %zu: %d, node %d, value type %d, error %d, state %d, depth %llu, position %llu, "
        "text \"%s\"\n",
        label,
        i,
        r.ok,
        r.node,
        r.valueType,
        r.error,
        r.state,
        r.objectDepth,
        r.position,
        r.text.c_str());
}

inline void printFirstDifference(
    const char* labelA,
    const std::vector<ReadRecord>& a,
    const char* labelB,
    const std::vector<ReadRecord>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    printRecord(labelA, i, a);
    printRecord(labelB, i, b);
}

// The fuzz-read target: `kind` and `captureIndex` pick the source.
inline void fuzzRead(Document& doc, unsigned kind, unsigned captureIndex) {
    RunContext& context = runContext();
    context.driver = "read";
    context.mode = 0;
    kind %= SOURCE_KINDS;
    captureIndex %= CAPTURE_SIZE_COUNT;
    std::vector<ReadRecord> records;
    if (!readOver(doc, kind, captureIndex, records)) return;

    for (unsigned other = 0; other < SOURCE_KINDS; ++other) {
        if (other == kind || (doc.hasNul() && (endsAtNul(kind) || endsAtNul(other)))) continue;
        std::vector<ReadRecord> theirs;
        if (!readOver(doc, other, captureIndex, theirs)) continue;
        context.source = SOURCE_NAMES[kind];
        if (!(theirs == records)) {
            printFirstDifference(SOURCE_NAMES[kind], records, SOURCE_NAMES[other], theirs);
            fail(__FILE__, __LINE__, "two sources read differently");
        }
    }

    // The strict reader, through every source alike; where it accepts the
    // document, it reads what the lenient reader reads.
    context.mode = 1;
    std::vector<ReadRecord> strict;
    if (readOver(doc, kind, captureIndex, strict, json::JSON_READ_STRICT)) {
        for (unsigned other = 0; other < SOURCE_KINDS; ++other) {
            if (other == kind || (doc.hasNul() && (endsAtNul(kind) || endsAtNul(other)))) continue;
            std::vector<ReadRecord> theirs;
            if (!readOver(doc, other, captureIndex, theirs, json::JSON_READ_STRICT)) continue;
            if (!(theirs == strict)) {
                printFirstDifference(SOURCE_NAMES[kind], strict, SOURCE_NAMES[other], theirs);
                fail(__FILE__, __LINE__, "two sources read differently under the strict option");
            }
        }
        if (!strict.empty() && strict.back().node == json::JSON_NODE_END_DOCUMENT &&
            strict.back().error == 0 && !(strict == records)) {
            printFirstDifference("strict", strict, "lenient", records);
            fail(
                __FILE__,
                __LINE__,
                "the strict reader read an accepted document otherwise than the lenient one");
        }
    }
    context.mode = 0;

    // The other end of the range of capture sizes.
    const unsigned other = captureIndex >= CAPTURE_SIZE_COUNT / 2 ? 0 : CAPTURE_SIZE_COUNT - 1;
    std::vector<ReadRecord> otherRecords;
    readOver(doc, kind, other, otherRecords);
    context.capture = CAPTURE_SIZES[captureIndex];
    requireSameValues(joinValues(records), joinValues(otherRecords));
}

}  // namespace fuzz
