// The README's "every element" example, compiled and run as a test on
// statuses.json: the test also checks that the README shows exactly this code.
// readme-example-begin
#include <cstdio>

#include "json/JsonQuery.h"
#include "lex/FileLexSource.h"
#include "mem/StaticMemoryPool.h"

struct PrintMatch : json::JsonQueryHandler {
    int onMatch(const json::JsonQueryMatch& m, json::JsonReader&) override {
        const json::JsonElement& v = *m.element;  // m.steps[1].index: which status
        if (v.type == json::JSON_TYPE_STRING) std::printf("%llu %s\n", m.steps[1].index, v.value.string);
        if (v.type == json::JSON_TYPE_INTEGER) std::printf("%llu %lld\n", m.steps[1].index, v.value.integer);
        return json::JSON_MATCH_READ;
    }
};

int main(int argc, char** argv) {
    lex::StaticFileLexSource<4096> source;
    mem::StaticMemoryPool<1 << 16> request, values;
    const char* paths[] = {".statuses[*].user.screen_name", ".statuses[*].retweet_count"};
    json::JsonQuery query;
    json::JsonPathError error;
    if (argc < 2 || !query.compile(paths, 2, request, error) || !source.open(argv[1])) return 1;
    json::JsonReader reader(source);
    PrintMatch print;
    return query.run(reader, values, print) ? 0 : 1;
}
// readme-example-end
