// Path queries: a request compiled into a trie of steps, answered by one
// forward pass that keeps, per open container, the set of trie nodes that
// the container's members or elements can still advance.
#include "json/JsonQuery.h"

#include <algorithm>
#include <cstring>

#include "detail/ContainerRest.h"
#include "detail/MemberSeek.h"
#include "detail/PoolObjects.h"
#include "detail/ReaderSteps.h"
#include "detail/SubtreeParser.h"
#include "json/JsonNavigation.h"

namespace json {

namespace detail {

struct QueryName {
    const char* name;
    QueryNode* child;
    unsigned long long settledIn;  // the generation of the object that answered it
};

struct QueryIndex {
    unsigned long long index;
    QueryNode* child;
};

// One step of the merged paths. A node stands at one level of the document,
// so at any moment at most one open container walks it: its per-container
// state (generation, cursor) can live in it.
struct QueryNode {
    QueryName* names;  // sorted by strcmp
    unsigned long long nameCount;
    NameSet* seekSet;     // the same names, as the seek takes them (null without names)
    QueryIndex* indices;  // ascending, no repeats
    unsigned long long indexCount;
    QueryNode* anyMember;
    QueryNode* anyElement;
    unsigned long long firstEnding;  // 1 + the first path that ends here, or 0
    unsigned long long generation;   // counts the objects this node has walked
    unsigned long long cursor;       // next entry of `indices` in the array walked
};

struct QueryPath {
    JsonPath path;
    bool wildcard;
    bool answered;
    unsigned long long nextEnding;  // 1 + the next path ending at the same node, or 0
    JsonElement result;
    JsonArrayItem* last;  // of a wildcard path's matches
};

struct QueryFrame {
    bool object;
    bool wild;  // a state of it takes every member or element
    bool live;  // it can still answer something
    // An object of one state without ".*" on a lenient reader: its members
    // are found by seeking their names, never read one by one. Between
    // them the reader stays after the last value it used.
    bool seek;
    unsigned long long level;      // of the container; its members are one below
    unsigned long long openLevel;  // the reader's open containers while it is open
    unsigned long long statesBegin;
    unsigned long long statesCount;
    unsigned long long remaining;  // named entries and indices not yet met
    unsigned long long index;      // of the next element
};

}  // namespace detail

using detail::NameSet;
using detail::QueryFrame;
using detail::QueryIndex;
using detail::QueryName;
using detail::QueryNode;
using detail::QueryPath;

namespace {

bool failed(const JsonReader& r) { return r.nodeType == JSON_NODE_ERROR || r.lastError != 0; }

// read() to the next node; the end of the document is no failure here.
bool advance(JsonReader& r) { return r.read() || !failed(r); }

bool outOfMemory(JsonReader& r) {
    r.error(JSON_ERROR_OUT_OF_MEMORY, JSON_ERROR_OUT_OF_MEMORY_MSG);
    return false;
}

// A skip inside the query's containers that stopped without recording why
// ran into the end of the input: the cut document is reported as read()
// reports it. False.
bool skipFailed(JsonReader& r) {
    if (!failed(r) && detail::nonCurrent(*r.source)) r.read();
    if (!failed(r)) r.error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG);
    return false;
}

// Passes the value whose first node is current; the reader then on the node
// after it.
bool passValue(JsonReader& r) {
    switch (r.nodeType) {
        case JSON_NODE_ARRAY:
        case JSON_NODE_OBJECT: return r.skipSubtree() || skipFailed(r);
        case JSON_NODE_VALUE_PART:
            if (!skipValueRest(r)) return false;
            return advance(r);
        case JSON_NODE_VALUE: return advance(r);
        default: return !failed(r);
    }
}

// Room for `count` node pointers. Spelled through a record of one pointer,
// which has the pointer's size and alignment.
QueryNode** allocateNodePointers(mem::MemoryPool& pool, unsigned long long count) {
    struct Slot {
        QueryNode* node;
    };
    static_assert(sizeof(Slot) == sizeof(QueryNode*) && alignof(Slot) == alignof(QueryNode*), "one pointer");
    return reinterpret_cast<QueryNode**>(detail::allocateArray<Slot>(pool, count));
}

const QueryName* findName(const QueryNode& n, const char* name) {
    const QueryName* begin = n.names;
    const QueryName* end = n.names + n.nameCount;
    const QueryName* at = std::lower_bound(
        begin, end, name, [](const QueryName& e, const char* key) { return std::strcmp(e.name, key) < 0; });
    return at != end && std::strcmp(at->name, name) == 0 ? at : nullptr;
}

}  // namespace

