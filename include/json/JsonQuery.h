// Path queries: several path strings (see JsonPath.h) compiled once into a
// request held in a pool the caller owns, then answered over a reader in one
// forward pass. Whatever no path asks for is skipped without being lexed.
//
//   mem::StaticMemoryPool<1 << 16> requestPool, valuePool;
//   json::JsonQuery query;
//   const char* paths[] = {".id", ".statuses[*].user.screen_name"};
//   json::JsonPathError bad;
//   if (!query.compile(paths, 2, requestPool, bad)) ...
//   json::JsonReader reader(source);
//   if (query.fill(reader, valuePool)) ... query.result(0) ...
//
// Two ways to take the results. fill() keeps every answer in the value pool:
// a path without a wildcard gets its value, a path with one an array of its
// matches in document order. run() hands each match to a handler with the
// match's concrete path and keeps nothing, so its memory does not grow with
// the number of matches.
//
// Early exit: the pass stops as soon as nothing further in the document can
// answer a path (every path without a wildcard answered, and every container
// that a wildcard is walking closed), with the reader on the node after the
// last value it used, exactly as read() would have left it there: the caller
// can go on reading. A container is likewise left, by a raw skip, as soon as
// nothing inside it can answer any more.
//
// Matching rules. A name the document repeats in one object is answered by
// its first occurrence. A path that leads into the value of another (.a and
// .a.b) is answered from that value, which is then parsed whole. A path that
// meets another shape than its step (a scalar, an array for a name) has no
// result there.
//
// Names. On a lenient reader, an object that a single step walks without
// ".*" is searched for the names it asks for: the names of its members are
// compared with them as they stream past (decoded, escapes included),
// never captured, so they may have any length (save the node an early
// exit stops on, which read() reads), and the values it does not ask for
// are crossed by raw scan, with each closing bracket matched to the kind
// of the container it closes (64 levels deep). As with skipSubtree, what
// such a scan crosses is not validated (a malformed escape in a name that
// no wanted name starts like goes unseen). Elsewhere (a strict reader,
// which validates everything it crosses; an object a ".*" walks) names are
// read by read(), so a name must fit the source's capture buffer (else the
// reader's "Field name too long"). The pass stops on the same node either
// way.
//
// Cost: each member name is looked up by binary search among the names one
// step asks for (a searched object compares only the names whose first byte
// a wanted name has, narrowing a range of the sorted names byte by byte),
// and each element index by a cursor over sorted indices, so per-member and
// per-element work does not grow with the number of paths.
// Compiling is one sort per level, with no recursion; a path of more than
// JSON_MAX_DEPTH steps is refused (it could never be answered).
#pragma once

#include "json/JsonElement.h"
#include "json/JsonPath.h"
#include "json/JsonReader.h"
#include "mem/MemoryPool.h"

namespace json {

namespace detail {
struct QueryNode;
struct QueryPath;
struct QueryFrame;
}  // namespace detail

// One match delivered to a handler.
struct JsonQueryMatch {
    unsigned long long path;   // index of the path, in the order compiled
    unsigned long long depth;  // steps in `steps`
    // The concrete path from the root: names and indices only. The names
    // live in the request, the value pool or the capture buffer; valid
    // during the call only.
    const JsonPathStep* steps;
    // The value parsed into the value pool (given back after the call), or
    // null when the handler is to read the value itself (run() with
    // `streamValues`): the reader then stands on the value's first node.
    const JsonElement* element;
};

// What a handler did with a match.
constexpr int JSON_MATCH_LEFT = 0;  // the reader was not moved: the query passes the value
constexpr int JSON_MATCH_READ = 1;  // the value was read; the reader on the node after it
constexpr int JSON_MATCH_STOP = 2;  // end the query here (run() then returns true)

class JsonQueryHandler {
public:
    // With `match.element` set, only JSON_MATCH_STOP changes anything. With
    // it null the handler may read the value through read() (and the chunk
    // operations of JsonNavigation.h), parseSubtree or skipSubtree, ending on
    // the node after it, and return JSON_MATCH_READ; or leave the reader
    // alone and return JSON_MATCH_LEFT. A handler that fails the reader ends
    // the query with its error.
    virtual int onMatch(const JsonQueryMatch& match, JsonReader& reader) = 0;

protected:
    ~JsonQueryHandler() = default;
};

// Why a query failed without a reader error (see JsonQuery::problem()).
constexpr char JSON_QUERY_NO_ROOM_MSG[] = "the pool is too small for the request";
constexpr char JSON_QUERY_NO_PATHS_MSG[] = "no paths";
constexpr char JSON_QUERY_TOO_DEEP_MSG[] = "more steps than JSON_MAX_DEPTH";

class JsonQuery {
public:
    // Parses and merges `pathCount` paths into a request in `pool`: about
    // 100 bytes per step and per path plus the decoded names. False with
    // `error` set (and `failedPath` its index) on a malformed path, a path
    // deeper than JSON_MAX_DEPTH or a full pool. The pool must outlive the
    // query and is written to while it runs.
    bool compile(
        const char* const* paths,
        unsigned long long pathCount,
        mem::MemoryPool& pool,
        JsonPathError& error,
        unsigned long long* failedPath = nullptr);

    // Answers every path over `reader` (from JSON_NODE_INITIAL, or on the
    // first node of the value the paths start from). Values are parsed into
    // `values`, which holds them after the call. Results from an earlier
    // fill are cleared first. False on a reader error (the reader's
    // lastError), or when `values` is too small (JSON_ERROR_OUT_OF_MEMORY).
    bool fill(JsonReader& reader, mem::MemoryPool& values);
    // The answer to path `i` after fill(): its value, an array of the
    // matches of a wildcard path, or null when the document has none.
    const JsonElement* result(unsigned long long i) const;

    // Delivers every match to `handler` as it is found. `values` holds a
    // value parsed for a match during the handler's call only (and, while
    // the query runs, the concrete path's wildcard names: one capture buffer
    // per ".*" level). With `streamValues`, a match whose value nothing else
    // needs reaches the handler unparsed (element null), so that a value of
    // any length can be streamed.
    bool run(
        JsonReader& reader, mem::MemoryPool& values, JsonQueryHandler& handler, bool streamValues = false);

    // Whether the last fill() or run() stopped before the end of the value
    // it started on (early exit, or a handler's JSON_MATCH_STOP): the reader
    // then stands inside that value. Otherwise it stands on the node after
    // the value, as parseSubtree leaves it.
    bool stoppedEarly() const { return stoppedEarly_; }

    unsigned long long pathCount() const { return pathCount_; }
    // The steps of path `i` as compiled.
    const JsonPath& path(unsigned long long i) const;
    // Whether path `i` has a wildcard step.
    bool hasWildcard(unsigned long long i) const;

private:
    friend struct QueryRun;
    detail::QueryNode* root_ = nullptr;
    detail::QueryPath* paths_ = nullptr;
    unsigned long long pathCount_ = 0;
    unsigned long long nodeCount_ = 0;
    unsigned long long maxDepth_ = 0;      // steps of the longest path
    unsigned long long memberLevels_ = 0;  // 1 + the deepest level of a ".*" step, or 0
    unsigned long long wildcardPaths_ = 0;
    bool stoppedEarly_ = false;
    detail::QueryNode** states_ = nullptr;  // room for the state sets of every open level
    detail::QueryFrame* frames_ = nullptr;  // maxDepth_ + 1
    JsonPathStep* concrete_ = nullptr;      // maxDepth_
};

}  // namespace json
