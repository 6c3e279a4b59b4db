// Navigation over any bytes: the call sequences of the four navigation
// queries (episode count, all ids, season and episode by index, status),
// and programs of skipSubtree, skipToField in each scope, skipToIndex and
// read() chosen by input bytes. Every call is counted and checked
// (CheckedReader); after each query or program the reader is read to its
// end, which must come. Each run is repeated over a second kind of source,
// which must make the same calls and stop in the same place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "CheckedReader.h"
#include "Failure.h"
#include "Sources.h"
#include "Watchdog.h"
#include "json/JsonQuery.h"
#include "mem/StaticMemoryPool.h"

#if defined(PULLJSON_FUZZ_NAVIGATION_QUERIES)
#include "NavigationQueries.h"
#endif

namespace fuzz {

// Names the programs seek: the queries' own, short ones, the empty name,
// names with non-ASCII characters (é, U+1F600), and two that are not UTF-8
// (a lone 0xE9, a sequence cut by the NUL), which can match nothing.
constexpr const char* SEEK_NAMES[] = {
    "episodes",
    "id",
    "seasons",
    "name",
    "status",
    "a",
    "b",
    "",
    "caf\xC3\xA9",
    "\xF0\x9F\x98\x80",
    "\xE9",
    "caf\xC3",
    "idx",
    "created_by",
    "season_number",
    "i",
};
constexpr unsigned SEEK_NAME_COUNT = sizeof SEEK_NAMES / sizeof SEEK_NAMES[0];

// The episode count: every "episodes" array's elements, skipped one by one.
inline void countEpisodesCalls(CheckedReader& c) {
    const json::JsonReader& r = c.reader;
    for (;;) {
        if (!c.skipToField("episodes", json::JSON_SCOPE_FOLLOWING, nullptr) || !c.read() || !c.read()) break;
        if (c.failed() || r.nodeType == json::JSON_NODE_END_ARRAY) continue;
        // skipSubtree() stands still on an end node, so every end node (not
        // only "]") ends the elements.
        while (r.nodeType != json::JSON_NODE_ERROR) {
            if (!c.skipSubtree()) break;
            if (r.lastError != 0 || isEndNode(r.nodeType)) break;
        }
    }
}

// Every field named "id", at any depth; long values read to their end.
inline void readAllIdsCalls(CheckedReader& c) {
    while (c.skipToField("id", json::JSON_SCOPE_FOLLOWING, nullptr) && c.read()) {
        while (c.reader.nodeType == json::JSON_NODE_VALUE_PART && c.read()) {
        }
    }
}

// $.seasons[season].episodes[episode].name, with the value read through.
inline void seasonEpisodeCalls(CheckedReader& c, unsigned long long season, unsigned long long episode) {
    unsigned long long episodesDepth = 0;
    unsigned long long nameDepth = 0;
    const bool found =
        c.skipToField("seasons", json::JSON_SCOPE_CHILDREN, nullptr) && c.read() && c.skipToIndex(season) &&
        c.skipToField("episodes", json::JSON_SCOPE_CHILDREN, &episodesDepth) && c.read() &&
        c.skipToIndex(episode) && c.skipToField("name", json::JSON_SCOPE_CHILDREN, &nameDepth) && c.read();
    if (found) c.finishValue();
}

// $.status, with the rest of a long value read.
inline void readStatusCalls(CheckedReader& c) {
    if (c.skipToField("status", json::JSON_SCOPE_CHILDREN, nullptr) && c.read()) {
        while (c.read() && c.reader.nodeType == json::JSON_NODE_VALUE_PART) {
        }
    }
}

// A path query of three paths made of SEEK_NAMES and small indices, as
// `program` chooses them, filled over the reader (a path that does not
// compile, as a name that is not UTF-8, leaves the query out).
inline void queryCalls(CheckedReader& c, const std::uint8_t* program) {
    char texts[3][128];
    const char* paths[3];
    for (int k = 0; k < 3; ++k) {
        const std::uint8_t b = program[2 + k];
        const char* name = SEEK_NAMES[b % SEEK_NAME_COUNT];
        const char* other = SEEK_NAMES[(b >> 2) % SEEK_NAME_COUNT];
        switch ((b >> 4) % 4u) {
            case 0: std::snprintf(texts[k], sizeof texts[k], "[\"%s\"]", name); break;
            case 1: std::snprintf(texts[k], sizeof texts[k], "[\"%s\"][\"%s\"]", name, other); break;
            case 2: std::snprintf(texts[k], sizeof texts[k], "[\"%s\"][%u]", name, b % 3u); break;
            default: std::snprintf(texts[k], sizeof texts[k], "[%u][\"%s\"]", b % 3u, name); break;
        }
        paths[k] = texts[k];
    }
    mem::StaticMemoryPool<1 << 14> requestPool;
    mem::StaticMemoryPool<1 << 16> values;
    json::JsonQuery query;
    json::JsonPathError error{0, ""};
    if (!query.compile(paths, 3, requestPool, error)) return;
    runContext().operation = "query fill";
    query.fill(c.reader, values);
}

// An index byte: small indices mostly, and from 240 on the negative ones a
// query widens into indices that no array reaches.
inline unsigned long long indexOf(std::uint8_t b) {
    if (b < 240) return b % 12u;
    return static_cast<unsigned long long>(static_cast<long long>(239 - b));
}

// One operation of a program: the low three bits choose it, the rest its
// argument.
inline void runOperation(CheckedReader& c, std::uint8_t b, unsigned long long& depth) {
    const unsigned arg = b >> 3;
    const char* name = SEEK_NAMES[arg % SEEK_NAME_COUNT];
    json::JsonReader& r = c.reader;
    switch (b & 7u) {
        case 0: c.read(); break;
        case 1: c.skipSubtree(); break;
        case 2: c.skipToField(name, json::JSON_SCOPE_FOLLOWING, (arg & 16u) != 0 ? &depth : nullptr); break;
        case 3: c.skipToField(name, json::JSON_SCOPE_CHILDREN, (arg & 16u) != 0 ? &depth : nullptr); break;
        case 4:
            if ((arg & 16u) != 0) depth = 0;
            c.skipToField(name, json::JSON_SCOPE_DESCENDANTS, &depth);
            break;
        case 5: c.skipToIndex(arg < 28 ? arg % 8u : ~0ull - arg); break;
        case 6:
            c.finishValue();
            c.read();
            break;
        default: {
            // Invalid arguments: recorded as such, the node unchanged.
            const lex::LexSource& s = c.source();
            // (The error node keeps its own error.)
            const bool current = s.hasCurrent() && r.nodeType != json::JSON_NODE_ERROR;
            const signed char before = r.nodeType;
            bool ok;
            switch (arg % 3u) {
                case 0: ok = c.skipToField(nullptr, json::JSON_SCOPE_FOLLOWING, &depth); break;
                case 1: ok = c.skipToField(name, static_cast<signed char>(3 + arg), &depth); break;
                default: ok = c.skipToField(name, json::JSON_SCOPE_DESCENDANTS, nullptr); break;
            }
            FUZZ_REQUIRE(!ok, "skipToField() succeeded with an invalid argument");
            if (current) {
                FUZZ_REQUIRE(
                    r.lastError == json::JSON_ERROR_INVALID_ARGUMENT, "an invalid argument not recorded");
                FUZZ_REQUIRE(r.nodeType == before, "an invalid argument moved the reader");
            }
            break;
        }
    }
}

// Runs `program` over and over until the reader ends or a whole pass
// consumes nothing, then reads to the end.
inline void runProgram(CheckedReader& c, const std::uint8_t* program, std::size_t length) {
    unsigned long long depth = 0;
    const json::JsonReader& r = c.reader;
    for (;;) {
        const unsigned long long before = c.source().position;
        for (std::size_t i = 0; i < length; ++i)
            runOperation(c, program[i], depth);
        if (r.nodeType == json::JSON_NODE_END_DOCUMENT || r.nodeType == json::JSON_NODE_ERROR) break;
        if (c.source().position == before) break;
    }
    c.readToEnd();
}

constexpr std::size_t NAVIGATE_PROGRAM_LENGTH = 8;

// The fuzz-navigate target. `mode` % 8: 0 to 3 one query's calls (3 a path
// query instead for half of the inputs), 4 the
// benchmark's own query functions (where they are built in; else all four
// call sequences), 5 to 7 `program`; bit 3 of `mode` runs the calls on a
// strict reader (the benchmark's functions keep their own).
inline void fuzzNavigate(
    Document& doc, unsigned kind, unsigned captureIndex, unsigned mode, const std::uint8_t* program) {
    RunContext& context = runContext();
    context.driver = "navigate";
    const unsigned char options = (mode & 8U) != 0 ? json::JSON_READ_STRICT : json::JSON_READ_LENIENT;
    context.mode = mode % 16;
    mode %= 8;
    // A program may make several passes, each consuming at least a byte.
    const unsigned callsPerByte = mode >= 5 ? 16 : 4;
    const unsigned second = comparableKindForNavigation(doc, kind);
    auto run = [&](auto&& calls) {
        auto over = [&](unsigned k, RunEnd& end) {
            Watchdog dog(doc.size(), callsPerByte);
            return withSource(
                doc, k, captureIndex, dog, [&](lex::LexSource& source, const SourceProbe& probe) {
                    CheckedReader c(source, probe, dog, options);
                    calls(c);
                    c.readToEnd();
                    end = RunEnd::of(c);
                });
        };
        RunEnd mine{};
        RunEnd theirs{};
        if (over(kind, mine) && second != SOURCE_KINDS && over(second, theirs)) {
            requireSameEnd(mine, kind % SOURCE_KINDS, theirs, second);
        }
    };
    switch (mode) {
        case 0: run([](CheckedReader& c) { countEpisodesCalls(c); }); break;
        case 1: run([](CheckedReader& c) { readAllIdsCalls(c); }); break;
        case 2:
            run([&](CheckedReader& c) { seasonEpisodeCalls(c, indexOf(program[0]), indexOf(program[1])); });
            break;
        case 3:
            // Half of the inputs run a path query instead.
            if ((program[7] & 1U) != 0) {
                run([&](CheckedReader& c) { queryCalls(c, program); });
            } else {
                run([](CheckedReader& c) { readStatusCalls(c); });
            }
            break;
        case 4: {
#if defined(PULLJSON_FUZZ_NAVIGATION_QUERIES)
            // The benchmark's functions drive their own reader: only the
            // source's reads are counted, and the probe checks what is left.
            auto query = [&](auto&& call) {
                Watchdog own(doc.size());
                withSource(
                    doc, kind, captureIndex, own, [&](lex::LexSource& source, const SourceProbe& probe) {
                        context.operation = "benchmark query";
                        call(source);
                        probe.check();
                    });
            };
            query([](lex::LexSource& s) { ::countEpisodes(s); });
            query([](lex::LexSource& s) { ::readAllIds(s); });
            query([&](lex::LexSource& s) {
                ::skipToSeasonIndexAndEpisodeIndex(
                    s, static_cast<int>(indexOf(program[0])), static_cast<int>(indexOf(program[1])));
            });
            query([](lex::LexSource& s) { ::readStatus(s); });
#else
            run([](CheckedReader& c) { countEpisodesCalls(c); });
            run([](CheckedReader& c) { readAllIdsCalls(c); });
            run([&](CheckedReader& c) { seasonEpisodeCalls(c, indexOf(program[0]), indexOf(program[1])); });
            run([](CheckedReader& c) { readStatusCalls(c); });
#endif
            break;
        }
        default: run([&](CheckedReader& c) { runProgram(c, program, NAVIGATE_PROGRAM_LENGTH); }); break;
    }
}

}  // namespace fuzz
