// A JsonReader whose every call is counted by the watchdog and followed by
// the checks that hold whatever the input: the source inside its input and
// capture buffer, node and value types and error codes from their tables,
// value() a NUL-terminated string inside the capture buffer, a freshly
// recorded error carrying its own message, sticky end and error nodes, and
// each operation's promise about where a successful call leaves the reader,
// every number that read() finishes against its text (NumberChecks.h), and
// every name and string that read() delivers well-formed UTF-8, a chunked
// string once its chunks are joined. Every call also enters a digest of what
// it did, so that runs over two sources can be compared.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Failure.h"
#include "NumberChecks.h"
#include "Sources.h"
#include "Utf8Check.h"
#include "Watchdog.h"
#include "json/JsonReader.h"

namespace fuzz {

using json::errorMessage;

// PULLJSON_FUZZ_TRACE=1 in the environment prints every checked call on
// standard error: what a crash report's input did, call by call.
inline bool tracing() {
    static const bool on = std::getenv("PULLJSON_FUZZ_TRACE") != nullptr;
    return on;
}

inline bool isEndNode(signed char nodeType) {
    return nodeType == json::JSON_NODE_END_OBJECT || nodeType == json::JSON_NODE_END_ARRAY ||
           nodeType == json::JSON_NODE_END_DOCUMENT;
}

class CheckedReader {
public:
    CheckedReader(lex::LexSource& source, const SourceProbe& probe, Watchdog& dog, unsigned char options = 0)
        : reader(source, options), probe_(probe), dog_(dog) {}

    json::JsonReader reader;

    // What every call so far did (operation, result, node, value type,
    // error, position, text), folded into one number.
    std::uint64_t digest() const { return digest_; }

    bool failed() const { return reader.nodeType == json::JSON_NODE_ERROR || reader.lastError != 0; }
    lex::LexSource& source() { return *reader.source; }

    bool read() {
        const Before before = begin("read", true);
        const bool ok = reader.read();
        finish(ok, before);
        numbers_.afterRead(reader, before.node, before.position);
        checkText(ok, before.node);
        if (before.node == json::JSON_NODE_ERROR) {
            // Final for read(): nothing moves, nothing is recorded.
            FUZZ_REQUIRE(!ok, "read() succeeded after an error");
            FUZZ_REQUIRE(reader.nodeType == before.node, "read() left the error node");
            FUZZ_REQUIRE(reader.source->position == before.position, "read() consumed input after an error");
            FUZZ_REQUIRE(reader.lastError == before.error, "read() changed the error on the error node");
        }
        if (before.node == json::JSON_NODE_END_DOCUMENT) {
            // Nothing more to read. (A search that ran out of input inside a
            // container ends there; the next read() may still report the
            // container as cut, on the error node.)
            FUZZ_REQUIRE(!ok, "read() succeeded after the end");
            FUZZ_REQUIRE(
                reader.nodeType == before.node ||
                    (reader.nodeType == json::JSON_NODE_ERROR && reader.lastError != 0),
                "read() left the end of the document");
            FUZZ_REQUIRE(reader.source->position == before.position, "read() consumed input after the end");
        }
        if (ok) {
            FUZZ_REQUIRE(reader.lastError == 0, "read() succeeded with an error recorded");
            FUZZ_REQUIRE(reader.nodeType >= json::JSON_NODE_VALUE, "read() succeeded onto no node");
            const signed char n = reader.nodeType;
            if (n == json::JSON_NODE_VALUE || n == json::JSON_NODE_FIELD || n == json::JSON_NODE_VALUE_PART) {
                const char* text = reader.value();
                FUZZ_REQUIRE(text != nullptr, "a value node without text");
                FUZZ_REQUIRE(
                    std::strlen(text) == reader.source->captureSize(),
                    "the node's text is not what the capture buffer holds");
            }
        }
        return ok;
    }

    bool skipSubtree() {
        const Before before = begin("skipSubtree");
        const bool ok = reader.skipSubtree();
        finish(ok, before);
        if (ok)
            FUZZ_REQUIRE(reader.nodeType != json::JSON_NODE_ERROR, "skipSubtree() succeeded onto an error");
        return ok;
    }

