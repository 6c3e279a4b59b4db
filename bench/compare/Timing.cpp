/*
 * Measures one query in two stages: warm-up runs give each peer a repetition count, then the peers
 * take turns through rounds of samples. A count of 0 marks a peer that sits the query out, from
 * the warm-up to the summary. Answers are compared only after the clock has been read, and the
 * first mismatch ends the whole measurement. Samples stay in round order, which pairedRatio needs
 * to match two peers by index.
 */
#include "Timing.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace compare {

namespace {

// Only the difference between two readings of the same clock means anything. The CPU clock counts
// the calling thread alone.
double now(TimingClock clock) {
    timespec t{};
    clock_gettime(clock == TimingClock::Cpu ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool check(const Peer& peer, Query q, const Answer& expected, const Answer& got, std::string& error) {
    if (sameAnswer(expected, got)) return true;
    error = std::string(peer.title()) + ", Q" + std::to_string(number(q)) + " " + title(q) +
            ": the answer changed between runs: " + describe(got) + ", first " + describe(expected);
    return false;
}

// Runs per sample, from the fastest warm-up run.
bool warmUp(
    Peer& peer,
    Query q,
    const Document& document,
    const Answer& expected,
    const TimingSettings& settings,
    std::uint64_t& reps,
    std::string& error) {
    double fastest = 0;
    // Even a setting of 0 makes one run, because the repetition count is derived from it.
    for (int i = 0; i < std::max(1, settings.warmups); ++i) {
        const double t0 = now(settings.clock);
        const Answer a = peer.run(q, document);
        const double t = now(settings.clock) - t0;
        if (!check(peer, q, expected, a, error)) return false;
        fastest = i == 0 ? t : std::min(fastest, t);
    }
    reps = 1;
    // A run too short for the clock to see cannot be divided by, so a fixed count is used.
    if (fastest <= 0) {
        reps = 1000;
    } else if (fastest < settings.minSampleSeconds) {
        // Rounded up to reach the minimum: a 3 ms run against 10 ms gives ceil(3.33) = 4 runs.
        reps = static_cast<std::uint64_t>(std::ceil(settings.minSampleSeconds / fastest));
    }
    return true;
}

// Seconds per run over `reps` runs.
bool sample(
    Peer& peer,
    Query q,
    const Document& document,
    const Answer& expected,
    std::uint64_t reps,
    TimingClock clock,
    std::vector<Answer>& answers,
    double& perRun,
    std::string& error) {
    // Sized before the clock starts, so that growing the vector is not timed.
    answers.resize(reps);
    const double t0 = now(clock);
    for (std::uint64_t r = 0; r < reps; ++r)
        answers[r] = peer.run(q, document);
    perRun = (now(clock) - t0) / static_cast<double>(reps);
    for (const Answer& a : answers) {
        if (!check(peer, q, expected, a, error)) return false;
    }
    return true;
}

// Sorts its own copy, so the caller's round order survives. The input must not be empty; {4, 1, 3,
// 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Timing summarize(std::vector<double> perRun, std::uint64_t reps) {
    Timing t;
    t.median = median(perRun);
    t.min = *std::min_element(perRun.begin(), perRun.end());
    t.max = *std::max_element(perRun.begin(), perRun.end());
    t.repetitions = reps;
    // Moved last, because the minimum and maximum above still read the vector.
    t.samples = std::move(perRun);
    return t;
}

}  // namespace

double pairedRatio(const Timing& t, const Timing& base) {
    const std::size_t n = std::min(t.samples.size(), base.samples.size());
    std::vector<double> ratios;
    for (std::size_t s = 0; s < n; ++s) {
        // Samples {2, 9, 4} over {1, 3, 4} give ratios 2, 3 and 1, so the result is 2, whereas the
        // ratio of the medians would be 4/3. A round whose base is 0 is dropped.
        if (base.samples[s] > 0) ratios.push_back(t.samples[s] / base.samples[s]);
    }
    return ratios.empty() ? 0 : median(ratios);
}

bool measureQuery(
    const std::vector<std::unique_ptr<Peer>>& peers,
    Query q,
    const Document& document,
    const std::vector<Answer>& expected,
    const TimingSettings& settings,
    std::vector<Timing>& timings,
    std::string& error) {
    const std::size_t n = peers.size();
    std::vector<std::uint64_t> reps(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!peers[i]->supports(q) || expected[i].leftOut) continue;
        if (!warmUp(*peers[i], q, document, expected[i], settings, reps[i], error)) {
            return false;
        }
    }
    std::vector<std::vector<double>> perRun(n);
    std::vector<Answer> answers;
    for (int s = 0; s < std::max(1, settings.samples); ++s) {
        for (std::size_t i = 0; i < n; ++i) {
            if (reps[i] == 0) continue;
            double t = 0;
            if (!sample(*peers[i], q, document, expected[i], reps[i], settings.clock, answers, t, error))
                return false;
            perRun[i].push_back(t);
        }
    }
    // Written only after every sample has passed, so a failure leaves the caller's timings as they
    // were.
    timings.assign(n, Timing{});
    for (std::size_t i = 0; i < n; ++i) {
        if (reps[i] != 0) timings[i] = summarize(perRun[i], reps[i]);
    }
    return true;
}

}  // namespace compare
