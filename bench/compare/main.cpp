// pulljson-compare: the benchmark's nine queries and two queries for a
// document of any shape, run by pulljson and by the JSON libraries its
// users would otherwise pick, side by side.
//
//   pulljson-compare [--runs N] [--warmups N] [--min-time SECONDS]
//                    [--clock cpu|wall] [--peers KEY,...] [--queries N,...]
//                    [--reference KEY] FILE
//       Checks that every library finds what pulljson finds, then times
//       them and prints Markdown tables to standard output. The default
//       clock is the thread's CPU time, which a loaded machine disturbs
//       less than elapsed time does. Without --queries: on the series
//       document (pulljson-make-data's default) all twelve queries, on any
//       other document only those that mean the same on every document
//       (Q6 the structured skip, Q10 reading every value, Q11 building the
//       tree, Q12 validating), which it says on standard error.
//   pulljson-compare --check [--peers KEY,...] [--queries N,...] [--reference KEY] FILE
//       Only the check of the answers, nothing timed.
//   pulljson-compare --rss [--peers KEY,...] [--queries N,...] FILE
//       Peak resident memory of each library and query, each in a process
//       of its own.
//   pulljson-compare --one KEY QUERY FILE
//       One run in this process, its answer on one line (what --rss runs).
//   pulljson-compare --list
//       The libraries of this build with their keys.
//
// Exit status: 0 when all went well, 1 when a library's answer differs from
// pulljson's or a run failed, 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Answer.h"
#include "Document.h"
#include "Peer.h"
#include "Query.h"
#include "Report.h"
#include "RssMode.h"
#include "SeriesCheck.h"
#include "Timing.h"

namespace {

using namespace compare;

int usage(const char* message) {
    if (message != nullptr) std::fprintf(stderr, "pulljson-compare: %s\n", message);
    std::fprintf(
        stderr,
        "usage: pulljson-compare [--runs N] [--warmups N] [--min-time SECONDS] [--clock cpu|wall]\n"
        "                        [--peers KEY,...] [--queries N,...] [--reference KEY] FILE\n"
        "       pulljson-compare --check [--peers KEY,...] [--queries N,...] [--reference KEY] FILE\n"
        "       pulljson-compare --rss [--peers KEY,...] [--queries N,...] FILE\n"
        "       pulljson-compare --one KEY QUERY FILE\n"
        "       pulljson-compare --list\n"
        "Queries 1-9 are the benchmark's, on the series document of pulljson-make-data; 10 reads every\n"
        "value, 11 builds the whole tree, 12 validates. Without --queries a series document gets all "
        "twelve,\n"
        "any other document only 6 (the structured skip), 10, 11 and 12. Answers are checked against "
        "pulljson (memory)'s,\n"
        "or with --reference against that library's (pulljson then checked like the others).\n");
    return 2;
}

std::vector<std::string> splitList(const char* text) {
    std::vector<std::string> items;
    std::string item;
    for (const char* p = text;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!item.empty()) items.push_back(item);
            item.clear();
            if (*p == '\0') break;
        } else {
            item += *p;
        }
    }
    return items;
}

bool parseCount(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

std::string loadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (f == nullptr) return "unknown";
    char line[128] = {};
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!got) return "unknown";
    // The three averages only.
    std::string s = line;
    std::size_t cut = 0;
    for (int fields = 0; cut < s.size() && fields < 3; ++cut) {
        if (s[cut] == ' ') ++fields;
    }
    s.resize(cut > 0 ? cut - 1 : 0);
    return s;
}

struct Options {
    TimingSettings timing;
    std::vector<std::string> peerKeys;  // empty: all
    std::vector<Query> queries;         // empty: chosen by the document's shape
    std::string referenceKey;           // empty: the first pulljson adapter that answers
    const char* path = nullptr;
    bool rss = false;
    bool checkOnly = false;
};

