// UTF-8 well-formedness, as the tool needs it to print captured text as JSON.
#pragma once

#include <cstddef>

namespace tool {

// Examines the sequence starting at `bytes` (with `length` > 0 bytes left).
// Returns how many bytes to consume and sets `valid` when they form one
// well-formed UTF-8 character. When they do not, the count is that of the
// maximal ill-formed subpart (at least 1), so that each one becomes a single
// U+FFFD, the replacement that Unicode recommends: overlong forms, UTF-16
// surrogates (ED A0..BF), code points above U+10FFFF, stray continuation
// bytes and sequences cut short are all ill-formed.
std::size_t utf8SequenceLength(const unsigned char* bytes, std::size_t length, bool& valid);

}  // namespace tool
