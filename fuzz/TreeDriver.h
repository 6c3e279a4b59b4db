// Trees and extraction over any bytes: parseSubtree of the whole document,
// of nodes picked along a read, and of every episode; extract with the
// benchmark's requests and with requests built from input bytes (names and
// indices listed twice, indices past the end, records without children,
// leaves without a result among them). Pools range from one byte to 64 KiB,
// most of them too small for a real document. Every tree built is checked
// (TreeChecks.h) and written and read back; every extraction leaves its
// records' workFields null. Each run is repeated over a second kind of
// source with a fresh pool of the same kind, which must make the same calls
// and stop in the same place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CheckedReader.h"
#include "Failure.h"
#include "Sources.h"
#include "TreeChecks.h"
#include "Watchdog.h"
#include "json/JsonExtractor.h"
#include "mem/DynamicMemoryPool.h"
#include "mem/StaticMemoryPool.h"

#if defined(PULLJSON_FUZZ_TREE_QUERIES)
#include "TreeQueries.h"
#endif

namespace fuzz {

constexpr unsigned POOL_KINDS = 8;
constexpr std::size_t TREE_REQUEST_LENGTH = 16;

template <unsigned long long N, class Fn>
void withStaticPool(Fn& fn) {
    mem::StaticMemoryPool<N> pool;
    fn(static_cast<mem::MemoryPool&>(pool));
}

template <class Fn>
void withDynamicPool(unsigned long long capacity, Fn& fn) {
    mem::DynamicMemoryPool pool(capacity);
    fn(static_cast<mem::MemoryPool&>(pool));
}

// Calls fn(mem::MemoryPool&) with pool `index` % 8: in-object pools of 1,
// 24, 256 and 5200 bytes, heap pools of 0, 64, 1024 and 65536 bytes. 64 KiB
// also bounds the nesting a pool can hold, and so the stack a parse needs.
template <class Fn>
void withPool(unsigned index, Fn&& fn) {
    switch (index % POOL_KINDS) {
        case 0: return withStaticPool<1>(fn);
        case 1: return withStaticPool<24>(fn);
        case 2: return withStaticPool<256>(fn);
        case 3: return withStaticPool<5200>(fn);
        case 4: return withDynamicPool(0, fn);
        case 5: return withDynamicPool(64, fn);
        case 6: return withDynamicPool(1024, fn);
        default: return withDynamicPool(65536, fn);
    }
}

inline void checkPool(mem::MemoryPool& pool) {
    FUZZ_REQUIRE(pool.used() <= pool.capacity(), "a pool uses more than it holds");
    FUZZ_REQUIRE(
        static_cast<unsigned char*>(pool.next()) == static_cast<unsigned char*>(pool.base()) + pool.used(),
        "a pool's next() is not base() + used()");
}

// Request records for extraction, all in one object owned by the driver.
class Request {
public:
    static constexpr unsigned RECORDS = 24;
    static constexpr unsigned ENTRIES = 3;

    json::JsonExtractor* root() { return &records_[0]; }

    void resetResults() {
        for (json::JsonElement& e : results_)
            e.type = json::JSON_TYPE_UNDEFINED;
    }

    // The showExtraction request: id, name, created_by[0].name,
    // created_by[0].profile_path, number_of_episodes, last_episode_to_air.name.
    void buildRoot() {
        static const char* rootNames[] = {
            "id", "name", "created_by", "number_of_episodes", "last_episode_to_air"};
        static const char* creatorNames[] = {"name", "profile_path"};
        static const char* lastNames[] = {"name"};
        static const unsigned long long first[] = {0};
        used_ = 0;
        json::JsonExtractor* root = take();
        json::JsonExtractor* children = takeMany(5);
        json::JsonExtractor* creatorFields = take();
        json::JsonExtractor* creatorLeaves = takeMany(2);
        json::JsonExtractor* lastLeaf = take();
        *root = record(5, rootNames, nullptr, children);
        children[0] = leaf(0);
        children[1] = leaf(1);
        children[2] = record(1, nullptr, first, creatorFields);
        children[3] = leaf(2);
        children[4] = record(1, lastNames, nullptr, lastLeaf);
        *creatorFields = record(2, creatorNames, nullptr, creatorLeaves);
        creatorLeaves[0] = leaf(3);
        creatorLeaves[1] = leaf(4);
        *lastLeaf = leaf(5);
        resetResults();
    }

