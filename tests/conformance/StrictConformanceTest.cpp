// The parser conformance suite under JSON_READ_STRICT: every y_ document
// accepted and every n_ document rejected, at capture sizes 5, 25 and 4096
// and through every source, by read(), validate() and skipSubtree().
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ConformanceSuite.h"
#include "TempFile.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace {

using Document = testsupport::SuiteDocument;

const std::vector<Document>& suite() { return testsupport::conformanceSuite(); }

struct Verdicts {
    bool read;  // read() to JSON_NODE_END_DOCUMENT without an error
    bool validated;
    bool skipped;  // skipSubtree() from the start to the end without an error
    bool nameTooLong;
};

Verdicts judge(lex::LexSource& s, const std::function<void()>& reopen) {
    Verdicts v{};
    {
        json::JsonReader r(s, json::JSON_READ_STRICT);
        for (size_t guard = 0; r.read() && guard < 10000000; ++guard) {
        }
        v.read = r.nodeType == json::JSON_NODE_END_DOCUMENT && r.lastError == 0;
        v.nameTooLong = r.lastError == json::JSON_ERROR_FIELD_TOO_LONG;
    }
    reopen();
    {
        json::JsonReader r(s, json::JSON_READ_STRICT);
        v.validated = r.validate();
        EXPECT_EQ(v.validated, r.lastError == 0);
    }
    reopen();
    {
        json::JsonReader r(s, json::JSON_READ_STRICT);
        bool ok = r.skipSubtree();
        // A scalar root is the whole document: the skip reads past it.
        ok = ok || r.nodeType == json::JSON_NODE_END_DOCUMENT;
        v.skipped = ok && r.lastError == 0 && r.nodeType != json::JSON_NODE_ERROR;
        if (v.skipped) {
            while (r.read()) {
            }
            v.skipped = r.nodeType == json::JSON_NODE_END_DOCUMENT && r.lastError == 0;
        }
    }
    return v;
}

struct Counts {
    unsigned accepted = 0;
    unsigned rejected = 0;
};

template <unsigned long long N>
void runSuite(const char* group, Counts& counts, bool expectAccepted) {
    for (const Document& d : suite()) {
        if (d.name.rfind(group, 0) != 0) continue;
        testsupport::TempFile file(d.text);
        std::vector<std::pair<const char*, Verdicts>> results;
        // The in-memory source reads a C string: a NUL ends its text.
        if (d.text.find('\0') == std::string::npos) {
            lex::StaticSZLexSource<N> memory;
            memory.open(d.text.c_str());
            results.emplace_back("memory", judge(memory, [&] {
                                     memory.close();
                                     memory.open(d.text.c_str());
                                 }));
        }
        if (!d.text.empty()) {
            lex::StaticMemoryMappedLexSource<N> mapped;
            ASSERT_TRUE(mapped.open(file.path.c_str()));
            results.emplace_back("mmap", judge(mapped, [&] {
                                     mapped.close();
                                     mapped.open(file.path.c_str());
                                 }));
            mapped.close();
        }
        lex::StaticFileLexSource<N> stream;
        ASSERT_TRUE(stream.open(file.path.c_str()));
        results.emplace_back("file", judge(stream, [&] {
                                 stream.close();
                                 stream.open(file.path.c_str());
                             }));
        stream.close();
        bool allAccepted = true;
        bool allRejected = true;
        for (const auto& [source, v] : results) {
            // Below 25 bytes a name may not fit the buffer: read() then
            // refuses it, and only the other two verdicts count.
            const bool readCounts = !(expectAccepted && N < 25 && v.nameTooLong);
            if (readCounts) {
                EXPECT_EQ(v.read, v.validated) << d.name << " " << source << " at " << N;
            }
            EXPECT_EQ(v.skipped, v.validated) << d.name << " " << source << " at " << N;
            const bool accepted = v.validated && (v.read || !readCounts) && v.skipped;
            const bool rejected = !v.validated && !v.read && !v.skipped;
            allAccepted = allAccepted && accepted;
            allRejected = allRejected && rejected;
        }
        if (expectAccepted) {
            EXPECT_TRUE(allAccepted) << d.name << " at " << N;
        } else {
            EXPECT_TRUE(allRejected) << d.name << " at " << N;
        }
        counts.accepted += allAccepted;
        counts.rejected += allRejected;
    }
}

template <unsigned long long N>
void checkAtCapacity() {
    Counts y;
    runSuite<N>("y_", y, true);
    EXPECT_EQ(y.accepted, 95u) << "at " << N;
    Counts n;
    runSuite<N>("n_", n, false);
    EXPECT_EQ(n.rejected, 188u) << "at " << N;
}

TEST(StrictConformance, EveryAcceptedDocumentIsAcceptedAndEveryRejectedOneRejected) {
    checkAtCapacity<5>();
    checkAtCapacity<25>();
    checkAtCapacity<4096>();
}

// The i_ documents may go either way, but each ends, and validate() and
// read() agree on it.
TEST(StrictConformance, ImplementationDefinedDocumentsEnd) {
    for (const Document& d : suite()) {
        if (d.name.rfind("i_", 0) != 0) continue;
        testsupport::TempFile file(d.text);
        lex::StaticFileLexSource<4096> stream;
        ASSERT_TRUE(stream.open(file.path.c_str()));
        const Verdicts v = judge(stream, [&] {
            stream.close();
            stream.open(file.path.c_str());
        });
        EXPECT_EQ(v.read, v.validated) << d.name;
        stream.close();
    }
}

}  // namespace
