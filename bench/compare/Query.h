// The nine queries of the benchmark, by number, with the JSONPath each one
// answers, and the queries that work on a document of any shape. The season
// and episode of the lookup are the benchmark's.
#pragma once

namespace compare {

enum class Query : int {
    ExtractEpisodes = 1,  // $..episodes[*].season_number,episode_number,name
    CountEpisodes,        // $..episodes[*].length(), summed
    ReadIds,              // $..id, counted
    SeasonEpisodeName,    // $.seasons[7].episodes[0].name
    ReadAll,              // every token
    SkipAll,              // the whole document as one value
    ParseEpisodes,        // $..episodes[*], each into a tree
    ReadStatus,           // $.status
    ExtractRoot,  // $.id,name,created_by[0].name,created_by[0].profile_path,number_of_episodes,last_episode_to_air.name
    ReadValues,  // every node, keys and strings decoded, every number converted
    BuildTree,   // the whole document into the library's tree
    Validate,    // the whole document checked as standard JSON, UTF-8 included
};

constexpr int QUERY_COUNT = 12;
constexpr int SEASON_INDEX = 7;
constexpr int EPISODE_INDEX = 0;

inline Query queryByNumber(int n) { return static_cast<Query>(n); }
inline int number(Query q) { return static_cast<int>(q); }

// The queries that mean the same on every document: the structured skip,
// reading every value, building the tree and validating. The others look for the
// series document's members.
inline bool anyShape(Query q) {
    return q == Query::SkipAll || q == Query::ReadValues || q == Query::BuildTree || q == Query::Validate;
}

// "Extract episodes" and the like: the benchmark's section names.
const char* title(Query q);
const char* jsonPath(Query q);

}  // namespace compare
