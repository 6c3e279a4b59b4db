// Multi-path extraction: one forward pass fills every requested result.
// Objects are walked by name scans that never capture a name, arrays by
// counting elements; whatever nobody asked for is skipped structurally, and
// a container is left as soon as all its requested entries have been seen.
#include <cstring>

#include "detail/PoolObjects.h"
#include "detail/SubtreeParser.h"
#include "json/JsonReader.h"
#include "json/JsonUtility.h"

namespace json {

namespace {

bool extractAt(JsonReader& r, mem::MemoryPool& pool, JsonExtractor& x, bool nested, unsigned level);

bool invalidArgument(JsonReader& r) {
    r.error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
    return false;
}

inline bool onChar(const lex::LexSource& s, int c) { return s.hasCurrent() && s.ch == c; }

// Ends a step on its container's end node: passes one comma; the step has
// succeeded unless an error is pending.
bool finishStep(JsonReader& r) {
    r.skipIfComma();
    return r.nodeType != JSON_NODE_ERROR && r.lastError == 0;
}

// The entries of a name record that are settled: answered, or listed again
// under the name of one that was. A settled entry takes no part in the
// scans, so a name the document repeats is passed over and its first
// occurrence answers. The marks must outlive the results allocated between
// two scans, above which the bump pool could not give them back, so they
// live on the stack: one block in the step's frame and, for a record of more
// entries, further blocks in deeper frames linked from the first.
struct SettledMarks {
    static constexpr unsigned long long WORDS = 4;
    static constexpr unsigned long long ENTRIES = WORDS * 64;
    unsigned long long bits[WORDS] = {};
    SettledMarks* next = nullptr;
};

void settle(SettledMarks& marks, unsigned long long k) {
    SettledMarks* m = &marks;
    for (; k >= SettledMarks::ENTRIES; k -= SettledMarks::ENTRIES)
        m = m->next;
    m->bits[k / 64] |= 1ULL << (k % 64);
}

// Reads one member name against the record's unsettled names; on a hit,
// settles the entry that answers and every later entry of the same name,
// counted in `settled`. The scan consumes its array, so it works on a copy
// taken from the pool for this scan alone and given back right after it; a
// workFields set by the caller is never used (it cannot be told apart from
// pool space and would be given back as such).
int scanMember(
    JsonReader& r,
    mem::MemoryPool& pool,
    JsonExtractor& x,
    SettledMarks& marks,
    unsigned long long& settled) {
    const unsigned long long before = pool.used();
    const char** work = detail::allocateArray<const char*>(pool, x.count);
    if (work == nullptr) {
        r.error(JSON_ERROR_OUT_OF_MEMORY, JSON_ERROR_OUT_OF_MEMORY_MSG);
        return -1;
    }
    std::memcpy(static_cast<void*>(work), static_cast<const void*>(x.fields), x.count * sizeof(const char*));
    unsigned long long base = 0;
    for (const SettledMarks* m = &marks; m != nullptr; m = m->next, base += SettledMarks::ENTRIES) {
        for (unsigned long long w = 0; w < SettledMarks::WORDS; ++w) {
            for (unsigned long long bits = m->bits[w]; bits != 0; bits &= bits - 1)
                work[base + w * 64 + static_cast<unsigned long long>(__builtin_ctzll(bits))] = nullptr;
        }
    }
    x.workFields = work;
    const int k = r.scanMatchFields(work, x.count);
    // The scan answers with the first entry that matched the whole name; the
    // others that did can never be answered.
    if (k >= 0) {
        for (unsigned long long i = static_cast<unsigned long long>(k); i < x.count; ++i) {
            if (work[i] != nullptr && *work[i] == '\0') {
                settle(marks, i);
                ++settled;
            }
        }
    }
    pool.unalloc(static_cast<unsigned long>(pool.used() - before));
    x.workFields = nullptr;
    return k;
}

// Passes the scalar the reader stands on (its later chunks too) as a nested
// parse would leave it: the source on the next sibling or the closing
// bracket, the node JSON_NODE_FIELD. Nothing is stored.
bool passScalar(JsonReader& r) {
    while (r.nodeType == JSON_NODE_VALUE_PART) {
        if (!r.read()) return false;
    }
    if (r.nodeType == JSON_NODE_ERROR || r.lastError != 0) return false;
    return detail::leaveNestedScalar(r);
}

// The reader has just read the object's "{"; `marks` cover every entry.
bool objectMembers(
    JsonReader& r, mem::MemoryPool& pool, JsonExtractor& x, unsigned level, SettledMarks& marks) {
    const lex::LexSource& s = *r.source;
    unsigned long long depth = r.objectDepth;
    unsigned long long remaining = x.count;
    for (;;) {
        if (r.nodeType == JSON_NODE_ERROR) return false;
        if (r.lastError != 0) return r.nodeType == JSON_NODE_END_OBJECT && finishStep(r);
        // This object's "}" has been consumed (by the scan of its last
        // member): whatever follows, even a string, is outside it.
        if (r.nodeType == JSON_NODE_END_OBJECT && r.objectDepth < depth) return finishStep(r);
        if (onChar(s, '}')) {
            // The object ends (or is empty) with requested names missing:
            // their results stay as the caller set them.
            if (!r.skipCommaOrEndObjectOrEndArray()) return false;
            return finishStep(r);
        }
        unsigned long long settled = 0;
        const int k = scanMember(r, pool, x, marks, settled);
        if (k < 0) continue;  // a miss, or a failure that the loop's top sees
        if (x.children == nullptr) {
            // A matched name whose value nothing describes: the request is
            // malformed. Leave the object behind, as the array step does.
            if (!r.skipObjectPart(1)) r.nodeType = JSON_NODE_ERROR;
            return invalidArgument(r);
        }
        if (!r.read()) return false;
        if (!extractAt(r, pool, x.children[k], true, level + 1)) return false;
        if (r.nodeType == JSON_NODE_END_OBJECT) {
            // The value's own end must not pass for this object's.
            depth = r.objectDepth;
            r.skipIfComma();
            r.nodeType = JSON_NODE_VALUE;
        }
        remaining -= settled;
        if (remaining > 0) continue;
        if (r.nodeType == JSON_NODE_END_OBJECT) return finishStep(r);
        if (!r.skipObjectPart(1)) return false;
        return r.nodeType == JSON_NODE_END_OBJECT && finishStep(r);
    }
}

// Adds blocks of marks in deeper frames until they cover the record's
// entries, then walks the members.
bool coverEntries(
    JsonReader& r,
    mem::MemoryPool& pool,
    JsonExtractor& x,
    unsigned level,
    SettledMarks& marks,
    SettledMarks& last,
    unsigned long long covered) {
    if (covered >= x.count) return objectMembers(r, pool, x, level, marks);
    SettledMarks more;
    last.next = &more;
    return coverEntries(r, pool, x, level, marks, more, covered + SettledMarks::ENTRIES);
}

// The reader has just read the object's "{".
bool objectStep(JsonReader& r, mem::MemoryPool& pool, JsonExtractor& x, unsigned level) {
    if (x.fields == nullptr) return false;
    if (!detail::depthAllowed(r, level)) return false;
    SettledMarks marks;
    return coverEntries(r, pool, x, level, marks, marks, SettledMarks::ENTRIES);
}

// The reader has just read the array's "["; the source is on the first
// element. Every pass consumes an element or ends the step, and the step
// ends at the array's "]" whatever indices are still pending, so indices
// beyond the end or listed twice cannot keep it going.
bool arrayStep(JsonReader& r, mem::MemoryPool& pool, JsonExtractor& x, unsigned level) {
    if (x.indices == nullptr) return false;
    if (!detail::depthAllowed(r, level)) return false;
    const lex::LexSource& s = *r.source;
    unsigned long long i = 0;
    unsigned long long remaining = x.count;
    for (;;) {
        if (r.nodeType == JSON_NODE_ERROR) return false;
        if (r.lastError != 0) return r.nodeType == JSON_NODE_END_ARRAY && finishStep(r);
        if (r.nodeType == JSON_NODE_END_ARRAY) return finishStep(r);
        if (onChar(s, ']')) {
            if (!r.skipCommaOrEndObjectOrEndArray()) return false;
            return finishStep(r);
        }
        if (onChar(s, '}')) {
            // Where an element is due: skipping it would not move.
            r.error(JSON_ERROR_UNEXPECTED_VALUE, JSON_ERROR_UNEXPECTED_VALUE_MSG);
            return false;
        }
        unsigned long long j = 0;
        while (j < x.count && x.indices[j] != i)
            ++j;
        if (j == x.count) {
            if (!r.skipObjectOrArrayOrValuePart() || !r.skipIfComma()) return false;
            ++i;
            if (r.nodeType == JSON_NODE_ERROR) return false;
            if (r.nodeType == JSON_NODE_END_ARRAY) r.nodeType = JSON_NODE_VALUE;  // a skipped inner array
            continue;
        }
        if (x.children == nullptr) {
            if (r.nodeType != JSON_NODE_END_ARRAY && r.nodeType != JSON_NODE_ERROR && !r.skipArrayPart(1)) {
                r.nodeType = JSON_NODE_ERROR;
            }
            return invalidArgument(r);
        }
        if (!r.read()) return false;
        if (r.nodeType == JSON_NODE_END_ARRAY) return finishStep(r);
        if (!extractAt(r, pool, x.children[j], true, level + 1)) return false;
        ++i;
        if (r.nodeType == JSON_NODE_END_ARRAY) {
            r.skipIfComma();
            r.nodeType = JSON_NODE_VALUE;
        }
        if (--remaining > 0) {
            if (r.nodeType == JSON_NODE_ERROR) return false;
            continue;
        }
        if (r.nodeType == JSON_NODE_END_ARRAY) return finishStep(r);
        if (r.nodeType == JSON_NODE_ERROR) return false;
        if (!r.skipArrayPart(1)) return false;
        // An array that ends the input closes with the end of the document.
        if (r.nodeType == JSON_NODE_END_ARRAY || r.nodeType == JSON_NODE_END_DOCUMENT) return finishStep(r);
        return false;
    }
}

bool extractAt(JsonReader& r, mem::MemoryPool& pool, JsonExtractor& x, bool nested, unsigned level) {
    if (x.count == 0) {
        if (x.result == nullptr) return invalidArgument(r);
        switch (r.nodeType) {
            case JSON_NODE_INITIAL:
            case JSON_NODE_VALUE:
            case JSON_NODE_ARRAY:
            case JSON_NODE_OBJECT:
            case JSON_NODE_VALUE_PART: return detail::parseSubtreeAt(r, pool, x.result, nested, level);
            default: return false;
        }
    }
    for (;;) {
        switch (r.nodeType) {
            case JSON_NODE_INITIAL:
                if (!r.read()) return false;
                continue;
            case JSON_NODE_ARRAY: return arrayStep(r, pool, x, level);
            case JSON_NODE_OBJECT: return objectStep(r, pool, x, level);
            case JSON_NODE_VALUE:
            case JSON_NODE_VALUE_PART:
                // A scalar where the request goes deeper: below a container
                // that path is missing, like a missing name, and the other
                // paths go on; at the top the document has another shape.
                return nested && passScalar(r);
            default: return false;  // the document has another shape here
        }
    }
}

}  // namespace

bool JsonReader::extract(mem::MemoryPool& pool, JsonExtractor& x) {
    if (nodeType == JSON_NODE_VALUE_PART && laterChunk) {
        error(JSON_ERROR_INVALID_ARGUMENT, JSON_ERROR_INVALID_ARGUMENT_MSG);
        return false;
    }
    if (!extractImpl(pool, x, false)) return false;
    // A leaf's parse has already moved on to the node after its value.
    if (x.count == 0) return true;
    return read() || nodeType == JSON_NODE_END_DOCUMENT;
}

bool JsonReader::extractImpl(mem::MemoryPool& pool, JsonExtractor& x, bool nested) {
    return extractAt(*this, pool, x, nested, 0);
}

}  // namespace json
