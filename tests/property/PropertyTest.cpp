// Properties of the reader over generated documents:
//  (a) every capture capacity delivers the same nodes, texts and values as
//      the largest one once chunks are joined, up to the first field name
//      the capacity cannot hold, where it stops with "Field name too long";
//  (b) parseSubtree then writeToString gives the document's canonical
//      compact text (and a document nested past JSON_MAX_DEPTH fails with
//      JSON_ERROR_TOO_DEEP);
//  (c) skipSubtree on a fresh reader consumes exactly the bytes of a root
//      object or array, with and without whitespace after it (in memory,
//      and for a quarter of the documents memory-mapped and through stdio).
// PULLJSON_PROPERTY_COUNT sets how many documents (default 2000) and
// PULLJSON_PROPERTY_SEED the first seed. A failure prints the document's
// seed (rerun it alone with that seed and a count of 1) and a shrunk
// document that still fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DocumentGenerator.h"
#include "ReaderTrace.h"
#include "Shrinker.h"
#include "TestInput.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"
#include "mem/DynamicMemoryPool.h"

namespace {

using property::Document;
using testsupport::Node;

constexpr unsigned long long DEFAULT_COUNT = 2000;
constexpr unsigned long long DEFAULT_SEED = 0x5EED0000;
constexpr unsigned REFERENCE_CAPACITY = 4096;
// Failures shrunk and printed per property; the rest are only counted.
constexpr unsigned SHOWN_FAILURES = 3;

using testsupport::fromEnvironment;

std::string describe(const Node& n) {
    std::string s = "node " + std::to_string(n.nodeType) + " type " + std::to_string(n.valueType) + " text " +
                    testsupport::cLiteral(n.text, 60) + " integer " + std::to_string(n.integer);
    char real[40];
    std::snprintf(real, sizeof real, " real %.17g", n.real);
    return s + real + (n.boolean ? " true" : "");
}

bool sameNode(const Node& a, const Node& b) {
    bool realSame =
        std::memcmp(&a.real, &b.real, sizeof a.real) == 0 || (a.real != a.real && b.real != b.real);
    return a.nodeType == b.nodeType && a.valueType == b.valueType && a.text == b.text &&
           a.integer == b.integer && realSame && a.boolean == b.boolean;
}

// Whether a name fits a capture buffer of `capacity` bytes: a code point is
// captured only while four bytes are free, so everything before the name's
// last code point must fit in capacity - 5 bytes.
bool nameFits(const std::string& name, unsigned capacity) {
    std::size_t last = name.size();
    while (last > 0 && (static_cast<unsigned char>(name[last - 1]) & 0xC0) == 0x80)
        --last;
    if (last > 0) --last;
    return last + 5 <= capacity;
}

testsupport::Trace traceAt(const std::string& text, unsigned capacity) {
    return capacity == REFERENCE_CAPACITY ? testsupport::readAllAt<REFERENCE_CAPACITY>(text)
                                          : testsupport::readAll(text, capacity);
}

// --- (a) ---------------------------------------------------------------------

std::string checkCapacities(const std::string& text) {
    testsupport::Trace ref = traceAt(text, REFERENCE_CAPACITY);
    if (ref.endNode != json::JSON_NODE_END_DOCUMENT || ref.lastError != 0 || ref.position != text.size() ||
        ref.objectDepth != 0) {
        return "(a) at 4096 the document is not read to its end: end node " + std::to_string(ref.endNode) +
               ", error " + std::to_string(ref.lastError) + " " + ref.message + ", position " +
               std::to_string(ref.position) + " of " + std::to_string(text.size()) + ", objectDepth " +
               std::to_string(ref.objectDepth);
    }
    const std::vector<Node> expected = testsupport::joined(ref.nodes);
    for (unsigned capacity : testsupport::capacities()) {
        if (capacity == REFERENCE_CAPACITY) continue;
        const std::string at = " at capacity " + std::to_string(capacity);
        testsupport::Trace t = traceAt(text, capacity);
        std::vector<Node> got = testsupport::joined(t.nodes);
        std::size_t cut = expected.size();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (expected[i].nodeType == json::JSON_NODE_FIELD && !nameFits(expected[i].text, capacity)) {
                cut = i;
                break;
            }
        }
        std::size_t extra = 0;
        if (cut == expected.size()) {
            if (t.endNode != ref.endNode || t.lastError != 0 || t.position != ref.position ||
                t.objectDepth != ref.objectDepth) {
                return "(a) end differs" + at + ": end node " + std::to_string(t.endNode) + ", error " +
                       std::to_string(t.lastError) + " " + t.message + ", position " +
                       std::to_string(t.position);
            }
        } else {
            // The name fails at once where the reader knows its level is an
            // object (the first JSON_STRICT_MAX_DEPTH levels, as read() opened
            // them); deeper, a later name shows itself only by the ":" after
            // its first chunk.
            unsigned long long level = 0;
            for (std::size_t i = 0; i < cut; ++i) {
                const signed char n = expected[i].nodeType;
                if (n == json::JSON_NODE_OBJECT || n == json::JSON_NODE_ARRAY) ++level;
                if (n == json::JSON_NODE_END_OBJECT || n == json::JSON_NODE_END_ARRAY) --level;
            }
            extra = cut > 0 && expected[cut - 1].nodeType != json::JSON_NODE_OBJECT &&
                            level > json::JSON_STRICT_MAX_DEPTH
                        ? 1
                        : 0;
            if (t.lastError != json::JSON_ERROR_FIELD_TOO_LONG) {
                return "(a) the name " + testsupport::cLiteral(expected[cut].text, 60) + " does not fit" +
                       at + " but the error is " + std::to_string(t.lastError) + " " + t.message;
            }
        }
        if (got.size() != cut + extra) {
            return "(a) " + std::to_string(got.size()) + " nodes" + at + ", expected " +
                   std::to_string(cut + extra);
        }
        for (std::size_t i = 0; i < cut; ++i) {
            if (!sameNode(got[i], expected[i])) {
                return "(a) node " + std::to_string(i) + at + " is " + describe(got[i]) + "; at 4096 " +
                       describe(expected[i]);
            }
        }
        if (extra == 1) {
            const Node& n = got[cut];
            if (n.nodeType != json::JSON_NODE_VALUE || n.valueType != json::JSON_TYPE_STRING ||
                expected[cut].text.compare(0, n.text.size(), n.text) != 0) {
                return "(a) the chunk of the long name" + at + " is " + describe(n);
            }
        }
    }
    return "";
}

