// What one query found in the document, in a form that every library can
// produce and that two runs can compare: a count, a checksum of the values
// behind it, and the text of the values the query extracts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace compare {

struct Answer {
    bool ok = false;             // the query ran to its end without an error
    std::uint64_t count = 0;     // episodes, fields, tokens: what the query counts
    std::uint64_t checksum = 0;  // of the values behind the count
    std::string text;            // extracted values, or a breakdown of the count
    std::string error;           // why ok is false; not compared

    // The reals of the any-shape queries, kept apart from the checksum and
    // the text (which hold everything else) so that a library read in a
    // mode that may miss the nearest double can still be compared.
    std::uint64_t reals = 0;
    std::uint64_t realBits = 0;  // every real's exact value: its bit pattern, mixed, summed
    // The bit patterns summed as they are: neighbouring doubles of one sign
    // differ by 1 in them (across powers of two too), so a real one unit in
    // the last place off moves this sum by 1.
    std::uint64_t realOrdinals = 0;
    bool realsInexact = false;  // read in such a mode: realOrdinals compared within a tolerance
    // The adapter cannot answer the query on this document (why in `error`),
    // which is no failure: pulljson at capacity 25 on a field name longer
    // than its buffer. The report leaves that cell out.
    bool leftOut = false;

    static Answer failure(std::string why) {
        Answer a;
        a.error = std::move(why);
        return a;
    }
    static Answer leftOutBecause(std::string why) {
        Answer a = failure(std::move(why));
        a.leftOut = true;
        return a;
    }
};

// ok, count, checksum, text and the reals all agree: the reals' bits
// exactly, or where either answer's reals are inexact, their ordinals within
// REAL_TOLERANCE_ULPS units in the last place per real.
bool sameAnswer(const Answer& a, const Answer& b);

constexpr std::uint64_t REAL_TOLERANCE_ULPS = 4;

// One line for people: "count=… checksum=… text=…", or the error.
std::string describe(const Answer& a);

// Says on standard error that `who` left out query `number` (`title`), and
// why.
void reportLeftOut(const char* who, int number, const char* title, const Answer& a);

// One line for the child process of the memory mode to hand its answer back
// to the parent, and its inverse. False when the line is not one.
std::string serialize(const Answer& a);
bool deserialize(const std::string& line, Answer& a);

}  // namespace compare
