// The compact JSON text of one value, written from the reader's nodes as
// they arrive: numbers as the document wrote them, strings and names as JSON
// string literals, nothing parsed into a tree.
#pragma once

#include <cstddef>
#include <string>

#include "json/JsonReader.h"

namespace tool {

class ValueText;

// What a watcher wants of a value that begins.
constexpr int VALUE_TEXT = 0;  // its text
constexpr int VALUE_BARE = 1;  // its text, and a string's text bare through rawText() too
constexpr int VALUE_PASS = 2;  // nothing: an array or object is passed unread, without text

// Told where each value inside the one being written starts and ends, and
// asked what to do once the text has grown long.
class ValueWatcher {
public:
    // A value of `type` (a JSON_TYPE_, an array or object included) starts
    // at text offset `at`, `level` containers below the value written (0:
    // that value itself); `name` is its member name (null for an array
    // element and at level 0), `index` its place in an array. One of the
    // VALUE_ wants.
    virtual int begin(
        unsigned long long level,
        const char* name,
        unsigned long long index,
        signed char type,
        unsigned long long at) = 0;
    virtual void rawText(const char* text, std::size_t size) = 0;
    // Whether the value of the member `name` at `level` (1 or more) is
    // wanted; one that is not is passed unread, without text.
    virtual bool wants(unsigned long long level, const char* name) {
        (void)level;
        (void)name;
        return true;
    }
    // The value that began last at `level` ends before text offset `at`.
    // EXIT_CLEAN, or a status that stops writing.
    virtual int end(unsigned long long level, unsigned long long at) = 0;
    // The text holds at least ValueText::flushSize bytes: write out or drop
    // what is no longer needed. EXIT_CLEAN, or a status that stops writing.
    virtual int full(ValueText& text) = 0;

protected:
    ~ValueWatcher() = default;
};

class ValueText {
public:
    // The text not yet dropped, and the offset of its first byte in all the
    // text written since clear().
    std::string text;
    unsigned long long base = 0;
    std::size_t flushSize = 64 * 1024;
    // The value written was passed unread (VALUE_PASS at level 0): the
    // reader stands on the node after it.
    bool passed = false;

    unsigned long long size() const { return base + text.size(); }
    void clear() {
        text.clear();
        base = 0;
    }
    // Forgets the text before offset `upTo`.
    void drop(unsigned long long upTo);
    // The text from offset `from` to `to`, both not yet dropped.
    std::string slice(unsigned long long from, unsigned long long to) const {
        return text.substr(static_cast<std::size_t>(from - base), static_cast<std::size_t>(to - from));
    }

    // Appends the value whose first node the reader stands on (a scalar,
    // its first chunk, or an array or object) and stops on the value's last
    // node (unless `passed`). An array or object passed inside it leaves no
    // text, and its faults unseen, as the query's own skips do. With `raw` a string value itself is written
    // bare. More than JSON_MAX_DEPTH containers one inside the other fail with JSON_ERROR_TOO_DEEP, as
    // parsing them would. EXIT_CLEAN; EXIT_DOCUMENT_ERROR when the reader failed (its error recorded); or the
    // watcher's status.
    int write(json::JsonReader& reader, bool raw, ValueWatcher& watcher);
};

}  // namespace tool