// One pass of a query over a reader.
struct QueryRun {
    JsonQuery& q;
    JsonReader& r;
    mem::MemoryPool& values;
    JsonQueryHandler* handler;  // null: fill
    bool stream;
    unsigned long long frameCount = 0;
    unsigned long long statesTop = 0;
    unsigned long long liveFrames = 0;
    bool stopped = false;
    // The reader stands after a value inside a seeking frame, the node
    // after it not read yet.
    bool owesRead = false;
    char* memberNames = nullptr;  // one capture buffer per ".*" level
    unsigned long long nameRoom = 0;

    bool next() {
        owesRead = false;
        return advance(r);
    }

    bool seeking() const { return frameCount > 0 && q.frames_[frameCount - 1].seek; }

    // Passes the value whose first node is current. In a seeking frame the
    // reader is left on its last node, as the seek goes on from there.
    bool pass() {
        if (!seeking()) {
            owesRead = false;
            return passValue(r);
        }
        owesRead = true;
        switch (r.nodeType) {
            case JSON_NODE_ARRAY: return r.skipArrayPart(1) || !failed(r);
            case JSON_NODE_OBJECT: return r.skipObjectPart(1) || !failed(r);
            case JSON_NODE_VALUE_PART: return skipValueRest(r);
            default: return !failed(r);
        }
    }

    // After a container that the top frame walked was left, the reader on
    // its end node and the frame popped: the node after it, unless the
    // frame now on top seeks.
    bool afterContainer() {
        if (!seeking()) return next();
        owesRead = true;
        return true;
    }

    bool deliver(unsigned long long p, unsigned long long depth, const JsonElement* element) {
        QueryPath& qp = q.paths_[p];
        if (!qp.wildcard) {
            if (qp.answered) return true;
            qp.answered = true;
        }
        if (handler != nullptr) {
            const JsonQueryMatch match{p, depth, q.concrete_, element};
            if (handler->onMatch(match, r) == JSON_MATCH_STOP) stopped = true;
            return !failed(r);
        }
        if (!qp.wildcard) {
            qp.result = *element;
            return true;
        }
        JsonArrayItem* item = detail::allocate<JsonArrayItem>(values);
        if (item == nullptr) return outOfMemory(r);
        item->element = const_cast<JsonElement*>(element);
        item->next = nullptr;
        if (qp.result.type == JSON_TYPE_UNDEFINED) {
            qp.result.type = JSON_TYPE_ARRAY;
            qp.result.value.firstItem = item;
        } else {
            qp.last->next = item;
        }
        qp.last = item;
        return true;
    }

    bool deliverEndings(const QueryNode& n, unsigned long long depth, const JsonElement* element) {
        for (unsigned long long p = n.firstEnding; p != 0 && !stopped; p = q.paths_[p - 1].nextEnding) {
            if (!deliver(p - 1, depth, element)) return false;
        }
        return true;
    }

    // The paths below `n` answered from a parsed value. Recursion is bounded
    // by the request's depth, at most JSON_MAX_DEPTH.
    bool walkTree(QueryNode& n, const JsonElement& e, unsigned long long level) {
        if (e.type == JSON_TYPE_OBJECT && (n.nameCount > 0 || n.anyMember != nullptr)) {
            const unsigned long long generation = ++n.generation;
            for (const JsonObjectField* f = e.value.firstField; f != nullptr && !stopped; f = f->next) {
                q.concrete_[level] = JsonPathStep{JSON_STEP_NAME, 0, f->name};
                QueryName* hit = n.nameCount > 0 ? const_cast<QueryName*>(findName(n, f->name)) : nullptr;
                if (hit != nullptr && hit->settledIn == generation) hit = nullptr;  // a repeated name
                if (hit != nullptr) hit->settledIn = generation;
                if (!visitBoth(hit != nullptr ? hit->child : nullptr, n.anyMember, *f->element, level + 1))
                    return false;
            }
        } else if (e.type == JSON_TYPE_ARRAY && (n.indexCount > 0 || n.anyElement != nullptr)) {
            unsigned long long cursor = 0;
            unsigned long long i = 0;
            for (const JsonArrayItem* item = e.value.firstItem; item != nullptr && !stopped;
                 item = item->next, ++i) {
                q.concrete_[level] = JsonPathStep{JSON_STEP_INDEX, i, nullptr};
                QueryNode* named = nullptr;
                if (cursor < n.indexCount && n.indices[cursor].index == i) named = n.indices[cursor++].child;
                if (!visitBoth(named, n.anyElement, *item->element, level + 1)) return false;
            }
        }
        return true;
    }