    // The extractEpisodes request: season_number, episode_number, name.
    void buildEpisode() {
        static const char* names[] = {"season_number", "episode_number", "name"};
        used_ = 0;
        json::JsonExtractor* root = take();
        json::JsonExtractor* leaves = takeMany(3);
        *root = record(3, names, nullptr, leaves);
        for (unsigned k = 0; k < 3; ++k)
            leaves[k] = leaf(k);
        resetResults();
    }

    // A request described by `bytes`, one byte per record in depth-first
    // order, one per entry: records of up to three entries, names or
    // indices or both, nested up to four levels.
    void buildFrom(const std::uint8_t* bytes, std::size_t length) {
        bytes_ = bytes;
        length_ = length;
        next_ = 0;
        used_ = 0;
        nextResult_ = 0;
        json::JsonExtractor* root = take();
        fill(*root, 0);
        resetResults();
    }

    // Checks what an extraction left: workFields null everywhere, and every
    // result that was filled a sound tree in `pool`.
    void checkAfter(mem::MemoryPool& pool) {
        checkPool(pool);
        for (unsigned i = 0; i < used_; ++i) {
            FUZZ_REQUIRE(records_[i].workFields == nullptr, "workFields left set after an extraction");
        }
        for (const json::JsonElement& e : results_) {
            if (e.type != json::JSON_TYPE_UNDEFINED) checkTreeRoundTrip(pool, e);
        }
    }

private:
    json::JsonExtractor* take() { return takeMany(1); }
    json::JsonExtractor* takeMany(unsigned n) {
        FUZZ_REQUIRE(used_ + n <= RECORDS, "request arena too small");
        json::JsonExtractor* p = &records_[used_];
        used_ += n;
        return p;
    }

    json::JsonExtractor leaf(unsigned result) {
        return json::JsonExtractor{0, nullptr, nullptr, nullptr, &results_[result], nullptr};
    }
    static json::JsonExtractor record(
        unsigned long long count,
        const char** fields,
        const unsigned long long* indices,
        json::JsonExtractor* children) {
        return json::JsonExtractor{count, fields, indices, nullptr, nullptr, children};
    }

    std::uint8_t nextByte() { return next_ < length_ ? bytes_[next_++] : 0; }

    void fill(json::JsonExtractor& x, unsigned level) {
        static const char* names[] = {
            "id",
            "name",
            "created_by",
            "number_of_episodes",
            "last_episode_to_air",
            "profile_path",
            "episodes",
            "seasons",
            "season_number",
            "episode_number",
            "a",
            "b",
            "",
            "status",
            "x",
            "caf\xC3\xA9",
        };
        const std::uint8_t b = nextByte();
        unsigned count = b & 3u;
        if (level >= 4 || used_ + count > RECORDS || nextResult_ >= RESULTS) count = 0;
        if (count == 0) {
            // A leaf; now and then one without a result.
            x = json::JsonExtractor{
                0,
                nullptr,
                nullptr,
                nullptr,
                (b & 0xFCu) == 0xFCu ? nullptr : &results_[nextResult_++],
                nullptr};
            return;
        }
        const unsigned slot = static_cast<unsigned>(&x - records_);
        const bool withFields = (b & 4u) != 0 || (b & 8u) == 0;
        const bool withIndices = (b & 8u) != 0;
        const bool withoutChildren = (b & 0xF0u) == 0xF0u;
        json::JsonExtractor* children = takeMany(count);
        for (unsigned k = 0; k < count; ++k) {
            const std::uint8_t e = nextByte();
            names_[slot][k] = names[e % 16u];
            // Mostly the first few elements; 15 lies past most arrays.
            indices_[slot][k] = (e >> 4) < 12 ? (e >> 4) % 4u : 15;
        }
        x = json::JsonExtractor{
            count,
            withFields ? names_[slot] : nullptr,
            withIndices ? indices_[slot] : nullptr,
            nullptr,
            nullptr,
            withoutChildren ? nullptr : children};
        for (unsigned k = 0; k < count; ++k)
            fill(children[k], level + 1);
    }

