// Progress watchdog. A loop that calls the reader without consuming input
// would only show up as a libFuzzer timeout, seconds later and without a
// clear cause; counting the calls turns it into an immediate failure that
// names the operation. Every reader call of a driver may cost a bounded
// amount of work beyond the bytes it consumes, so both bounds grow with the
// input length.
#pragma once

#include <cstddef>

#include "Failure.h"

namespace fuzz {

class Watchdog {
public:
    // `callsPerByte` is 4 for a plain pass over the input; drivers that run
    // several passes over one reader (an operation program) ask for more.
    explicit Watchdog(std::size_t inputBytes, unsigned long long callsPerByte = 4)
        : callBound_(callsPerByte * inputBytes + 64), inputBytes_(inputBytes) {}

    // One driver call of the reader: read(), a skip, a seek, a parse.
    void call() {
        if (++calls_ > callBound_) fail(__FILE__, __LINE__, "more reader calls than the input can justify");
    }

    // One raw read of the source. At most one per consumed byte, plus a few
    // at the end of input for every operation.
    void sourceRead() {
        if (++sourceReads_ > 4 * inputBytes_ + 16 * calls_ + 256) {
            fail(__FILE__, __LINE__, "more source reads than the input and the calls can justify");
        }
    }

    unsigned long long calls() const { return calls_; }

private:
    unsigned long long calls_ = 0;
    unsigned long long sourceReads_ = 0;
    unsigned long long callBound_;
    std::size_t inputBytes_;
};

}  // namespace fuzz
