/*
 * Maps a query to its title and the text of its path through one table indexed by query number.
 */
#include "Query.h"

namespace compare {

namespace {

struct QueryText {
    const char* title;
    const char* path;
};

// Rows follow the enum's order, shifted by one because the enum starts at 1: ReadStatus is 8 and
// uses TEXTS[7]. A missing row would compile and leave null pointers at the end.
const QueryText TEXTS[QUERY_COUNT] = {
    {"Extract episodes", "$..episodes[*].season_number,episode_number,name"},
    {"Episode count", "$..episodes[*].length()"},
    {"Read id fields", "$..id"},
    {"Skip to season/episode by index", "$.seasons[7].episodes[0].name"},
    {"Read the entire document", "every token"},
    {"Structured skip of entire document", "the root as one value"},
    {"Episode parsing", "$..episodes[*]"},
    {"Read status", "$.status"},
    {"Extract root",
     "$.id,name,created_by[0].name,created_by[0].profile_path,number_of_episodes,last_episode_to_air.name"},
    {"Read every value", "every node, numbers converted"},
    {"Build the tree", "the root as one tree"},
    {"Validate", "the document checked as standard JSON"},
};

}  // namespace

// The number must lie in 1 to QUERY_COUNT; neither this nor queryByNumber checks it.
const char* title(Query q) { return TEXTS[number(q) - 1].title; }
const char* jsonPath(Query q) { return TEXTS[number(q) - 1].path; }

}  // namespace compare
