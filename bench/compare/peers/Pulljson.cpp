// pulljson, over the in-memory source and over the stdio file source, with
// the benchmark's own query algorithms and capture capacity. Where the
// benchmark prints, these collect the Answer instead. A third adapter reads
// memory through a 4 KiB capture buffer, as users with room for one do; it
// answers the any-shape queries only.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "Digests.h"
#include "json/JsonQuery.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/SZLexSource.h"
#include "mem/DynamicMemoryPool.h"
#include "mem/StaticMemoryPool.h"
#include "peers/Peers.h"

namespace compare {

namespace {

constexpr unsigned long long CAPTURE_CAPACITY = 25;  // the benchmark's
constexpr unsigned long long EPISODE_EXTRACTION_POOL_SIZE = 256;
constexpr unsigned long long EPISODE_PARSE_POOL_SIZE = 5200;
constexpr unsigned long long ROOT_EXTRACTION_POOL_SIZE = 256;
constexpr unsigned long long ROOT_REQUEST_POOL_SIZE = 4096;
constexpr unsigned long long LARGE_CAPTURE_CAPACITY = 4096;

bool failed(const json::JsonReader& reader) {
    return reader.nodeType == json::JSON_NODE_ERROR || reader.lastError != 0;
}

bool isEndNode(signed char nodeType) {
    return nodeType == json::JSON_NODE_END_OBJECT || nodeType == json::JSON_NODE_END_ARRAY ||
           nodeType == json::JSON_NODE_END_DOCUMENT;
}

Answer readerFailure(const json::JsonReader& reader) {
    const char* message = reader.value();
    return Answer::failure(
        "reader error " + std::to_string(reader.lastError) + ": " + (message != nullptr ? message : ""));
}

// A field name longer than the capture buffer is beyond what read() and
// parseSubtree() take at that capacity: the query is left out, not failed.
Answer stopped(const json::JsonReader& reader) {
    if (reader.lastError == json::JSON_ERROR_FIELD_TOO_LONG) {
        return Answer::leftOutBecause(
            "a field name longer than the capture buffer's " +
            std::to_string(reader.source->captureCapacity()) + " bytes");
    }
    return readerFailure(reader);
}

// The answer, unless the reader stopped on an error.
Answer finish(const json::JsonReader& reader, Answer answer) {
    return failed(reader) ? readerFailure(reader) : answer;
}

// The text of the current value, all of its parts: the reader stands on its
// first node and is left on the node after it.
bool readWholeValue(json::JsonReader& reader, std::string& text) {
    const char* v = reader.value();
    text.assign(v != nullptr ? v : "");
    while (reader.nodeType == json::JSON_NODE_VALUE_PART && reader.read()) {
        if (reader.nodeType == json::JSON_NODE_VALUE_PART ||
            (reader.nodeType == json::JSON_NODE_END_VALUE_PART && reader.hasValue())) {
            text += reader.value();
        }
    }
    return !failed(reader);
}

bool finishChunkedValue(json::JsonReader& reader) {
    while (reader.nodeType == json::JSON_NODE_VALUE_PART) {
        if (!reader.read()) return false;
    }
    return true;
}

bool seekFollowing(json::JsonReader& reader, const char* name) {
    return reader.nodeType != json::JSON_NODE_ERROR && reader.skipToField(name, json::JSON_SCOPE_FOLLOWING);
}

bool nextEpisodes(json::JsonReader& reader) {
    return seekFollowing(reader, "episodes") && reader.read() && reader.read();
}

bool onElement(const json::JsonReader& reader) {
    return !failed(reader) && reader.nodeType != json::JSON_NODE_END_ARRAY;
}

json::JsonExtractor leaf(json::JsonElement* result) {
    return json::JsonExtractor{0, nullptr, nullptr, nullptr, result, nullptr};
}

std::int64_t integerOf(const json::JsonElement& e) {
    return e.type == json::JSON_TYPE_INTEGER ? e.value.integer : NO_NUMBER;
}

void putElement(ExtractedValues& values, std::size_t slot, const json::JsonElement& e) {
    switch (e.type) {
        case json::JSON_TYPE_STRING: values.setString(slot, e.value.string); break;
        case json::JSON_TYPE_INTEGER: values.setInteger(slot, e.value.integer); break;
        case json::JSON_TYPE_REAL: values.setReal(slot, e.value.real); break;
        case json::JSON_TYPE_BOOLEAN: values.setBoolean(slot, e.value.boolean); break;
        case json::JSON_TYPE_NULL: values.setNull(slot); break;
        case json::JSON_TYPE_OBJECT: values.setContainer(slot, true); break;
        case json::JSON_TYPE_ARRAY: values.setContainer(slot, false); break;
        default: break;  // undefined: the path is not in the document
    }
}

// --- the nine queries ------------------------------------------------------

Answer extractEpisodes(lex::LexSource& source) {
    json::JsonReader reader(source);
    mem::StaticMemoryPool<EPISODE_EXTRACTION_POOL_SIZE> pool;
    json::JsonElement season;
    json::JsonElement episode;
    json::JsonElement name;
    const char* fields[] = {"season_number", "episode_number", "name"};
    json::JsonExtractor members[] = {leaf(&season), leaf(&episode), leaf(&name)};
    json::JsonExtractor request{3, fields, nullptr, nullptr, nullptr, members};

    EpisodeDigest digest;
    while (nextEpisodes(reader)) {
        while (onElement(reader)) {
            pool.freeAll();
            season.type = json::JSON_TYPE_UNDEFINED;
            episode.type = json::JSON_TYPE_UNDEFINED;
            name.type = json::JSON_TYPE_UNDEFINED;
            if (!reader.extract(pool, request)) return Answer::failure("extraction failed");
            std::string_view n;
            if (name.type == json::JSON_TYPE_STRING) n = name.value.string;
            digest.add(
                integerOf(season), integerOf(episode), name.type == json::JSON_TYPE_STRING ? &n : nullptr);
        }
    }
    return finish(reader, digest.answer());
}

Answer countEpisodes(lex::LexSource& source) {
    json::JsonReader reader(source);
    std::uint64_t count = 0;
    while (seekFollowing(reader, "episodes") && reader.read()) {
        if (reader.nodeType != json::JSON_NODE_ARRAY) {
            finishChunkedValue(reader);
            continue;
        }
        if (!reader.read()) break;
        while (!failed(reader) && !isEndNode(reader.nodeType)) {
            if (reader.nodeType == json::JSON_NODE_VALUE_PART) {
                if (!finishChunkedValue(reader) || !reader.read()) break;
            } else if (!reader.skipSubtree()) {
                break;
            }
            ++count;
        }
    }
    Answer a;
    a.ok = true;
    a.count = count;
    return finish(reader, a);
}

Answer readAllIds(lex::LexSource& source) {
    json::JsonReader reader(source);
    std::uint64_t count = 0;
    while (seekFollowing(reader, "id") && reader.read()) {
        while (reader.nodeType == json::JSON_NODE_VALUE_PART && reader.read()) {
        }
        ++count;
    }
    Answer a;
    a.ok = true;
    a.count = count;
    return finish(reader, a);
}

Answer seasonEpisodeName(lex::LexSource& source) {
    json::JsonReader reader(source);
    unsigned long long episodesDepth = 0;
    unsigned long long nameDepth = 0;
    ExtractedValues values(1);
    const bool found = reader.skipToField("seasons", json::JSON_SCOPE_CHILDREN) && reader.read() &&
                       reader.skipToIndex(SEASON_INDEX) &&
                       reader.skipToField("episodes", json::JSON_SCOPE_CHILDREN, &episodesDepth) &&
                       reader.read() && reader.skipToIndex(EPISODE_INDEX) &&
                       reader.skipToField("name", json::JSON_SCOPE_CHILDREN, &nameDepth) && reader.read();
    if (found) {
        if (reader.nodeType == json::JSON_NODE_OBJECT || reader.nodeType == json::JSON_NODE_ARRAY) {
            values.setContainer(0, reader.nodeType == json::JSON_NODE_OBJECT);
        } else {
            std::string text;
            if (readWholeValue(reader, text)) values.setString(0, text);
        }
    }
    return finish(reader, values.answer());
}

Answer readAll(lex::LexSource& source) {
    json::JsonReader reader(source);
    TokenTally t;
    while (reader.read()) {
        switch (reader.nodeType) {
            case json::JSON_NODE_OBJECT: ++t.objects; break;
            case json::JSON_NODE_ARRAY: ++t.arrays; break;
            case json::JSON_NODE_FIELD: t.key(source.capturedSize()); break;
            case json::JSON_NODE_VALUE:
                switch (reader.valueType) {
                    case json::JSON_TYPE_STRING: t.string(source.capturedSize()); break;
                    case json::JSON_TYPE_INTEGER:
                        t.integer(static_cast<std::uint64_t>(reader.integerValue()));
                        break;
                    case json::JSON_TYPE_REAL: ++t.reals; break;
                    default: ++t.literals; break;
                }
                break;
            case json::JSON_NODE_VALUE_PART:
                // A string counts at its end node; its bytes come part by part.
                if (reader.valueType == json::JSON_TYPE_STRING) t.stringBytes += source.capturedSize();
                break;
            case json::JSON_NODE_END_VALUE_PART:
                switch (reader.valueType) {
                    case json::JSON_TYPE_STRING: ++t.strings; break;
                    case json::JSON_TYPE_INTEGER:
                        t.integer(static_cast<std::uint64_t>(reader.integerValue()));
                        break;
                    case json::JSON_TYPE_REAL: ++t.reals; break;
                    default: ++t.literals; break;
                }
                break;
            default: break;
        }
    }
    if (reader.nodeType != json::JSON_NODE_END_DOCUMENT) return readerFailure(reader);
    return finish(reader, t.answer());
}

Answer skipAll(lex::LexSource& source) {
    json::JsonReader reader(source);
    if (!reader.skipSubtree()) return readerFailure(reader);
    Answer a;
    a.ok = true;
    return a;
}

// Members, id and name of one episode tree.
void digestTree(const json::JsonElement& root, EpisodeTreeDigest& digest) {
    std::uint64_t members = 0;
    std::int64_t id = NO_NUMBER;
    std::string_view name;
    bool hasName = false;
    if (root.type == json::JSON_TYPE_OBJECT) {
        for (const json::JsonObjectField* f = root.value.firstField; f != nullptr; f = f->next) {
            ++members;
            if (std::strcmp(f->name, "id") == 0) {
                id = integerOf(*f->element);
            } else if (std::strcmp(f->name, "name") == 0 && f->element->type == json::JSON_TYPE_STRING) {
                name = f->element->value.string;
                hasName = true;
            }
        }
    }
    digest.add(members, id, hasName ? &name : nullptr);
}

Answer parseEpisodes(lex::LexSource& source) {
    json::JsonReader reader(source);
    mem::DynamicMemoryPool pool(EPISODE_PARSE_POOL_SIZE);
    json::JsonElement root;
    EpisodeTreeDigest digest;
    while (nextEpisodes(reader)) {
        while (onElement(reader)) {
            pool.freeAll();
            root.type = json::JSON_TYPE_UNDEFINED;
            if (!reader.parseSubtree(pool, root)) {
                return failed(reader) ? readerFailure(reader) : Answer::failure("parseSubtree failed");
            }
            digestTree(root, digest);
        }
    }
    return finish(reader, digest.answer());
}

Answer readStatus(lex::LexSource& source) {
    json::JsonReader reader(source);
    ExtractedValues values(1);
    if (reader.skipToField("status", json::JSON_SCOPE_CHILDREN) && reader.read()) {
        std::string text;
        if (readWholeValue(reader, text)) values.setString(0, text);
    }
    return finish(reader, values.answer());
}

// The paths of Q9 compiled once, as a program that asks them of many
// documents would; the peers have theirs written into their code.
struct RootQuery {
    mem::StaticMemoryPool<ROOT_REQUEST_POOL_SIZE> pool;
    json::JsonQuery query;
    bool compiled = false;

