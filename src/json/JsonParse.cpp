// Subtree parsing: the value at the reader's current node becomes a tree of
// elements in the caller's pool. Nothing else is allocated; strings that
// arrive in chunks are joined in place, since the pool hands out consecutive
// allocations back to back. Elements and list nodes are aligned for their
// type; strings are not padded.
#include <cstdint>
#include <cstring>
#include <limits>

#include "detail/ByteRuns.h"
#include "detail/SubtreeParser.h"
#include "json/JsonReader.h"
#include "json/JsonUtility.h"

namespace json {

using detail::AfterValue;

namespace {

inline bool inError(const JsonReader& r) { return r.nodeType == JSON_NODE_ERROR || r.lastError != 0; }

// PERF NOTE: the pool is a bump allocator, so a parse takes all of its free
// room with one call the first time it needs any and carves every element,
// list node and string from it in place; what it did not use goes back
// when it ends. The bytes carved and their addresses are those that one
// alloc per piece would have given. The piece that does not fit is asked of
// the pool itself, after the room has gone back, so the pool sees the same
// refusal (and is left as) one alloc per piece would have left it; pieces
// after a granted one come from the pool one by one.
class PoolCarver {
public:
    explicit PoolCarver(mem::MemoryPool& pool) : pool_(pool) {}
    PoolCarver(const PoolCarver&) = delete;
    PoolCarver& operator=(const PoolCarver&) = delete;
    ~PoolCarver() { release(); }

    // The next `n` bytes; null when they do not fit.
    char* bytes(unsigned long long n) {
        if (n <= room() && next_ != nullptr) {
            char* p = next_;
            next_ += n;
            return p;
        }
        return slowBytes(n);
    }

    // The room reserved and not yet carved, where there is some: a piece of
    // at most `n` bytes asked next starts at `at`.
    bool freeRoom(char*& at, unsigned long long& n) const {
        if (next_ == nullptr) return false;
        at = next_;
        n = room();
        return true;
    }

    // Room for a T at the next address aligned for it, the padding before
    // it taken too; null when they do not fit.
    template <typename T>
    T* object() {
        static_assert((alignof(T) & (alignof(T) - 1)) == 0, "alignments are powers of two");
        if (next_ != nullptr) {
            const unsigned long long pad = (0 - reinterpret_cast<std::uintptr_t>(next_)) & (alignof(T) - 1);
            if (pad + sizeof(T) <= room()) {
                char* p = next_ + pad;
                next_ = p + sizeof(T);
                return reinterpret_cast<T*>(p);
            }
        }
        return slowObject<T>();
    }

private:
    template <typename T>
    [[gnu::noinline]] T* slowObject() {
        char* at = next_ != nullptr ? next_ : static_cast<char*>(pool_.next());
        const unsigned long long pad = (0 - reinterpret_cast<std::uintptr_t>(at)) & (alignof(T) - 1);
        char* p = bytes(pad + sizeof(T));
        return p == nullptr ? nullptr : reinterpret_cast<T*>(p + pad);
    }

    // The first piece reserves the room (and is carved from it); a piece
    // that does not fit is the pool's.
    [[gnu::noinline]] char* slowBytes(unsigned long long n) {
        if (!reserved_) {
            reserve();
            if (next_ != nullptr && n <= room()) return bytes(n);
        }
        return fromPool(n);
    }

    unsigned long long room() const { return static_cast<unsigned long long>(end_ - next_); }

    void reserve() {
        reserved_ = true;
        const unsigned long long used = pool_.used();
        const unsigned long long capacity = pool_.capacity();
        unsigned long long room = capacity > used ? capacity - used : 0;
        if (room == 0) return;  // a full pool: each piece is asked of it
        if (room > std::numeric_limits<unsigned long>::max())
            room = std::numeric_limits<unsigned long>::max();
        char* p = static_cast<char*>(pool_.alloc(static_cast<unsigned long>(room)));
        if (p == nullptr) {
            refused_ = true;  // a pool without even that room: nothing more is asked of it
            return;
        }
        next_ = p;
        end_ = p + room;
    }

    void release() {
        if (next_ != nullptr) pool_.unalloc(static_cast<unsigned long>(room()));
        next_ = end_ = nullptr;
    }

    char* fromPool(unsigned long long n) {
        if (refused_ || n > std::numeric_limits<unsigned long>::max()) return nullptr;
        release();
        return static_cast<char*>(pool_.alloc(static_cast<unsigned long>(n)));
    }

