// The benchmark document: a television series with its seasons and episodes,
// pretty-printed with two-space indentation like an API dump. Every byte is
// a function of the shape alone (own PRNG, no library distributions, no
// locale-dependent formatting), so the same shape gives the same file on
// every machine.
#pragma once

#include <cstdint>
#include <cstdio>

namespace makedata {

constexpr unsigned long long DEFAULT_SIZE = 16ull << 20;
// The benchmark seeks seasons[7]; from this size on there are always ten.
constexpr unsigned long long MIN_FULL_SIZE = 64ull << 10;
constexpr unsigned long long MAX_SIZE = 16ull << 30;

struct DocumentShape {
    int seasons;                  // at least 1
    unsigned long long episodes;  // at least `seasons`, spread evenly, earlier seasons first
    std::uint64_t seed = 0;       // of the random draws; 0 is the benchmark's document
};

// The shape whose document comes closest to `targetBytes`. At least ten
// seasons from MIN_FULL_SIZE on; smaller targets get fewer seasons.
DocumentShape shapeForSize(unsigned long long targetBytes, std::uint64_t seed = 0);

// Writes the document (ending with a newline) to `out`, or only measures it
// when `out` is null. Returns the document's size in bytes, or 0 when
// writing failed.
unsigned long long writeDocument(const DocumentShape& shape, std::FILE* out);

// Parses a size such as "65536", "64K", "16M" or "1G" (powers of 1024),
// from 1 byte up to MAX_SIZE.
bool parseSize(const char* text, unsigned long long& bytes);

}  // namespace makedata
