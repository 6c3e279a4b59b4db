// The generator's deterministic randomness: a fixed sequence from any seed,
// with no library distributions, so that every machine draws the same
// values in the same order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace makedata {

// splitmix64: a fixed, well-mixed sequence from any seed.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0); the tiny modulo bias does not matter here.
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
    // lo .. hi inclusive.
    unsigned between(unsigned lo, unsigned hi) { return lo + below(hi - lo + 1); }
    // True once in `n` draws on average.
    bool oneIn(unsigned n) { return below(n) == 0; }
    template <typename T, std::size_t K>
    const T& pick(const T (&items)[K]) {
        return items[below(static_cast<unsigned>(K))];
    }

private:
    std::uint64_t state_;
};

// Every record of a document draws from its own stream, so that its bytes do
// not depend on how many records come before it or on the document's size.
// `kind` tells the streams of different pieces apart; a user's `seed` of 0
// gives the streams the generator had before seeds existed.
inline std::uint64_t seedFor(std::uint64_t kind, std::uint64_t a, std::uint64_t b, std::uint64_t seed = 0) {
    Random r(0x5EED5EA5u ^ (kind << 56) ^ (a << 32) ^ b);
    const std::uint64_t stream = r.next();
    if (seed == 0) return stream;
    Random mixed(stream ^ Random(seed).next());
    return mixed.next();
}

}  // namespace makedata