    mem::MemoryPool& pool_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    bool reserved_ = false;
    bool refused_ = false;
};

// PERF NOTE: a list node and its element are carved as one piece.
struct ItemSlot {
    JsonArrayItem item;
    JsonElement element;
};
struct FieldSlot {
    JsonObjectField field;
    JsonElement element;
};

// One parse: the reader, the room it carves from, and the capture buffer
// whose text it copies.
class TreeBuilder {
public:
    TreeBuilder(JsonReader& r, mem::MemoryPool& pool) : r_(r), carver_(pool) {
        char* bytes;
        unsigned long long* length;
        if (r.source->captureInPlace(bytes, length)) {
            capture_ = bytes;
            captureLength_ = length;
        }
    }

    bool value(JsonElement* element, AfterValue after, unsigned level);

private:
    bool outOfMemory() {
        r_.error(JSON_ERROR_OUT_OF_MEMORY, JSON_ERROR_OUT_OF_MEMORY_MSG);
        return false;
    }

    // The current node's text and its length. The capture half's length
    // is the text's (a decoded U+0000 is captured as '?', so no NUL comes
    // before its end) for text that a read() of this parse captured with
    // no error since; an error message overwrites the text but not the
    // length, so the node the parse starts on, and any node once an error
    // is recorded, is measured as before.
    const char* text(unsigned long long& n) {
        if (captureLength_ != nullptr && fresh_ && r_.lastError == 0) {
            n = *captureLength_;
            return capture_;
        }
        fresh_ = true;  // every later node is one that read() delivered
        const char* t = r_.value();
        n = std::strlen(t);
        return t;
    }

    // The current node's text copied into the pool, with its NUL when
    // `withNul`; null when it does not fit.
    [[gnu::always_inline]] char* copyText(bool withNul) {
        unsigned long long n;
        const char* t = text(n);
        if (withNul) ++n;  // the capture keeps a NUL after its text
        char* p = carver_.bytes(n);
        // PERF NOTE: most names and strings are short: copied without a
        // library call.
        if (p != nullptr) detail::copyRun(p, t, static_cast<std::size_t>(n));
        return p;
    }

    // An item's or member's value. PERF NOTE: a complete scalar, the most
    // common member, is taken in place without the general dispatch; the
    // element is the tree's own, never seen if the parse fails.
    bool member(JsonElement* element, unsigned level) {
        if (r_.nodeType != JSON_NODE_VALUE) return value(element, AfterValue::READ_NEXT, level + 1);
        if (!takeScalar(*element)) return false;
        r_.read();
        return true;
    }

    bool takeNonString(JsonElement& v) const;
    [[gnu::always_inline]] bool takeScalar(JsonElement& v);
    bool collectParts(JsonElement& v);
    bool finishScalar(AfterValue after) const;
    bool finishContainer(AfterValue after) const;
    bool readFailed();
    bool notAName();
    bool array(JsonElement& v, AfterValue after, unsigned level);
    bool object(JsonElement& v, AfterValue after, unsigned level);