    // A member or element reached by a named step, a wildcard, or both: the
    // value's own matches first, then those inside it.
    bool visitBoth(QueryNode* named, QueryNode* any, const JsonElement& e, unsigned long long level) {
        if (named != nullptr && !deliverEndings(*named, level, &e)) return false;
        if (any != nullptr && !stopped && !deliverEndings(*any, level, &e)) return false;
        if (named != nullptr && !stopped && !walkTree(*named, e, level)) return false;
        return any == nullptr || stopped || walkTree(*any, e, level);
    }

    // The value whose first node is current, for the states
    // states_[begin, begin + count), at `level`. Either consumes it (the
    // reader then on the node after it) or opens a frame for it.
    bool visit(unsigned long long begin, unsigned long long count, unsigned long long level) {
        QueryNode** states = q.states_ + begin;
        bool ending = false;
        for (unsigned long long k = 0; k < count; ++k)
            ending = ending || states[k]->firstEnding != 0;
        if (ending) return take(states, count, level);
        const bool object = r.nodeType == JSON_NODE_OBJECT;
        if (!object && r.nodeType != JSON_NODE_ARRAY) return pass();  // deeper than a scalar: missing
        // Keep the states that can step into this kind of container.
        QueryFrame& f = q.frames_[frameCount];
        f = QueryFrame{object, false, true, false, level, detail::level(r), begin, 0, 0, 0};
        for (unsigned long long k = 0; k < count; ++k) {
            QueryNode* n = states[k];
            if (object ? n->nameCount == 0 && n->anyMember == nullptr
                       : n->indexCount == 0 && n->anyElement == nullptr) {
                continue;
            }
            if (object) {
                ++n->generation;
                f.remaining += n->nameCount;
                f.wild = f.wild || n->anyMember != nullptr;
            } else {
                n->cursor = 0;
                f.remaining += n->indexCount;
                f.wild = f.wild || n->anyElement != nullptr;
            }
            states[f.statesCount++] = n;
        }
        if (f.statesCount == 0) return pass();
        // A strict reader validates what it crosses: only read() does.
        f.seek = object && !f.wild && f.statesCount == 1 && !r.strict();
        ++frameCount;
        ++liveFrames;
        statesTop = begin + f.statesCount;
        if (!f.seek) return next();
        owesRead = false;  // on the object's own node
        return true;
    }

    // A value that some path ends at.
    bool take(QueryNode** states, unsigned long long count, unsigned long long level) {
        // A value that only one path takes, whole, can reach a handler
        // unparsed.
        if (handler != nullptr && stream && count == 1) {
            const QueryNode& n = *states[0];
            if (n.nameCount == 0 && n.indexCount == 0 && n.anyMember == nullptr && n.anyElement == nullptr &&
                q.paths_[n.firstEnding - 1].nextEnding == 0) {
                const unsigned long long p = n.firstEnding - 1;
                QueryPath& qp = q.paths_[p];
                if (!qp.wildcard) qp.answered = true;
                const JsonQueryMatch match{p, level, q.concrete_, nullptr};
                const int action = handler->onMatch(match, r);
                if (failed(r)) return false;
                if (action == JSON_MATCH_STOP) {
                    stopped = true;
                    return true;
                }
                if (action == JSON_MATCH_READ) {
                    owesRead = false;
                    return true;
                }
                return pass();
            }
        }
        const unsigned long long mark = values.used();
        JsonElement* element = detail::allocate<JsonElement>(values);
        if (element == nullptr) return outOfMemory(r);
        element->type = JSON_TYPE_UNDEFINED;
        // In a seeking frame nothing after the value is read: the seek
        // finds the next member it wants without reading the others.
        const bool stay = seeking();
        detail::parseValueAt(
            r, values, element, stay ? detail::AfterValue::STAY : detail::AfterValue::READ_NEXT, 0);
        owesRead = stay;
        if (failed(r)) return false;
        // The value's own matches first, then those inside it.
        for (unsigned long long k = 0; k < count && !stopped; ++k) {
            if (!deliverEndings(*states[k], level, element)) return false;
        }
        for (unsigned long long k = 0; k < count && !stopped; ++k) {
            if (!walkTree(*states[k], *element, level)) return false;
        }
        // A handler has had the value: its memory is given back.
        if (handler != nullptr) values.unalloc(static_cast<unsigned long>(values.used() - mark));
        return true;
    }

