#include "Timing.h"

#include <time.h>

#include <algorithm>
#include <cmath>

namespace compare {

namespace {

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
    for (int i = 0; i < std::max(1, settings.warmups); ++i) {
        const double t0 = now(settings.clock);
        const Answer a = peer.run(q, document);
        const double t = now(settings.clock) - t0;
        if (!check(peer, q, expected, a, error)) return false;
        fastest = i == 0 ? t : std::min(fastest, t);
    }
    reps = 1;
    if (fastest <= 0) {
        reps = 1000;
    } else if (fastest < settings.minSampleSeconds) {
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

Timing summarize(std::vector<double> perRun, std::uint64_t reps) {
    std::sort(perRun.begin(), perRun.end());
    const std::size_t n = perRun.size();
    Timing t;
    t.median = n % 2 == 1 ? perRun[n / 2] : (perRun[n / 2 - 1] + perRun[n / 2]) / 2;
    t.min = perRun.front();
    t.max = perRun.back();
    t.repetitions = reps;
    return t;
}

}  // namespace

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
    timings.assign(n, Timing{});
    for (std::size_t i = 0; i < n; ++i) {
        if (reps[i] != 0) timings[i] = summarize(perRun[i], reps[i]);
    }
    return true;
}

}  // namespace compare
