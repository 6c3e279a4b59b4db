// Every query of the benchmark and the two whole-document runs of its
// harness, each printing what it found, so that tests can run them all over
// one document.
#pragma once

#include <string>
#include <vector>

#include "NavigationQueries.h"
#include "Output.h"
#include "TreeQueries.h"
#include "json/JsonReader.h"

namespace benchtest {

// Pairs a printable name with a function that runs one query over a source, so that tests can walk
// the whole table or pick an entry by name. Queries that need further arguments get fixed ones
// inside captureless lambdas, which convert to plain function pointers.
struct Query {
    const char* name;
    void (*run)(lex::LexSource&);
};

inline const std::vector<Query>& allQueries() {
    // Built on the first call and kept, so references to it stay valid.
    static const std::vector<Query> queries{
        {"extractEpisodes", [](lex::LexSource& s) { extractEpisodes(s, false); }},
        {"countEpisodes", [](lex::LexSource& s) { countEpisodes(s); }},
        {"readAllIds", [](lex::LexSource& s) { readAllIds(s); }},
        {"skipToSeasonIndexAndEpisodeIndex",
         [](lex::LexSource& s) { skipToSeasonIndexAndEpisodeIndex(s, 7, 0); }},
        {"readAll",
         [](lex::LexSource& s) {
             json::JsonReader reader(s);
             int count = 0;
             // Stops at an error as well as at the end, so the count covers the nodes read until
             // then.
             while (reader.read())
                 ++count;
             print("\tRead ");
             print(count);
             print(" nodes");
             println();
         }},
        {"skipSubtree",
         [](lex::LexSource& s) {
             json::JsonReader reader(s);
             print(reader.skipSubtree() ? "true " : "false ");
             print(static_cast<int>(reader.nodeType));
         }},
        {"parseEpisodes", [](lex::LexSource& s) { parseEpisodes(s, false); }},
        {"readStatus", [](lex::LexSource& s) { readStatus(s); }},
        {"showExtraction", [](lex::LexSource& s) { showExtraction(s, false); }},
    };
    return queries;
}

// Returns a pointer to a function taking a source. Names are compared exactly, and an unknown one
// gives null, so check before calling.
inline void (*queryNamed(const std::string& name))(lex::LexSource&) {
    for (const Query& q : allQueries()) {
        if (name == q.name) return q.run;
    }
    return nullptr;
}

}  // namespace benchtest
