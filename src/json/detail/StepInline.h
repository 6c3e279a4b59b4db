// Inlining that the read steps' speed depends on, asked of Clang.
#pragma once

// PERF NOTE: the read steps are flattened, which GCC takes as inlining every
// call beneath them; Clang 14 inlines only the calls made in the flattened
// function itself, and left the steps' helpers as calls of their own (about
// 40% more instructions for a full read). GCC is left to its flattening:
// forced everywhere, the helpers cost it up to 10% more. Nor is it asked
// under AddressSanitizer, where the helpers exempt from it cannot be
// inlined into the functions it instruments.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PULLJSON_UNDER_ASAN 1
#endif
#endif
#if defined(__clang__) && !defined(PULLJSON_UNDER_ASAN)
#define PULLJSON_STEP_INLINE inline __attribute__((always_inline))
#else
#define PULLJSON_STEP_INLINE inline
#endif
