/*
 * Measures peak memory by running each supported pair of library and query in a fresh process,
 * because a peak never falls again within one process. runRssMode starts the children through
 * runChild, which collects their output and resource usage; runOne does a single run and prints
 * the serialized answer that the parent parses. A measurement enters the table only after its
 * answer has passed the checks.
 */
#include "RssMode.h"

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Answer.h"
#include "Document.h"
#include "Report.h"

namespace compare {

namespace {

// `ran` is true only after exit status 0; otherwise `error` holds the reason and maxRssKib stays
// 0.
struct ChildResult {
    bool ran = false;
    long maxRssKib = 0;
    std::string output;
    std::string error;
};

// fork + exec of this same program, its standard output read through a pipe.
ChildResult runChild(const std::vector<std::string>& args) {
    ChildResult r;
    int fds[2];
    if (pipe(fds) != 0) {
        r.error = std::string("pipe: ") + std::strerror(errno);
        return r;
    }
    // The pointers borrow from `args`, which outlives the exec; execv needs the null entry at the
    // end.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        r.error = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        // Runs the current binary whatever args[0] says, so that entry is only a name.
        execv("/proc/self/exe", argv.data());
        // Reached only when execv fails. _exit skips the flushing of stdio buffers copied from the
        // parent, which would otherwise be written a second time; the parent reports exit status
        // 127.
        _exit(127);
    }
    // While the parent holds a write end, read() would never see end of file and the loop below
    // would hang.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    // The pipe is drained before waiting: a child blocked on a full pipe could not exit, and both
    // sides would wait forever.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) r.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child; getrusage with RUSAGE_CHILDREN would give the
    // largest peak among all children so far.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            r.error = std::string("wait4: ") + std::strerror(errno);
            return r;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.error = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                    : "killed by signal " + std::to_string(WTERMSIG(status));
        return r;
    }
    r.ran = true;
    r.maxRssKib = usage.ru_maxrss;  // KiB on Linux
    while (!r.output.empty() && r.output.back() == '\n')
        r.output.pop_back();
    return r;
}

}  // namespace

// A null peer makes a baseline run: `load` then decides whether the document is read into memory
// or only its path is noted.
int runOne(Peer* peer, Query q, const char* path, bool load) {
    LoadedDocument document;
    std::string error;
    if (load || (peer != nullptr && peer->readsMemory())) {
        if (!document.load(path, error)) {
            std::fprintf(stderr, "pulljson-compare: %s\n", error.c_str());
            return 1;
        }
    } else {
        document.pathOnly(path);
    }
    const Answer a = peer != nullptr ? peer->run(q, document.document()) : Answer{true, 0, 0, "", ""};
    std::printf("%s\n", serialize(a).c_str());
    // Zero even when the answer is a failure, since the failure travels in the printed line and
    // the parent reads that only after exit status 0.
    return 0;
}

int runRssMode(
    const char* path, const std::vector<std::unique_ptr<Peer>>& peers, const std::vector<Query>& queries) {
    MemoryTable table;
    for (const auto& p : peers)
        table.peers.push_back(p.get());
    table.kib.assign(QUERY_COUNT, std::vector<long>(peers.size(), 0));
    // A failure sets this to 1 but does not stop the run, so the remaining measurements are still
    // made and printed.
    int status = 0;

    auto baseline = [&](const char* what, long& kib) {
        // The "0" fills the place of the query number. The output is not parsed, as only the peak
        // matters here.
        const ChildResult r = runChild({"pulljson-compare", "--one", what, "0", path});
        if (!r.ran) {
            std::fprintf(stderr, "pulljson-compare: baseline %s: %s\n", what, r.error.c_str());
            status = 1;
        }
        kib = r.maxRssKib;
    };
    baseline("idle", table.idleKib);
    baseline("load", table.loadedKib);

    for (Query q : queries) {
        Answer expected;
        bool haveExpected = false;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            Peer& p = *peers[i];
            if (!p.supports(q)) continue;
            const ChildResult r =
                runChild({"pulljson-compare", "--one", p.key(), std::to_string(number(q)), path});
            Answer got;
            if (!r.ran || !deserialize(r.output, got)) {
                std::fprintf(
                    stderr,
                    "pulljson-compare: %s, Q%d %s: the child process failed: %s\n",
                    p.title(),
                    number(q),
                    title(q),
                    r.ran ? "no answer line" : r.error.c_str());
                status = 1;
                continue;
            }
            // A left-out answer is reported but is no failure: the status stays as it was and the
            // cell stays 0.
            if (got.leftOut) {
                reportLeftOut(p.title(), number(q), title(q), got);
                continue;
            }
            if (!got.ok) {
                std::fprintf(
                    stderr,
                    "pulljson-compare: %s, Q%d %s: %s\n",
                    p.title(),
                    number(q),
                    title(q),
                    describe(got).c_str());
                status = 1;
                continue;
            }
            // The first adapter that answers is pulljson's: the others must
            // agree with it.
            if (!haveExpected) {
                // Set anew for each query. Reference peers are exempt from the comparison below,
                // as their answers are their own.
                expected = got;
                haveExpected = true;
            } else if (!p.isReference() && !sameAnswer(expected, got)) {
                std::fprintf(
                    stderr,
                    "pulljson-compare: %s disagrees with pulljson on Q%d %s: %s, expected %s\n",
                    p.title(),
                    number(q),
                    title(q),
                    describe(got).c_str(),
                    describe(expected).c_str());
                status = 1;
                continue;
            }
            // Each failure above continues past this line, so its cell keeps the initial 0 and
            // prints as a dash.
            table.kib[static_cast<std::size_t>(number(q) - 1)][i] = r.maxRssKib;
        }
    }
    std::printf("### Peak resident memory, %s\n\n", path);
    std::printf(
        "MiB, each library and query run once in a process of its own (ru_maxrss of the child). The "
        "libraries "
        "that read from memory hold the whole document; those that read the file do not.\n\n");
    printMemoryTable(stdout, table, queries);
    return status;
}

}  // namespace compare
