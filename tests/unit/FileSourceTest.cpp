// The file and memory-mapped sources over real files in a temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <type_traits>

#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "mem/DynamicMemoryPool.h"

namespace {

namespace fs = std::filesystem;
using lex::StaticFileLexSource;
using lex::StaticMemoryMappedLexSource;

// A private folder per test, removed with everything in it afterwards.
class TempFiles {
public:
    TempFiles() {
        std::string pattern = (fs::temp_directory_path() / "pulljson-src-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    }
    ~TempFiles() {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;

    // Writes `bytes` (NUL bytes included) to a new file; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string missing() const { return (dir_ / "no-such-file.json").string(); }
    // The folder itself: read(2) on a descriptor of it fails (EISDIR).
    std::string folder() const { return dir_.string(); }
    bool ok() const { return !dir_.empty(); }

private:
    fs::path dir_;
};

// --- behaviour both sources share -------------------------------------

template <typename Source>
class FileSources : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(files.ok()); }
    void TearDown() override { source.close(); }

    TempFiles files;
    Source source;
};

using SourceTypes = ::testing::Types<StaticFileLexSource<25>, StaticMemoryMappedLexSource<25>>;

struct SourceNames {
    template <typename Source>
    static std::string GetName(int) {
        return std::is_same<Source, StaticFileLexSource<25>>::value ? "File" : "MemoryMapped";
    }
};
TYPED_TEST_SUITE(FileSources, SourceTypes, SourceNames);

TYPED_TEST(FileSources, MissingFileLeavesTheSourceClosed) {
    EXPECT_FALSE(this->source.open(this->files.missing().c_str()));
    EXPECT_EQ(this->source.read(), -2);
    EXPECT_FALSE(this->source.advanceImpl());
    EXPECT_EQ(this->source.state, lex::LEX_STATE_CLOSED);
}

TYPED_TEST(FileSources, DeliversTheFileAsCodePoints) {
    std::string path = this->files.write("utf8.json", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    ASSERT_TRUE(this->source.open(path.c_str()));
    EXPECT_EQ(this->source.state, lex::LEX_STATE_INITIAL);
    for (int cp : {0x61, 0xE9, 0x20AC, 0x1F600}) {
        ASSERT_TRUE(this->source.advanceImpl());
        EXPECT_EQ(this->source.ch, cp);
    }
    EXPECT_EQ(this->source.position, 10u);
    EXPECT_FALSE(this->source.advanceImpl());
    EXPECT_EQ(this->source.state, lex::LEX_STATE_EOF);
    EXPECT_EQ(this->source.read(), -1);  // end of input repeats
}

TYPED_TEST(FileSources, OneByteFile) {
    std::string path = this->files.write("one.json", "7");
    ASSERT_TRUE(this->source.open(path.c_str()));
    EXPECT_EQ(this->source.read(), '7');
    EXPECT_EQ(this->source.read(), -1);
    EXPECT_EQ(this->source.read(), -1);
}

TYPED_TEST(FileSources, SecondOpenFailsAndKeepsTheFirstFile) {
    std::string first = this->files.write("first.json", "12");
    std::string second = this->files.write("second.json", "xy");
    ASSERT_TRUE(this->source.open(first.c_str()));
    ASSERT_TRUE(this->source.advanceImpl());
    EXPECT_FALSE(this->source.open(second.c_str()));
    EXPECT_EQ(this->source.position, 1u);  // not reset either
    EXPECT_EQ(this->source.read(), '2');
}

TYPED_TEST(FileSources, ReopenAfterCloseStartsOver) {
    std::string path = this->files.write("again.json", "{\"k\":1}");
    ASSERT_TRUE(this->source.open(path.c_str()));
    ASSERT_TRUE(this->source.capture('x'));
    while (this->source.advanceImpl()) {
    }
    EXPECT_EQ(this->source.position, 7u);
    this->source.close();
    EXPECT_EQ(this->source.read(), -2);
    this->source.close();  // closing twice is harmless

    ASSERT_TRUE(this->source.open(path.c_str()));
    EXPECT_EQ(this->source.position, 0u);
    EXPECT_EQ(this->source.state, lex::LEX_STATE_INITIAL);
    EXPECT_EQ(this->source.captureSize(), 0u);
    ASSERT_TRUE(this->source.advanceImpl());
    EXPECT_EQ(this->source.ch, '{');
    EXPECT_EQ(this->source.position, 1u);
}

TYPED_TEST(FileSources, ScanFindsQuoteAndKeepsReadingAfterIt) {
    std::string path = this->files.write("quote.json", "ab\"c");
    ASSERT_TRUE(this->source.open(path.c_str()));
    ASSERT_TRUE(this->source.advanceImpl());  // on the a
    EXPECT_TRUE(this->source.skipToAny("\"\\"));
    EXPECT_EQ(this->source.ch, '"');
    EXPECT_EQ(this->source.position, 3u);
    // Standing on the quote, the same scan finds it without moving.
    EXPECT_TRUE(this->source.skipToAny("\"\\"));
    EXPECT_EQ(this->source.position, 3u);
    EXPECT_EQ(this->source.read(), 'c');
}

TYPED_TEST(FileSources, ScanFindingNothingEndsAtEndOfInput) {
    std::string path = this->files.write("plain.json", "abcdef");
    ASSERT_TRUE(this->source.open(path.c_str()));
    ASSERT_TRUE(this->source.advanceImpl());
    EXPECT_FALSE(this->source.skipToAny("\"\\"));
    EXPECT_EQ(this->source.state, lex::LEX_STATE_EOF);
    EXPECT_EQ(this->source.position, 6u);
    EXPECT_EQ(this->source.ch, 'a');  // kept
    EXPECT_EQ(this->source.read(), -1);
}

// The last byte of the file, when it is the current character, is reported
// like any other current character; once passed, it is never reported again.
TYPED_TEST(FileSources, CurrentLastByteIsFoundOnceOnly) {
    std::string path = this->files.write("brace.json", "ab}");
    ASSERT_TRUE(this->source.open(path.c_str()));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(this->source.advanceImpl());
    ASSERT_EQ(this->source.ch, '}');
    EXPECT_TRUE(this->source.skipToAny("}"));
    EXPECT_EQ(this->source.position, 3u);
    EXPECT_EQ(this->source.ch, '}');

    EXPECT_FALSE(this->source.advanceImpl());
    EXPECT_FALSE(this->source.skipToAny("}"));
    EXPECT_EQ(this->source.state, lex::LEX_STATE_EOF);
    EXPECT_EQ(this->source.position, 3u);
}

// --- each source on its own -------------------------------------------

TEST(FileLexSource, EmptyFileOpensAndEndsAtOnce) {
    TempFiles files;
    ASSERT_TRUE(files.ok());
    std::string path = files.write("empty.json", "");
    StaticFileLexSource<25> source;
    ASSERT_TRUE(source.open(path.c_str()));
    EXPECT_FALSE(source.advanceImpl());
    EXPECT_EQ(source.state, lex::LEX_STATE_EOF);
    EXPECT_EQ(source.position, 0u);
    source.close();
}

// Swaps the source's descriptor for a directory's, so that its next read(2)
// fails (EISDIR) as a failing disk's would.
void failFurtherReads(const lex::FileLexSource& source, const TempFiles& files) {
    int folder = ::open(files.folder().c_str(), O_RDONLY);
    ASSERT_GE(folder, 0);
    ASSERT_GE(::dup2(folder, ::fileno(source.file)), 0);
    ::close(folder);
}

// A failed first read is an I/O error, repeated, and never the end of an
// empty document.
TEST(FileLexSource, ReadFailureAtTheFirstBlockIsAnIoError) {
    TempFiles files;
    ASSERT_TRUE(files.ok());
    std::string path = files.write("doc.json", "[1]");
    StaticFileLexSource<25> source;
    ASSERT_TRUE(source.open(path.c_str()));
    failFurtherReads(source, files);
    EXPECT_FALSE(source.advanceImpl());
    EXPECT_EQ(source.state, lex::LEX_STATE_IO_ERROR);
    EXPECT_EQ(source.readError, EISDIR);
    EXPECT_EQ(source.read(), -3);
    EXPECT_FALSE(source.skipToAny("\""));
    EXPECT_EQ(source.state, lex::LEX_STATE_IO_ERROR);
    EXPECT_EQ(source.position, 0u);
    source.close();

    // The next open starts without the failure.
    ASSERT_TRUE(source.open(path.c_str()));
    EXPECT_EQ(source.readError, 0);
    failFurtherReads(source, files);
    json::JsonReader reader(source);
    EXPECT_FALSE(reader.read());
    EXPECT_EQ(reader.nodeType, json::JSON_NODE_ERROR);
    EXPECT_EQ(reader.lastError, json::JSON_ERROR_IO_ERROR);
    EXPECT_STREQ(reader.value(), json::JSON_ERROR_IO_ERROR_MSG);
    source.close();
}

// A directory opens as a stream on Linux; the source refuses it rather than
// read it as a failure or an empty document.
TEST(FileLexSource, DirectoryIsNotOpened) {
    TempFiles files;
    ASSERT_TRUE(files.ok());
    StaticFileLexSource<25> source;
    errno = 0;
    EXPECT_FALSE(source.open(files.folder().c_str()));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(source.file, nullptr);
    EXPECT_EQ(source.read(), -2);
}

// A document longer than the source's block, whose descriptor is swapped for
// a directory's once the first block is in: the next read(2) fails with the
// reader in the middle of the document, in each of the ways it reads.
TEST(FileLexSource, ReadFailureMidDocumentIsAnIoError) {
    constexpr unsigned long long BLOCK = 64 * 1024;
    std::string numbers = "[";
    while (numbers.size() < 2 * BLOCK)
        numbers += std::to_string(numbers.size()) + ",";
    numbers += "0]";
    const std::string longString = "[\"" + std::string(2 * BLOCK, 'x') + "\"]";
    const std::string fieldAfter = "{\"skipped\":" + numbers + ",\"wanted\":1}";

    using Step = std::function<bool(json::JsonReader&)>;
    mem::DynamicMemoryPool pool(16 * BLOCK);
    json::JsonElement tree{json::JSON_TYPE_UNDEFINED, {}};
    struct Case {
        const char* name;
        const std::string& document;
        Step step;  // repeated while it succeeds, after a first read()
    };
    const Case cases[] = {
        {"numbers read", numbers, [](json::JsonReader& r) { return r.read(); }},
        {"string read in chunks", longString, [](json::JsonReader& r) { return r.read(); }},
        {"subtree skipped", numbers, [](json::JsonReader& r) { return r.skipSubtree() && false; }},
        {"field sought",
         fieldAfter,
         [](json::JsonReader& r) { return r.skipToField("wanted", json::JSON_SCOPE_FOLLOWING) && false; }},
        {"tree parsed",
         numbers,
         [&](json::JsonReader& r) {
             pool.freeAll();
             return r.parseSubtree(pool, tree) && false;
         }},
    };

    TempFiles files;
    ASSERT_TRUE(files.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.write("long.json", c.document);
        for (bool failing : {false, true}) {
            StaticFileLexSource<25> source;
            ASSERT_TRUE(source.open(path.c_str()));
            json::JsonReader reader(source);
            ASSERT_TRUE(reader.read());
            ASSERT_LT(source.position, BLOCK);
            if (failing) failFurtherReads(source, files);
            while (c.step(reader)) {
            }
            if (failing) {
                EXPECT_EQ(reader.nodeType, json::JSON_NODE_ERROR);
                EXPECT_EQ(reader.lastError, json::JSON_ERROR_IO_ERROR);
                EXPECT_STREQ(reader.value(), json::JSON_ERROR_IO_ERROR_MSG);
                EXPECT_EQ(source.readError, EISDIR);
                EXPECT_EQ(source.position, BLOCK);  // every byte the first block held
            } else {
                EXPECT_EQ(reader.lastError, 0) << reader.value();
                EXPECT_NE(reader.nodeType, json::JSON_NODE_ERROR);
                EXPECT_EQ(source.readError, 0);
            }
            source.close();
        }
    }
}

TEST(MemoryMappedLexSource, EmptyFileCannotBeMapped) {
    TempFiles files;
    ASSERT_TRUE(files.ok());
    std::string path = files.write("empty.json", "");
    StaticMemoryMappedLexSource<25> source;
    EXPECT_FALSE(source.open(path.c_str()));
    EXPECT_EQ(source.mapping, nullptr);
    EXPECT_EQ(source.read(), -2);
}

TEST(MemoryMappedLexSource, ClosedScanWritesOnlyTheStopCode) {
    StaticMemoryMappedLexSource<25> source;
    unsigned long long byteCount = 5;
    short match = 42;
    signed char stop = 0;
    EXPECT_FALSE(source.skipToAny("\"", byteCount, match, stop));
    EXPECT_EQ(stop, lex::LEX_STATE_CLOSED);
    EXPECT_EQ(byteCount, 5u);
    EXPECT_EQ(match, 42);
}

TEST(MemoryMappedLexSource, ScanMovesTheCursorPastTheMatch) {
    TempFiles files;
    ASSERT_TRUE(files.ok());
    std::string path = files.write("quote.json", "ab\"c");
    StaticMemoryMappedLexSource<25> source;
    ASSERT_TRUE(source.open(path.c_str()));
    ASSERT_TRUE(source.advanceImpl());
    unsigned long long byteCount = source.position;
    short match = 0;
    signed char stop = 0;
    EXPECT_TRUE(source.skipToAny("\"\\", byteCount, match, stop));
    EXPECT_EQ(match, '"');
    EXPECT_EQ(source.cursor, source.begin + 3);  // on the c
    EXPECT_EQ(byteCount, 3u);
    EXPECT_EQ(stop, 0);
    source.close();
    EXPECT_EQ(source.begin, nullptr);
    EXPECT_EQ(source.cursor, nullptr);
    EXPECT_EQ(source.mappedSize, 0u);
}

// A NUL byte is a byte of the document to both file sources: a scan finds
// and consumes it as the set's terminator, and both stand on it alike.
TEST(MemoryMappedLexSource, NulByteIsFoundAsTheFileSourceFindsIt) {
    TempFiles files;
    ASSERT_TRUE(files.ok());
    std::string path = files.write("nul.json", std::string("ab\0c\"d", 6));
    StaticMemoryMappedLexSource<25> mapped;
    ASSERT_TRUE(mapped.open(path.c_str()));
    StaticFileLexSource<25> file;
    ASSERT_TRUE(file.open(path.c_str()));
    for (lex::LexSource* source :
         {static_cast<lex::LexSource*>(&mapped), static_cast<lex::LexSource*>(&file)}) {
        ASSERT_TRUE(source->advanceImpl());
        EXPECT_FALSE(source->skipToAny("\""));
        EXPECT_EQ(source->state, lex::LEX_STATE_OK);
        EXPECT_EQ(source->ch, 0);
        EXPECT_EQ(source->position, 3u);
        EXPECT_EQ(source->read(), 'c');
    }
    EXPECT_EQ(mapped.cursor, mapped.begin + 4);
    mapped.close();
    file.close();
}

// Maps `path` (of `size` bytes, a whole number of pages) directly in front of
// an inaccessible page, so that reading one byte past the data faults.
class GuardedMapping {
public:
    GuardedMapping(const std::string& path, std::size_t size) : size_(size) {
        page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        void* area = ::mmap(nullptr, size_ + page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) return;
        area_ = area;
        int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return;
        void* data = ::mmap(area_, size_, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0);
        ::close(fd);
        if (data == area_) data_ = data;
    }
    ~GuardedMapping() {
        // The source unmaps the data pages on close(); the guard page is ours.
        if (area_ != nullptr) ::munmap(static_cast<char*>(area_) + size_, page_);
    }
    GuardedMapping(const GuardedMapping&) = delete;
    GuardedMapping& operator=(const GuardedMapping&) = delete;

    void* data() const { return data_; }

private:
    std::size_t size_;
    std::size_t page_ = 0;
    void* area_ = nullptr;
    void* data_ = nullptr;
};

TEST(MemoryMappedLexSource, PageSizedFileIsScannedUpToItsLastByteOnly) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    TempFiles files;
    ASSERT_TRUE(files.ok());
    std::string bytes(2 * page, 'x');
    std::string path = files.write("pages.json", bytes);

    // Through open(): the mapping is exactly the file.
    {
        StaticMemoryMappedLexSource<25> source;
        ASSERT_TRUE(source.open(path.c_str()));
        EXPECT_EQ(source.mappedSize, 2 * page);
        ASSERT_TRUE(source.advanceImpl());
        EXPECT_FALSE(source.skipToAny("\"\\"));
        EXPECT_EQ(source.position, 2 * page);
        EXPECT_EQ(source.cursor, source.begin + 2 * page);
        source.close();
    }

    // The same scans over a mapping placed in front of a guard page: any read
    // past the last byte would fault. The set sizes take both search paths.
    for (const char* chars : {"\"", "\"\\{}[],", "abcdefghijklm"}) {
        SCOPED_TRACE(chars);
        GuardedMapping guarded(path, bytes.size());
        ASSERT_NE(guarded.data(), nullptr);
        StaticMemoryMappedLexSource<25> source;
        source.reset();
        source.mapping = guarded.data();
        source.mappedSize = bytes.size();
        source.begin = static_cast<const char*>(guarded.data());
        // Every start within a vector's width, so that some search ends in
        // a part-vector tail.
        for (std::size_t start = 0; start < 16; ++start) {
            source.cursor = source.begin + start;
            source.position = start;
            source.state = source.initialState;
            ASSERT_TRUE(source.advanceImpl());
            EXPECT_FALSE(source.skipToAny(chars));
            EXPECT_EQ(source.state, lex::LEX_STATE_EOF);
            EXPECT_EQ(source.position, bytes.size());
            EXPECT_EQ(source.read(), -1);
        }
        source.close();
    }
}

// The vector and table searches against a plain loop, from every start and
// on both sides of the current-character rule.
TEST(MemoryMappedLexSource, ScanAgreesWithAPlainSearch) {
    TempFiles files;
    ASSERT_TRUE(files.ok());
    const char alphabet[] = "aaaaaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbcccc\"\\{}[],:x\xC3\xA9\xFF";
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < 600; ++i) {
        state = state * 1103515245u + 12345u;
        std::size_t pick = (state >> 16) % (sizeof alphabet - 1);
        // A rare NUL byte near the end checks that it stops the vector path too.
        bytes.push_back(i == 520 ? '\0' : alphabet[pick]);
    }
    std::string path = files.write("mixed.json", bytes);
    StaticMemoryMappedLexSource<25> source;
    ASSERT_TRUE(source.open(path.c_str()));