    void settle(QueryFrame& f) {
        if (--f.remaining == 0 && !f.wild) {
            f.live = false;
            --liveFrames;
        }
    }

    // The states that the member named `name` of the top frame advances,
    // placed above the frame's own; their count.
    unsigned long long memberStates(QueryFrame& f, const char* name, const char*& stepName) {
        unsigned long long count = 0;
        stepName = nullptr;
        for (unsigned long long k = 0; k < f.statesCount; ++k) {
            QueryNode& n = *q.states_[f.statesBegin + k];
            if (n.nameCount > 0) {
                QueryName* hit = const_cast<QueryName*>(findName(n, name));
                if (hit != nullptr && hit->settledIn != n.generation) {
                    hit->settledIn = n.generation;
                    settle(f);
                    q.states_[statesTop + count++] = hit->child;
                    stepName = hit->name;
                }
            }
            if (n.anyMember != nullptr) q.states_[statesTop + count++] = n.anyMember;
        }
        return count;
    }

    unsigned long long elementStates(QueryFrame& f, unsigned long long i) {
        unsigned long long count = 0;
        for (unsigned long long k = 0; k < f.statesCount; ++k) {
            QueryNode& n = *q.states_[f.statesBegin + k];
            if (n.cursor < n.indexCount && n.indices[n.cursor].index == i) {
                q.states_[statesTop + count++] = n.indices[n.cursor++].child;
                settle(f);
            }
            if (n.anyElement != nullptr) q.states_[statesTop + count++] = n.anyElement;
        }
        return count;
    }

    // After a member or element of the top frame: a frame that can answer
    // nothing more is left by a raw skip, and the pass stops when no frame
    // can.
    bool finishChild() {
        bool left = false;  // a container was skipped: the reader on its end node
        while (frameCount > 0 && !stopped) {
            const QueryFrame& f = q.frames_[frameCount - 1];
            if (f.live) break;
            if (liveFrames == 0) {
                stopped = true;
                break;
            }
            // The containers still open from the frame's own down to the
            // current node's (an element that has just opened one).
            const unsigned long long open = detail::level(r) + 1 - f.openLevel;
            if (open == 1 && !r.strict()) {
                // PERF NOTE: the seek's pass, which follows the brackets
                // of small containers without a block pass' set-up.
                if (!skipValueRest(r) || !detail::passRestOf(r, f.object)) return false;
            } else if (open > 0 && !detail::skipRestOf(r, f.object, static_cast<int>(open))) {
                return false;
            }
            pop();
            left = true;
            if (r.nodeType == JSON_NODE_END_DOCUMENT) break;
        }
        return !left || stopped || r.nodeType == JSON_NODE_END_DOCUMENT || afterContainer();
    }

    void pop() {
        QueryFrame& f = q.frames_[--frameCount];
        if (f.live) --liveFrames;
        statesTop = f.statesBegin;
    }

    // Passes the value of the member whose name is current (the source on
    // the value): the reader then after it, in a seeking frame.
    bool passMemberValue() {
        owesRead = true;
        if (r.skipObjectOrArrayOrValuePart() && r.nodeType != JSON_NODE_FIELD) return true;
        if (!failed(r)) detail::fail(r, JSON_ERROR_FIELD_NO_VALUE, JSON_ERROR_FIELD_NO_VALUE_MSG);
        return false;
    }