    bool skipToField(const char* name, signed char scope, unsigned long long* depth) {
        const Before before = begin("skipToField");
        const bool ok = reader.skipToField(name, scope, depth);
        finish(ok, before);
        if (ok) {
            FUZZ_REQUIRE(reader.nodeType == json::JSON_NODE_FIELD, "skipToField() hit but not on a field");
            FUZZ_REQUIRE(reader.lastError == 0, "skipToField() hit with an error recorded");
            FUZZ_REQUIRE(reader.source->captureSize() == 0, "skipToField() hit with a name captured");
        }
        return ok;
    }

    bool skipToIndex(unsigned long long index) {
        const Before before = begin("skipToIndex");
        const bool ok = reader.skipToIndex(index);
        finish(ok, before);
        if (ok) {
            // An element, or in a malformed array what read() made of it (a
            // string and ":" pass for a field name).
            const signed char n = reader.nodeType;
            FUZZ_REQUIRE(
                n != json::JSON_NODE_ERROR && n != json::JSON_NODE_END_ARRAY &&
                    n != json::JSON_NODE_INITIAL && n != json::JSON_NODE_END_DOCUMENT &&
                    reader.lastError == 0,
                "skipToIndex() hit but not on an element");
        }
        return ok;
    }

    bool parseSubtree(mem::MemoryPool& pool, json::JsonElement& element) {
        const Before before = begin("parseSubtree");
        const bool ok = reader.parseSubtree(pool, element);
        finish(ok, before);
        return ok;
    }

    bool extract(mem::MemoryPool& pool, json::JsonExtractor& request) {
        const Before before = begin("extract");
        const bool ok = reader.extract(pool, request);
        finish(ok, before);
        return ok;
    }

    // Reads a value delivered in parts through to its end node. False when
    // the reader stopped before it.
    bool finishValue() {
        while (reader.nodeType == json::JSON_NODE_VALUE_PART) {
            if (!read()) return false;
        }
        return true;
    }

    // read() to the end: on through the errors the reader recovers from,
    // until the end of the document, an error node, or a false result with
    // no error (an object start followed by neither a name nor "}", which
    // read() never leaves). Then the end must hold.
    void readToEnd() {
        for (;;) {
            if (read()) continue;
            if (reader.nodeType == json::JSON_NODE_ERROR || reader.nodeType == json::JSON_NODE_END_DOCUMENT ||
                reader.lastError == 0) {
                break;
            }
        }
        read();
    }

    // The checks every call ends with; also for callers that drove the
    // reader themselves.
    void checkState() const {
        probe_.check();
        const json::JsonReader& r = reader;
        FUZZ_REQUIRE(
            r.nodeType >= json::JSON_NODE_ERROR && r.nodeType <= json::JSON_NODE_END_VALUE_PART,
            "node type outside its table");
        FUZZ_REQUIRE(
            r.valueType >= json::JSON_TYPE_UNDEFINED && r.valueType <= json::JSON_TYPE_BOOLEAN,
            "value type outside its table");
        FUZZ_REQUIRE(
            r.lastError == 0 || errorMessage(r.lastError) != nullptr, "error code outside its table");
        FUZZ_REQUIRE(r.source == probe_.source, "the reader changed its source");
        if (r.hasValue()) {
            // The capture buffer, NUL-terminated inside it (checked by the probe).
            FUZZ_REQUIRE(r.value() == probe_.source->captureBuffer(), "value() is not the capture buffer");
        }
    }

private:
    struct Before {
        signed char node;
        unsigned char error;
        unsigned long long position;
    };

    // `isRead` is true for read() itself: every other call may pass the
    // rest of a chunked number unseen.
    Before begin(const char* operation, bool isRead = false) {
        if (!isRead) {
            numbers_.interrupt();
            // The rest of a chunked string may pass unseen.
            joining_ = false;
        }
        dog_.call();
        runContext().operation = operation;
        return Before{reader.nodeType, reader.lastError, reader.source->position};
    }

    // FNV-1a over the bytes of `data`.
    void fold(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            digest_ = (digest_ ^ p[i]) * 0x100000001B3ULL;
    }

