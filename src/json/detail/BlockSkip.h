// The structural passes 64 bytes at a time, where the machine has the
// vector instructions for it.
#pragma once

#include <cstdint>

#include "ByteWalker.h"

namespace json {
namespace detail {

// What a pass over whole blocks follows, and what it moved on.
struct BlockPass {
    // Names starting with this byte are candidates to stop before (the
    // rounds compare them); -1 for none.
    int candidate = -1;
    // Whether no closing bracket may bring `depth` down to 1.
    bool limited = true;
    // Whether the rounds pass whitespace after a closing bracket.
    bool whiteSpaceAfterClose = false;
    // In and out: the depth, the objects and arrays entered less those
    // left, and whether a string was passed whole, counted on by the pass.
    long long depth = 0;
    long long objects = 0;
    long long arrays = 0;
    bool passedString = false;
    // Where blocks are tried again after a refusal: a block further on.
    const char* retryFrom = nullptr;
};

// From a state at the top of a skip's or a seek's loop, passes whole blocks
// of 64 bytes while each of them is one that bit masks describe exactly: no
// NUL, no backslash outside a string, no byte from 0x80 on outside a string
// or escaped, every character the rounds decode inside a string (the first,
// a seek's second, the one after an escape) well-formed where it is not
// ASCII, no closing bracket against the depth limit, and up to the first
// candidate name (or name that starts with an escape). Escapes are found
// from the runs of backslashes and carried from block to block. Leaves the walker where the loop's rounds
// would have been after the last quote or bracket taken (or on the opening quote of the string they are to
// take next), with the counts moved on. False, changing nothing, when it took nothing; it then waits 64 bytes
// before it tries again, so that a stretch the masks cannot take costs little.
bool passBlocks(ByteWalker& w, BlockPass& pass);

// What the block pass of a member seek follows, in and out: the levels
// below the object (1: its own), the kinds of the first 64 below it, and
// the objects and arrays entered less those left.
struct MemberBlocks {
    // Bit b: an object's own string whose first byte is b is a candidate.
    const std::uint64_t* firstBytes = nullptr;
    unsigned long long levels = 1;
    std::uint64_t kinds = 0;  // bit l - 2: level l is an object
    long long objects = 0;
    long long arrays = 0;
    const char* retryFrom = nullptr;
};

// The member seek's rounds over whole blocks, as passBlocks takes a seek's:
// every bracket is followed in order, so that the pass stops before a
// closer of the other kind than its level (the rounds report it), before
// the object's own closer, and before an opening quote of the object's own
// level whose next byte is a candidate (or that ends the block). A block
// is refused where a NUL, a backslash outside a string, or a byte from 0x80
// on outside a string, escaped, or where the rounds decode a character
// (after a quote, a bracket or an escape) lies in it. Leaves the walker on
// the quote or closer it stopped before, after the last quote or bracket of
// the blocks taken, or on the opening quote of the string they end in.
bool passMemberBlocks(ByteWalker& w, MemberBlocks& pass);

}  // namespace detail
}  // namespace json