// --- (b) ---------------------------------------------------------------------

template <unsigned long long N>
std::string checkTreeAt(const Document& d, const std::string& text) {
    const std::string at = " at capacity " + std::to_string(N);
    lex::StaticSZLexSource<N> source;
    source.open(text.c_str());
    json::JsonReader reader(source);
    // Elements, list nodes and names are a few dozen bytes per value; the
    // written text is at most a few times the document (huge reals aside).
    mem::DynamicMemoryPool pool(128 * property::countValues(d.root) + 4 * text.size() + (1u << 16));
    json::JsonElement root;
    root.type = json::JSON_TYPE_UNDEFINED;
    bool parsed = reader.parseSubtree(pool, root);
    if (property::depthOf(d.root) > json::JSON_MAX_DEPTH) {
        if (parsed || reader.lastError != json::JSON_ERROR_TOO_DEEP ||
            root.type != json::JSON_TYPE_UNDEFINED) {
            return "(b) " + std::to_string(property::depthOf(d.root)) + " levels" + at + ": parsed " +
                   std::to_string(parsed) + ", error " + std::to_string(reader.lastError) +
                   ", expected JSON_ERROR_TOO_DEEP";
        }
        return "";
    }
    if (!parsed || reader.lastError != 0 || reader.nodeType != json::JSON_NODE_END_DOCUMENT) {
        return "(b) parseSubtree" + at + ": result " + std::to_string(parsed) + ", error " +
               std::to_string(reader.lastError) + " " + (reader.lastError ? reader.value() : "") + ", node " +
               std::to_string(reader.nodeType);
    }
    const char* start = static_cast<const char*>(pool.next());
    if (!root.writeToString(pool)) return "(b) writeToString failed" + at;
    std::string written(start, static_cast<const char*>(pool.next()));
    std::string why;
    if (!property::matches(written, property::canonical(d), why)) return "(b) written text" + at + " " + why;
    source.close();
    return "";
}

