/*
 * Reads a document through several sources and capacities and records how each run ended.
 * runDocument() starts the runs, each helper opens its source and hands it to readToEnd(), and the
 * outcomes are gathered in one DocumentResult. The order in which the runs are stored matters,
 * because consistent() measures against the first and primary() takes the second. The strict
 * outcome is kept apart from the runs and takes no part in either.
 */
#include "SuiteRun.h"

#include "NodeText.h"

#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace report {

namespace {

// Bytes of the node stream kept for the report.
constexpr std::size_t NODE_TEXT_LIMIT = 60;

// read() until it returns false. A reader makes at most a few nodes per input
// byte; past the guard it is taken not to end, which is a fault to report
// rather than a loop to wait for.
Outcome readToEnd(lex::LexSource& source, unsigned long long size, unsigned char options = 0) {
    json::JsonReader reader(source, options);
    // The constant leaves room for tiny inputs: an empty document may take 16 successful reads,
    // one of 5 bytes 36.
    const unsigned long long guard = 4 * size + 16;
    Outcome o;
    unsigned long long reads = 0;
    NodeText nodes;
    while (reader.read()) {
        nodes.add(reader);
        if (++reads > guard) {
            o.ended = false;
            break;
        }
    }
    o.nodes = nodes.text(NODE_TEXT_LIMIT);
    o.nodeType = reader.nodeType;
    o.code = reader.lastError;
    // The text is copied now, while the reader and its source still exist.
    if (reader.lastError != 0 && reader.value() != nullptr) o.message = reader.value();
    o.accepted = o.ended && reader.nodeType == json::JSON_NODE_END_DOCUMENT && reader.lastError == 0;
    return o;
}

template <unsigned long long N>
Outcome readInMemory(const std::string& text, unsigned char options = 0) {
    lex::StaticSZLexSource<N> source;
    source.open(text.c_str());
    // For a text with a NUL the size also counts the bytes the source does not reach, which only
    // makes the guard looser.
    Outcome o = readToEnd(source, text.size(), options);
    source.close();
    return o;
}

template <unsigned long long N>
bool readMapped(const std::string& path, unsigned long long size, Outcome& o) {
    lex::StaticMemoryMappedLexSource<N> source;
    // On failure o keeps its former content, so the caller must look at the result before using
    // it.
    if (!source.open(path.c_str())) return false;
    o = readToEnd(source, size);
    source.close();
    return true;
}

template <unsigned long long N>
bool readFile(const std::string& path, unsigned long long size, Outcome& o, unsigned char options = 0) {
    lex::StaticFileLexSource<N> source;
    if (!source.open(path.c_str())) return false;
    o = readToEnd(source, size, options);
    source.close();
    return true;
}

Outcome notOpened() {
    Outcome o;
    // Marks the run as not ended, so that it differs from a completed one in consistent().
    o.ended = false;
    o.message = "cannot open";
    return o;
}

}  // namespace

const std::vector<unsigned>& reportCapacities() {
    // The capacities are template arguments in runDocument() and written out there again; a change
    // here has to be made there too.
    static const std::vector<unsigned> c{25, 4096};
    return c;
}

DocumentResult runDocument(const std::string& name, const std::string& path, const std::string& text) {
    DocumentResult d;
    d.name = name;
    d.text = text;
    d.hasNul = text.find('\0') != std::string::npos;
    d.runs.push_back({"memory", 25, readInMemory<25>(text)});
    d.runs.push_back({"memory", 4096, readInMemory<4096>(text)});
    if (d.hasNul) {
        // Shared by the runs below: each successful read replaces it entirely, and its value is
        // copied into the list before the next read.
        Outcome o;
        d.runs.push_back({"mmap", 25, readMapped<25>(path, text.size(), o) ? o : notOpened()});
        d.runs.push_back({"mmap", 4096, readMapped<4096>(path, text.size(), o) ? o : notOpened()});
        d.runs.push_back({"file", 25, readFile<25>(path, text.size(), o) ? o : notOpened()});
        d.runs.push_back({"file", 4096, readFile<4096>(path, text.size(), o) ? o : notOpened()});
        d.strict = readFile<4096>(path, text.size(), o, json::JSON_READ_STRICT) ? o : notOpened();
    } else {
        d.strict = readInMemory<4096>(text, json::JSON_READ_STRICT);
    }
    return d;
}

bool DocumentResult::consistent() const {
    for (const SourceRun& r : runs) {
        if (r.outcome != runs.front().outcome) return false;
    }
    return true;
}

// Relies on runDocument() storing the in-memory run at 4096 second; a result without runs must not
// be asked.
const Outcome& DocumentResult::primary() const { return runs[1].outcome; }

const char* nodeTypeName(signed char nodeType) {
    switch (nodeType) {
        case json::JSON_NODE_ERROR: return "JSON_NODE_ERROR";
        case json::JSON_NODE_END_DOCUMENT: return "JSON_NODE_END_DOCUMENT";
        case json::JSON_NODE_INITIAL: return "JSON_NODE_INITIAL";
        case json::JSON_NODE_VALUE: return "JSON_NODE_VALUE";
        case json::JSON_NODE_FIELD: return "JSON_NODE_FIELD";
        case json::JSON_NODE_ARRAY: return "JSON_NODE_ARRAY";
        case json::JSON_NODE_END_ARRAY: return "JSON_NODE_END_ARRAY";
        case json::JSON_NODE_OBJECT: return "JSON_NODE_OBJECT";
        case json::JSON_NODE_END_OBJECT: return "JSON_NODE_END_OBJECT";
        case json::JSON_NODE_VALUE_PART: return "JSON_NODE_VALUE_PART";
        case json::JSON_NODE_END_VALUE_PART: return "JSON_NODE_END_VALUE_PART";
        default: return "unknown node";
    }
}

}  // namespace report