    RootQuery() {
        const char* paths[] = {
            ".id",
            ".name",
            ".created_by[0].name",
            ".created_by[0].profile_path",
            ".number_of_episodes",
            ".last_episode_to_air.name"};
        json::JsonPathError error{0, ""};
        compiled = query.compile(paths, 6, pool, error);
    }
};

// The path query, which stops reading once its six paths are answered,
// where extract() would go on to the root's end.
Answer extractRoot(lex::LexSource& source) {
    static RootQuery root;
    if (!root.compiled) return Answer::failure("the paths do not compile");
    json::JsonQuery& query = root.query;
    json::JsonReader reader(source);
    mem::StaticMemoryPool<ROOT_EXTRACTION_POOL_SIZE> pool;
    if (!query.fill(reader, pool)) {
        return failed(reader) ? readerFailure(reader) : Answer::failure("the query failed");
    }
    ExtractedValues values(6);
    for (std::size_t k = 0; k < 6; ++k) {
        const json::JsonElement* e = query.result(k);
        if (e != nullptr) putElement(values, k, *e);
    }
    return values.answer();
}

// --- the any-shape queries ---------------------------------------------------

[[gnu::always_inline]] inline std::string_view captured(
    const lex::LexSource& source, const json::JsonReader& reader) {
    return std::string_view(reader.value(), source.capturedSize());
}

// The scalar value the reader stands on (or ends, after chunks), numbers
// converted. In the read loop, as a handler's calls are in a push parser's.
[[gnu::always_inline]] inline void tallyScalar(
    const json::JsonReader& reader, const lex::LexSource& source, ValueTally& t) {
    switch (reader.valueType) {
        case json::JSON_TYPE_STRING: t.string(captured(source, reader)); break;
        case json::JSON_TYPE_INTEGER: t.integer(reader.integerValue()); break;
        case json::JSON_TYPE_REAL: t.real(reader.realValue()); break;
        case json::JSON_TYPE_BOOLEAN: t.boolean(reader.booleanValue()); break;
        default: t.null(); break;
    }
}

Answer readValues(lex::LexSource& source) {
    json::JsonReader reader(source);
    ValueTally t;
    while (reader.read()) {
        switch (reader.nodeType) {
            case json::JSON_NODE_OBJECT: t.object(); break;
            case json::JSON_NODE_ARRAY: t.array(); break;
            case json::JSON_NODE_FIELD: t.key(captured(source, reader)); break;
            case json::JSON_NODE_VALUE: tallyScalar(reader, source, t); break;
            case json::JSON_NODE_VALUE_PART:
                // A chunked number or literal has its value at its end node.
                if (reader.valueType == json::JSON_TYPE_STRING) t.stringPart(captured(source, reader));
                break;
            case json::JSON_NODE_END_VALUE_PART:
                if (reader.valueType != json::JSON_TYPE_STRING) {
                    tallyScalar(reader, source, t);
                    break;
                }
                if (reader.hasValue()) t.stringPart(captured(source, reader));
                t.stringEnd();
                break;
            default: break;
        }
    }
    if (reader.nodeType != json::JSON_NODE_END_DOCUMENT) return stopped(reader);
    return finish(reader, t.answer(false));
}

void tallyTree(const json::JsonElement& e, ValueTally& t) {
    switch (e.type) {
        case json::JSON_TYPE_OBJECT:
            t.object();
            for (const json::JsonObjectField* f = e.value.firstField; f != nullptr; f = f->next) {
                t.key(f->name);
                tallyTree(*f->element, t);
            }
            break;
        case json::JSON_TYPE_ARRAY:
            t.array();
            for (const json::JsonArrayItem* i = e.value.firstItem; i != nullptr; i = i->next)
                tallyTree(*i->element, t);
            break;
        case json::JSON_TYPE_STRING: t.string(e.value.string); break;
        case json::JSON_TYPE_INTEGER: t.integer(e.value.integer); break;
        case json::JSON_TYPE_REAL: t.real(e.value.real); break;
        case json::JSON_TYPE_BOOLEAN: t.boolean(e.value.boolean); break;
        default: t.null(); break;
    }
}

// The whole document into `pool`; `outOfMemory` when its tree does not fit.
Answer buildTree(lex::LexSource& source, mem::DynamicMemoryPool& pool, bool& outOfMemory) {
    json::JsonReader reader(source);
    pool.freeAll();
    json::JsonElement root{json::JSON_TYPE_UNDEFINED, {}};
    outOfMemory = false;
    if (!reader.parseSubtree(pool, root)) {
        outOfMemory = reader.lastError == json::JSON_ERROR_OUT_OF_MEMORY;
        return failed(reader) ? stopped(reader) : Answer::failure("parseSubtree failed");
    }
    if (failed(reader)) return stopped(reader);
    ValueTally t;
    tallyTree(root, t);
    return t.answer(false);
}

unsigned long long fileBytes(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 ? static_cast<unsigned long long>(info.st_size) : 0;
}

// The tree build's pool, kept between runs as a program that parses one
// document after another keeps it: its pages are the program's after the
// first run. It starts at three times the document's size and doubles (the
// run starting again) while a tree does not fit.
class TreePool {
public:
    template <typename Build>
    Answer build(unsigned long long documentBytes, Build buildOnce) {
        const unsigned long long limit = 64 * documentBytes + MINIMUM;
        if (pool_ == nullptr) pool_ = std::make_unique<mem::DynamicMemoryPool>(3 * documentBytes + MINIMUM);
        for (;;) {
            bool outOfMemory = false;
            Answer a = buildOnce(*pool_, outOfMemory);
            if (!outOfMemory) return a;
            if (pool_->capacity() >= limit) {
                return Answer::failure(
                    "the tree does not fit in a pool of " + std::to_string(pool_->capacity()) + " bytes");
            }
            const unsigned long long next = 2 * pool_->capacity();
            pool_.reset();
            pool_ = std::make_unique<mem::DynamicMemoryPool>(next);
        }
    }

private:
    static constexpr unsigned long long MINIMUM = 1 << 16;
    std::unique_ptr<mem::DynamicMemoryPool> pool_;
};

// The strict reader's validation: the whole input, names never captured.
// The count is the bytes checked.
Answer validate(lex::LexSource& source) {
    json::JsonReader reader(source, json::JSON_READ_STRICT);
    if (!reader.validate()) {
        return Answer::failure(
            std::string("error ") + std::to_string(reader.lastError) + " at byte " +
            std::to_string(reader.errorPosition));
    }
    Answer a;
    a.ok = true;
    a.count = source.position;
    a.text = "valid";
    return a;
}

Answer runQuery(Query q, lex::LexSource& source) {
    switch (q) {
        case Query::ExtractEpisodes: return extractEpisodes(source);
        case Query::CountEpisodes: return countEpisodes(source);
        case Query::ReadIds: return readAllIds(source);
        case Query::SeasonEpisodeName: return seasonEpisodeName(source);
        case Query::ReadAll: return readAll(source);
        case Query::SkipAll: return skipAll(source);
        case Query::ParseEpisodes: return parseEpisodes(source);
        case Query::ReadStatus: return readStatus(source);
        case Query::ExtractRoot: return extractRoot(source);
        case Query::ReadValues: return readValues(source);
        case Query::BuildTree: break;  // needs the adapter's pool
        case Query::Validate: return validate(source);
    }
    return Answer::failure("unknown query");
}

// --- the adapters --------------------------------------------------------------

// Over a source of the in-memory kind, at capture capacity `N`.
template <unsigned long long N>
class PulljsonMemoryPeer : public Peer {
public:
    PulljsonMemoryPeer(const char* key, const char* title, bool anyShapeOnly)
        : key_(key), title_(title), anyShapeOnly_(anyShapeOnly) {}