std::string checkTree(const Document& d, const std::string& text) {
    std::string f = checkTreeAt<REFERENCE_CAPACITY>(d, text);
    if (!f.empty() || d.longNames) return f;
    // The benchmark's buffer, where long strings and numbers come in chunks.
    return checkTreeAt<25>(d, text);
}

// --- (c) ---------------------------------------------------------------------

// skipSubtree from a fresh reader over `source`, attached to `size` bytes.
std::string skipWhole(lex::LexSource& source, unsigned long long size, const std::string& where) {
    json::JsonReader reader(source);
    bool skipped = reader.skipSubtree();
    if (skipped && reader.nodeType == json::JSON_NODE_END_DOCUMENT && reader.lastError == 0 &&
        source.position == size) {
        return "";
    }
    return "(c) skipSubtree " + where + ": result " + std::to_string(skipped) + ", node " +
           std::to_string(reader.nodeType) + ", error " + std::to_string(reader.lastError) + ", position " +
           std::to_string(source.position) + " of " + std::to_string(size);
}

// Named after the process: other builds may run this test at the same time.
std::string skipFilePath() {
    return testing::TempDir() + "pulljson-property-skip-" + std::to_string(::getpid()) + ".json";
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string checkSkip(const Document& d, const std::string& text) {
    if (d.root.kind != property::Kind::Array && d.root.kind != property::Kind::Object) return "";
    // The memory-mapped and stdio sources scan on their own code paths; a
    // quarter of the documents go through them as well, by way of a file.
    const bool viaFile = d.seed % 4 == 0;
    for (const std::string& variant : {text, text + " \r\n\t "}) {
        const std::string ws = variant.size() > text.size() ? " with trailing whitespace" : "";
        lex::StaticSZLexSource<25> memory;
        memory.open(variant.c_str());
        std::string f = skipWhole(memory, variant.size(), "in memory" + ws);
        memory.close();
        if (!f.empty() || !viaFile) {
            if (!f.empty()) return f;
            continue;
        }
        const std::string path = skipFilePath();
        if (!writeFile(path, variant)) return "(c) cannot write " + path;
        lex::StaticMemoryMappedLexSource<25> mapped;
        if (!mapped.open(path.c_str())) return "(c) cannot map " + path;
        f = skipWhole(mapped, variant.size(), "memory-mapped" + ws);
        mapped.close();
        if (!f.empty()) return f;
        lex::StaticFileLexSource<25> file;
        if (!file.open(path.c_str())) return "(c) cannot open " + path;
        f = skipWhole(file, variant.size(), "through stdio" + ws);
        file.close();
        if (!f.empty()) return f;
    }
    return "";
}

std::string checkAll(const Document& d) {
    std::string text = property::render(d);
    std::string f = checkCapacities(text);
    if (f.empty()) f = checkTree(d, text);
    if (f.empty()) f = checkSkip(d, text);
    return f;
}

TEST(Property, GeneratedDocuments) {
    const unsigned long long count = fromEnvironment("PULLJSON_PROPERTY_COUNT", DEFAULT_COUNT);
    const unsigned long long first = fromEnvironment("PULLJSON_PROPERTY_SEED", DEFAULT_SEED);
    auto began = std::chrono::steady_clock::now();

    unsigned long long bytes = 0, values = 0, longNameDocs = 0, deepDocs = 0, chunkedStrings = 0;
    unsigned deepest = 0;
    unsigned long long failures[3] = {0, 0, 0};
    for (unsigned long long i = 0; i < count; ++i) {
        const unsigned long long seed = first + i;
        Document d = property::generateDocument(seed);
        std::string text = property::render(d);
        bytes += text.size();
        values += property::countValues(d.root);
        unsigned depth = property::depthOf(d.root);
        if (depth > deepest) deepest = depth;
        if (depth > 100) ++deepDocs;
        if (d.longNames) ++longNameDocs;
        if (text.size() > REFERENCE_CAPACITY) ++chunkedStrings;

        std::string failure = checkAll(d);
        if (failure.empty()) continue;
        unsigned which = static_cast<unsigned>(failure[1] - 'a');
        if (which > 2) which = 0;
        if (++failures[which] > SHOWN_FAILURES) continue;
        Document small = property::shrink(d, checkAll);
        ADD_FAILURE() << "seed " << seed << " (PULLJSON_PROPERTY_SEED=" << seed
                      << " PULLJSON_PROPERTY_COUNT=1): " << failure << "\n  document (" << text.size()
                      << " bytes): " << testsupport::cLiteral(text, 300) << "\n  shrunk: " << checkAll(small)
                      << "\n  minimal document: " << testsupport::cLiteral(property::render(small));
    }
    std::remove(skipFilePath().c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf(
        "%llu documents (seeds %llu to %llu): %llu bytes, %llu values, deepest %u, %llu nested past 100, "
        "%llu with long names, %llu longer than 4096 bytes; %.1f s\n",
        count,
        first,
        first + count - 1,
        bytes,
        values,
        deepest,
        deepDocs,
        longNameDocs,
        chunkedStrings,
        seconds);
    EXPECT_EQ(failures[0], 0u) << "documents breaking (a), node streams across capacities";
    EXPECT_EQ(failures[1], 0u) << "documents breaking (b), tree and canonical text";
    EXPECT_EQ(failures[2], 0u) << "documents breaking (c), skipSubtree over the whole document";
}

// The generator itself: the same seed gives the same document, and its
// documents are what the properties assume (valid where the reference
// capacity reads them, deep where asked to be).
TEST(Property, GeneratorIsDeterministicAndCoversItsKinds) {
    EXPECT_EQ(
        property::render(property::generateDocument(42)), property::render(property::generateDocument(42)));
    EXPECT_NE(
        property::render(property::generateDocument(42)), property::render(property::generateDocument(43)));
    EXPECT_EQ(property::depthOf(property::generateDocument(1).root), 5000u);
    EXPECT_EQ(property::depthOf(property::generateDocument(502).root), json::JSON_MAX_DEPTH);
    EXPECT_EQ(property::depthOf(property::generateDocument(1003).root), json::JSON_MAX_DEPTH + 1);
    EXPECT_TRUE(property::generateDocument(5).longNames);
}

// The comparison the tree property rests on must be able to fail.
TEST(Property, CanonicalComparisonFindsDifferences) {
    const property::Canonical c{{false, "[1,", 0.0}, {true, "", 9223372036854775808.0}, {false, "]", 0.0}};
    std::string why;
    EXPECT_TRUE(property::matches("[1,9.223372036854776e+18]", c, why)) << why;
    EXPECT_TRUE(property::matches("[1,9223372036854775808.0]", c, why)) << why;
    EXPECT_FALSE(property::matches("[1,9.223372036854776e+18", c, why));
    EXPECT_FALSE(property::matches("[1,9.223372036854776e+18]x", c, why));
    EXPECT_FALSE(property::matches("[2,9.223372036854776e+18]", c, why));
    EXPECT_FALSE(property::matches("[1,9.223372036854778e+18]", c, why));  // one unit in the last place off
    EXPECT_FALSE(property::matches("[1,9223372036854775808]", c, why));    // an integer, not a real
    EXPECT_FALSE(property::matches("[1,null]", c, why));
    const property::Canonical small{{true, "", 0.1}};
    EXPECT_TRUE(property::matches("0.1", small, why)) << why;
    EXPECT_FALSE(property::matches("0.10000000000000002", small, why));
    EXPECT_FALSE(property::matches("0.100000", property::Canonical{{true, "", 0.1234567891}}, why));
}

}  // namespace