    JsonReader& r_;
    PoolCarver carver_;
    const char* capture_ = nullptr;
    const unsigned long long* captureLength_ = nullptr;
    bool fresh_ = false;
};

// A read inside a container failed: keeps the reader's own error, and gives
// the few failures that record none (the input ends, an object start
// followed by neither a name nor "}") a reason of their own.
bool TreeBuilder::readFailed() {
    if (inError(r_)) return false;
    if (r_.nodeType == JSON_NODE_END_DOCUMENT) {
        r_.error(JSON_ERROR_END_OF_DOCUMENT, JSON_ERROR_END_OF_DOCUMENT_MSG);
    } else {
        r_.error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG);
    }
    return false;
}

// A finished number, literal or null, as the accessors give it. False for
// any other value type. PERF NOTE: from the lexer's state, without the
// accessors' test that the node has a value (a number's or literal's last
// node always has).
bool TreeBuilder::takeNonString(JsonElement& v) const {
    const JsonLexState& st = r_.lexState;
    const bool clean = r_.lastError == 0;
    v.type = r_.valueType;
    v.value.integer = 0;  // null carries nothing; keep its bytes defined
    switch (r_.valueType) {
        case JSON_TYPE_NULL: return true;
        case JSON_TYPE_REAL: v.value.real = clean ? st.real : 0.0; return true;
        case JSON_TYPE_INTEGER: v.value.integer = clean ? st.integer : 0; return true;
        case JSON_TYPE_BOOLEAN: v.value.boolean = st.status == JSON_LEX_TRUE; return true;
        default: return false;
    }
}

// A complete scalar (JSON_NODE_VALUE, which always has a value) into `v`.
// False when the pool is full (recorded) or the node holds no value of a
// known type (nothing recorded: the reader's pending error, if any, is the
// reason).
inline bool TreeBuilder::takeScalar(JsonElement& v) {
    if (r_.valueType != JSON_TYPE_STRING) return takeNonString(v);
    char* copy = copyText(true);
    if (copy == nullptr) return outOfMemory();
    v.type = JSON_TYPE_STRING;
    v.value.string = copy;
    return true;
}

// A value delivered as JSON_NODE_VALUE_PART chunks, read through its
// JSON_NODE_END_VALUE_PART. A string's chunks and its NUL are carved one
// after the other with nothing between them, so they form one string: its
// size in the pool is exactly its length plus one.
bool TreeBuilder::collectParts(JsonElement& v) {
    if (r_.valueType != JSON_TYPE_STRING) {
        while (r_.nodeType == JSON_NODE_VALUE_PART && r_.read()) {
        }
        if (inError(r_) || r_.nodeType != JSON_NODE_END_VALUE_PART) return false;
        return takeNonString(v);
    }
    char* first = copyText(false);
    if (first == nullptr) return outOfMemory();
    // PERF NOTE: the rest of the string straight into the pool after the
    // first chunk, where the reader can take it at once; else chunk by
    // chunk. Either way the same bytes at the same addresses.
    char* rest;
    unsigned long long room;
    std::size_t taken;
    if (carver_.freeRoom(rest, room) && detail::takeStringRest(r_, rest, room, taken)) {
        carver_.bytes(taken);
    } else {
        while (r_.read() && r_.nodeType == JSON_NODE_VALUE_PART) {
            if (copyText(false) == nullptr) return outOfMemory();
        }
    }
    if (inError(r_) || r_.nodeType != JSON_NODE_END_VALUE_PART) return false;
    char* nul = carver_.bytes(1);
    if (nul == nullptr) return outOfMemory();
    *nul = '\0';
    v.type = JSON_TYPE_STRING;
    v.value.string = first;
    return true;
}

// After a scalar: READ_NEXT reads the next node (a failure there is the
// caller's to find in the reader); NESTED passes one comma only and leaves
// JSON_NODE_FIELD, the source on the next sibling or the closing bracket;
// STAY moves nothing.
bool TreeBuilder::finishScalar(AfterValue after) const {
    switch (after) {
        case AfterValue::READ_NEXT: r_.read(); return true;
        case AfterValue::NESTED: return detail::leaveNestedScalar(r_);
        case AfterValue::STAY: break;
    }
    return true;
}

// After a container's end node: NESTED passes one comma; READ_NEXT reads the
// next node, where only the end of the document may stop it; STAY moves
// nothing.
bool TreeBuilder::finishContainer(AfterValue after) const {
    switch (after) {
        case AfterValue::READ_NEXT: return r_.read() || r_.nodeType == JSON_NODE_END_DOCUMENT;
        case AfterValue::NESTED: return r_.skipIfComma();
        case AfterValue::STAY: break;
    }
    return true;
}

bool TreeBuilder::array(JsonElement& v, AfterValue after, unsigned level) {
    if (!detail::depthAllowed(r_, level)) return false;
    if (!r_.read()) return readFailed();
    // PERF NOTE: a local tail keeps appending linear; the nodes stay two
    // pointers.
    JsonArrayItem* head = nullptr;
    JsonArrayItem** tail = &head;
    while (r_.nodeType != JSON_NODE_END_ARRAY) {
        ItemSlot* slot = carver_.object<ItemSlot>();
        if (slot == nullptr) return outOfMemory();
        JsonElement* element = &slot->element;
        element->type = JSON_TYPE_UNDEFINED;
        if (!member(element, level)) return false;
        // The item is whole, but what follows it could not be read.
        if (inError(r_)) return false;
        JsonArrayItem* item = &slot->item;
        item->element = element;
        item->next = nullptr;
        *tail = item;
        tail = &item->next;
    }
    if (!finishContainer(after)) return false;
    v.type = JSON_TYPE_ARRAY;
    v.value.firstItem = head;
    return true;
}

// Where a member name is due the reader stands on something else.
bool TreeBuilder::notAName() {
    if (inError(r_)) return false;
    switch (r_.nodeType) {
        case JSON_NODE_END_DOCUMENT:
            r_.error(JSON_ERROR_END_OF_DOCUMENT, JSON_ERROR_END_OF_DOCUMENT_MSG);
            break;
        // A later name longer than the capture buffer comes as a chunk.
        case JSON_NODE_VALUE_PART: r_.error(JSON_ERROR_FIELD_TOO_LONG, JSON_ERROR_FIELD_TOO_LONG_MSG); break;
        default: r_.error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG); break;
    }
    return false;
}

