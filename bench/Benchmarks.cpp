#include "Benchmarks.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>

#include "NavigationQueries.h"
#include "Output.h"
#include "TreeQueries.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace {

constexpr const char* DOCUMENT_PATH = "./data.json";
constexpr unsigned long long CAPTURE_CAPACITY = 25;
constexpr int SEASON_INDEX = 7;
constexpr int EPISODE_INDEX = 0;

// The whole file as a NUL-terminated string, or null when there is none to
// read: missing, empty, not a regular file (a directory opens on Linux and
// its end offset is no size), or too large for the heap.
std::unique_ptr<char[]> loadDocument(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    std::unique_ptr<char[]> text;
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        std::rewind(file);
        if (size > 0) {
            text.reset(new (std::nothrow) char[static_cast<unsigned long>(size) + 1]);
            if (text) {
                const std::size_t got = std::fread(text.get(), 1, static_cast<std::size_t>(size), file);
                text[got] = '\0';  // a short read keeps what was read
            }
        }
    }
    std::fclose(file);
    return text;
}

// A query as the harness times it: constructed on the attached source before
// the clock starts, run between the two clock readings, and given the chance
// to print after the source is detached (before the speed line).
template <void (*Query)(lex::LexSource&)>
struct QueryRun {
    lex::LexSource& source;
    explicit QueryRun(lex::LexSource& s) : source(s) {}
    void operator()() { Query(source); }
    void report() const {}
};

void extractEpisodesQuietly(lex::LexSource& source) { extractEpisodes(source, true); }
void parseEpisodesQuietly(lex::LexSource& source) { parseEpisodes(source, true); }
void showExtractionQuietly(lex::LexSource& source) { showExtraction(source, true); }
void skipToTheSeasonAndEpisode(lex::LexSource& source) {
    skipToSeasonIndexAndEpisodeIndex(source, SEASON_INDEX, EPISODE_INDEX);
}

// Every node of the document, chunks of long values included.
struct ReadWholeDocument {
    json::JsonReader reader;
    int count = 0;
    explicit ReadWholeDocument(lex::LexSource& s) : reader(s) {}
    void operator()() {
        while (reader.read())
            ++count;
    }
    void report() const {
        print("\tRead ");
        print(count);
        print(" nodes");
        println();
    }
};

// The whole document passed over as one subtree; the result is not looked at.
struct SkipWholeDocument {
    json::JsonReader reader;
    explicit SkipWholeDocument(lex::LexSource& s) : reader(s) {}
    void operator()() { reader.skipSubtree(); }
    void report() const {}
};

class Harness {
public:
    explicit Harness(const char* text) : text_(text) {}

    // The three runs of one section, then the empty line that ends it. The
    // in-memory run is made only when there is an in-memory copy.
    template <typename Run>
    void section() {
        if (text_ != nullptr) {
            memory_.open(text_);
            timed<Run>(memory_, "\tMemory: ", [this] { memory_.close(); });
        }
        // A failed open leaves the source as the last run left it: reset it
        // first, so that the query meets a source without input and counts
        // 0 bytes.
        mapped_.reset();
        mapped_.open(DOCUMENT_PATH);
        timed<Run>(mapped_, "\tMemory Mapped: ", [this] { mapped_.close(); });
        file_.reset();
        file_.open(DOCUMENT_PATH);
        timed<Run>(file_, "\tFile: ", [this] { file_.close(); });
        println();
    }

private:
    template <typename Run, typename Detach>
    static void timed(lex::LexSource& source, const char* label, Detach detach) {
        Run run(source);
        const long long t0 = getus();
        run();
        const long long t1 = getus();
        const unsigned long long elapsed = static_cast<unsigned long long>(t1 - t0);
        const double ms = static_cast<double>(elapsed) / 1000.0;
        detach();  // position, the bytes the run consumed, survives it
        run.report();
        print(label);
        printSpeed(static_cast<double>(source.position) / (ms / 1000.0));
        println();
    }

    const char* text_;
    lex::StaticSZLexSource<CAPTURE_CAPACITY> memory_;
    lex::StaticMemoryMappedLexSource<CAPTURE_CAPACITY> mapped_;
    lex::StaticFileLexSource<CAPTURE_CAPACITY> file_;
};

void header(const char* text) {
    print(text);
    println();
}

}  // namespace

void benchmarks() {
    const std::unique_ptr<char[]> document = loadDocument(DOCUMENT_PATH);
    Harness harness(document.get());

    header("Extract episodes - JSONPath equivelent: $..episodes[*].season_number,episode_number,name");
    harness.section<QueryRun<extractEpisodesQuietly>>();

    header("Episode count - JSONPath equivelent: $..episodes[*].length()");
    harness.section<QueryRun<countEpisodes>>();

    header("Read id fields - JSONPath equivelent: $..id");
    harness.section<QueryRun<readAllIds>>();

    print("Skip to season/episode by index - JSONPath equivelent $.seasons[");
    print(SEASON_INDEX);
    print("].episodes[");
    print(EPISODE_INDEX);
    print("].name");
    println();
    harness.section<QueryRun<skipToTheSeasonAndEpisode>>();

    header("Read the entire document");
    harness.section<ReadWholeDocument>();

    header("Structured skip of entire document");
    harness.section<SkipWholeDocument>();

    header("Episode parsing - JSONPath equivelent: $..episodes[*]");
    harness.section<QueryRun<parseEpisodesQuietly>>();

    header("Read status - JSONPath equivelent: $.status");
    harness.section<QueryRun<readStatus>>();

    header(
        "Extract root - JSONPath equivelent: "
        "$.id,name,created_by[0].name,created_by[0].profile_path,number_of_episodes,last_episode_to_air."
        "name");
    harness.section<QueryRun<showExtractionQuietly>>();
}
