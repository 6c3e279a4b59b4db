#include "TreeQueries.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "Output.h"
#include "json/JsonReader.h"
#include "mem/DynamicMemoryPool.h"
#include "mem/StaticMemoryPool.h"

namespace {

constexpr unsigned long long EPISODE_EXTRACTION_POOL_SIZE = 256;
constexpr unsigned long long EPISODE_PARSE_POOL_SIZE = 5200;
constexpr unsigned long long ROOT_EXTRACTION_POOL_SIZE = 256;

bool failed(const json::JsonReader& reader) {
    return reader.nodeType == json::JSON_NODE_ERROR || reader.lastError != 0;
}

void printError(const json::JsonReader& reader) {
    print("\tError (");
    print(static_cast<int>(reader.lastError));
    print("): ");
    print(reader.value());
}

json::JsonExtractor leaf(json::JsonElement* result) {
    return json::JsonExtractor{0, nullptr, nullptr, nullptr, result, nullptr};
}

// Seeks the next field named "episodes" further on and reads up to its
// first element. False when no further episodes array can be found. Not
// from the error node: that search cannot succeed, and it would empty the
// capture buffer that holds the error message for the summary.
bool nextEpisodes(json::JsonReader& reader) {
    return reader.nodeType != json::JSON_NODE_ERROR &&
           reader.skipToField("episodes", json::JSON_SCOPE_FOLLOWING) && reader.read() && reader.read();
}

// The reader stands on an element of the episodes array.
bool onElement(const json::JsonReader& reader) {
    return !failed(reader) && reader.nodeType != json::JSON_NODE_END_ARRAY;
}

// A season or episode number for the "%02d" label: within the range of int
// whatever the document holds; non-finite reals give 0.
int labelNumber(const json::JsonElement& e) {
    if (e.type == json::JSON_TYPE_INTEGER) {
        if (e.value.integer > INT_MAX) return INT_MAX;
        if (e.value.integer < INT_MIN) return INT_MIN;
        return static_cast<int>(e.value.integer);
    }
    if (e.type == json::JSON_TYPE_REAL) {
        const double x = e.value.real;
        if (!std::isfinite(x)) return 0;
        if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
        if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
        return static_cast<int>(x);
    }
    return 0;
}

// Writes `e` as JSON text into `pool` and NUL-terminates it; null when the
// pool has no room. The text lives until the pool is emptied.
const char* writeText(mem::MemoryPool& pool, const json::JsonElement& e) {
    char* text = static_cast<char*>(pool.next());
    if (!e.writeToString(pool)) return nullptr;
    char* end = static_cast<char*>(pool.alloc(1));
    if (end == nullptr) return nullptr;
    *end = '\0';
    return text;
}

void printLeaf(mem::MemoryPool& pool, const json::JsonElement* e) {
    if (e == nullptr) {
        print("(#error NULL result)");
        return;
    }
    switch (e->type) {
        case json::JSON_TYPE_UNDEFINED: print("<no result>"); break;
        case json::JSON_TYPE_NULL: print("<null>"); break;
        case json::JSON_TYPE_STRING: print(e->value.string); break;
        case json::JSON_TYPE_REAL: print(e->value.real); break;
        case json::JSON_TYPE_INTEGER: print(e->value.integer); break;
        case json::JSON_TYPE_BOOLEAN: print(e->value.boolean ? "true" : "false"); break;
        default: {
            const char* text = writeText(pool, *e);
            print(text != nullptr ? text : "(null)");
        }
    }
}

}  // namespace

// The episode loop of both episode queries: every element of every
// "episodes" array, the pool emptied before each. The peak is sampled just
// before emptying, so the last element's use is not in it. `handle` returns
// false to leave the array; the search for the next one follows.
template <typename Handle>
static void forEachEpisode(
    json::JsonReader& reader, mem::MemoryPool& pool, int& counter, unsigned long long& peak, Handle handle) {
    while (nextEpisodes(reader)) {
        while (onElement(reader)) {
            if (pool.used() > peak) peak = pool.used();
            pool.freeAll();
            ++counter;
            if (!handle()) break;
        }
    }
}

// The success line of the episode queries, without its line end.
static void printPoolSummary(const char* lead, int counter, unsigned long long peak) {
    print(lead);
    print(counter);
    print(" episodes using ");
    print(static_cast<long long>(peak));
    print(" bytes of the pool");
}