    const char* key() const override { return key_; }
    const char* title() const override { return title_; }
    bool readsMemory() const override { return true; }
    bool supports(Query q) const override {
        return !anyShapeOnly_ || q == Query::ReadValues || q == Query::BuildTree;
    }
    Answer run(Query q, const Document& document) override {
        if (document.data == nullptr) return Answer::failure("document not loaded");
        if (q == Query::BuildTree) {
            return trees_.build(document.size, [&](mem::DynamicMemoryPool& pool, bool& outOfMemory) {
                source_.open(document.data);
                Answer a = buildTree(source_, pool, outOfMemory);
                source_.close();
                return a;
            });
        }
        source_.open(document.data);
        Answer a = runQuery(q, source_);
        source_.close();
        return a;
    }

private:
    const char* key_;
    const char* title_;
    bool anyShapeOnly_;
    lex::StaticSZLexSource<N> source_;
    TreePool trees_;
};

class PulljsonFilePeer : public Peer {
public:
    const char* key() const override { return "pulljson-file"; }
    const char* title() const override { return "pulljson (file)"; }
    bool readsMemory() const override { return false; }
    bool supports(Query) const override { return true; }
    Answer run(Query q, const Document& document) override {
        if (q == Query::BuildTree) {
            if (bytes_ == 0) bytes_ = fileBytes(document.path);
            return trees_.build(bytes_, [&](mem::DynamicMemoryPool& pool, bool& outOfMemory) {
                outOfMemory = false;
                if (!source_.open(document.path)) {
                    return Answer::failure(std::string("cannot open ") + document.path);
                }
                Answer a = buildTree(source_, pool, outOfMemory);
                source_.close();
                return a;
            });
        }
        if (!source_.open(document.path)) return Answer::failure(std::string("cannot open ") + document.path);
        Answer a = runQuery(q, source_);
        source_.close();
        return a;
    }

private:
    lex::StaticFileLexSource<CAPTURE_CAPACITY> source_;
    TreePool trees_;
    unsigned long long bytes_ = 0;
};

}  // namespace

std::unique_ptr<Peer> makePulljsonMemoryPeer() {
    return std::make_unique<PulljsonMemoryPeer<CAPTURE_CAPACITY>>("pulljson-mem", "pulljson (memory)", false);
}
std::unique_ptr<Peer> makePulljsonLargeMemoryPeer() {
    return std::make_unique<PulljsonMemoryPeer<LARGE_CAPTURE_CAPACITY>>(
        "pulljson-mem-4096", "pulljson (memory, 4096)", true);
}
std::unique_ptr<Peer> makePulljsonFilePeer() { return std::make_unique<PulljsonFilePeer>(); }

}  // namespace compare