// The queries the user did not choose: all for the series document, else
// the ones that mean the same on any document.
std::vector<Query> defaultQueries(const char* path) {
    const bool series = looksLikeSeries(path);
    std::vector<Query> queries;
    for (int n = 1; n <= QUERY_COUNT; ++n) {
        if (series || anyShape(queryByNumber(n))) queries.push_back(queryByNumber(n));
    }
    if (!series) {
        std::fprintf(
            stderr,
            "pulljson-compare: %s is not the series document (it has no status and no "
            "seasons[7].episodes[0].name): running only Q6, Q10 and Q11; --queries chooses others\n",
            path);
    }
    return queries;
}

// The adapters to run: pulljson's (in memory) always, first, as the one the
// others are checked against.
std::vector<std::unique_ptr<Peer>> selectPeers(const std::vector<std::string>& keys, std::string& error) {
    std::vector<std::unique_ptr<Peer>> all = makePeers();
    if (keys.empty()) return all;
    for (const std::string& k : keys) {
        bool known = false;
        for (const auto& p : all)
            known = known || k == p->key();
        if (!known) {
            error = "no library with the key " + k + " in this build (see --list)";
            return {};
        }
    }
    std::vector<std::unique_ptr<Peer>> chosen;
    for (auto& p : all) {
        bool wanted = std::strcmp(p->key(), "pulljson-mem") == 0;
        for (const std::string& k : keys)
            wanted = wanted || k == p->key();
        if (wanted) chosen.push_back(std::move(p));
    }
    return chosen;
}

// Runs every query once with every peer and compares each answer with the
// reference's: the adapter with `referenceKey`, else the first (pulljson's)
// that answers the query. A cell left out (pulljson at capacity 25 on a long
// field name) is said on standard error and neither compared nor timed.
// Reports every failure and disagreement; references[query index] is the
// peer the others were compared with.
bool checkAnswers(
    const std::vector<std::unique_ptr<Peer>>& peers,
    const Document& document,
    const std::vector<Query>& queries,
    const std::string& referenceKey,
    std::vector<std::vector<Answer>>& answers,
    std::vector<std::size_t>& references) {
    answers.assign(QUERY_COUNT, std::vector<Answer>(peers.size()));
    references.assign(QUERY_COUNT, 0);
    bool agree = true;
    for (Query q : queries) {
        const std::size_t index = static_cast<std::size_t>(number(q) - 1);
        auto& row = answers[index];
        bool haveReference = false;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            Peer& p = *peers[i];
            if (!p.supports(q)) continue;
            row[i] = p.run(q, document);
            if (row[i].leftOut) {
                reportLeftOut(p.title(), number(q), title(q), row[i]);
            } else if (!row[i].ok) {
                std::fprintf(
                    stderr,
                    "pulljson-compare: %s failed on Q%d %s: %s\n",
                    p.title(),
                    number(q),
                    title(q),
                    describe(row[i]).c_str());
                agree = false;
            }
        }
        // The named reference where it answered, else the first that did.
        for (int pass = referenceKey.empty() ? 1 : 0; pass < 2 && !haveReference; ++pass) {
            for (std::size_t i = 0; i < peers.size() && !haveReference; ++i) {
                const Peer& p = *peers[i];
                if (!p.supports(q) || !row[i].ok || p.isReference()) continue;
                if (pass == 1 || referenceKey == p.key()) {
                    references[index] = i;
                    haveReference = true;
                }
            }
        }
        if (!haveReference) continue;
        const std::size_t ref = references[index];
        for (std::size_t i = 0; i < peers.size(); ++i) {
            const Peer& p = *peers[i];
            if (i == ref || !p.supports(q) || !row[i].ok || p.isReference()) continue;
            if (!sameAnswer(row[ref], row[i])) {
                std::fprintf(
                    stderr,
                    "pulljson-compare: %s disagrees with %s on Q%d %s:\n  got      %s\n  expected %s\n",
                    p.title(),
                    peers[ref]->title(),
                    number(q),
                    title(q),
                    describe(row[i]).c_str(),
                    describe(row[ref]).c_str());
                agree = false;
            }
        }
    }
    return agree;
}

