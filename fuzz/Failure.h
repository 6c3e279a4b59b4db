// How the robustness drivers report a broken invariant: one line on standard
// error naming the check, the file and line, and the run it happened in
// (source, capture size, mode, last operation), then abort(). libFuzzer
// turns the abort into a crash report with the input that caused it; the
// regression test turns it into a failed test.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// What is being run, for the failure line. Plain pointers to string
// literals and numbers: setting it costs nothing on the hot path.
struct RunContext {
    const char* input = "";  // a file name where there is one
    const char* driver = "";
    const char* source = "";
    unsigned long long capture = 0;
    unsigned mode = 0;
    const char* operation = "";
};

inline RunContext& runContext() {
    static RunContext context;
    return context;
}

[[noreturn]] inline void fail(const char* file, int line, const char* what) {
    const RunContext& c = runContext();
    std::fprintf(stderr, "pulljson robustness check failed: %s\n  at %s:%d\n", what, file, line);
    std::fprintf(
        stderr,
        "  input %s, driver %s, source %s, capture buffer %llu bytes, mode %u, last operation %s\n",
        c.input,
        c.driver,
        c.source,
        c.capture,
        c.mode,
        c.operation);
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz

#define FUZZ_REQUIRE(condition, what) ((condition) ? (void)0 : ::fuzz::fail(__FILE__, __LINE__, what))
