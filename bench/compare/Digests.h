// The accumulators that turn what a query meets into its Answer. Every
// library's adapter feeds the same accumulator for the same query, so two
// answers agree only when the libraries saw the same values.
//
// They sit on the hot path of every adapter alike: a few integer operations
// per value, and byte hashing only of the short strings a query extracts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Answer.h"

namespace compare {

// FNV-1a over bytes, with 64-bit words folded in whole.
class Checksum {
public:
    void add(std::uint64_t word) {
        hash_ = (hash_ ^ word) * PRIME;
        hash_ ^= hash_ >> 32;
    }
    void add(std::string_view bytes) {
        for (unsigned char c : bytes)
            hash_ = (hash_ ^ c) * PRIME;
        add(static_cast<std::uint64_t>(bytes.size()));
    }
    std::uint64_t value() const { return hash_; }

private:
    static constexpr std::uint64_t PRIME = 0x100000001B3ull;
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// A member the episode lacks, or whose value is no integer.
constexpr std::int64_t NO_NUMBER = INT64_MIN;

// A record of two numbers and an optional name, per record in document
// order; `name` null when the record has no string name. Extract episodes
// digests season_number, episode_number and name of each episode; episode
// parsing, per episode tree, its number of members, its id and its name,
// read back from the tree the library built.
class RecordDigest {
public:
    void add(std::uint64_t first, std::uint64_t second, const std::string_view* name) {
        ++count_;
        sum_.add(first);
        sum_.add(second);
        if (name != nullptr) {
            sum_.add(*name);
        } else {
            sum_.add(~0ull);
        }
    }
    Answer answer() const;

private:
    std::uint64_t count_ = 0;
    Checksum sum_;
};
using EpisodeDigest = RecordDigest;
using EpisodeTreeDigest = RecordDigest;

// Read the entire document: every token by kind, the decoded bytes of every
// key and string, and the sum of every integer (wrapping).
struct TokenTally {
    std::uint64_t objects = 0;
    std::uint64_t arrays = 0;
    std::uint64_t keys = 0;
    std::uint64_t strings = 0;
    std::uint64_t integers = 0;
    std::uint64_t reals = 0;
    std::uint64_t literals = 0;  // true, false, null
    std::uint64_t keyBytes = 0;
    std::uint64_t stringBytes = 0;
    std::uint64_t integerSum = 0;

    void key(std::size_t bytes) {
        ++keys;
        keyBytes += bytes;
    }
    void string(std::size_t bytes) {
        ++strings;
        stringBytes += bytes;
    }
    void integer(std::uint64_t value) {
        ++integers;
        integerSum += value;
    }

    // count: all tokens; text: the breakdown, so that a mismatch shows where.
    Answer answer() const;
};

// Read every value and build the tree: every node by kind, the decoded
// bytes of keys and strings with the sum of their byte values (so that an
// escape decoded to the wrong byte shows), the sum of every integer
// (wrapping), and every real's value. Addition only, so the order in which
// a library visits the members (a sorted map, say) does not matter.
//
// A number beyond int64 is a real here, as pulljson reads it: an adapter
// hands such an integer of its library to real() converted to double.
class ValueTally {
public:
    void object() { ++objects_; }
    void array() { ++arrays_; }
    void key(std::string_view k) {
        ++keys_;
        keyBytes_ += k.size();
        textSum_ += byteSum(k);
    }
    void string(std::string_view s) {
        stringPart(s);
        stringEnd();
    }
    // A string that arrives in pieces: its bytes, then its end.
    void stringPart(std::string_view s) {
        stringBytes_ += s.size();
        textSum_ += byteSum(s);
    }
    void stringEnd() { ++strings_; }
    void integer(std::int64_t v) {
        ++integers_;
        integerSum_ += static_cast<std::uint64_t>(v);
    }
    void real(double v);
    void boolean(bool b) { ++(b ? trues_ : falses_); }
    void null() { ++nulls_; }

    // count: all nodes; checksum and text: everything but the reals' values,
    // which go to the Answer's real fields. `inexact`: the library read the
    // reals in a mode that may miss the nearest double.
    Answer answer(bool inexact) const;

private:
    static std::uint64_t byteSum(std::string_view s) {
        std::uint64_t sum = 0;
        for (unsigned char c : s)
            sum += c;
        return sum;
    }

    std::uint64_t objects_ = 0;
    std::uint64_t arrays_ = 0;
    std::uint64_t keys_ = 0;
    std::uint64_t strings_ = 0;
    std::uint64_t integers_ = 0;
    std::uint64_t reals_ = 0;
    std::uint64_t trues_ = 0;
    std::uint64_t falses_ = 0;
    std::uint64_t nulls_ = 0;
    std::uint64_t keyBytes_ = 0;
    std::uint64_t stringBytes_ = 0;
    std::uint64_t textSum_ = 0;
    std::uint64_t integerSum_ = 0;
    std::uint64_t negativeReals_ = 0;
    std::uint64_t realBits_ = 0;      // see Answer
    std::uint64_t realOrdinals_ = 0;  // see Answer
};

// Values taken from fixed paths, one slot per path in the request's order.
// A slot the document does not fill reads "<missing>".
class ExtractedValues {
public:
    explicit ExtractedValues(std::size_t slots) : slots_(slots), filled_(slots, false) {}

    void setString(std::size_t slot, std::string_view s) { set(slot, std::string(s)); }
    void setInteger(std::size_t slot, std::int64_t v) { set(slot, std::to_string(v)); }
    void setUnsigned(std::size_t slot, std::uint64_t v) { set(slot, std::to_string(v)); }
    void setReal(std::size_t slot, double v);
    void setBoolean(std::size_t slot, bool v) { set(slot, v ? "true" : "false"); }
    void setNull(std::size_t slot) { set(slot, "null"); }
    void setContainer(std::size_t slot, bool object) { set(slot, object ? "<object>" : "<array>"); }
    // Appends to a string value that arrives in pieces.
    void appendString(std::size_t slot, std::string_view s);

    bool filled(std::size_t slot) const { return filled_[slot]; }
    bool complete() const;
    std::size_t size() const { return slots_.size(); }

    // count: filled slots; text: the slots joined by " | ".
    Answer answer() const;

private:
    void set(std::size_t slot, std::string text) {
        slots_[slot] = std::move(text);
        filled_[slot] = true;
    }

    std::vector<std::string> slots_;
    std::vector<bool> filled_;
};

}  // namespace compare
