// The structural skip 64 bytes at a time, where the machine has the vector
// instructions for it.
#pragma once

#include "ByteWalker.h"

namespace json {
namespace detail {

// From a state at the top of the skip's loop, passes whole blocks of 64
// bytes while each of them is one that bit masks describe exactly: no NUL,
// no backslash inside a string, no byte from 0x80 on right after a quote or
// bracket (the source would decode it together with what follows), and no
// closing bracket that could bring the depth down to 1. Leaves the walker
// where the loop's rounds would have been after the last quote or bracket
// taken (or on the opening quote of a string still open), with the depth
// and the counts moved on. False, changing nothing, when it took no block.
bool skipBlocks(ByteWalker& w, int& depth, long long& objects, long long& arrays, bool& passedString);

}  // namespace detail
}  // namespace json
