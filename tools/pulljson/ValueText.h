// The compact JSON text of one value, written from the reader's nodes as
// they arrive: numbers as the document wrote them, strings and names as JSON
// string literals, nothing parsed into a tree.
#pragma once

#include <cstddef>
#include <string>

#include "json/JsonReader.h"

namespace tool {

class ValueText;

// Told where each value inside the one being written starts and ends, and
// asked what to do once the text has grown long.
class ValueWatcher {
public:
    // A value starts at text offset `at`, `level` containers below the
    // value written (0: that value itself); `name` is its member name (null
    // for an array element and at level 0), `index` its place in an array.
    // True to have a string value's text delivered bare through rawText()
    // as well.
    virtual bool begin(
        unsigned long long level,
        const char* name,
        unsigned long long index,
        bool string,
        unsigned long long at) = 0;
    virtual void rawText(const char* text, std::size_t size) = 0;
    // The value that began last at `level` ends before text offset `at`.
    virtual void end(unsigned long long level, unsigned long long at) = 0;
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
    // node. With `raw` a string value itself is written bare. More than
    // JSON_MAX_DEPTH containers one inside the other fail with
    // JSON_ERROR_TOO_DEEP, as parsing them would. EXIT_CLEAN;
    // EXIT_DOCUMENT_ERROR when the reader failed (its error recorded); or
    // the watcher's status.
    int write(json::JsonReader& reader, bool raw, ValueWatcher& watcher);
};

}  // namespace tool
