// Seeded generation of JSON documents for the property tests. The same seed
// always gives the same document. Seeds are spread over kinds of document by
// their value, so that any run of consecutive seeds covers them all:
//  - most documents are a root object or array a few levels deep, with
//    short field names (at most 21 bytes, which a 25-byte capture buffer
//    takes whole); one in twelve uses long names as well;
//  - one in four follows a path up to 200 containers deep;
//  - a few are nested 1000, 1001 or 5000 levels (the tree parser's bound is
//    1000), and some are a root scalar.
// Strings mix raw UTF-8 of every length, every short escape, \u escapes of
// one- to three-byte code points (\u0000 included), surrogate pairs, and now
// and then run to thousands of characters. Numbers include the edges of the
// 64-bit range, -0, fractions and exponents.
#pragma once

#include <cstdint>

#include "GeneratedDocument.h"

namespace property {

// Names up to this many bytes fit a capture buffer of 25 bytes.
constexpr unsigned SHORT_NAME_BYTES = 21;

Document generateDocument(std::uint64_t seed);

}  // namespace property
