// The generator's own pseudo-random numbers (splitmix64): the same seed gives
// the same documents on every platform and standard library, which
// <random>'s distributions do not promise.
#pragma once

#include <cstdint>

namespace property {

class Prng {
public:
    explicit Prng(std::uint64_t seed) : state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n); n > 0. The modulo bias is irrelevant here.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    // Uniform in [lo, hi].
    long long range(long long lo, long long hi) {
        return lo + static_cast<long long>(below(static_cast<std::uint64_t>(hi - lo) + 1));
    }
    // True with probability percent/100.
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    std::uint64_t state;
};

}  // namespace property