bool TreeBuilder::object(JsonElement& v, AfterValue after, unsigned level) {
    if (!detail::depthAllowed(r_, level)) return false;
    if (!r_.read()) return readFailed();
    JsonObjectField* head = nullptr;
    JsonObjectField** tail = &head;
    while (r_.nodeType != JSON_NODE_END_OBJECT) {
        if (r_.nodeType != JSON_NODE_FIELD || inError(r_)) return notAName();
        char* name = copyText(true);  // names always arrive whole
        if (name == nullptr) return outOfMemory();
        if (!r_.read()) {
            if (inError(r_)) return false;
            r_.error(JSON_ERROR_FIELD_NO_VALUE, JSON_ERROR_FIELD_NO_VALUE_MSG);
            return false;
        }
        FieldSlot* slot = carver_.object<FieldSlot>();
        if (slot == nullptr) return outOfMemory();
        JsonElement* element = &slot->element;
        element->type = JSON_TYPE_UNDEFINED;
        if (!member(element, level)) return false;
        // A broken separator or member after this one fails the object
        // rather than cutting it short unnoticed.
        if (inError(r_)) return false;
        JsonObjectField* field = &slot->field;
        field->name = name;
        field->element = element;
        field->next = nullptr;
        *tail = field;
        tail = &field->next;
    }
    if (!finishContainer(after)) return false;
    v.type = JSON_TYPE_OBJECT;
    v.value.firstField = head;
    return true;
}

bool TreeBuilder::value(JsonElement* element, AfterValue after, unsigned level) {
    JsonElement v;
    for (;;) {
        switch (r_.nodeType) {
            case JSON_NODE_INITIAL:
                if (!r_.read()) {
                    if (!inError(r_)) r_.error(JSON_ERROR_NO_DATA, JSON_ERROR_NO_DATA_MSG);
                    return false;
                }
                continue;
            case JSON_NODE_VALUE:
                if (!takeScalar(v) || !finishScalar(after)) return false;
                break;
            case JSON_NODE_VALUE_PART:
                if (!collectParts(v) || !finishScalar(after)) return false;
                break;
            case JSON_NODE_ARRAY:
                if (!array(v, after, level)) return false;
                break;
            case JSON_NODE_OBJECT:
                if (!object(v, after, level)) return false;
                break;
            case JSON_NODE_FIELD:
                r_.error(JSON_ERROR_FIELD_NOT_SUPPORTED, JSON_ERROR_FIELD_NOT_SUPPORTED_MSG);
                return false;
            case JSON_NODE_END_ARRAY:
            case JSON_NODE_END_OBJECT: r_.error(JSON_ERROR_NO_DATA, JSON_ERROR_NO_DATA_MSG); return false;
            case JSON_NODE_END_DOCUMENT:
                r_.error(JSON_ERROR_END_OF_DOCUMENT, JSON_ERROR_END_OF_DOCUMENT_MSG);
                return false;
            default: r_.error(JSON_ERROR_UNKNOWN_STATE, JSON_ERROR_UNKNOWN_STATE_MSG); return false;
        }
        *element = v;
        return true;
    }
}

}  // namespace

bool detail::parseSubtreeAt(
    JsonReader& r, mem::MemoryPool& pool, JsonElement* element, bool nested, unsigned level) {
    return parseValueAt(r, pool, element, nested ? AfterValue::NESTED : AfterValue::READ_NEXT, level);
}

bool detail::parseValueAt(
    JsonReader& r, mem::MemoryPool& pool, JsonElement* element, AfterValue after, unsigned level) {
    if (element == nullptr) {
        r.error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
        return false;
    }
    TreeBuilder builder(r, pool);
    return builder.value(element, after, level);
}

bool JsonReader::parseSubtree(mem::MemoryPool& pool, JsonElement& element) {
    if (nodeType == JSON_NODE_VALUE_PART && laterChunk) {
        error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
        return false;
    }
    return parseSubtreeImpl(pool, &element, false);
}

bool JsonReader::parseSubtreeImpl(mem::MemoryPool& pool, JsonElement* element, bool nested) {
    return detail::parseSubtreeAt(*this, pool, element, nested, 0);
}

}  // namespace json
