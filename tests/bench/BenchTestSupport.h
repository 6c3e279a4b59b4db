// Helpers for the benchmark's tests: run a query over each kind of source
// with its standard output captured, and build small television-series
// documents of the shape the queries are written for.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace benchtest {

constexpr unsigned long long CAPACITY = 25;  // as the benchmark's sources

enum class Kind { Memory, Mapped, File };

inline const char* kindName(Kind k) {
    switch (k) {
        case Kind::Memory: return "memory";
        case Kind::Mapped: return "memory-mapped";
        default: return "file";
    }
}

inline const std::vector<Kind>& allKinds() {
    static const std::vector<Kind> kinds{Kind::Memory, Kind::Mapped, Kind::File};
    return kinds;
}

// What a call printed to standard output.
template <typename F>
std::string captured(F&& f) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A directory of this process's own under the system's temporary directory,
// removed at exit.
inline const std::string& scratchDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/pulljson-bench-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) return std::string();
        std::string made(buf.data());
        static std::string forCleanup;
        forCleanup = made;
        std::atexit([] { std::system(("rm -rf '" + forCleanup + "'").c_str()); });
        return made;
    }();
    return dir;
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The watchdog of one query run: a query that has not returned after
// RUN_SECONDS is taken to loop for ever, and the test binary stops with a
// message instead of hanging (every run here reads a few kilobytes).
class Watchdog {
public:
    static constexpr unsigned RUN_SECONDS = 30;
    Watchdog() {
        signal(SIGALRM, [](int) {
            static const char message[] = "\nA query did not finish: watchdog expired\n";
            ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
            (void)ignored;
            _exit(3);
        });
        alarm(RUN_SECONDS);
    }
    ~Watchdog() { alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

struct Run {
    std::string output;
    unsigned long long position;
};

inline std::string documentPath() { return scratchDir() + "/document.json"; }

// Attaches a source of kind `k` to `text`, runs `query` on it with the output
// captured, and detaches it. The mapped and file sources read the file
// documentPath(), which must already hold `text` (see runOn).
template <typename Query>
Run runOnWritten(Kind k, const std::string& text, Query&& query) {
    Run r{};
    Watchdog watchdog;
    if (k == Kind::Memory) {
        lex::StaticSZLexSource<CAPACITY> source;
        source.open(text.c_str());
        r.output = captured([&] { query(source); });
        source.close();
        r.position = source.position;
    } else if (k == Kind::Mapped) {
        lex::StaticMemoryMappedLexSource<CAPACITY> source;
        source.open(documentPath().c_str());  // an empty file cannot be mapped: no input
        r.output = captured([&] { query(source); });
        source.close();
        r.position = source.position;
    } else {
        lex::StaticFileLexSource<CAPACITY> source;
        EXPECT_TRUE(source.open(documentPath().c_str()));
        r.output = captured([&] { query(source); });
        source.close();
        r.position = source.position;
    }
    return r;
}

// The same, writing `text` to the file first.
template <typename Query>
Run runOn(Kind k, const std::string& text, Query&& query) {
    if (k != Kind::Memory) writeFile(documentPath(), text);
    return runOnWritten(k, text, query);
}

// A television series with `seasons` seasons of `episodesPerSeason` episodes,
// laid out as the benchmark's document (root fields before "seasons", ids at
// several depths, a crew array inside each episode). The first episode of the
// eighth season has a 30-character name, longer than one capture-buffer part.
inline std::string tvSeries(int seasons, int episodesPerSeason) {
    std::string d;
    d += "{\n  \"id\": 1399,\n  \"name\": \"Tests of \\\"Thrones\\\"\",\n";
    d += "  \"status\": \"Returning Series\",\n";
    d += "  \"created_by\": [\n    {\"id\": 9813, \"name\": \"Ann Author\", \"profile_path\": \"/a.jpg\"},\n";
    d += "    {\"id\": 9814, \"name\": \"Bob Writer\", \"profile_path\": null}\n  ],\n";
    d += "  \"number_of_episodes\": " + std::to_string(seasons * episodesPerSeason) + ",\n";
    d += "  \"last_episode_to_air\": {\"id\": 77, \"name\": \"The Last One\", \"vote_average\": 8.25},\n";
    d += "  \"seasons\": [\n";
    int id = 1000;
    for (int s = 0; s < seasons; ++s) {
        d += "    {\n      \"id\": " + std::to_string(++id) +
             ",\n      \"season_number\": " + std::to_string(s + 1) + ",\n      \"episodes\": [\n";
        for (int e = 0; e < episodesPerSeason; ++e) {
            std::string name =
                (s == 7 && e == 0) ? "A Name Of Exactly Thirty Chars" : "Episode " + std::to_string(e + 1);
            d += "        {\"id\": " + std::to_string(++id) +
                 ", \"season_number\": " + std::to_string(s + 1) +
                 ", \"episode_number\": " + std::to_string(e + 1) + ", \"name\": \"" + name +
                 "\", \"vote_average\": 7.5,\n";
            d += "         \"crew\": [{\"id\": " + std::to_string(++id) +
                 ", \"job\": \"Director\"}], \"overview\": \"Braces {[ and \\\"quotes\\\" ]} inside\"}";
            d += e + 1 < episodesPerSeason ? ",\n" : "\n";
        }
        d += "      ]\n    }";
        d += s + 1 < seasons ? ",\n" : "\n";
    }
    d += "  ],\n  \"genres\": [{\"id\": 18, \"name\": \"Drama\"}]\n}\n";
    return d;
}

}  // namespace benchtest