int compareMode(const Options& options) {
    std::string error;
    std::vector<std::unique_ptr<Peer>> peers = selectPeers(options.peerKeys, error);
    if (peers.empty()) return usage(error.c_str());
    LoadedDocument loaded;
    if (!loaded.load(options.path, error)) {
        std::fprintf(stderr, "pulljson-compare: %s\n", error.c_str());
        return 1;
    }
    const Document& document = loaded.document();

    // Every answer is checked before anything is timed.
    std::vector<std::vector<Answer>> answers;
    std::vector<std::size_t> references;
    if (!checkAnswers(peers, document, options.queries, options.referenceKey, answers, references)) return 1;
    if (options.checkOnly) {
        std::string checked;
        for (Query q : options.queries)
            checked += (checked.empty() ? "Q" : ", Q") + std::to_string(number(q));
        std::printf(
            "every adapter's answer agrees with %s's on %s over %s\n",
            options.referenceKey.empty() ? "pulljson" : options.referenceKey.c_str(),
            checked.c_str(),
            options.path);
        return 0;
    }

    const std::string loadBefore = loadAverage();
    TimingTable table;
    for (const auto& p : peers)
        table.peers.push_back(p.get());
    std::vector<std::vector<Timing>> timings(QUERY_COUNT);
    table.cells.assign(QUERY_COUNT, std::vector<const Timing*>(peers.size(), nullptr));
    for (Query q : options.queries) {
        const std::size_t row = static_cast<std::size_t>(number(q) - 1);
        if (!measureQuery(peers, q, document, answers[row], options.timing, timings[row], error)) {
            std::fprintf(stderr, "pulljson-compare: %s\n", error.c_str());
            return 1;
        }
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (peers[i]->supports(q) && !answers[row][i].leftOut) table.cells[row][i] = &timings[row][i];
        }
    }
    const std::string loadAfter = loadAverage();

    std::printf(
        "### %s (%zu bytes, %.1f MiB)\n\n",
        options.path,
        document.size,
        static_cast<double>(document.size) / (1024.0 * 1024.0));
    std::printf(
        "Median %s per run of %d samples (the libraries taking turns) after %d warm-up run(s); "
        "[min–max] of the samples; the ratio is the median over the rounds of the library's sample over "
        "pulljson (memory)'s in the same round (below 1: faster than pulljson). Every answer agreed with "
        "%s's. Load average (1, 5, 15 min) before timing %s, after %s.\n\n",
        options.timing.clock == TimingClock::Cpu ? "CPU time" : "elapsed time",
        options.timing.samples,
        options.timing.warmups,
        options.referenceKey.empty() ? "pulljson" : options.referenceKey.c_str(),
        loadBefore.c_str(),
        loadAfter.c_str());
    printTimingTable(stdout, table, options.queries);
    std::string leftOut;
    for (Query q : options.queries) {
        const std::size_t row = static_cast<std::size_t>(number(q) - 1);
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (!answers[row][i].leftOut) continue;
            leftOut += std::string(leftOut.empty() ? "" : "; ") + peers[i]->title() + " on Q" +
                       std::to_string(number(q)) + " (" + answers[row][i].error + ")";
        }
    }
    if (!leftOut.empty()) std::printf("\nLeft out (—): %s.\n", leftOut.c_str());
    std::printf(
        "\nWhere pulljson is slower (factor: the median over the rounds of pulljson's sample over the "
        "peer's):\n\n");
    printSlowerList(stdout, table, options.queries);
    std::printf(
        "\nWhat every library found (%s's answer):\n\n",
        options.referenceKey.empty() ? "pulljson" : options.referenceKey.c_str());
    for (Query q : options.queries) {
        const std::size_t row = static_cast<std::size_t>(number(q) - 1);
        const Answer& a = answers[row][references[row]];
        std::printf("- Q%d %s (%s): %s\n", number(q), title(q), jsonPath(q), describe(a).c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;

    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& p : makePeers())
            std::printf("%-16s %s%s\n", p->key(), p->title(), p->readsMemory() ? "" : " (reads the file)");
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--one") == 0) {
        long q = 0;
        if (argc != 5 || !parseCount(argv[3], 0, QUERY_COUNT, q)) return usage("--one KEY QUERY FILE");
        const std::string key = argv[2];
        if (key == "idle" || key == "load") return runOne(nullptr, Query::ReadAll, argv[4], key == "load");
        if (q == 0) return usage("a query is numbered 1 to 11");
        const std::unique_ptr<Peer> p = makePeer(key);
        if (p != nullptr) {
            if (!p->supports(queryByNumber(static_cast<int>(q))))
                return usage("that library has no such query");
            return runOne(p.get(), queryByNumber(static_cast<int>(q)), argv[4], false);
        }
        return usage("no library with that key (see --list)");
    }

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long v = 0;
        if (std::strcmp(arg, "--rss") == 0) {
            options.rss = true;
        } else if (std::strcmp(arg, "--check") == 0) {
            options.checkOnly = true;
        } else if (std::strcmp(arg, "--runs") == 0) {
            if (!hasValue || !parseCount(argv[++i], 1, 1000, v)) return usage("--runs takes 1 to 1000");
            options.timing.samples = static_cast<int>(v);
        } else if (std::strcmp(arg, "--warmups") == 0) {
            if (!hasValue || !parseCount(argv[++i], 1, 1000, v)) return usage("--warmups takes 1 to 1000");
            options.timing.warmups = static_cast<int>(v);
        } else if (std::strcmp(arg, "--min-time") == 0) {
            char* end = nullptr;
            const double s = hasValue ? std::strtod(argv[++i], &end) : -1;
            if (end == nullptr || *end != '\0' || !(s >= 0 && s <= 60))
                return usage("--min-time takes 0 to 60 seconds");
            options.timing.minSampleSeconds = s;
        } else if (std::strcmp(arg, "--clock") == 0) {
            const char* c = hasValue ? argv[++i] : "";
            if (std::strcmp(c, "cpu") == 0) {
                options.timing.clock = TimingClock::Cpu;
            } else if (std::strcmp(c, "wall") == 0) {
                options.timing.clock = TimingClock::Wall;
            } else {
                return usage("--clock takes cpu or wall");
            }
        } else if (std::strcmp(arg, "--peers") == 0) {
            if (!hasValue) return usage("--peers takes a list of keys");
            options.peerKeys = splitList(argv[++i]);
        } else if (std::strcmp(arg, "--queries") == 0) {
            if (!hasValue) return usage("--queries takes a list of numbers");
            options.queries.clear();
            for (const std::string& item : splitList(argv[++i])) {
                if (!parseCount(item.c_str(), 1, QUERY_COUNT, v))
                    return usage("queries are numbered 1 to 11");
                options.queries.push_back(queryByNumber(static_cast<int>(v)));
            }
            if (options.queries.empty()) return usage("--queries takes a list of numbers");
        } else if (std::strcmp(arg, "--reference") == 0) {
            if (!hasValue) return usage("--reference takes a key (see --list)");
            options.referenceKey = argv[++i];
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            usage(nullptr);
            return 0;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return usage("unknown option");
        } else if (options.path == nullptr) {
            options.path = arg;
        } else {
            return usage("only one document");
        }
    }
    if (options.path == nullptr) return usage("which document?");
    if (!options.referenceKey.empty()) {
        if (options.rss) return usage("--reference is for the check and the timing, not --rss");
        const std::unique_ptr<Peer> reference = makePeer(options.referenceKey);
        if (reference == nullptr) return usage("no library with that key (see --list)");
        if (reference->isReference()) return usage("the scan gives no answers to check against");
        if (!options.peerKeys.empty()) options.peerKeys.push_back(options.referenceKey);
    }
    if (options.queries.empty()) options.queries = defaultQueries(options.path);

    if (options.rss) {
        std::string error;
        const std::vector<std::unique_ptr<Peer>> peers = selectPeers(options.peerKeys, error);
        if (peers.empty()) return usage(error.c_str());
        return runRssMode(options.path, peers, options.queries);
    }
    return compareMode(options);
}