    void finish(bool ok, const Before& before) {
        const char* digestText = reader.value();
        const unsigned char outcome[] = {
            static_cast<unsigned char>(ok),
            static_cast<unsigned char>(reader.nodeType),
            static_cast<unsigned char>(reader.valueType),
            reader.lastError};
        fold(runContext().operation, std::strlen(runContext().operation));
        fold(outcome, sizeof outcome);
        fold(&reader.source->position, sizeof reader.source->position);
        if (digestText != nullptr) fold(digestText, std::strlen(digestText) + 1);
        if (tracing()) {
            const char* text = reader.value();
            std::fprintf(
                stderr,
                "%s -> %d: node %d, value type %d, error %d, position %llu, state %d, text \"%s\"\n",
                runContext().operation,
                ok,
                reader.nodeType,
                reader.valueType,
                reader.lastError,
                reader.source->position,
                reader.source->state,
                text != nullptr ? text : "(null)");
        }
        checkState();
        FUZZ_REQUIRE(reader.source->position >= before.position, "position went back");
        // A failure that stops reading stops every operation: none may lead
        // the reader away from it (and on into the rest of the document).
        FUZZ_REQUIRE(
            before.node != json::JSON_NODE_ERROR || reader.nodeType == json::JSON_NODE_ERROR,
            "an operation left the error node");
        if (ok || reader.lastError == 0) return;
        const char* text = reader.value();
        FUZZ_REQUIRE(text != nullptr, "an error without a message");
        // An error recorded by this call carries its own message, cut to
        // the capacity. (On the error node an older code may stay pending
        // while later calls reuse the buffer.)
        if (before.node != json::JSON_NODE_ERROR) {
            const char* message = errorMessage(reader.lastError);
            const std::size_t cap = reader.source->captureCapacity();
            const std::size_t n = std::strlen(message) < cap ? std::strlen(message) : cap;
            FUZZ_REQUIRE(
                std::strlen(text) == n && std::memcmp(text, message, n) == 0,
                "the message is not the one of the error code");
        }
    }

    // Names and strings are well-formed UTF-8; a chunked string is judged
    // whole, as chunks joined (from its first chunk; after another operation
    // cut in, the rest is judged no more).
    void checkText(bool ok, signed char before) {
        if (!ok) {
            joining_ = false;
            return;
        }
        const signed char n = reader.nodeType;
        // (The end of a chunked string has no text.)
        const char* text = reader.value() != nullptr ? reader.value() : "";
        const bool string = reader.valueType == json::JSON_TYPE_STRING;
        if (n == json::JSON_NODE_FIELD || (n == json::JSON_NODE_VALUE && string)) {
            FUZZ_REQUIRE(
                isWellFormedUtf8(text, std::strlen(text)), "a name or string that is not well-formed UTF-8");
        } else if (n == json::JSON_NODE_VALUE_PART && string) {
            if (before != json::JSON_NODE_VALUE_PART) {
                joined_.clear();
                joining_ = true;
            }
            joined_ += text;
            return;
        } else if (n == json::JSON_NODE_END_VALUE_PART && string && joining_) {
            joined_ += text;
            FUZZ_REQUIRE(
                isWellFormedUtf8(joined_.data(), joined_.size()),
                "a chunked string that is not well-formed UTF-8 once joined");
        }
        joining_ = false;
    }

    const SourceProbe& probe_;
    Watchdog& dog_;
    NumberWatch numbers_;
    std::uint64_t digest_ = 0xCBF29CE484222325ULL;
    std::string joined_;
    bool joining_ = false;
};

// Where a run over one source stopped, and the digest of its calls.
struct RunEnd {
    std::uint64_t digest;
    signed char node;
    unsigned char error;
    unsigned long long position;

    static RunEnd of(const CheckedReader& c) {
        return RunEnd{c.digest(), c.reader.nodeType, c.reader.lastError, c.reader.source->position};
    }
};

// Two sources given the same input and the same calls must make the same
// calls and stop in the same place with the same error.
inline void requireSameEnd(const RunEnd& a, unsigned kindA, const RunEnd& b, unsigned kindB) {
    if (a.digest == b.digest && a.node == b.node && a.error == b.error && a.position == b.position) return;
    std::fprintf(
        stderr,
        "  %s source: node %d, error %d, position %llu; %s source: node %d, error %d, position %llu%s\n",
        SOURCE_NAMES[kindA],
        a.node,
        a.error,
        a.position,
        SOURCE_NAMES[kindB],
        b.node,
        b.error,
        b.position,
        a.digest != b.digest ? " (the calls on the way differ)" : "");
    fail(__FILE__, __LINE__, "two sources ran the same calls differently");
}

}  // namespace fuzz
