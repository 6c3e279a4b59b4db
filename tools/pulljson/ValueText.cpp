#include "ValueText.h"

#include <cstring>
#include <vector>

#include "ErrorPlace.h"
#include "ExitStatus.h"
#include "JsonText.h"

namespace tool {

namespace {

struct OpenLevel {
    bool object;
    bool first;                // nothing written in it yet
    unsigned long long index;  // of its next element
};

}  // namespace

void ValueText::drop(unsigned long long upTo) {
    if (upTo <= base) return;
    const unsigned long long count = upTo - base < text.size() ? upTo - base : text.size();
    text.erase(0, static_cast<std::size_t>(count));
    base += count;
}

int ValueText::write(json::JsonReader& reader, bool raw, ValueWatcher& watcher) {
    // Bounded by JSON_MAX_DEPTH.
    std::vector<OpenLevel> open;
    std::string name;  // of the member whose value comes next
    bool named = false;
    bool chunked = false;      // inside a value that arrives in chunks
    bool chunkString = false;  // that value is a string
    bool bare = false;         // the string being written goes without quotes
    bool rawWanted = false;    // the watcher takes the string bare too
    JsonStringPieces pieces;
    passed = false;

    // Before a value's first text: the comma of an array, and the watcher
    // told; what it wants, or -1 when the reader delivered a value where
    // none may stand.
    auto begins = [&](signed char type) {
        const bool string = type == json::JSON_TYPE_STRING;
        const char* member = nullptr;
        unsigned long long index = 0;
        if (!open.empty()) {
            OpenLevel& top = open.back();
            if (top.object) {
                if (!named) {
                    // A name longer than the capture buffer comes as a chunk.
                    if (reader.nodeType == json::JSON_NODE_VALUE_PART) {
                        reader.error(json::JSON_ERROR_FIELD_TOO_LONG, json::JSON_ERROR_FIELD_TOO_LONG_MSG);
                    } else {
                        reader.error(
                            json::JSON_ERROR_UNEXPECTED_VALUE, json::JSON_ERROR_UNEXPECTED_VALUE_MSG);
                    }
                    return -1;
                }
                member = name.c_str();
            } else {
                if (!top.first) text += ',';
                top.first = false;
                index = top.index++;
            }
        }
        named = false;
        bare = string && raw && open.empty();
        const int want = watcher.begin(open.size(), member, index, type, size());
        rawWanted = want == VALUE_BARE && string;
        return want;
    };

    for (;;) {
        const signed char node = reader.nodeType;
        bool ended = false;  // a value ended with this node
        switch (node) {
            case json::JSON_NODE_OBJECT:
            case json::JSON_NODE_ARRAY: {
                const int want =
                    begins(node == json::JSON_NODE_OBJECT ? json::JSON_TYPE_OBJECT : json::JSON_TYPE_ARRAY);
                if (want < 0) return EXIT_DOCUMENT_ERROR;
                if (want == VALUE_PASS) {
                    // Onto the node after it, which is handled next.
                    if (!reader.skipSubtree() && readerFailed(reader)) return EXIT_DOCUMENT_ERROR;
                    const int status = watcher.end(open.size(), size());
                    if (status != EXIT_CLEAN) return status;
                    if (open.empty()) {
                        passed = true;
                        return EXIT_CLEAN;
                    }
                    continue;
                }
                if (open.size() >= json::JSON_MAX_DEPTH) {
                    reader.error(json::JSON_ERROR_TOO_DEEP, json::JSON_ERROR_TOO_DEEP_MSG);
                    return EXIT_DOCUMENT_ERROR;
                }
                text += node == json::JSON_NODE_OBJECT ? '{' : '[';
                open.push_back(OpenLevel{node == json::JSON_NODE_OBJECT, true, 0});
                break;
            }
            case json::JSON_NODE_END_OBJECT:
            case json::JSON_NODE_END_ARRAY:
                // A bracket of the other kind, or after a name, fails as
                // parsing the value into a tree did.
                if (named) {
                    reader.error(json::JSON_ERROR_FIELD_NO_VALUE, json::JSON_ERROR_FIELD_NO_VALUE_MSG);
                    return EXIT_DOCUMENT_ERROR;
                }
                if (open.empty() || open.back().object != (node == json::JSON_NODE_END_OBJECT)) {
                    if (open.empty() || !open.back().object) {
                        reader.error(json::JSON_ERROR_NO_DATA, json::JSON_ERROR_NO_DATA_MSG);
                    } else {
                        reader.error(
                            json::JSON_ERROR_UNEXPECTED_VALUE, json::JSON_ERROR_UNEXPECTED_VALUE_MSG);
                    }
                    return EXIT_DOCUMENT_ERROR;
                }
                text += open.back().object ? '}' : ']';
                open.pop_back();
                ended = true;
                break;
            case json::JSON_NODE_FIELD: {
                if (open.empty() || !open.back().object || named) {
                    reader.error(
                        json::JSON_ERROR_FIELD_NOT_SUPPORTED, json::JSON_ERROR_FIELD_NOT_SUPPORTED_MSG);
                    return EXIT_DOCUMENT_ERROR;
                }
                const char* fieldName = reader.hasValue() ? reader.value() : "";
                if (!watcher.wants(open.size(), fieldName)) {
                    // Passed from its name, unread, as the query passes a
                    // member no path asks for; the reader on the next node.
                    if (!reader.skipSubtree() && readerFailed(reader)) return EXIT_DOCUMENT_ERROR;
                    continue;
                }
                OpenLevel& top = open.back();
                if (!top.first) text += ',';
                top.first = false;
                name.assign(fieldName);
                appendJsonString(text, name.data(), name.size());
                text += ':';
                named = true;
                break;
            }
            case json::JSON_NODE_VALUE: {
                const bool string = reader.valueType == json::JSON_TYPE_STRING;
                if (begins(reader.valueType) < 0) return EXIT_DOCUMENT_ERROR;
                const char* v = reader.hasValue() ? reader.value() : "";
                const std::size_t length = std::strlen(v);
                if (!string) {
                    // A number's own text, valid JSON as the reader accepted
                    // it; a literal's letters.
                    text.append(v, length);
                } else if (bare) {
                    text.append(v, length);
                } else {
                    appendJsonString(text, v, length);
                }
                if (rawWanted) watcher.rawText(v, length);
                ended = true;
                break;
            }
            case json::JSON_NODE_VALUE_PART:
            case json::JSON_NODE_END_VALUE_PART: {
                if (!chunked) {
                    if (node != json::JSON_NODE_VALUE_PART) {
                        reader.error(
                            json::JSON_ERROR_UNEXPECTED_VALUE, json::JSON_ERROR_UNEXPECTED_VALUE_MSG);
                        return EXIT_DOCUMENT_ERROR;
                    }
                    chunkString = reader.valueType == json::JSON_TYPE_STRING;
                    if (begins(reader.valueType) < 0) return EXIT_DOCUMENT_ERROR;
                    chunked = true;
                    if (chunkString && !bare) pieces.begin(text);
                }
                if (reader.hasValue()) {
                    const char* v = reader.value();
                    const std::size_t length = std::strlen(v);
                    if (chunkString && !bare) {
                        pieces.append(text, v, length);
                    } else {
                        // A long number's chunks joined make its text.
                        text.append(v, length);
                    }
                    if (rawWanted) watcher.rawText(v, length);
                }
                if (node == json::JSON_NODE_END_VALUE_PART) {
                    if (chunkString && !bare) pieces.end(text);
                    chunked = false;
                    ended = true;
                }
                break;
            }
            case json::JSON_NODE_END_DOCUMENT:
                // Where a skip inside a container reached the end of the
                // input: the query's own report of it.
                if (!open.empty() && !open.back().object) {
                    reader.error(
                        json::JSON_ERROR_UNTERMINATED_ARRAY, json::JSON_ERROR_UNTERMINATED_ARRAY_MSG);
                } else {
                    reader.error(json::JSON_ERROR_UNEXPECTED_VALUE, json::JSON_ERROR_UNEXPECTED_VALUE_MSG);
                }
                return EXIT_DOCUMENT_ERROR;
            default:
                reader.error(json::JSON_ERROR_UNKNOWN_STATE, json::JSON_ERROR_UNKNOWN_STATE_MSG);
                return EXIT_DOCUMENT_ERROR;
        }
        if (ended) {
            const int status = watcher.end(open.size(), size());
            if (status != EXIT_CLEAN || open.empty()) return status;
        }
        if (text.size() >= flushSize) {
            const int status = watcher.full(*this);
            if (status != EXIT_CLEAN) return status;
        }
        if (!reader.read()) return EXIT_DOCUMENT_ERROR;
    }
}

}  // namespace tool