    // One member of a seeking frame: the next one whose name it wants.
    bool seekStep(QueryFrame& f) {
        QueryNode& n = *q.states_[f.statesBegin];
        const QueryName* hit = nullptr;
        if (r.nodeType == JSON_NODE_FIELD) {
            // A handler (or a pass) read on to the next name.
            hit = findName(n, r.hasValue() ? r.value() : "");
            if (hit == nullptr) return passMemberValue();
        } else if (r.nodeType == JSON_NODE_END_OBJECT && detail::level(r) < f.openLevel) {
            // The same, to the object's end.
            pop();
            return afterContainer() && finishChild();
        } else {
            unsigned long long index = 0;
            if (!detail::seekAnyMember(r, *n.seekSet, index)) {
                if (failed(r)) return false;
                // On the object's end, as read() leaves it.
                owesRead = false;
                pop();
                return afterContainer() && finishChild();
            }
            hit = &n.names[index];
        }
        if (hit->settledIn == n.generation) return passMemberValue();  // a repeated name
        const_cast<QueryName*>(hit)->settledIn = n.generation;
        settle(f);
        q.states_[statesTop] = hit->child;
        q.concrete_[f.level] = JsonPathStep{JSON_STEP_NAME, 0, hit->name};
        if (!next()) return false;
        const unsigned long long frames = frameCount;
        if (!visit(statesTop, 1, f.level + 1)) return false;
        return frameCount > frames || finishChild();
    }

    bool step() {
        QueryFrame& f = q.frames_[frameCount - 1];
        if (failed(r)) return false;
        if (f.seek) return seekStep(f);
        const signed char node = r.nodeType;
        if (node == (f.object ? JSON_NODE_END_OBJECT : JSON_NODE_END_ARRAY)) {
            pop();
            if (!afterContainer()) return false;
            return finishChild();
        }
        if (f.object) {
            if (node == JSON_NODE_END_DOCUMENT) {
                // A skip ran into the end of the input inside the object.
                r.error(JSON_ERROR_UNTERMINATED_OBJECT, JSON_ERROR_UNTERMINATED_OBJECT_MSG);
                return false;
            }
            if (node != JSON_NODE_FIELD) {
                // read() delivers only names and the end inside an object.
                r.error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG);
                return false;
            }
            const char* name = r.hasValue() ? r.value() : "";
            const char* stepName = nullptr;
            const unsigned long long count = memberStates(f, name, stepName);
            if (count == 0) {
                owesRead = false;
                if (!r.skipSubtree()) return skipFailed(r);
                return finishChild();
            }
            if (stepName == nullptr && memberNames == nullptr) stepName = "";  // no ".*" level: cannot be
            if (stepName == nullptr) {
                // Only a ".*" took it: the name is kept for the concrete path.
                char* slot = memberNames + f.level * nameRoom;
                std::strncpy(slot, name, nameRoom - 1);
                slot[nameRoom - 1] = '\0';
                stepName = slot;
            }
            q.concrete_[f.level] = JsonPathStep{JSON_STEP_NAME, 0, stepName};
            if (!next()) return false;
            const unsigned long long frames = frameCount;
            if (!visit(statesTop, count, f.level + 1)) return false;
            return frameCount > frames || finishChild();
        }
        if (node == JSON_NODE_END_DOCUMENT) {
            r.error(JSON_ERROR_UNTERMINATED_ARRAY, JSON_ERROR_UNTERMINATED_ARRAY_MSG);
            return false;
        }
        const unsigned long long i = f.index++;
        const unsigned long long count = elementStates(f, i);
        if (count == 0) return pass() && finishChild();
        q.concrete_[f.level] = JsonPathStep{JSON_STEP_INDEX, i, nullptr};
        const unsigned long long frames = frameCount;
        if (!visit(statesTop, count, f.level + 1)) return false;
        return frameCount > frames || finishChild();
    }

    bool go() {
        if (r.nodeType == JSON_NODE_ERROR) return false;
        for (unsigned long long p = 0; p < q.pathCount_; ++p) {
            q.paths_[p].answered = false;
            q.paths_[p].result.type = JSON_TYPE_UNDEFINED;
            q.paths_[p].last = nullptr;
        }
        if (q.memberLevels_ > 0) {
            nameRoom = r.source->captureCapacity();
            memberNames = detail::allocateArray<char>(values, q.memberLevels_ * nameRoom);
            if (memberNames == nullptr) return outOfMemory(r);
        }
        if (r.nodeType == JSON_NODE_INITIAL || r.nodeType == JSON_NODE_FIELD) {
            if (!r.read()) return !failed(r);  // an empty document answers nothing
        }
        if (r.nodeType == JSON_NODE_END_DOCUMENT) return true;
        q.states_[0] = q.root_;
        statesTop = 1;
        if (!visit(0, 1, 0)) return false;
        while (frameCount > 0 && !stopped) {
            if (!step()) return false;
        }
        // Stopped inside a seeking frame: on the node after the last value
        // used, as everywhere else.
        return !owesRead || next();
    }
};