void extractEpisodes(lex::LexSource& source, bool quiet) {
    json::JsonReader reader(source);
    mem::StaticMemoryPool<EPISODE_EXTRACTION_POOL_SIZE> pool;
    json::JsonElement season;
    json::JsonElement episode;
    json::JsonElement name;
    const char* fields[] = {"season_number", "episode_number", "name"};
    json::JsonExtractor members[] = {leaf(&season), leaf(&episode), leaf(&name)};
    json::JsonExtractor request{3, fields, nullptr, nullptr, nullptr, members};

    int counter = 0;
    unsigned long long peak = 0;
    forEachEpisode(reader, pool, counter, peak, [&] {
        // Reset for every episode: one that lacks a member must not show
        // the previous episode's value (whose text the pool has reused).
        season.type = json::JSON_TYPE_UNDEFINED;
        episode.type = json::JSON_TYPE_UNDEFINED;
        name.type = json::JSON_TYPE_UNDEFINED;
        if (!reader.extract(pool, request)) {
            print("\t\t");
            print(counter);
            print(". Extraction failed");
            println();
            return false;
        }
        if (!quiet) {
            // "S%02dE%02d" of two ints needs at most 1 + 11 + 1 + 11 + 1
            // bytes: the buffer holds every label.
            char label[32];
            std::snprintf(label, sizeof label, "S%02dE%02d", labelNumber(season), labelNumber(episode));
            print("\t\t");
            print(counter);
            print(". ");
            print(label);
            print(" ");
            print(name.type == json::JSON_TYPE_STRING ? name.value.string : "(null)");
            println();
        }
        return true;
    });
    if (failed(reader)) {
        printError(reader);
    } else {
        printPoolSummary("\tExtracted ", counter, peak);
    }
    println();
}

void parseEpisodes(lex::LexSource& source, bool quiet) {
    json::JsonReader reader(source);
    mem::DynamicMemoryPool pool(EPISODE_PARSE_POOL_SIZE);
    json::JsonElement root;

    int counter = 0;
    unsigned long long peak = 0;
    forEachEpisode(reader, pool, counter, peak, [&] {
        root.type = json::JSON_TYPE_UNDEFINED;
        if (!reader.parseSubtree(pool, root)) return false;
        if (!quiet) {
            const char* text = writeText(pool, root);
            print(text != nullptr ? text : "(null)");
            println();
        }
        return true;
    });
    if (failed(reader)) {
        // No line end: the speed line continues it.
        printError(reader);
    } else {
        printPoolSummary("\tParsed ", counter, peak);
        println();
    }
}

void showExtraction(lex::LexSource& source, bool quiet) {
    json::JsonReader reader(source);
    mem::DynamicMemoryPool pool(ROOT_EXTRACTION_POOL_SIZE);
    json::JsonElement id;
    json::JsonElement name;
    json::JsonElement creatorName;
    json::JsonElement creatorProfile;
    json::JsonElement episodeCount;
    json::JsonElement lastEpisodeName;
    for (json::JsonElement* e :
         {&id, &name, &creatorName, &creatorProfile, &episodeCount, &lastEpisodeName}) {
        e->type = json::JSON_TYPE_UNDEFINED;
    }

    const char* creatorFields[] = {"name", "profile_path"};
    json::JsonExtractor creatorMembers[] = {leaf(&creatorName), leaf(&creatorProfile)};
    json::JsonExtractor creator{2, creatorFields, nullptr, nullptr, nullptr, creatorMembers};
    const unsigned long long firstCreator[] = {0};
    json::JsonExtractor createdBy{1, nullptr, firstCreator, nullptr, nullptr, &creator};

    const char* lastEpisodeFields[] = {"name"};
    json::JsonExtractor lastEpisodeMembers[] = {leaf(&lastEpisodeName)};
    json::JsonExtractor lastEpisode{1, lastEpisodeFields, nullptr, nullptr, nullptr, lastEpisodeMembers};

    const char* rootFields[] = {"id", "name", "created_by", "number_of_episodes", "last_episode_to_air"};
    json::JsonExtractor rootMembers[] = {leaf(&id), leaf(&name), createdBy, leaf(&episodeCount), lastEpisode};
    json::JsonExtractor request{5, rootFields, nullptr, nullptr, nullptr, rootMembers};

    if (reader.extract(pool, request)) {
        if (!quiet) printExtraction(pool, request, 0);
        print("\tUsed ");
        print(static_cast<int>(
            static_cast<unsigned char*>(pool.next()) - static_cast<unsigned char*>(pool.base())));
        print(" bytes of the pool");
    } else {
        print("extract() failed.");
    }
    println();
}

void printExtraction(mem::MemoryPool& pool, const json::JsonExtractor& x, int depth) {
    if (x.count == 0) {
        printLeaf(pool, x.result);
        println();
        return;
    }
    if (x.children == nullptr || (x.fields == nullptr && x.indices == nullptr)) return;
    for (unsigned long long k = 0; k < x.count; ++k) {
        if (k > 0) {
            for (int i = 0; i < depth; ++i)
                print("  ");
        }
        if (x.fields != nullptr) {
            print(x.fields[k]);
            print(": ");
        } else {
            print("[");
            print(static_cast<int>(x.indices[k]));
            print("]: ");
        }
        printExtraction(pool, x.children[k], depth + 1);
    }
}
