// Timing of the adapters on one query: warm-up runs, then rounds of
// samples in which every adapter takes its turn, so that a change in the
// machine's load falls on all of them alike. A sample repeats the query
// until it has taken at least a minimum time (the lookups that stop early
// take microseconds) and counts the time per run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Answer.h"
#include "Document.h"
#include "Peer.h"
#include "Query.h"

namespace compare {

enum class TimingClock {
    Cpu,   // the thread's CPU time: what the run cost, whatever else runs
    Wall,  // elapsed time: includes any time the thread waited for a core
};

struct TimingSettings {
    int warmups = 1;
    int samples = 7;
    double minSampleSeconds = 0.01;
    TimingClock clock = TimingClock::Cpu;
};

struct Timing {
    double median = 0;  // seconds per run
    double min = 0;
    double max = 0;
    std::uint64_t repetitions = 1;  // runs per sample
    std::vector<double> samples;    // seconds per run, one per round, in order
};

// The median over the rounds of t's sample over `base`'s in the same round:
// the libraries of a round run within moments of each other, so a change
// in the machine's speed from one round to the next (a virtual machine
// whose neighbours wake) falls on both sides of each ratio alike. 0 where
// the two have no rounds in common.
double pairedRatio(const Timing& t, const Timing& base);

// Times `q` for every peer that supports it and was not left out of it;
// timings[i] belongs to peers[i] (left zero for the others). expected[i] is the answer peer i gave before:
// every run is checked against it, outside the timed interval. False, with
// `error` set, on the first run whose answer differs.
bool measureQuery(
    const std::vector<std::unique_ptr<Peer>>& peers,
    Query q,
    const Document& document,
    const std::vector<Answer>& expected,
    const TimingSettings& settings,
    std::vector<Timing>& timings,
    std::string& error);

}  // namespace compare
