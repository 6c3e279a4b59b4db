/*
 * Checks a document's shape with two streamed lookups, so that no tree is built. The first looks
 * for the root's status, the second walks down to one episode's name, and both must end on a
 * string. Each lookup starts from a freshly opened file with its own reader.
 */
#include "SeriesCheck.h"

#include "Query.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"

namespace compare {

namespace {

// A string delivered in parts already counts at its first part, since only the type matters here.
bool onString(const json::JsonReader& reader) {
    return (reader.nodeType == json::JSON_NODE_VALUE || reader.nodeType == json::JSON_NODE_VALUE_PART) &&
           reader.valueType == json::JSON_TYPE_STRING;
}

}  // namespace

bool looksLikeSeries(const char* path) {
    // Two passes: the root's members may come in any order.
    lex::StaticFileLexSource<4096> source;
    if (!source.open(path)) return false;
    json::JsonReader status(source);
    const bool hasStatus =
        status.skipToField("status", json::JSON_SCOPE_CHILDREN) && status.read() && onString(status);
    source.close();
    if (!hasStatus || !source.open(path)) return false;
    json::JsonReader lookup(source);
    unsigned long long episodesDepth = 0;
    unsigned long long nameDepth = 0;
    // The order is fixed: each step starts where the previous one left the reader, and the first
    // failure skips the rest.
    const bool hasEpisode = lookup.skipToField("seasons", json::JSON_SCOPE_CHILDREN) && lookup.read() &&
                            lookup.skipToIndex(SEASON_INDEX) &&
                            lookup.skipToField("episodes", json::JSON_SCOPE_CHILDREN, &episodesDepth) &&
                            lookup.read() && lookup.skipToIndex(EPISODE_INDEX) &&
                            lookup.skipToField("name", json::JSON_SCOPE_CHILDREN, &nameDepth) &&
                            lookup.read() && onString(lookup);
    source.close();
    return hasEpisode;
}

}  // namespace compare
