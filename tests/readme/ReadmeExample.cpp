// The example of the README, compiled and run as a test: the test also
// checks that the README shows exactly this code.
// readme-example-begin
#include <cstdio>

#include "json/JsonQuery.h"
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

    // 3. Answer paths in one pass that stops once they are answered.
    mem::StaticMemoryPool<4096> request;  // the compiled paths
    mem::StaticMemoryPool<256> pool;      // the results' text lives here
    const char* paths[] = {".name", ".seasons[0].episodes[1].name"};
    json::JsonQuery query;
    json::JsonPathError error;
    if (!query.compile(paths, 2, request, error)) return 1;
    source.open(document);
    json::JsonReader extractor(source);
    bool ok = query.fill(extractor, pool);
    source.close();
    const json::JsonElement* name = query.result(0);
    const json::JsonElement* episode = query.result(1);
    if (!ok || name == nullptr || episode == nullptr) return 1;
    std::printf("%s: %s\n", name->value.string, episode->value.string);
    return 0;
}
// readme-example-end
