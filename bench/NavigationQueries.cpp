#include "NavigationQueries.h"

#include "Output.h"
#include "json/JsonNavigation.h"
#include "json/JsonReader.h"

namespace {

bool failed(const json::JsonReader& reader) {
    return reader.nodeType == json::JSON_NODE_ERROR || reader.lastError != 0;
}

bool isEndNode(signed char nodeType) {
    return nodeType == json::JSON_NODE_END_OBJECT || nodeType == json::JSON_NODE_END_ARRAY ||
           nodeType == json::JSON_NODE_END_DOCUMENT;
}

// No line end: the speed line follows on the same line.
void printError(const json::JsonReader& reader) {
    print("\tError (");
    print(static_cast<int>(reader.lastError));
    print("): ");
    print(reader.value());
}

// The text of the node just read. A container has no text: its kind is
// printed in angle brackets instead, "<object>" or "<array>".
void printNodeText(const json::JsonReader& reader) {
    if (reader.nodeType == json::JSON_NODE_OBJECT) {
        print("<object>");
    } else if (reader.nodeType == json::JSON_NODE_ARRAY) {
        print("<array>");
    } else {
        print(reader.value());
    }
}

// The end of a chunked number or literal still carries its last chunk; the
// end of a chunked string carries none (hasValue() is false there).
void printFinalPart(const json::JsonReader& reader) {
    if (reader.nodeType == json::JSON_NODE_END_VALUE_PART && reader.hasValue()) {
        print(reader.value());
    }
}

// Reads a value delivered in parts through to its end node, so that the next
// search starts after the value and never inside a string. False when the
// reader stopped before the end node.
bool finishChunkedValue(json::JsonReader& reader) { return json::skipValueRest(reader); }

// The next field named `name` anywhere further on. Reading has stopped on
// the error node: a search from there cannot succeed, and it would empty the
// capture buffer that holds the error message still to be printed.
bool seekFollowing(json::JsonReader& reader, const char* name) {
    return reader.nodeType != json::JSON_NODE_ERROR && reader.skipToField(name, json::JSON_SCOPE_FOLLOWING);
}

unsigned long long widened(int index) {
    // Sign extension: a negative index becomes one no array reaches.
    return static_cast<unsigned long long>(static_cast<long long>(index));
}

}  // namespace

void skipToSeasonIndexAndEpisodeIndex(lex::LexSource& source, int seasonIndex, int episodeIndex) {
    json::JsonReader reader(source);
    unsigned long long episodesDepth = 0;
    unsigned long long nameDepth = 0;
    const bool found = reader.skipToField("seasons", json::JSON_SCOPE_CHILDREN) && reader.read() &&
                       reader.skipToIndex(widened(seasonIndex)) &&
                       reader.skipToField("episodes", json::JSON_SCOPE_CHILDREN, &episodesDepth) &&
                       reader.read() && reader.skipToIndex(widened(episodeIndex)) &&
                       reader.skipToField("name", json::JSON_SCOPE_CHILDREN, &nameDepth) && reader.read();
    if (found) {
        if (reader.nodeType == json::JSON_NODE_OBJECT || reader.nodeType == json::JSON_NODE_ARRAY) {
            // No quotes around a kind: it is not the text of a string.
            print("\tFound ");
            printNodeText(reader);
        } else {
            print("\tFound \"");
            printNodeText(reader);
            while (reader.nodeType == json::JSON_NODE_VALUE_PART && reader.read()) {
                if (reader.nodeType == json::JSON_NODE_VALUE_PART) print(reader.value());
            }
            printFinalPart(reader);
            print("\"");
        }
        println();
    }
    if (failed(reader)) printError(reader);
}

void readAllIds(lex::LexSource& source) {
    json::JsonReader reader(source);
    long long count = 0;
    while (seekFollowing(reader, "id") && reader.read()) {
        // The rest of a long value is passed: the next search starts after it.
        json::skipValueRest(reader);
        ++count;
    }
    print("\tRead ");
    print(count);
    print(" id fields");
    println();
}

void readStatus(lex::LexSource& source) {
    json::JsonReader reader(source);
    if (reader.skipToField("status", json::JSON_SCOPE_CHILDREN) && reader.read()) {
        print("\tstatus: ");
        printNodeText(reader);
        // For a complete value this read moves on to the next node, which is
        // not printed.
        while (reader.read() && reader.nodeType == json::JSON_NODE_VALUE_PART) {
            print(reader.source->captureBuffer());
        }
        printFinalPart(reader);
        println();
    } else if (failed(reader)) {
        printError(reader);
    }
}

void countEpisodes(lex::LexSource& source) {
    json::JsonReader reader(source);
    int count = 0;
    while (seekFollowing(reader, "episodes") && reader.read()) {
        // Only an array has episodes to count; the search goes on from
        // inside or after any other value.
        if (reader.nodeType != json::JSON_NODE_ARRAY) {
            finishChunkedValue(reader);
            continue;
        }
        if (!reader.read()) break;
        // Every end node ends the array's loop, not only "]": skipSubtree()
        // returns true without moving on an end node, so a malformed array
        // closed by "}" would otherwise be counted forever.
        while (!failed(reader) && !isEndNode(reader.nodeType)) {
            if (reader.nodeType == json::JSON_NODE_VALUE_PART) {
                // A long scalar element: skipSubtree() does not take it.
                if (!finishChunkedValue(reader) || !reader.read()) break;
            } else if (!reader.skipSubtree()) {
                break;
            }
            ++count;
        }
    }
    if (failed(reader)) {
        printError(reader);
    } else {
        print("\tFound ");
        print(count);
        print(" episodes");
        println();
    }
}