    static constexpr unsigned RESULTS = 16;
    json::JsonExtractor records_[RECORDS] = {};
    const char* names_[RECORDS][ENTRIES] = {};
    unsigned long long indices_[RECORDS][ENTRIES] = {};
    json::JsonElement results_[RESULTS] = {};
    unsigned used_ = 0;
    unsigned nextResult_ = 0;
    const std::uint8_t* bytes_ = nullptr;
    std::size_t length_ = 0;
    std::size_t next_ = 0;
};

// parseSubtree into a fresh element; a tree built is checked.
inline bool parseChecked(CheckedReader& c, mem::MemoryPool& pool) {
    pool.freeAll();
    json::JsonElement root;
    root.type = json::JSON_TYPE_UNDEFINED;
    const bool ok = c.parseSubtree(pool, root);
    checkPool(pool);
    if (ok) {
        FUZZ_REQUIRE(root.type != json::JSON_TYPE_UNDEFINED, "parseSubtree() succeeded without a value");
        checkTreeRoundTrip(pool, root);
    } else {
        FUZZ_REQUIRE(root.type == json::JSON_TYPE_UNDEFINED, "parseSubtree() failed but wrote the element");
    }
    return ok;
}

// Seeks the next "episodes" array and reads up to its first element.
inline bool nextEpisodes(CheckedReader& c) {
    return c.reader.nodeType != json::JSON_NODE_ERROR &&
           c.skipToField("episodes", json::JSON_SCOPE_FOLLOWING, nullptr) && c.read() && c.read();
}

inline bool onElement(const CheckedReader& c) {
    return !c.failed() && c.reader.nodeType != json::JSON_NODE_END_ARRAY;
}

// The element loop of the episode queries: `handle` is called on every
// element of every "episodes" array; false goes on to the next array.
template <class Handle>
void forEachEpisode(CheckedReader& c, Handle&& handle) {
    while (nextEpisodes(c)) {
        while (onElement(c)) {
            // An element that is an end node would be handled forever.
            if (isEndNode(c.reader.nodeType)) break;
            if (!handle()) break;
        }
    }
}

// Walks the document with read(), parsing the nodes that `bits` picks.
inline void parseAlong(
    CheckedReader& c, mem::MemoryPool& pool, const std::uint8_t* bits, std::size_t length) {
    const json::JsonReader& r = c.reader;
    std::size_t bit = 0;
    for (;;) {
        const signed char n = r.nodeType;
        const bool parsable = n == json::JSON_NODE_VALUE || n == json::JSON_NODE_VALUE_PART ||
                              n == json::JSON_NODE_ARRAY || n == json::JSON_NODE_OBJECT;
        const bool pick = ((bits[(bit / 8) % length] >> (bit % 8)) & 1u) != 0;
        ++bit;
        // A parse that fails may leave the reader where it was; read next.
        if (parsable && pick && parseChecked(c, pool)) continue;
        if (c.read()) continue;
        if (r.nodeType == json::JSON_NODE_ERROR || r.nodeType == json::JSON_NODE_END_DOCUMENT ||
            r.lastError == 0) {
            break;
        }
    }
}

// The whole document parsed over the in-memory source with the largest
// capture buffer and pool: whenever both parses succeed, the trees agree.
inline void compareWithReference(Document& doc, const json::JsonElement& tree) {
    if (doc.hasNul()) return;
    mem::DynamicMemoryPool big(65536);
    Watchdog dog(doc.size());
    withSource(
        doc,
        SOURCE_MEMORY,
        CAPTURE_SIZE_COUNT - 1,
        dog,
        [&](lex::LexSource& source, const SourceProbe& probe) {
            CheckedReader c(source, probe, dog);
            json::JsonElement reference;
            reference.type = json::JSON_TYPE_UNDEFINED;
            if (c.parseSubtree(big, reference)) {
                FUZZ_REQUIRE(
                    sameTree(reference, tree, false), "two capture sizes or sources parse different trees");
            }
        });
}

// The fuzz-tree target. `mode` % 8: 0 the whole document, 1 nodes picked by
// `request` bits along a read, 2 every episode, 3 the root extraction, 4 the
// episode extraction, 5 a request from `request` at the root, 6 the same
// request at the value of the first field named by request[0], 7 the
// benchmark's tree queries (where they are built in; else mode 0).
inline void fuzzTree(
    Document& doc,
    unsigned kind,
    unsigned captureIndex,
    unsigned mode,
    unsigned poolIndex,
    const std::uint8_t* request) {
    RunContext& context = runContext();
    context.driver = "tree";
    mode %= 8;
    context.mode = mode;
#if defined(PULLJSON_FUZZ_TREE_QUERIES)
    if (mode == 7) {
        // Their own reader and pools: only the source's reads are counted.
        auto query = [&](auto&& call) {
            Watchdog own(doc.size());
            withSource(doc, kind, captureIndex, own, [&](lex::LexSource& source, const SourceProbe& probe) {
                context.operation = "benchmark query";
                call(source);
                probe.check();
            });
        };
        query([](lex::LexSource& s) { ::extractEpisodes(s, false); });
        query([](lex::LexSource& s) { ::parseEpisodes(s, false); });
        query([](lex::LexSource& s) { ::showExtraction(s, false); });
        return;
    }
#else
    if (mode == 7) mode = 0;
#endif
    auto over = [&](unsigned k, RunEnd& end) {
        Watchdog dog(doc.size(), 8);
        bool held = false;
        withPool(poolIndex, [&](mem::MemoryPool& pool) {
            held =
                withSource(doc, k, captureIndex, dog, [&](lex::LexSource& source, const SourceProbe& probe) {
                    CheckedReader c(source, probe, dog);
                    Request x;
                    switch (mode) {
                        case 0: {
                            json::JsonElement root;
                            root.type = json::JSON_TYPE_UNDEFINED;
                            const bool ok = c.parseSubtree(pool, root);
                            checkPool(pool);
                            if (ok) {
                                checkTreeRoundTrip(pool, root);
                                compareWithReference(doc, root);
                            }
                            break;
                        }
                        case 1: parseAlong(c, pool, request, TREE_REQUEST_LENGTH); break;
                        case 2: forEachEpisode(c, [&] { return parseChecked(c, pool); }); break;
                        case 3:
                            x.buildRoot();
                            c.extract(pool, *x.root());
                            x.checkAfter(pool);
                            break;
                        case 4:
                            x.buildEpisode();
                            forEachEpisode(c, [&] {
                                pool.freeAll();
                                x.resetResults();
                                const bool ok = c.extract(pool, *x.root());
                                x.checkAfter(pool);
                                return ok;
                            });
                            break;
                        case 5:
                            x.buildFrom(request, TREE_REQUEST_LENGTH);
                            c.extract(pool, *x.root());
                            x.checkAfter(pool);
                            break;
                        default: {
                            static const char* seek[] = {
                                "episodes",
                                "created_by",
                                "seasons",
                                "last_episode_to_air",
                                "a",
                                "b",
                                "id",
                                "name"};
                            x.buildFrom(request + 1, TREE_REQUEST_LENGTH - 1);
                            if (c.skipToField(seek[request[0] % 8u], json::JSON_SCOPE_FOLLOWING, nullptr) &&
                                c.read()) {
                                c.extract(pool, *x.root());
                                x.checkAfter(pool);
                            }
                            break;
                        }
                    }
                    c.readToEnd();
                    end = RunEnd::of(c);
                });
        });
        return held;
    };
    const unsigned second = comparableKindForNavigation(doc, kind);
    RunEnd mine{};
    RunEnd theirs{};
    if (over(kind, mine) && second != SOURCE_KINDS && over(second, theirs)) {
        requireSameEnd(mine, kind % SOURCE_KINDS, theirs, second);
    }
}

}  // namespace fuzz