    for (const char* chars : {"\"", "\"\\", "{}[]\",", "{}[]\",:", "xyz{}[]\",:\\"}) {
        for (std::size_t start = 1; start <= bytes.size(); ++start) {
            for (bool current : {true, false}) {
                std::size_t expected = current ? start - 1 : start;
                while (expected < bytes.size() && bytes[expected] != '\0' &&
                       std::strchr(chars, bytes[expected]) == nullptr) {
                    ++expected;
                }
                // A NUL byte is found as the set's terminator.
                bool found = expected < bytes.size();

                source.state = current ? lex::LEX_STATE_OK : lex::LEX_STATE_EOF;
                source.ch = current ? static_cast<unsigned char>(bytes[start - 1]) : 0;
                source.cursor = source.begin + start;
                unsigned long long byteCount = start;
                short match = -7;
                signed char stop = 0;
                bool result = source.skipToAny(chars, byteCount, match, stop);
                ASSERT_EQ(result, found) << chars << " from " << start;
                if (found) {
                    ASSERT_EQ(match, bytes[expected]) << chars << " from " << start;
                    std::size_t after = expected < start ? start : expected + 1;
                    ASSERT_EQ(byteCount, after) << chars << " from " << start;
                    ASSERT_EQ(source.cursor, source.begin + after);
                } else {
                    ASSERT_EQ(stop, lex::LEX_STATE_EOF);
                    ASSERT_EQ(byteCount, bytes.size());
                    ASSERT_EQ(match, lex::LEX_STATE_EOF);
                }
            }
        }
    }
    source.close();
}

}  // namespace