bool JsonQuery::compile(
    const char* const* paths,
    unsigned long long pathCount,
    mem::MemoryPool& pool,
    JsonPathError& error,
    unsigned long long* failedPath) {
    *this = JsonQuery();
    if (failedPath != nullptr) *failedPath = 0;
    if (paths == nullptr || pathCount == 0) {
        error = {0, JSON_QUERY_NO_PATHS_MSG};
        return false;
    }
    const unsigned long long before = pool.used();
    auto refuse = [&](JsonPathError e) {
        pool.unalloc(static_cast<unsigned long>(pool.used() - before));
        error = e;
        *this = JsonQuery();
        return false;
    };
    const JsonPathError noRoom{0, JSON_QUERY_NO_ROOM_MSG};
    QueryPath* qp = detail::allocateArray<QueryPath>(pool, pathCount);
    if (qp == nullptr) return refuse(noRoom);
    unsigned long long totalSteps = 0;
    for (unsigned long long p = 0; p < pathCount; ++p) {
        QueryPath& x = qp[p];
        x = QueryPath{{0, nullptr}, false, false, 0, {JSON_TYPE_UNDEFINED, {}}, nullptr};
        JsonPathError e{0, ""};
        if (!parsePath(paths[p], pool, x.path, e)) {
            if (failedPath != nullptr) *failedPath = p;
            return refuse(std::strcmp(e.reason, JSON_PATH_NO_ROOM) == 0 ? noRoom : e);
        }
        for (unsigned long long k = 0; k < x.path.stepCount; ++k) {
            const signed char kind = x.path.steps[k].kind;
            if (kind == JSON_STEP_ANY_MEMBER && k + 1 > memberLevels_) memberLevels_ = k + 1;
            x.wildcard = x.wildcard || kind == JSON_STEP_ANY_MEMBER || kind == JSON_STEP_ANY_ELEMENT;
        }
        wildcardPaths_ += x.wildcard;
        totalSteps += x.path.stepCount;
        maxDepth_ = std::max(maxDepth_, x.path.stepCount);
    }
    QueryNode* nodes = detail::allocateArray<QueryNode>(pool, totalSteps + 1);
    QueryName* names = detail::allocateArray<QueryName>(pool, totalSteps);
    const char** nameTexts = detail::allocateArray<const char*>(pool, totalSteps);
    QueryIndex* indices = detail::allocateArray<QueryIndex>(pool, totalSteps);
    states_ = allocateNodePointers(pool, totalSteps + 1);
    frames_ = detail::allocateArray<QueryFrame>(pool, maxDepth_ + 1);
    concrete_ = detail::allocateArray<JsonPathStep>(pool, maxDepth_ + 1);
    if (nodes == nullptr || names == nullptr || nameTexts == nullptr || indices == nullptr ||
        states_ == nullptr || frames_ == nullptr || concrete_ == nullptr) {
        return refuse(noRoom);
    }
    // Scratch for the build, given back at its end: the paths still going
    // deeper, and the node each of them has reached.
    const unsigned long long scratchStart = pool.used();
    unsigned long long* order = detail::allocateArray<unsigned long long>(pool, pathCount);
    QueryNode** at = allocateNodePointers(pool, pathCount);
    if (order == nullptr || at == nullptr) return refuse(noRoom);

    const QueryNode blank{nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 0};
    nodes[0] = blank;
    unsigned long long nodeCount = 1;
    unsigned long long nameCount = 0;
    unsigned long long indexCount = 0;
    for (unsigned long long p = 0; p < pathCount; ++p) {
        order[p] = p;
        at[p] = nodes;
    }
    // Level by level: the paths that end at a level are noted at their
    // node; the others are sorted by (node, step) so that equal steps from
    // one node share a child, and a node's names and indices come out
    // sorted and adjacent.
    unsigned long long active = pathCount;
    for (unsigned long long level = 0; active > 0; ++level) {
        unsigned long long kept = 0;
        for (unsigned long long k = active; k-- > 0;) {
            const unsigned long long p = order[k];
            if (qp[p].path.stepCount == level) {
                qp[p].nextEnding = at[p]->firstEnding;
                at[p]->firstEnding = p + 1;
            }
        }
        for (unsigned long long k = 0; k < active; ++k) {
            if (qp[order[k]].path.stepCount > level) order[kept++] = order[k];
        }
        active = kept;
        auto precedes = [&](unsigned long long a, unsigned long long b) {
            if (at[a] != at[b]) return at[a] < at[b];
            const JsonPathStep& x = qp[a].path.steps[level];
            const JsonPathStep& y = qp[b].path.steps[level];
            if (x.kind != y.kind) return x.kind < y.kind;
            if (x.kind == JSON_STEP_NAME) {
                const int c = std::strcmp(x.name, y.name);
                if (c != 0) return c < 0;
            } else if (x.kind == JSON_STEP_INDEX && x.index != y.index) {
                return x.index < y.index;
            }
            return a < b;
        };
        std::sort(order, order + active, precedes);
        for (unsigned long long k = 0; k < active;) {
            const unsigned long long first = order[k];
            QueryNode* parent = at[first];
            const JsonPathStep& s = qp[first].path.steps[level];
            QueryNode* child = &nodes[nodeCount++];
            *child = blank;
            switch (s.kind) {
                case JSON_STEP_NAME:
                    if (parent->nameCount == 0) parent->names = names + nameCount;
                    nameTexts[nameCount] = s.name;
                    names[nameCount++] = QueryName{s.name, child, 0};
                    ++parent->nameCount;
                    break;
                case JSON_STEP_INDEX:
                    if (parent->indexCount == 0) parent->indices = indices + indexCount;
                    indices[indexCount++] = QueryIndex{s.index, child};
                    ++parent->indexCount;
                    break;
                case JSON_STEP_ANY_MEMBER: parent->anyMember = child; break;
                default: parent->anyElement = child; break;
            }
            // Every path with the same node and step moves to the child.
            for (; k < active; ++k) {
                const unsigned long long p = order[k];
                const JsonPathStep& t = qp[p].path.steps[level];
                if (at[p] != parent || t.kind != s.kind ||
                    (s.kind == JSON_STEP_NAME && std::strcmp(t.name, s.name) != 0) ||
                    (s.kind == JSON_STEP_INDEX && t.index != s.index)) {
                    break;
                }
                at[p] = child;
            }
        }
    }
    pool.unalloc(static_cast<unsigned long>(pool.used() - scratchStart));
    // The seek's view of each node's names (parallel to them in nameTexts).
    unsigned long long named = 0;
    for (unsigned long long k = 0; k < nodeCount; ++k)
        named += nodes[k].nameCount > 0;
    NameSet* sets = named > 0 ? detail::allocateArray<NameSet>(pool, named) : nullptr;
    if (named > 0 && sets == nullptr) return refuse(noRoom);
    for (unsigned long long k = 0; k < nodeCount; ++k) {
        QueryNode& n = nodes[k];
        if (n.nameCount == 0) continue;
        NameSet& set = *sets++;
        set.names = nameTexts + (n.names - names);
        set.count = n.nameCount;
        set.noteFirstBytes();
        n.seekSet = &set;
    }
    root_ = nodes;
    paths_ = qp;
    pathCount_ = pathCount;
    nodeCount_ = nodeCount;
    return true;
}

bool JsonQuery::fill(JsonReader& reader, mem::MemoryPool& values) {
    if (root_ == nullptr) {
        reader.error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
        return false;
    }
    QueryRun run{*this, reader, values, nullptr, false};
    const bool done = run.go();
    stoppedEarly_ = run.stopped;
    return done;
}

bool JsonQuery::run(
    JsonReader& reader, mem::MemoryPool& values, JsonQueryHandler& handler, bool streamValues) {
    if (root_ == nullptr) {
        reader.error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
        return false;
    }
    const unsigned long long mark = values.used();
    QueryRun run{*this, reader, values, &handler, streamValues};
    const bool done = run.go();
    stoppedEarly_ = run.stopped;
    values.unalloc(static_cast<unsigned long>(values.used() - mark));
    return done;
}

const JsonElement* JsonQuery::result(unsigned long long i) const {
    if (i >= pathCount_ || paths_[i].result.type == JSON_TYPE_UNDEFINED) return nullptr;
    return &paths_[i].result;
}

const JsonPath& JsonQuery::path(unsigned long long i) const { return paths_[i].path; }

bool JsonQuery::hasWildcard(unsigned long long i) const { return paths_[i].wildcard; }

}  // namespace json
