// The public parser conformance suite: every y_ document is read to its end
// without an error at every capacity; no document of the suite may crash or
// hang the reader or the skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConformanceSuite.h"
#include "ReaderTrace.h"

namespace {

using Document = testsupport::SuiteDocument;

const std::vector<Document>& suite() { return testsupport::conformanceSuite(); }

TEST(Conformance, SuiteIsPresent) { EXPECT_GT(suite().size(), 300u); }

TEST(Conformance, AcceptedDocumentsReadToTheEndAtEveryCapacity) {
    for (const Document& d : suite()) {
        if (d.name.rfind("y_", 0) != 0) continue;
        std::vector<testsupport::Node> reference;
        for (unsigned cap : testsupport::capacities()) {
            testsupport::Trace t = testsupport::readAll(d.text, cap);
            // Field names cannot be chunked: below 25 bytes a name may not
            // fit, and then only the error is checked to be the right one.
            if (cap < 25 && t.lastError == json::JSON_ERROR_FIELD_TOO_LONG) continue;
            EXPECT_EQ(t.endNode, json::JSON_NODE_END_DOCUMENT) << d.name << " at " << cap;
            EXPECT_EQ(t.lastError, 0) << d.name << " at " << cap << ": " << t.message;
            std::vector<testsupport::Node> j = testsupport::joined(t.nodes);
            if (cap == testsupport::capacities().back()) continue;
            if (reference.empty()) reference = testsupport::joined(testsupport::readAll(d.text, 4096).nodes);
            ASSERT_EQ(j.size(), reference.size()) << d.name << " at " << cap;
            for (size_t i = 0; i < j.size(); ++i) {
                EXPECT_EQ(j[i].nodeType, reference[i].nodeType) << d.name << " #" << i << " at " << cap;
                EXPECT_EQ(j[i].text, reference[i].text) << d.name << " #" << i << " at " << cap;
                EXPECT_EQ(j[i].integer, reference[i].integer) << d.name << " #" << i;
                EXPECT_EQ(j[i].real == reference[i].real || (j[i].real != j[i].real), true) << d.name;
            }
        }
    }
}

// Every document, accepted or not, ends: read() stops within a number of
// calls bounded by the input's length, and so does a structural skip.
TEST(Conformance, EveryDocumentEnds) {
    for (const Document& d : suite()) {
        for (unsigned cap : {5u, 25u, 4096u}) {
            testsupport::Trace t = testsupport::readAll(d.text, cap);
            EXPECT_LE(t.nodes.size(), 2 * d.text.size() + 2) << d.name << " at " << cap;
            lex::StaticSZLexSource<25> s;
            s.open(d.text.c_str());
            json::JsonReader r(s);
            r.skipSubtree();
            EXPECT_LE(s.position, d.text.size()) << d.name;
        }
    }
}

}  // namespace
