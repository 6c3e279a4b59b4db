// The example of the README, compiled and run as a test: the test also
// checks that the README shows exactly this code.
// readme-example-begin
#include <cstdio>

#include "json/JsonReader.h"
#include "lex/SZLexSource.h"
#include "mem/StaticMemoryPool.h"

static const char* document = R"({
  "name": "Kraken", "status": "Ended",
  "seasons": [{"episodes": [{"name": "Pilot"}, {"name": "Tide"}]}]
})";

int main() {
    lex::StaticSZLexSource<25> source;  // 24-byte capture buffer, no heap

    // 1. Pull the nodes one by one.
    source.open(document);
    json::JsonReader reader(source);
    int fields = 0;
    while (reader.read()) {
        if (reader.nodeType == json::JSON_NODE_FIELD) ++fields;
    }
    source.close();
    if (reader.nodeType != json::JSON_NODE_END_DOCUMENT) return 1;
    std::printf("%d fields\n", fields);

    // 2. Seek a field without reading what comes before it.
    source.open(document);
    json::JsonReader seeker(source);
    if (seeker.skipToField("status", json::JSON_SCOPE_CHILDREN) && seeker.read()) {
        std::printf("status: %s\n", seeker.value());  // valid until the next call
    }
    source.close();

    // 3. Extract paths in one pass: name and seasons[0].episodes[1].name,
    //    as a tree of steps built inside out (a leaf takes a whole value).
    json::JsonElement name{json::JSON_TYPE_UNDEFINED, {}};
    json::JsonElement episode{json::JSON_TYPE_UNDEFINED, {}};
    const char* episodeFields[] = {"name"};
    json::JsonExtractor episodeLeaf[] = {{0, nullptr, nullptr, nullptr, &episode, nullptr}};
    json::JsonExtractor episodeStep[] = {{1, episodeFields, nullptr, nullptr, nullptr, episodeLeaf}};
    const unsigned long long second[] = {1};
    json::JsonExtractor episodesStep[] = {{1, nullptr, second, nullptr, nullptr, episodeStep}};
    const char* seasonFields[] = {"episodes"};
    json::JsonExtractor seasonStep[] = {{1, seasonFields, nullptr, nullptr, nullptr, episodesStep}};
    const unsigned long long first[] = {0};
    const char* rootFields[] = {"name", "seasons"};
    json::JsonExtractor rootChildren[] = {
        {0, nullptr, nullptr, nullptr, &name, nullptr}, {1, nullptr, first, nullptr, nullptr, seasonStep}};
    json::JsonExtractor root{2, rootFields, nullptr, nullptr, nullptr, rootChildren};

    mem::StaticMemoryPool<256> pool;  // the results' text lives here
    source.open(document);
    json::JsonReader extractor(source);
    bool ok = extractor.extract(pool, root);
    source.close();
    if (!ok || name.type != json::JSON_TYPE_STRING || episode.type != json::JSON_TYPE_STRING) return 1;
    std::printf("%s: %s\n", name.value.string, episode.value.string);
    return 0;
}
// readme-example-end
